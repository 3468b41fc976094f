#include "CounterRig.h"
#include "Person.h"
#include "ProductLines.h"

#include "counter/CounterState.h"
#include "counter/CounterWindow.h"
#include "counter/Sale.h"
#include "counter/SaleLines.h"
#include "counter/SaleLinesModel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(SaleLine::Field)

namespace {

using Field = SaleLine::Field;

const QByteArray member =
    R"({"FidelityMember":{"id":4711,"cardnumber":"1010001","name":"DUPONT","firstname":"Marie","nbPoint":110}})";
const QByteArray accepted = R"({"ApiReturn":{"code":"OK","id":"99"}})";

// The counter window on a capture server, pharmacy 12, without the coupon query.
class Counter final : public CounterRig
{
public:
    Counter() : CounterRig({u"-nocoupon"_s}, u"12"_s) { grid = window->dbgridproduits(); }

    void showMember()
    {
        server.enqueue(CaptureServer::ok(member));
        window->search()->setText(u"1010001"_s);
        window->btsearchClick();
        QCOMPARE(window->lblnom()->text().isEmpty(), false);
    }
    SaleLines& produits() { return session().state().Produits(); }
    // The grid's cell of a field of a line, and what it shows.
    QModelIndex at(int row, Field field) const
    {
        return grid->model()->index(row, SaleLinesModel::column(field));
    }
    QString cell(int row, Field field) const { return at(row, field).data().toString(); }
    // The open cell editor, opened on the current cell when there is none.
    QLineEdit* editor()
    {
        QCoreApplication::processEvents(); // the editor gets the grid's key rules
        for (QLineEdit* edit : grid->viewport()->findChildren<QLineEdit*>()) {
            if (edit->isVisible())
                return edit;
        }
        grid->edit(grid->currentIndex());
        QCoreApplication::processEvents();
        for (QLineEdit* edit : grid->viewport()->findChildren<QLineEdit*>()) {
            if (edit->isVisible())
                return edit;
        }
        return nullptr;
    }
    // Types into the current cell, then Enter.
    void type(const QString& text)
    {
        QLineEdit* edit = editor();
        QVERIFY(edit);
        Person::type(text);
        Person::press(Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void typeline(const QString& code, const QString& quantity, const QString& price)
    {
        type(code);
        type(quantity);
        type(price);
        type(QString());
    }

    QTableView* grid = nullptr;
};

const QString example = QString::fromUtf8(
    R"(json_data={"AdEvent":{"type":"addCA", "member":{"id":4711},"group":{"loadFromKeys":{"idExternal":"12" }},"sparam":"AB","fvalue":"25.8","details":[{"AdEventDetail":{"detailType":"I","class1":"produit A100","class10":"A100","quantity":"2","unitValue":"4.5","finalvalue":"9"}},{"AdEventDetail":{"detailType":"I","class1":"produit B200","class10":"B200","quantity":"1","unitValue":"16.8","finalvalue":"16.8"}}]}})");

} // namespace

class TestSaleEntry : public QObject
{
    Q_OBJECT
private slots:
    void validatesale_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("answer");       // to the question from 100 euros
        QTest::addColumn<QStringList>("shown"); // "kind: text"
        QTest::addColumn<QString>("fvalue");    // empty: nothing sent
        QTest::addColumn<QString>("after");     // the amount field afterwards
        const QString invalid = u"information: Montant invalide"_s;
        const QString incorrect = u"information: Total vente n'est pas correct - Veuillez le resaisir"_s;
        const QString question = u"warning: Valider la saisie du montant supérieur à 100€"_s;
        QTest::newRow("empty") << QString() << true << QStringList{invalid} << QString() << QString();
        QTest::newRow("0") << u"0"_s << true << QStringList{invalid} << QString() << u"0"_s;
        QTest::newRow("0,00") << u"0,00"_s << true << QStringList{invalid} << QString() << u"0,00"_s;
        QTest::newRow("1,2,3") << u"1,2,3"_s << true << QStringList{incorrect} << QString() << u"0"_s;
        QTest::newRow("-") << u"-"_s << true << QStringList{incorrect} << QString() << u"0"_s;
        QTest::newRow("99,99") << u"99,99"_s << true << QStringList() << u"99.99"_s << QString();
        QTest::newRow("100") << u"100"_s << true << QStringList{question} << u"100"_s << QString();
        QTest::newRow("100,5 refused")
            << u"100,5"_s << false << QStringList{question} << QString() << u"100,5"_s;
        QTest::newRow("-20") << u"-20"_s << true << QStringList() << u"-20"_s << QString();
    }
    void validatesale()
    {
        QFETCH(QString, amount);
        QFETCH(bool, answer);
        QFETCH(QStringList, shown);
        QFETCH(QString, fvalue);
        QFETCH(QString, after);
        Counter counter;
        counter.showMember();
        counter.window->edvendeur()->setText(u"AB"_s);
        counter.window->ednumvente()->setText(u"V1"_s);
        counter.window->addpoint()->setText(amount);
        counter.dialogs.script({answer});
        counter.server.enqueue(CaptureServer::ok(accepted));
        counter.server.enqueue(CaptureServer::ok(member));
        counter.window->btnadd()->click();

        QStringList texts;
        for (const ScriptedDialogs::Shown& box : counter.dialogs.shown())
            texts.append(box.kind + u": "_s + box.text);
        QCOMPARE(texts, shown);
        QCOMPARE(counter.window->addpoint()->text(), after);
        QCOMPARE(counter.window->edvendeur()->text(), u"AB"_s);
        if (fvalue.isEmpty()) {
            QCOMPARE(counter.server.requests().size(), 1);
            QCOMPARE(counter.window->ednumvente()->text(), u"V1"_s);
            return;
        }
        // Sent, then reset and looked up again: the seller code stays, the sale number goes.
        QCOMPARE(counter.methods(), (QList<QByteArray>{"POST", "PUT", "POST"}));
        const QByteArray body = CaptureServer::bodyOf(counter.server.requests().at(1));
        QVERIFY2(
            body.contains(QByteArray("\"idExternal\":\"V1\",\"fvalue\":\"" + fvalue.toUtf8() + "\"}}\r\n")),
            body.constData());
        QCOMPARE(counter.window->ednumvente()->text(), QString());
        QCOMPARE(counter.window->lblnom()->text().isEmpty(), false);
        QVERIFY(counter.window->btnadd()->isEnabled());
        QCOMPARE(counter.window->search()->text(), u"1010001"_s);
    }

    void exampleRequestBytes()
    {
        Counter counter;
        counter.showMember();
        counter.window->edvendeur()->setText(u"AB"_s);
        QVERIFY(storeLines(counter.produits(), {{u"A100"_s, 2, 4.5, 9.0}, {u"B200"_s, 1, 16.8, 16.8}}));
        counter.window->addpoint()->setText(u"25,8"_s);
        counter.server.enqueue(CaptureServer::ok(accepted));
        counter.server.enqueue(CaptureServer::ok(member));
        counter.window->validatesale();
        QCOMPARE(counter.server.requests().size(), 3);
        QCOMPARE(CaptureServer::bodyOf(counter.server.requests().at(1)), example.toUtf8() + "\r\n");
        QCOMPARE(counter.produits().size(), 0);
        QCOMPARE(counter.dialogs.shown().size(), 0);
    }

    void saleNotLandedKeepsInputs_data()
    {
        QTest::addColumn<QByteArray>("answer"); // the whole HTTP reply
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<QByteArray>>("methods");
        const QList<QByteArray> sent{"POST", "PUT"};
        const QByteArray refused = R"({"ApiReturn":{"code":"KO","errorMessage":"Membre inconnu"}})";
        QTest::newRow("refused")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(refused.size()) +
                          "\r\n\r\n" + refused)
            << u"La vente a été refusée par la plateforme : Membre inconnu. La saisie est "
               "conservée."_s
            << sent;
        // Whether it landed is looked for in the lookup that follows; here that lookup brings no
        // member, so the question stays open.
        QTest::newRow("no answer") << QByteArray(
                                          "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n")
                                   << Sale::unconfirmedMessage() << sent + QList<QByteArray>{"POST"};
        QTest::newRow("access refused")
            << QByteArray("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n")
            << u"La vente n'a pas été enregistrée : l'accès a été refusé (HTTP 401). La saisie est "
               "conservée : vérifiez les paramètres de connexion puis validez la vente à nouveau."_s
            << sent;
    }
    void saleNotLandedKeepsInputs()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        QFETCH(QList<QByteArray>, methods);
        Counter counter;
        counter.showMember();
        counter.window->edvendeur()->setText(u"AB"_s);
        counter.window->ednumvente()->setText(u"V1"_s);
        QVERIFY(storeLines(counter.produits(), {{u"A100"_s, 2, 4.5, 9.0}}));
        counter.window->addpoint()->setText(u"9"_s);
        counter.server.enqueue(CaptureServer::raw(answer));
        counter.window->validatesale();

        QCOMPARE(counter.dialogs.texts(), QStringList{message});
        QCOMPARE(counter.methods(), methods);
        QCOMPARE(counter.window->addpoint()->text(), u"9"_s);
        QCOMPARE(counter.window->edvendeur()->text(), u"AB"_s);
        QCOMPARE(counter.window->ednumvente()->text(), u"V1"_s);
        QCOMPARE(counter.produits().size(), 1);
        QCOMPARE(counter.window->lblnom()->text().isEmpty(), false);
        QVERIFY(counter.window->btnadd()->isEnabled());

        // Sent again, accepted.
        counter.dialogs.clear();
        counter.server.enqueue(CaptureServer::ok(accepted));
        counter.server.enqueue(CaptureServer::ok(member));
        counter.window->validatesale();
        QCOMPARE(counter.dialogs.texts(), QStringList());
        QCOMPARE(CaptureServer::bodyOf(counter.server.requests().at(methods.size())),
                 CaptureServer::bodyOf(counter.server.requests().at(1)));
        QCOMPARE(counter.window->addpoint()->text(), QString());
    }

    void enterWithoutMemberSendsNothing()
    {
        Counter counter;
        counter.showMember();
        // Typed over the search text, it leaves the member: idle.
        Person::click(counter.window->search());
        Person::press(Qt::Key_A, Qt::ControlModifier);
        Person::type(u"10100"_s);
        QVERIFY(counter.window->addpoint()->isEnabled());
        Person::click(counter.window->addpoint());
        Person::type(u"12"_s);
        Person::press(Qt::Key_Return);
        QCOMPARE(counter.dialogs.texts(),
                 QStringList{u"Aucun client n'est affiché : la vente n'a pas été envoyée."_s});
        QCOMPARE(counter.server.requests().size(), 1);
    }

    void amountKeyFilter()
    {
        Counter counter;
        counter.showMember();
        QLineEdit* amount = counter.window->addpoint();
        Person::click(amount);
        Person::type(u"1a2.5x-"_s);
        QCOMPARE(amount->text(), u"12,5-"_s);
        Person::press(Qt::Key_Backspace);
        QCOMPARE(amount->text(), u"12,5"_s);
        Person::press(Qt::Key_Tab); // leaves the field, never typed
        QCOMPARE(amount->text(), u"12,5"_s);
        // Back in the field, Enter validates.
        counter.server.enqueue(CaptureServer::ok(accepted));
        counter.server.enqueue(CaptureServer::ok(member));
        Person::click(amount);
        Person::press(Qt::Key_Return);
        QCOMPARE(counter.methods(), (QList<QByteArray>{"POST", "PUT", "POST"}));
    }

    void tenPoints_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty") << QString() << QString() << QStringList();
        QTest::newRow("0") << u"0"_s << u"10"_s << QStringList();
        QTest::newRow("12,5") << u"12,5"_s << u"22,5"_s << QStringList();
        QTest::newRow("no number") << u"1,2,3"_s << u"1,2,3"_s
                                   << QStringList{
                                          u"'1,2,3' n'est pas une valeur en virgule flottante correcte"_s};
    }
    void tenPoints()
    {
        QFETCH(QString, amount);
        QFETCH(QString, after);
        QFETCH(QStringList, shown);
        Counter counter;
        counter.showMember();
        counter.window->addpoint()->setText(amount);
        counter.window->add10pts()->click();
        QCOMPARE(counter.window->addpoint()->text(), after);
        QCOMPARE(counter.dialogs.texts(), shown);
        QCOMPARE(counter.server.requests().size(), 1);
    }

    void gridEntry()
    {
        Counter counter;
        counter.showMember();
        SaleLines& produits = counter.produits();
        counter.window->findChild<QToolButton*>(u"nbInsert"_s)->click();
        QCOMPARE(produits.size(), 1);
        counter.type(u"A100"_s);
        QCOMPARE(counter.grid->currentIndex(), counter.at(0, Field::Quantity));
        counter.type(u"3"_s);
        // "." becomes ","; leaving the price by Enter sets the total.
        counter.type(u"2.5"_s);
        QCOMPARE(counter.cell(0, Field::UnitPrice), u"2,5"_s);
        QCOMPARE(counter.cell(0, Field::Total), u"7,5"_s);
        QCOMPARE(counter.grid->currentIndex(), counter.at(0, Field::Total));
        QCOMPARE(counter.window->addpoint()->text(), QString());
        // Enter in "Total" stores the line, the amount follows, a new line starts.
        counter.type(QString());
        QCOMPARE(counter.window->addpoint()->text(), u"7,5"_s);
        QCOMPARE(produits.size(), 2);
        QCOMPARE(counter.grid->currentIndex(), counter.at(1, Field::Code));

        // Leaving the price by another means sets the total too.
        counter.type(u"B200"_s);
        counter.type(u"2"_s);
        QVERIFY(counter.editor());
        Person::type(u"4"_s);
        Person::click(counter.grid, counter.at(1, Field::Code));
        QCOMPARE(counter.cell(1, Field::Total), u"8"_s);
        Person::click(counter.grid, counter.at(1, Field::Total));
        counter.type(QString());
        QCOMPARE(counter.window->addpoint()->text(), u"15,5"_s);

        // The new empty line is dropped when the cursor leaves it.
        QCOMPARE(produits.size(), 3);
        Person::click(counter.grid, counter.at(0, Field::Code));
        QCOMPARE(produits.size(), 2);

        // Deleting: the amount is the other line's total, then "0".
        counter.dialogs.script({false});
        counter.window->nbDeleteClick();
        QCOMPARE(produits.size(), 2);
        counter.window->nbDeleteClick();
        QCOMPARE(produits.size(), 1);
        QCOMPARE(counter.window->addpoint()->text(), u"8"_s);
        counter.window->nbDeleteClick();
        QCOMPARE(counter.window->addpoint()->text(), u"0"_s);
        QCOMPARE(counter.dialogs.texts(), QStringList(3, u"Supprimer l'enregistrement ?"_s));
    }

    void lineWithoutCodeIsNotStored()
    {
        Counter counter;
        counter.showMember();
        SaleLines& produits = counter.produits();
        counter.window->nbInsertClick();
        counter.type(QString());
        counter.type(u"1"_s);
        counter.type(u"5"_s);
        counter.type(QString());
        QCOMPARE(counter.dialogs.texts(), QStringList{u"Le champ 'Code Produit' doit avoir une valeur"_s});
        QCOMPARE(produits.size(), 1);
        QCOMPARE(counter.grid->currentIndex(), counter.at(0, Field::Total));
        // Nor sent: the sale stops at the same message.
        counter.window->addpoint()->setText(u"5"_s);
        counter.window->validatesale();
        QCOMPARE(counter.server.requests().size(), 1);
    }

    // A number the grid cannot read is never stored as an empty cell: whatever leaves the cell
    // (Enter, Tab, F9), the pharmacist is told which cell and why, the cursor stays there with what
    // was typed, and no sale goes out.
    void unreadableNumberKeepsTheCursor_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("shown"); // in the editor afterwards
        QTest::addColumn<QString>("message");
        const QString quantity =
            u"Ligne 1, colonne « Quantité » : '2,5' n'est pas une valeur entière correcte. "
            "Corrigez la valeur."_s;
        const QString price = u"Ligne 1, colonne « Prix Unitaire » : 'x1,5' n'est pas une valeur en virgule "
                              "flottante correcte. Corrigez la valeur."_s;
        QTest::newRow("quantity 2,5, Enter")
            << Field::Quantity << u"2,5"_s << int(Qt::Key_Return) << u"2,5"_s << quantity;
        QTest::newRow("quantity 2,5, Tab")
            << Field::Quantity << u"2,5"_s << int(Qt::Key_Tab) << u"2,5"_s << quantity;
        QTest::newRow("price x1.5, Enter")
            << Field::UnitPrice << u"x1.5"_s << int(Qt::Key_Return) << u"x1,5"_s << price;
        QTest::newRow("price x1.5, F9")
            << Field::UnitPrice << u"x1.5"_s << int(Qt::Key_F9) << u"x1,5"_s << price;
    }
    void unreadableNumberKeepsTheCursor()
    {
        QFETCH(Field, field);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        Counter counter;
        counter.showMember();
        Person::click(counter.window->findChild<QToolButton*>(u"nbInsert"_s));
        counter.type(u"A100"_s);
        if (field == Field::UnitPrice)
            counter.type(u"3"_s);
        Person::type(typed);
        Person::press(Qt::Key(key));
        QCoreApplication::processEvents();

        QCOMPARE(counter.dialogs.texts(), QStringList{message});
        QCOMPARE(counter.grid->currentIndex(), counter.at(0, field));
        QLineEdit* editor = counter.editor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), shown);
        QCOMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(counter.produits().at(0).text(field), QString());
        QCOMPARE(counter.methods(), QList<QByteArray>{"POST"});

        // Corrected, the line goes on.
        counter.dialogs.clear();
        Person::press(Qt::Key_A, Qt::ControlModifier);
        Person::type(u"2"_s);
        Person::press(Qt::Key_Return);
        QCOMPARE(counter.dialogs.texts(), QStringList());
        QCOMPARE(counter.produits().at(0).text(field), u"2"_s);
    }

    // Never an amount nobody saw: a line still being typed at F9 is stored first, and when that
    // changes the amount (the 10 points, or an amount typed over the lines, are gone), the new
    // amount is shown and told and nothing is sent; the next F9 sends what the screen shows. A
    // stored line that leaves the amount as it is sends at once.
    void amountNobodySawIsNeverSent_data()
    {
        QTest::addColumn<bool>("tenpoints"); // "10 Points" pressed after the first line
        QTest::addColumn<QString>("typed");  // typed over the amount after the first line
        QTest::addColumn<bool>("pending");   // the second line still in its cell editor at F9
        QTest::addColumn<bool>("stopped");   // the first F9 sends nothing
        QTest::addColumn<QString>("fvalue"); // what the sale sends at last
        QTest::newRow("10 Points, then a line being typed") << true << QString() << true << true << u"25.8"_s;
        QTest::newRow("amount typed, then a line being typed")
            << false << u"30"_s << true << true << u"25.8"_s;
        QTest::newRow("a line being typed that gives the amount typed")
            << false << u"25,8"_s << true << false << u"25.8"_s;
        QTest::newRow("a line being typed, the amount from the lines")
            << false << QString() << true << true << u"25.8"_s;
        QTest::newRow("10 Points on stored lines") << true << QString() << false << false << u"35.8"_s;
    }
    void amountNobodySawIsNeverSent()
    {
        QFETCH(bool, tenpoints);
        QFETCH(QString, typed);
        QFETCH(bool, pending);
        QFETCH(bool, stopped);
        QFETCH(QString, fvalue);
        Counter counter;
        counter.showMember();
        Person::click(counter.window->edvendeur());
        Person::type(u"AB"_s);
        Person::click(counter.window->findChild<QToolButton*>(u"nbInsert"_s));
        counter.typeline(u"A100"_s, u"2"_s, u"4,5"_s);
        QCOMPARE(counter.window->addpoint()->text(), u"9"_s);
        if (!pending)
            counter.typeline(u"B200"_s, u"1"_s, u"16,8"_s);
        if (tenpoints)
            Person::click(counter.window->add10pts());
        if (!typed.isEmpty()) {
            Person::click(counter.window->addpoint());
            Person::press(Qt::Key_A, Qt::ControlModifier);
            Person::type(typed);
        }
        if (pending) {
            Person::click(counter.grid, counter.at(1, Field::Code));
            counter.type(u"B200"_s);
            counter.type(u"1"_s);
            Person::type(u"16.8"_s);
        }
        const QString before = counter.window->addpoint()->text();
        counter.server.enqueue(CaptureServer::ok(accepted));
        counter.server.enqueue(CaptureServer::ok(member));
        const auto f9 = [] {
            Person::press(Qt::Key_F9);
            QCoreApplication::processEvents();
        };

        f9();
        if (stopped) {
            QCOMPARE(counter.methods(), QList<QByteArray>{"POST"});
            QCOMPARE(counter.window->addpoint()->text(), u"25,8"_s);
            QCOMPARE(counter.dialogs.texts(),
                     QStringList{u"La ligne en cours de saisie a été enregistrée : le total de la vente est "
                                 "maintenant de 25,8 euros. Vérifiez-le puis validez la vente à nouveau."_s});
            QCOMPARE(counter.produits().size(), 2);
            counter.dialogs.clear();
            f9();
        } else {
            QCOMPARE(before, fvalue == u"25.8"_s ? u"25,8"_s : u"35,8"_s);
        }
        QCOMPARE(counter.dialogs.texts(), QStringList());
        QCOMPARE(counter.methods(), (QList<QByteArray>{"POST", "PUT", "POST"}));
        QString expected = example;
        expected.replace(u"\"fvalue\":\"25.8\""_s, u"\"fvalue\":\""_s + fvalue + u'"');
        QCOMPARE(CaptureServer::bodyOf(counter.server.requests().at(1)), expected.toUtf8() + "\r\n");
    }

    // Closing the counter while a sale is typed for the member shown asks first, as "Client
    // Suivant" does; No keeps the window and everything typed.
    void closeAsksWhileASaleIsTyped_data()
    {
        QTest::addColumn<bool>("member"); // false: shown, then left by editing the search text
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("code"); // typed in a new line, its editor left open
        QTest::addColumn<bool>("asked");
        QTest::newRow("amount typed") << true << u"12"_s << QString() << true;
        QTest::newRow("a line being typed") << true << QString() << u"A1"_s << true;
        QTest::newRow("nothing typed") << true << QString() << QString() << false;
        QTest::newRow("no member shown") << false << u"12"_s << QString() << false;
    }
    void closeAsksWhileASaleIsTyped()
    {
        QFETCH(bool, member);
        QFETCH(QString, amount);
        QFETCH(QString, code);
        QFETCH(bool, asked);
        Counter counter;
        counter.showMember();
        if (!member) {
            Person::click(counter.window->search());
            Person::type(u"2"_s);
        }
        Person::click(counter.window->addpoint());
        Person::type(amount);
        if (!code.isEmpty()) {
            Person::click(counter.window->findChild<QToolButton*>(u"nbInsert"_s));
            Person::type(code);
        }
        const QStringList question = asked ? QStringList{u"Annuler la saisie en cours"_s} : QStringList();
        counter.dialogs.script({false});
        QVERIFY(counter.window->close() != asked);
        QCOMPARE(counter.dialogs.texts(), question);
        if (!asked)
            return;
        QVERIFY(counter.window->isVisible());
        QCOMPARE(counter.window->addpoint()->text(), amount);
        QCOMPARE(counter.produits().size(), code.isEmpty() ? 0 : 1);
        counter.dialogs.clear();
        counter.dialogs.script({true});
        QVERIFY(counter.window->close());
        QCOMPARE(counter.dialogs.texts(), question);
    }
};

QTEST_MAIN(TestSaleEntry)
#include "tst_saleentry.moc"
