#include "Raised.h"

#include "api/JsonGetters.h"
#include "api/JsonValue.h"
#include "members/Member.h"

#include <QTest>
#include <functional>

using Setup = std::function<void(Member&)>;
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(SaveMode)

namespace {

const QString zerocriteria =
    QStringLiteral("\"criteria\":{\"cn1\":\"0\",\"cn2\":\"0\",\"cn3\":\"0\",\"cn4\":\"0\",\"cn5\":\"0\"}");

// The member object under "FidelityMember" of a reply text.
JsonValue memberObject(const QByteArray& reply)
{
    QString error;
    const std::optional<JsonValue> document = parseJson(reply, &error);
    if (!document)
        qFatal("fixture does not parse: %s", qPrintable(error));
    const JsonValue* member = document->find("FidelityMember");
    if (!member)
        qFatal("fixture has no FidelityMember");
    return *member;
}

// A request body parsed back: the object under `name`.
JsonValue requestObject(const QString& text, std::string_view name)
{
    QString error;
    const std::optional<JsonValue> document = parseJson(QStringLiteral("{%1}").arg(text).toUtf8(), &error);
    if (!document) {
        qWarning("request is not valid JSON: %s", qPrintable(error));
        return {};
    }
    const JsonValue* object = document->find(name);
    return object ? *object : JsonValue();
}

// Moc cannot read raw strings that span lines: one raw string per line.
const QByteArray fullreply =
    R"({"FidelityMember":{"id":"9001","cardnumber":"1234567","name":"Hélène",)"
    R"("gender":"MME","firstname":"Zoé","birthday":"1980-12-25","email":"zoé@exemple.fr",)"
    R"("emailoptin":"true","mobile":"0612345678","smsoptin":false,"tel":"0123456789","nbPoint":"12",)"
    R"("address":{"line1":"2 place de l’Église","line2":"Bât. B","zip":"75001","town":"Paris"},)"
    R"("criteria":{"cn1":"1","cn2":0,"cn3":"1","cn4":"0","cn5":1},)"
    R"("children":[{"id":"c1","firstname":"Léa","sex":"F","birthday":"2015-03-04"},)"
    R"({"id":"c2","firstname":"Tom","sex":"M"}]}})";

} // namespace

class TestMember : public QObject
{
    Q_OBJECT
private slots:
    void tostrjson_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<SaveMode>("mode");
        QTest::addColumn<QString>("expected");

        const Setup nothing = [](Member&) {};
        QTest::newRow("update, nothing changed")
            << nothing << SaveMode::Update << u"\"FidelityMember\" : {\"id\":\"42\"," + zerocriteria + u'}';
        QTest::newRow("create, nothing changed")
            << nothing << SaveMode::Create << u"\"FidelityMember\" : {" + zerocriteria + u'}';

        QTest::newRow("every flag, address with a town")
            << Setup([](Member& m) {
                   m.Setnom(QStringLiteral("Durand"));
                   m.Setprenom(QStringLiteral("Éloïse"));
                   m.Setemail(QStringLiteral("e@x.fr"));
                   m.Setcivilite(QStringLiteral("MME"));
                   m.Setcardnumber(QStringLiteral("7654321"));
                   m.Setfixe(QStringLiteral("0123456789"));
                   m.Setmobile(QStringLiteral("0612345678"));
                   m.Setmailoptin(true);
                   m.Setteloptin(true);
                   m.Setteloptin(false);
                   m.Setdatenaissance(QStringLiteral("25121980"));
                   m.chargeadresse(QStringLiteral("1 rue A"), QString(), QStringLiteral("75001"),
                                   QStringLiteral("Paris"));
                   m.Setcipara(1);
                   m.Setcidiet(1);
               })
            << SaveMode::Update
            << QStringLiteral(
                   "\"FidelityMember\" : {\"id\":\"42\",\"name\":\"Durand\",\"firstname\":\"Éloïse\","
                   "\"email\":\"e@x.fr\",\"gender\":\"MME\",\"cardnumber\":\"7654321\",\"tel\":"
                   "\"0123456789\","
                   "\"mobile\":\"0612345678\",\"emailoptin\":\"true\",\"smsoptin\":\"false\","
                   "\"birthday\":\"1980-12-25\","
                   "\"criteria\":{\"cn1\":\"1\",\"cn2\":\"0\",\"cn3\":\"0\",\"cn4\":\"1\",\"cn5\":\"0\"},"
                   "\"address\":{\"line1\":\"1 rue "
                   "A\",\"line2\":\"\",\"zip\":\"75001\",\"town\":\"Paris\"}}");

        QTest::newRow("flagged empty birthday is not written") << Setup([](Member& m) {
            m.Setdatenaissance(QStringLiteral("01012000"));
            m.Setdatenaissance(QString());
        }) << SaveMode::Create << u"\"FidelityMember\" : {" + zerocriteria + u'}';

        QTest::newRow("address changed without a town") << Setup([](Member& m) {
            m.chargeadresse(QStringLiteral("1 rue A"), QString(), QStringLiteral("75001"), QString());
        }) << SaveMode::Create << u"\"FidelityMember\" : {" + zerocriteria + u'}';

        QTest::newRow("town held but address not changed") << Setup([](Member& m) {
            m.chargeadresse(QString(), QString(), QString(), QStringLiteral("Paris"));
            m.charge();
            m.chargeadresse(QString(), QString(), QString(), QStringLiteral("Paris"));
        }) << SaveMode::Create << u"\"FidelityMember\" : {" + zerocriteria + u'}';

        QTest::newRow("only the postcode changed sends the whole address")
            << Setup([](Member& m) {
                   m.chargeadresse(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("1"),
                                   QStringLiteral("T"));
                   m.charge();
                   m.chargeadresse(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("2"),
                                   QStringLiteral("T"));
               })
            << SaveMode::Create
            << u"\"FidelityMember\" : {" + zerocriteria +
                   u",\"address\":{\"line1\":\"a\",\"line2\":\"b\",\"zip\":\"2\",\"town\":\"T\"}}";

        QTest::newRow("equal values flag nothing") << Setup([](Member& m) {
            m.Setnom(QStringLiteral("Durand"));
            m.Setmailoptin(true);
            m.charge();
            m.Setnom(QStringLiteral("Durand"));
            m.Setmailoptin(true);
            m.Setteloptin(false);
            m.Setprenom(QString());
        }) << SaveMode::Create << u"\"FidelityMember\" : {" + zerocriteria + u'}';

        QTest::newRow("case counts as a change") << Setup([](Member& m) {
            m.Setnom(QStringLiteral("durand"));
            m.charge();
            m.Setnom(QStringLiteral("Durand"));
        }) << SaveMode::Create << u"\"FidelityMember\" : {\"name\":\"Durand\"," + zerocriteria + u'}';

        QTest::newRow("init keeps the flags") << Setup([](Member& m) {
            m.Setnom(QStringLiteral("Durand"));
            m.init();
        }) << SaveMode::Create << u"\"FidelityMember\" : {\"name\":\"\"," + zerocriteria + u'}';

        QTest::newRow("fractional criterion with a point")
            << Setup([](Member& m) {
                   m.Setcibebe(0.5);
                   m.Setcinature(2);
               })
            << SaveMode::Create
            << QStringLiteral(
                   "\"FidelityMember\" : {\"criteria\":{\"cn1\":\"0\",\"cn2\":\"0.5\",\"cn3\":\"0\","
                   "\"cn4\":\"0\",\"cn5\":\"2\"}}");
    }
    void tostrjson()
    {
        QFETCH(Setup, setup);
        QFETCH(SaveMode, mode);
        QFETCH(QString, expected);
        Member member;
        member.Setid(QStringLiteral("42"));
        setup(member);
        QCOMPARE(member.tostrjson(mode), expected);
    }

    void quoteAndBackslashStayInsideTheirValue()
    {
        const QString typed = QStringLiteral("D'Ar\"c\\\",\"id\":\"1\ttab\nline");
        Member member;
        member.Setid(QStringLiteral("4\"2"));
        member.Setnom(typed);
        member.chargeadresse(typed, QString(), QString(), typed);

        const JsonValue object = requestObject(member.tostrjson(SaveMode::Update), "FidelityMember");
        QVERIFY(object.isObject());
        QCOMPARE(gettext(object, QStringLiteral("name")), typed);
        QCOMPARE(gettext(object, QStringLiteral("id")), QStringLiteral("4\"2"));
        QCOMPARE(object.members().size(), std::size_t(4)); // id, name, criteria, address
        QCOMPARE(gettext(*object.find("address"), QStringLiteral("town")), typed);

        member.childrenupdate(1, typed, QStringLiteral("F"), QString(), false);
        member.Setnbenfants(1);
        const JsonValue child = requestObject(member.tostrjsonenfant(1), "FidelityMemberChild");
        QVERIFY(child.isObject());
        QCOMPARE(gettext(child, QStringLiteral("firstname")), typed);
        QCOMPARE(gettext(*child.find("parent"), QStringLiteral("id")), QStringLiteral("4\"2"));
    }

    void tostrjsonenfant_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("dtn");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new child carries the parent")
            << QString() << QStringLiteral("04032015")
            << QStringLiteral("\"FidelityMemberChild\" : {\"parent\":{\"id\":\"9001\"},\"firstname\":\"Léa\","
                              "\"sex\":\"F\",\"birthday\":\"2015-03-04\"}");
        QTest::newRow("existing child carries its own id")
            << QStringLiteral("c7") << QStringLiteral("04032015")
            << QStringLiteral("\"FidelityMemberChild\" : {\"id\":\"c7\",\"firstname\":\"Léa\",\"sex\":\"F\","
                              "\"birthday\":\"2015-03-04\"}");
        QTest::newRow("no birthday, no trailing comma")
            << QStringLiteral("c7") << QString()
            << QStringLiteral(
                   "\"FidelityMemberChild\" : {\"id\":\"c7\",\"firstname\":\"Léa\",\"sex\":\"F\"}");
    }
    void tostrjsonenfant()
    {
        QFETCH(QString, id);
        QFETCH(QString, dtn);
        QFETCH(QString, expected);
        Member member;
        member.Setid(QStringLiteral("9001"));
        member.childrenadd(QStringLiteral("c1"), QStringLiteral("Tom"), QStringLiteral("M"), QString());
        member.childrenadd(id, QStringLiteral("Léa"), QStringLiteral("F"), dtn);
        QCOMPARE(member.tostrjsonenfant(2), expected);
    }

    void childrenupdateFlagsOnlyChanges()
    {
        Member member;
        member.childrenadd(QStringLiteral("c1"), QStringLiteral("Léa"), QStringLiteral("F"),
                           QStringLiteral("04032015"));
        QVERIFY(!member.enfant(1).update);

        member.childrenupdate(1, QStringLiteral("Léa"), QStringLiteral("F"), QStringLiteral("04032015"),
                              true);
        QVERIFY(!member.enfant(1).update);
        QVERIFY(member.enfant(1).delete_);

        member.childrenupdate(1, QStringLiteral("Léa"), QStringLiteral("M"), QStringLiteral("04032015"),
                              false);
        QVERIFY(member.enfant(1).update);
        QVERIFY(!member.enfant(1).delete_);
        QCOMPARE(member.sexeenfant(1), QStringLiteral("M"));

        // Equal values leave the flag as it was, set included.
        member.childrenupdate(1, QStringLiteral("Léa"), QStringLiteral("M"), QStringLiteral("04032015"),
                              false);
        QVERIFY(member.enfant(1).update);

        // A new row beyond the loaded children.
        member.childrenupdate(2, QStringLiteral("Tom"), QStringLiteral("M"), QString(), false);
        member.Setnbenfants(2);
        QCOMPARE(member.prnenfant(2), QStringLiteral("Tom"));
        QVERIFY(member.enfant(2).id.isEmpty());
        QVERIFY(member.enfant(2).update);
        QCOMPARE(member.prnenfant(11), QString());
        QCOMPARE(member.dtnenfant(0), QString());
    }

    void initClearsEverySlot()
    {
        Member member;
        member.childrenadd(QStringLiteral("c1"), QStringLiteral("Léa"), QStringLiteral("F"), QString());
        member.childrenupdate(2, QStringLiteral("Tom"), QStringLiteral("M"), QString(), true);
        member.Setcisport(1);
        member.init();
        QCOMPARE(member.Getnbenfants(), 0);
        QCOMPARE(member.Getcisport(), 0.0);
        for (int a = 1; a <= 2; ++a) {
            QVERIFY(member.enfant(a).id.isEmpty());
            QVERIFY(member.prnenfant(a).isEmpty());
            QVERIFY(!member.enfant(a).update);
            QVERIFY(!member.enfant(a).delete_);
        }
    }

    // The record has ten slots: an eleventh is refused, and a reply with more children loads the
    // first ten and counts the others, without refusing the member.
    void eleventhChild()
    {
        const QString message = QStringLiteral("Un membre ne peut pas avoir plus de 10 enfants");
        Member member;
        for (int i = 1; i <= 10; ++i)
            member.childrenadd(QString::number(i), QStringLiteral("E%1").arg(i), QStringLiteral("F"),
                               QString());
        QCOMPARE(raised([&] {
                     member.childrenadd(QStringLiteral("11"), QStringLiteral("E11"), QStringLiteral("M"),
                                        QString());
                 }),
                 message);
        QCOMPARE(member.Getnbenfants(), 10);
        QCOMPARE(raised([&] {
                     member.childrenupdate(11, QStringLiteral("E11"), QStringLiteral("M"), QString(), false);
                 }),
                 message);
        QCOMPARE(raised([&] { member.Setnbenfants(11); }), message);
        QCOMPARE(member.Getnbenfants(), 10);
        QCOMPARE(member.prnenfant(10), QStringLiteral("E10"));

        QByteArrayList children;
        for (int i = 1; i <= 11; ++i)
            children.append("{\"id\":\"c" + QByteArray::number(i) + "\"}");
        const QByteArray reply = "{\"FidelityMember\":{\"id\":\"1\",\"cardnumber\":\"2\",\"children\":[" +
                                 children.join(',') + "]}}";
        Member loaded;
        QCOMPARE(raised([&] { loaded.fromjson(memberObject(reply)); }), QString());
        QCOMPARE(loaded.Getid(), QStringLiteral("1"));
        QCOMPARE(loaded.Getnbenfants(), 10);
        QCOMPARE(loaded.enfant(10).id, QStringLiteral("c10"));
        QCOMPARE(loaded.childrenLeftOut(), 1);
        QCOMPARE(
            Member::childrenLeftOutMessage(1),
            QStringLiteral("Ce membre a 11 enfants : seuls les 10 premiers sont affichés et peuvent être "
                           "modifiés ; les autres restent inchangés sur la plateforme."));
        // The next member loaded starts from none.
        loaded.fromjson(memberObject("{\"FidelityMember\":{\"id\":\"3\",\"cardnumber\":\"4\"}}"));
        QCOMPARE(loaded.childrenLeftOut(), 0);
    }

    void fromjsonLoadsEveryKey()
    {
        Member member;
        member.fromjson(memberObject(fullreply));
        QCOMPARE(member.Getid(), QStringLiteral("9001"));
        QCOMPARE(member.Getcardnumber(), QStringLiteral("1234567"));
        QCOMPARE(member.Getnom(), QStringLiteral("Hélène"));
        QCOMPARE(member.Getprenom(), QStringLiteral("Zoé"));
        QCOMPARE(member.Getcivilite(), QStringLiteral("MME"));
        QCOMPARE(member.Getdatenaissance(), QStringLiteral("25121980"));
        // Every text is read as UTF-8, the contact keys included.
        QCOMPARE(member.Getemail(), QStringLiteral("zoé@exemple.fr"));
        QVERIFY(member.Getmailoptin());
        QCOMPARE(member.Getmobile(), QStringLiteral("0612345678"));
        QVERIFY(!member.Getteloptin());
        QCOMPARE(member.Getfixe(), QStringLiteral("0123456789"));
        QCOMPARE(member.Getadresse(), QStringLiteral("2 place de l’Église"));
        QCOMPARE(member.Getadresse2(), QStringLiteral("Bât. B"));
        QCOMPARE(member.Getcp(), QStringLiteral("75001"));
        QCOMPARE(member.Getville(), QStringLiteral("Paris"));
        QCOMPARE(member.Getcipara(), 1.0);
        QCOMPARE(member.Getcibebe(), 0.0);
        QCOMPARE(member.Getcisport(), 1.0);
        QCOMPARE(member.Getcidiet(), 0.0);
        QCOMPARE(member.Getcinature(), 1.0);
        QCOMPARE(member.Getnbenfants(), 2);
        QCOMPARE(member.enfant(1).id, QStringLiteral("c1"));
        QCOMPARE(member.prnenfant(1), QStringLiteral("Léa"));
        QCOMPARE(member.sexeenfant(1), QStringLiteral("F"));
        QCOMPARE(member.dtnenfant(1), QStringLiteral("04032015"));
        QCOMPARE(member.prnenfant(2), QStringLiteral("Tom"));
        QCOMPARE(member.dtnenfant(2), QString());
        QVERIFY(!member.enfant(1).update && !member.enfant(2).update);

        // Filled fields changed from empty, so they carry their flags (address: plain setters).
        QCOMPARE(
            member.tostrjson(SaveMode::Create),
            QStringLiteral(
                "\"FidelityMember\" : {\"name\":\"Hélène\",\"firstname\":\"Zoé\","
                "\"email\":\"zoé@exemple.fr\",\"gender\":\"MME\",\"cardnumber\":\"1234567\","
                "\"tel\":\"0123456789\",\"mobile\":\"0612345678\",\"emailoptin\":\"true\","
                "\"birthday\":\"1980-12-25\","
                "\"criteria\":{\"cn1\":\"1\",\"cn2\":\"0\",\"cn3\":\"1\",\"cn4\":\"0\",\"cn5\":\"1\"}}"));
    }

    void loadedThenUnchangedKeepsTheCriteria()
    {
        Member member;
        member.fromjson(memberObject(fullreply));
        member.charge();
        // What the form sets back on validation, unchanged.
        member.Setcipara(member.Getcipara());
        member.Setcibebe(member.Getcibebe());
        member.Setcisport(member.Getcisport());
        member.Setcidiet(member.Getcidiet());
        member.Setcinature(member.Getcinature());
        member.chargeadresse(member.Getadresse(), member.Getadresse2(), member.Getcp(), member.Getville());
        QCOMPARE(
            member.tostrjson(SaveMode::Update),
            QStringLiteral(
                "\"FidelityMember\" : {\"id\":\"9001\","
                "\"criteria\":{\"cn1\":\"1\",\"cn2\":\"0\",\"cn3\":\"1\",\"cn4\":\"0\",\"cn5\":\"1\"}}"));
    }

    void fromjsonChildren_data()
    {
        QTest::addColumn<QByteArray>("children");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("dates");
        QTest::newRow("array in order")
            << QByteArray(R"(,"children":[{"firstname":"B","birthday":"2010-01-02"},{"firstname":"A"}])")
            << QStringList{QStringLiteral("B"), QStringLiteral("A")}
            << QStringList{QStringLiteral("02012010"), QString()};
        QTest::newRow("object holding one child")
            << QByteArray(R"(,"children":{"FidelityMemberChild":{"firstname":"C","birthday":"2010-01-02"}})")
            << QStringList{QStringLiteral("C")} << QStringList{QStringLiteral("02012010")};
        QTest::newRow("empty string") << QByteArray(R"(,"children":"")") << QStringList() << QStringList();
        QTest::newRow("absent") << QByteArray() << QStringList() << QStringList();
        QTest::newRow("empty array") << QByteArray(R"(,"children":[])") << QStringList() << QStringList();
    }
    void fromjsonChildren()
    {
        QFETCH(QByteArray, children);
        QFETCH(QStringList, names);
        QFETCH(QStringList, dates);
        Member member;
        member.childrenadd(QStringLiteral("old"), QStringLiteral("Old"), QStringLiteral("M"), QString());
        member.fromjson(memberObject(R"({"FidelityMember":{"id":"1","cardnumber":"2")" + children + "}}"));
        QCOMPARE(member.Getnbenfants(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(member.prnenfant(i + 1), names.at(i));
            QCOMPARE(member.dtnenfant(i + 1), dates.at(i));
        }
    }

    void fromjsonStopsAtAMissingKey_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("cardnumber");
        QTest::newRow("no cardnumber") << QByteArray(R"({"FidelityMember":{"id":"1","name":"X"}})")
                                       << QStringLiteral("Valeur 'cardnumber' introuvable") << QString();
        QTest::newRow("no id") << QByteArray(R"({"FidelityMember":{"cardnumber":"7","name":"X"}})")
                               << QStringLiteral("Valeur 'id' introuvable") << QStringLiteral("7");
        QTest::newRow("email without emailoptin")
            << QByteArray(R"({"FidelityMember":{"cardnumber":"7","id":"1","email":"a@b.fr"}})")
            << QStringLiteral("Valeur 'emailoptin' introuvable") << QStringLiteral("7");
        QTest::newRow("mobile without smsoptin")
            << QByteArray(R"({"FidelityMember":{"cardnumber":"7","id":"1","mobile":"0612345678"}})")
            << QStringLiteral("Valeur 'smsoptin' introuvable") << QStringLiteral("7");
        QTest::newRow("opt-in that is no truth value")
            << QByteArray(R"({"FidelityMember":{"cardnumber":"7","id":"1","email":"a","emailoptin":"oui"}})")
            << QStringLiteral("'oui' n'est pas une valeur booléenne") << QStringLiteral("7");
        QTest::newRow("criterion that is no number")
            << QByteArray(R"({"FidelityMember":{"cardnumber":"7","id":"1","criteria":{"cn2":"x"}}})")
            << QStringLiteral("'x' n'est pas une valeur en virgule flottante correcte")
            << QStringLiteral("7");
    }
    void fromjsonStopsAtAMissingKey()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        QFETCH(QString, cardnumber);
        Member member;
        QCOMPARE(raised([&] { member.fromjson(memberObject(reply)); }), message);
        QCOMPARE(member.Getcardnumber(), cardnumber);
    }

    void fromjsonOptionalParts()
    {
        Member member;
        // No email: no opt-in read; address without line1 is skipped; criteria partly given.
        member.fromjson(memberObject(R"({"FidelityMember":{"cardnumber":"7","id":"1","emailoptin":"true",)"
                                     R"("address":{"town":"Paris"},"criteria":{"cn4":"1"}}})"));
        QVERIFY(!member.Getmailoptin());
        QCOMPARE(member.Getville(), QString());
        QCOMPARE(member.Getcidiet(), 1.0);
        QCOMPARE(member.Getcipara(), 0.0);

        member.fromjson(memberObject(R"({"FidelityMember":{"cardnumber":"7","id":"1",)"
                                     R"("address":{"line1":"L","zip":"75001"},"criteria":"",)"
                                     R"("children":{"other":{}}}})"));
        QCOMPARE(member.Getadresse(), QStringLiteral("L"));
        QCOMPARE(member.Getcp(), QStringLiteral("75001"));
        QCOMPARE(member.Getville(), QString());
        QCOMPARE(member.Getnbenfants(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMember)
#include "tst_member.moc"
