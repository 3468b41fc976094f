// Writes whose reply was lost, settled by the member's events that the lookup after them brings:
// a sale and a coupon use recorded once, a coupon whose status update was refused never offered
// again.
#include "LocalPlatform.h"
#include "Person.h"
#include "RunningProgram.h"

#include "counter/CounterState.h"
#include "counter/CounterWindow.h"
#include "counter/Coupons.h"
#include "counter/Reconciliation.h"
#include "counter/Sale.h"
#include "counter/Settlement.h"
#include "members/EnrolmentForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// How many of the bodies hold the text.
int count(const QByteArrayList& bodies, const QByteArray& text)
{
    return static_cast<int>(std::count_if(bodies.begin(), bodies.end(),
                                          [&](const QByteArray& body) { return body.contains(text); }));
}

// The row of the grid holding a coupon of that value, or -1.
int rowof(CounterWindow& window, const QString& value)
{
    QTableWidget* grid = window.listecoupons();
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QTableWidgetItem* cell = grid->item(row, Coupons::Value);
        const QTableWidgetItem* id = grid->item(row, Coupons::Id);
        if (cell && cell->text() == value && id && !id->text().isEmpty())
            return row;
    }
    return -1;
}

// Uses the coupon of that value from the keyboard: the grid reached, the cursor on its
// "Utiliser", Enter; the question answered Oui.
void usecoupon(RunningProgram& counter, const QString& value)
{
    QTableWidget* grid = counter.window().listecoupons();
    const int row = rowof(counter.window(), value);
    QVERIFY(row >= 0);
    Person::click(grid, grid->model()->index(row, Coupons::Use));
    Person::press(Qt::Key_Return);
}

} // namespace

// How long the platform may still process a request whose reply never came, in these tests.
constexpr int klimit = 2;

class TestReconcilePlatform : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("QUILBA_PROCESSING_LIMIT", QByteArray::number(klimit)); }

    // The sale is recorded, its reply lost: the lookup after it finds it, the pharmacist is told
    // so and the counter moves on; the points are credited once.
    void lostSaleReplyIsConfirmed()
    {
        LocalPlatform platform;
        QVERIFY2(platform.started(), qPrintable(platform.error()));
        RunningProgram counter(platform);
        counter.show();
        counter.search(u"1010001"_s);
        const int before = counter.window().encours()->text().toInt();
        counter.sent();

        Person::click(counter.window().edvendeur());
        Person::type(u"AB"_s);
        Person::click(counter.window().ednumvente());
        Person::type(u"V-77"_s);
        Person::click(counter.window().addpoint());
        Person::type(u"12"_s);
        platform.admin("POST", u"faults"_s, R"({"action":"close","process":true,"path":"/apiv1/"})");
        Person::click(counter.window().btnadd());

        QCOMPARE(counter.dialogs.texts(), QStringList{Reconciliation::saleConfirmedMessage()});
        QCOMPARE(count(counter.sent(), "\"type\":\"addCA\""), 1);
        QCOMPARE(counter.window().encours()->text().toInt(), before + 12);
        QCOMPARE(counter.window().addpoint()->text(), QString());
        QCOMPARE(counter.window().ednumvente()->text(), QString());
        QVERIFY(!counter.session().state().idle());
    }

    // The sale never reached the platform and its reply is lost: while the platform could still be
    // processing it, its absence proves nothing: it is "à confirmer", everything typed kept, and
    // F9 does not send it again. Once the platform's processing limit is over, "Actualiser" tells
    // it was not recorded; sent again, it is credited once. Also for a member without any event
    // yet, whose event value is an empty text.
    void lostSaleThatDidNotLandIsKept_data()
    {
        QTest::addColumn<QString>("card");
        QTest::newRow("member with events") << u"1010001"_s;
        QTest::newRow("member without events") << u"1010003"_s;
    }
    void lostSaleThatDidNotLandIsKept()
    {
        QFETCH(QString, card);
        LocalPlatform platform;
        QVERIFY2(platform.started(), qPrintable(platform.error()));
        RunningProgram counter(platform);
        counter.show();
        counter.search(card);
        const int before = counter.window().encours()->text().toInt();
        Person::click(counter.window().addpoint());
        Person::type(u"12"_s);
        platform.admin("POST", u"faults"_s, R"({"action":"close","path":"/apiv1/"})");
        Person::click(counter.window().btnadd());

        QCOMPARE(counter.dialogs.texts(), QStringList{Sale::confirmingMessage()});
        QCOMPARE(counter.window().addpoint()->text(), u"12"_s);
        QCOMPARE(counter.window().encours()->text().toInt(), before);
        QCOMPARE(counter.window().findChild<QToolButton*>(u"btaconfirmer"_s)->text(),
                 u"1 vente à confirmer"_s);
        counter.dialogs.clear();
        Person::press(Qt::Key_F9);
        QCOMPARE(counter.dialogs.texts(), QStringList{Sale::pendingMessage()});
        QCOMPARE(count(counter.sent(), "\"type\":\"addCA\""), 1);

        QTest::qWait(klimit * 1000);
        counter.dialogs.clear();
        Person::click(counter.window().findChild<QWidget*>(u"btsearch"_s));
        QCOMPARE(counter.dialogs.texts(), QStringList{Reconciliation::saleNotRecordedMessage()});
        QCOMPARE(counter.window().addpoint()->text(), u"12"_s);
        counter.dialogs.clear();
        Person::click(counter.window().btnadd());
        QCOMPARE(counter.dialogs.texts(), QStringList());
        QCOMPARE(counter.window().encours()->text().toInt(), before + 12);
    }

    // The platform is slow: the pharmacist validates, waits, presses Échap; the platform records
    // the sale a moment later. The counter never said "not recorded": the sale is "à confirmer",
    // F9 again does not send it, and "Actualiser" once it is recorded says so and empties the
    // inputs. One sale, credited once.
    void abandonedSaleIsSentOnce()
    {
        LocalPlatform platform;
        QVERIFY2(platform.started(), qPrintable(platform.error()));
        RunningProgram counter(platform);
        counter.show();
        counter.search(u"1010001"_s);
        const int before = counter.window().encours()->text().toInt();
        counter.sent();

        Person::click(counter.window().addpoint());
        Person::type(u"17"_s);
        platform.admin("POST", u"faults"_s, R"({"action":"delay","delay_ms":1500,"path":"/apiv1/"})");
        QTimer::singleShot(800, [] { Person::press(Qt::Key_Escape); });
        Person::press(Qt::Key_F9);
        QCOMPARE(counter.dialogs.texts(), QStringList{Sale::confirmingMessage()});
        QCOMPARE(counter.window().addpoint()->text(), u"17"_s);
        QToolButton* confirming = counter.window().findChild<QToolButton*>(u"btaconfirmer"_s);
        QCOMPARE(confirming->text(), u"1 vente à confirmer"_s);

        counter.dialogs.clear();
        Person::click(counter.window().addpoint());
        Person::press(Qt::Key_F9);
        QCOMPARE(counter.dialogs.texts(), QStringList{Sale::pendingMessage()});

        QTest::qWait(klimit * 1000);
        counter.dialogs.clear();
        Person::click(counter.window().findChild<QWidget*>(u"btsearch"_s));
        QCOMPARE(counter.dialogs.texts(), QStringList{Reconciliation::saleConfirmedMessage()});
        QCOMPARE(counter.window().addpoint()->text(), QString());
        QCOMPARE(counter.window().encours()->text().toInt(), before + 17);
        QCOMPARE(count(counter.sent(), "\"type\":\"addCA\""), 1);
        QTRY_VERIFY(!confirming->isVisible());
    }

    // The same for a coupon: abandoned while the platform records its use, the coupon stays shown
    // "À confirmer" and cannot be used; once the use is among the events, the status update goes,
    // once, and the coupon is gone.
    void abandonedCouponUseIsRecordedOnce()
    {
        LocalPlatform platform;
        QVERIFY2(platform.started(), qPrintable(platform.error()));
        RunningProgram counter(platform);
        counter.show();
        counter.search(u"1010001"_s);
        counter.sent();
        platform.admin("POST", u"faults"_s, R"({"action":"delay","delay_ms":1500,"path":"/apiv1/"})");
        QTimer::singleShot(800, [] { Person::press(Qt::Key_Escape); });
        usecoupon(counter, u"7.5"_s);
        QCOMPARE(counter.dialogs.texts(),
                 (QStringList{Coupons::confirmMessage(), Coupons::confirmingUseMessage()}));

        // The refresh shows it waiting; Enter on it does not use it again.
        Person::click(counter.window().findChild<QWidget*>(u"btsearch"_s));
        const int row = rowof(counter.window(), u"7.5"_s);
        QVERIFY(row >= 0);
        QTableWidget* grid = counter.window().listecoupons();
        QCOMPARE(grid->item(row, Coupons::Use)->text(), Coupons::confirmingCaption());
        counter.dialogs.clear();
        Person::click(grid, grid->model()->index(row, Coupons::Use));
        Person::press(Qt::Key_Return);
        QCOMPARE(counter.dialogs.texts(), QStringList{Coupons::confirmingMessage()});

        QTest::qWait(klimit * 1000);
        counter.dialogs.clear();
        Person::click(counter.window().findChild<QWidget*>(u"btsearch"_s));
        // Settled by this refresh, it is told; the background sender may have settled it first.
        const QStringList told = counter.dialogs.texts();
        QVERIFY2(told.isEmpty() || told == QStringList{Settlement::couponRecordedMessage()},
                 qPrintable(told.join(u'|')));
        // The sender may be settling it still: its status update comes within its round.
        QByteArrayList sent = counter.sent();
        QTRY_VERIFY_WITH_TIMEOUT((sent += counter.sent(), count(sent, "\"status2\":true") >= 1), 20000);
        QCOMPARE(count(sent, "\"type\":\"usedcoupon\""), 1);
        QCOMPARE(count(sent, "\"status2\":true"), 1);
        QCOMPARE(rowof(counter.window(), u"7.5"_s), -1);
    }

    // The coupon's use is recorded, its reply lost: found among the events, it is finished by its
    // status update, sent once, and the coupon is not offered again.
    void lostCouponUseReplyIsFinished()
    {
        LocalPlatform platform;
        QVERIFY2(platform.started(), qPrintable(platform.error()));
        RunningProgram counter(platform);
        counter.show();
        counter.search(u"1010001"_s);
        counter.sent();
        platform.admin("POST", u"faults"_s, R"({"action":"close","process":true,"path":"/apiv1/"})");
        usecoupon(counter, u"7.5"_s);

        QCOMPARE(counter.dialogs.texts(), QStringList{Coupons::confirmMessage()});
        // The sender may be settling it still: its status update comes within its round.
        QByteArrayList sent = counter.sent();
        QTRY_VERIFY_WITH_TIMEOUT((sent += counter.sent(), count(sent, "\"status2\":true") >= 1), 20000);
        QCOMPARE(count(sent, "\"type\":\"usedcoupon\""), 1);
        QCOMPARE(count(sent, "\"status2\":true"), 1);
        QCOMPARE(rowof(counter.window(), u"7.5"_s), -1);
    }

    // The use is confirmed, the status update refused: the use is said recorded, not "not
    // recorded", and the coupon, still open on the platform, is not offered again.
    void refusedStatusUpdateKeepsTheUse()
    {
        LocalPlatform platform;
        QVERIFY2(platform.started(), qPrintable(platform.error()));
        RunningProgram counter(platform);
        counter.show();
        counter.search(u"1010001"_s);
        counter.sent();
        platform.admin("POST", u"faults"_s,
                       R"([{"action":"delay","path":"/apiv1/"},
                           {"action":"status","status_line":"HTTP/1.1 500 Internal Server Error","path":"/apiv1/"}])");
        usecoupon(counter, u"7.5"_s);

        QCOMPARE(counter.dialogs.texts(),
                 (QStringList{Coupons::confirmMessage(), Reconciliation::statusNotConfirmedMessage()}));
        QCOMPARE(count(counter.sent(), "\"type\":\"usedcoupon\""), 1);
        QCOMPARE(rowof(counter.window(), u"7.5"_s), -1);
        // Looked up again later: still not offered.
        counter.search(u"1010001"_s);
        QCOMPARE(rowof(counter.window(), u"7.5"_s), -1);
    }

    // The enrolment is recorded, its reply lost: the holder of its card is looked for at once,
    // found, and the enrolment told recorded; it is never sent a second time.
    void lostEnrolmentReplyIsNotSentTwice()
    {
        LocalPlatform platform;
        QVERIFY2(platform.started(), qPrintable(platform.error()));
        RunningProgram counter(platform);
        counter.show();
        int tries = 0;
        counter.onForm([&](EnrolmentForm& form) {
            const auto typeIn = [&form](const char* name, const QString& text) {
                Person::click(form.findChild<QLineEdit*>(QString::fromLatin1(name)));
                Person::press(Qt::Key_Home);
                Person::type(text);
            };
            typeIn("edcardnumber", u"7777001"_s);
            typeIn("ednom", u"DURAND"_s);
            typeIn("edprenom", u"Eloise"_s);
            typeIn("edmail", u"eloise@example.fr"_s);
            typeIn("eddtn", u"25121980"_s);
            Person::click(form.findChild<QComboBox*>(u"cbcivilite"_s));
            Person::type(u"MME"_s);
            platform.admin("POST", u"faults"_s, R"({"action":"close","process":true,"path":"/apiv1/"})");
            QWidget* valider = form.findChild<QWidget*>(u"SpeedButton1"_s);
            Person::click(valider);
            ++tries;
            if (form.isVisible()) {
                Person::click(valider);
                ++tries;
            }
            if (form.isVisible())
                form.reject(); // the test fails below rather than wait here
        });
        Person::click(counter.window().findChild<QToolButton*>(u"ToolButton1"_s));

        QCOMPARE(tries, 1);
        // The lost reply, then what the record says.
        QCOMPARE(
            counter.dialogs.texts(),
            (QStringList{u"Erreur technique : Le serveur a fermé la connexion sans répondre."_s,
                         u"L'adhésion de MME Eloise DURAND (carte 7777001) a bien été enregistrée par la "
                         "plateforme."_s}));
        const QByteArrayList sent = counter.sent();
        QCOMPARE(count(sent, "\"cardnumber\":\"7777001\""), 2);     // the enrolment, the lookup of its card
        QCOMPARE(count(sent, "{\"FidelityMember\" : {\"id\":"), 0); // nothing else to send
        // The new member is shown; one member holds the card.
        QVERIFY(!counter.session().state().idle());
        QVERIFY(counter.window().lblnom()->text().contains(u"DURAND"_s));
        counter.search(u"7777001"_s);
        QCOMPARE(counter.dialogs.texts().size(), 2);
        QVERIFY(counter.window().lblnom()->text().contains(u"DURAND"_s));
    }
};

QTEST_MAIN(TestReconcilePlatform)
#include "tst_reconcile_platform.moc"
