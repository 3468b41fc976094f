// The enrolment form's writes whose reply was lost, typed and clicked as the pharmacist does, against
// the local platform: a child is added once however often "Valider" is pressed, and an enrolment
// quit before it was known is neither forgotten nor made twice.
#include "LocalPlatform.h"
#include "Person.h"
#include "RunningProgram.h"

#include "counter/CounterState.h"
#include "counter/CounterWindow.h"
#include "members/EnrolmentForm.h"
#include "members/Member.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// How long the platform may still process a request whose reply never came, in these tests.
constexpr int klimit = 2;

// How many of the bodies hold the text.
int count(const QByteArrayList& bodies, const QByteArray& text)
{
    return static_cast<int>(std::count_if(bodies.begin(), bodies.end(),
                                          [&](const QByteArray& body) { return body.contains(text); }));
}

// A click into the box, what it holds selected, the text typed over it.
void typeIn(EnrolmentForm& form, const char* name, const QString& text)
{
    Person::click(form.findChild<QWidget*>(QString::fromLatin1(name)));
    Person::press(Qt::Key_Home);
    Person::press(Qt::Key_End, Qt::ShiftModifier);
    Person::type(text);
}

// The new customer's required boxes, typed.
void newCustomer(EnrolmentForm& form)
{
    typeIn(form, "edcardnumber", u"7777001"_s);
    typeIn(form, "cbcivilite", u"MME"_s);
    typeIn(form, "ednom", u"DURAND"_s);
    typeIn(form, "edprenom", u"Eloise"_s);
    typeIn(form, "eddtn", u"25121980"_s);
    typeIn(form, "edmail", u"eloise@example.fr"_s);
}

void click(EnrolmentForm& form, const char* button)
{
    Person::click(form.findChild<QWidget*>(QString::fromLatin1(button)));
}

QToolButton* toolButton(RunningProgram& counter, const char* name)
{
    return counter.window().findChild<QToolButton*>(QString::fromLatin1(name));
}

const QString lostreply = u"Erreur technique : Le serveur a fermé la connexion sans répondre."_s;
const QString enrolmentrecorded =
    u"L'adhésion de MME Eloise DURAND (carte 7777001) a bien été enregistrée par la plateforme."_s;

} // namespace

class TestMemberWritesPlatform : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("QUILBA_PROCESSING_LIMIT", QByteArray::number(klimit)); }

    // An enrolment with one child whose reply is lost while the platform records it: the child is
    // looked for among the member's children, at once or, when the platform cannot say yet, at the
    // next "Valider", and never sent twice: the member has one child.
    void lostChildReplyAddsOneChild_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("the record shows it at once") << true;
        QTest::newRow("the record cannot be read at once") << false;
    }
    void lostChildReplyAddsOneChild()
    {
        QFETCH(bool, readable);
        LocalPlatform platform;
        QVERIFY2(platform.started(), qPrintable(platform.error()));
        RunningProgram counter(platform, {u"-nocoupon"_s});
        counter.show();
        QStringList first;
        bool open = false;
        counter.onForm([&](EnrolmentForm& form) {
            newCustomer(form);
            click(form, "DBNavigator1");
            Person::type(u"Léa"_s);
            // The member goes through; the child's reply is lost, the platform records it; the
            // lookup after it fails too, or not.
            platform.admin(
                "POST", u"faults"_s,
                QByteArray(R"([{"action":"delay","path":"/apiv1/"},)"
                           R"({"action":"close","process":true,"path":"/apiv1/"})") +
                    (readable
                         ? "]"
                         : R"(,{"action":"status","status_line":"HTTP/1.1 503 Service Unavailable","path":"/apiv1/"}])"));
            click(form, "SpeedButton1");
            first = counter.dialogs.texts();
            open = form.isVisible();
            if (open)
                click(form, "SpeedButton1");
            if (form.isVisible())
                form.reject(); // the test fails below rather than wait here
        });
        Person::click(toolButton(counter, "ToolButton1"));

        const QString childrecorded =
            u"L'inscription de l'enfant Léa sur la fiche de MME Eloise DURAND a bien été enregistrée par la plateforme."_s;
        QCOMPARE(open, !readable);
        // The child's request went on the member's connection: the cut is told as such.
        QCOMPARE(first.size(), 2);
        QVERIFY2(first.at(0).startsWith(u"Erreur technique : "_s), qPrintable(first.at(0)));
        if (readable) {
            QCOMPARE(first.at(1), childrecorded);
        } else {
            QVERIFY2(
                first.at(1).startsWith(u"La plateforme n'a pas confirmé l'inscription de l'enfant Léa"_s),
                qPrintable(first.at(1)));
            QCOMPARE(counter.dialogs.texts().mid(2), QStringList{childrecorded});
        }
        QVERIFY(!counter.program->formmember().isVisible());
        const QByteArrayList sent = counter.sent();
        QCOMPARE(count(sent, R"({"FidelityMemberChild" : {"parent")"), 1);
        QCOMPARE(count(sent, R"({"FidelityMemberChild" : {"id")"), readable ? 0 : 1);
        // The new member is shown, with its one child.
        QVERIFY(counter.label("lblnom").contains(u"DURAND"_s));
        QCOMPARE(counter.session().state().member().Getnbenfants(), 1);
        QCOMPARE(counter.session().state().member().prnenfant(1), u"Léa"_s);
    }

    // An enrolment recorded whose reply is lost, and the lookup after it too: the pharmacist is
    // told it is being confirmed and quits the form. The counter shows it to confirm; the same
    // customer enrolled again with the same card is found recorded, told so, and updated: one
    // member.
    void lostEnrolmentQuitThenEnrolledAgain()
    {
        LocalPlatform platform;
        QVERIFY2(platform.started(), qPrintable(platform.error()));
        RunningProgram counter(platform, {u"-nocoupon"_s});
        counter.show();
        QStringList told;
        counter.onForm([&](EnrolmentForm& form) {
            newCustomer(form);
            platform.admin(
                "POST", u"faults"_s,
                R"([{"action":"close","process":true,"path":"/apiv1/"},)"
                R"({"action":"status","status_line":"HTTP/1.1 503 Service Unavailable","path":"/apiv1/"}])");
            click(form, "SpeedButton1");
            told = counter.dialogs.texts();
            click(form, "SpeedButton2"); // "Quitter", Oui
        });
        Person::click(toolButton(counter, "ToolButton1"));
        QCOMPARE(told.size(), 2);
        QCOMPARE(told.at(0), lostreply);
        QVERIFY2(told.at(1).startsWith(u"La plateforme n'a pas confirmé l'adhésion de MME Eloise DURAND"_s),
                 qPrintable(told.at(1)));
        QVERIFY(counter.session().state().idle());
        QTRY_COMPARE(toolButton(counter, "btaconfirmer")->text(), u"1 adhésion à confirmer"_s);

        counter.dialogs.clear();
        counter.onForm([&](EnrolmentForm& form) {
            newCustomer(form);
            typeIn(form, "edmobile", u"0612345678"_s);
            click(form, "SpeedButton1");
            if (form.isVisible())
                form.reject();
        });
        Person::click(toolButton(counter, "ToolButton1"));
        QCOMPARE(counter.dialogs.texts(), QStringList{enrolmentrecorded});
        const QByteArrayList sent = counter.sent();
        QCOMPARE(count(sent, R"({"FidelityMember" : {"name")"), 1); // the one enrolment
        QCOMPARE(count(sent, R"({"FidelityMember" : {"id")"), 1);   // the update that followed
        QVERIFY(counter.label("lblnom").contains(u"DURAND"_s));
        QCOMPARE(counter.label("lblmobile"), u"0612345678"_s);
        QTRY_COMPARE(toolButton(counter, "btaconfirmer")->text(), QString());
    }
};

QTEST_MAIN(TestMemberWritesPlatform)
#include "tst_memberwrites_platform.moc"
