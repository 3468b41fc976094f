#include "Person.h"
#include "RunningProgram.h"

#include "api/Connection.h"
#include "api/CounterClient.h"
#include "counter/CounterSession.h"
#include "counter/CounterState.h"
#include "counter/CounterWindow.h"
#include "counter/CouponGrid.h"
#include "counter/Coupons.h"
#include "counter/Reconciliation.h"
#include "counter/Sale.h"
#include "data/MemoryTable.h"
#include "members/EnrolmentForm.h"
#include "members/Lookup.h"
#include "members/MemberChoiceDialog.h"
#include "settings/ParametersWindow.h"
#include "settings/Switches.h"
#include "settings/Updater.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The fault matrix: every operation that talks to a server, against every way the server can fail
// it. Each scenario drives the real windows against quilba-platform and checks that the program
// does not crash, keeps painting and ends the request within its guard, tells the user the French
// message it owes, leaves its windows in the right state, and loses nothing.

// One way to fail a request.
struct Fault
{
    enum class Kind
    {
        Refused, // the server's address refuses connections
        Silent,  // the server's address never answers the connect
        Platform // the platform plays `json` on the next request
    };
    Kind kind = Kind::Platform;
    QByteArray json;
};

Q_DECLARE_METATYPE(Fault)

namespace {

// The stall guard of the program's clients during these tests; the sale's connect limit (1 s)
// must run out before it.
constexpr int kstall = 2;
const QString stalltext = u"Le serveur ne répond plus (aucune donnée reçue pendant 2 s)."_s;
const QString refusedtext = u"Erreur de socket n° 111\r\nConnexion refusée."_s;
const QString closedtext = u"Le serveur a fermé la connexion sans répondre."_s;
// A request on a kept connection that closes unanswered is not sent again.
const QString cutaftersendtext =
    u"La connexion a été coupée après l'envoi de la demande : la plateforme a pu la recevoir."_s;
const QByteArray badname = "DUP\xC3\x28ONT"; // not UTF-8
const QString badnametext = QString::fromUtf8(badname);

// A loopback port where nobody listens: connections are refused.
quint16 closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A loopback listener that never accepts and whose queue is full: the system drops new SYNs, so
// a client's connect gets no answer at all.
class SilentListener final
{
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(m_fd, 0);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        for (int i = 0; i < 3; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), size);
            m_fillers.append(filler);
        }
        QTest::qWait(50);
    }
    ~SilentListener()
    {
        for (const int fd : std::as_const(m_fillers))
            ::close(fd);
        ::close(m_fd);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    QList<int> m_fillers;
};

QByteArray status(const char* line, const char* body)
{
    return R"({"action":"status","status_line":")" + QByteArray(line) + R"(","body":")" + body + "\"}";
}

// The faults every operation meets. A write that must not land is not processed by the platform,
// except where its reply says it was (a stalled reply, the huge "OK" envelope). `invalidname` is
// the reply carrying a name that is not UTF-8.
QList<std::pair<const char*, Fault>> faults(const QByteArray& invalidname)
{
    using enum Fault::Kind;
    QByteArray nested(100000, '[');
    nested += QByteArray(100000, ']');
    return {
        {"connection refused", {Refused, {}}},
        {"no answer to connect", {Silent, {}}},
        {"reply stalled mid-body", {Platform, R"({"action":"stall"})"}},
        {"closed without reply", {Platform, R"({"action":"close"})"}},
        {"status 401", {Platform, status("HTTP/1.1 401 Unauthorized", "Accès refusé")}},
        {"status 404", {Platform, status("HTTP/1.1 404 Not Found", "Page introuvable")}},
        {"status 500", {Platform, status("HTTP/1.1 500 Internal Server Error", "Panne")}},
        {"malformed JSON", {Platform, R"({"action":"body","preset":"malformed_json"})"}},
        {"empty array", {Platform, R"({"action":"body","preset":"empty_array"})"}},
        {"empty object", {Platform, R"({"action":"body","preset":"empty_object"})"}},
        {"non-object", {Platform, R"({"action":"body","body":"\"OK\""})"}},
        {"invalid UTF-8 name",
         {Platform, R"({"action":"body","body_base64":")" + invalidname.toBase64() + "\"}"}},
        {"50 MiB reply", {Platform, R"({"action":"body","preset":"huge","process":true})"}},
        {"100000 nested arrays", {Platform, R"({"action":"body","body":")" + nested + "\"}"}},
        {"redirect",
         {Platform, R"({"action":"status","status_line":"HTTP/1.1 302 Found",)"
                    R"("headers":{"Location":"http://127.0.0.1:9/ailleurs"},"body":""})"}},
    };
}

// The refusal of a write carrying a name that is not UTF-8.
QByteArray refusalWithBadName()
{
    return R"({"ApiReturn":{"code":"KO","message":"","errorCode":"11","errorMessage":"Nom illisible : )" +
           badname + "\"}}";
}

// The whole program on the local platform, the faults under the test's control.
class Counter final : public RunningProgram
{
public:
    explicit Counter(LocalPlatform& platform) : RunningProgram(platform)
    {
        program->counterClient().client().setStallTimeout(kstall);
        program->connexion().client().setStallTimeout(kstall);
        program->updater().httpmaj().setStallTimeout(kstall);
        dialogs.clear();
    }
    ~Counter() { disarm(); }

    QString cell(int row, int column)
    {
        const QTableWidgetItem* item = window().listecoupons()->item(row, column);
        return item ? item->text() : QString();
    }
    // The row of the open coupon of that value, or -1.
    int rowof(const QString& value)
    {
        for (int row = 0; row < window().listecoupons()->rowCount(); ++row) {
            if (cell(row, Coupons::Value) == value && !cell(row, Coupons::Id).isEmpty())
                return row;
        }
        return -1;
    }
    bool anycoupon()
    {
        for (int row = 0; row < window().listecoupons()->rowCount(); ++row) {
            if (!cell(row, Coupons::Id).isEmpty())
                return true;
        }
        return false;
    }

    // The next request meets the fault; `passes` requests go through first. `path` is the
    // server path the fault applies to.
    void arm(const Fault& fault, int passes = 0, const QString& path = u"/apiv1"_s)
    {
        switch (fault.kind) {
        case Fault::Kind::Refused:
            seturl(u"http://127.0.0.1:"_s + QString::number(closedPort()));
            break;
        case Fault::Kind::Silent:
            m_silent = std::make_unique<SilentListener>();
            seturl(u"http://127.0.0.1:"_s + QString::number(m_silent->port()));
            break;
        case Fault::Kind::Platform: {
            QByteArray queued = "[";
            for (int i = 0; i < passes; ++i)
                queued += R"({"action":"delay","path":")" + path.toUtf8() + "\"},";
            QByteArray json = fault.json;
            json.insert(json.size() - 1, R"(,"path":")" + path.toUtf8() + '"');
            queued += json + ']';
            const QByteArray answer = platform().admin("POST", u"faults"_s, queued);
            QVERIFY2(answer.contains("\"queued\""), answer.constData());
            break;
        }
        }
    }
    // Back to the platform, no fault waiting, stalled replies released.
    void disarm()
    {
        platform().admin("DELETE", u"faults"_s);
        if (m_redirected) {
            seturl(platform().apiUrl());
            qputenv("QUILBA_UPDATE_URL", platform().updateUrl().toUtf8());
            m_redirected = false;
        }
        m_silent.reset();
    }
    // Where the program's update check goes, for the refused and silent faults of the updater.
    void moveupdateurl()
    {
        const QString url = program->settings().url();
        qputenv("QUILBA_UPDATE_URL", (url + u"/updatequilba"_s).toUtf8());
        seturl(platform().apiUrl());
        m_redirected = true;
    }

    // Runs the operation while a heartbeat checks that the window keeps being served; fails the
    // scenario when it froze or outlived its guard (seconds, the longest time limit that applies).
    void run(const std::function<void()>& operation, int guard)
    {
        int beats = 0;
        QTimer heartbeat;
        heartbeat.setInterval(100);
        QObject::connect(&heartbeat, &QTimer::timeout, [&beats] { ++beats; });
        heartbeat.start();
        QElapsedTimer clock;
        clock.start();
        operation();
        const qint64 elapsed = clock.elapsed();
        heartbeat.stop();
        // The watchdog: a request may wait its guard, plus room for a loaded machine.
        QVERIFY2(elapsed < (guard + 15) * 1000, qPrintable(u"%1 ms"_s.arg(elapsed)));
        // A wait of some seconds (not the reading of a big reply) went on serving the window's events.
        QVERIFY2(elapsed < 3000 || beats > 0, qPrintable(u"aucun événement traité en %1 ms"_s.arg(elapsed)));
    }

private:
    void seturl(const QString& url)
    {
        Settings::Values values = program->settings().values();
        values.url = url;
        program->settings().write(values);
        m_redirected = true;
    }

    std::unique_ptr<SilentListener> m_silent;
    bool m_redirected = false;
};

// The lookup's boxes for a refusal by status.
QStringList statusBoxes(const QString& line, const QString& body)
{
    return {line + u' ' + body + u' ',
            u"Erreur Accés Serveur Gestionnaire Fidélité : "_s + line.mid(9, 3) + u' ' + line};
}

// What the lookup owes for each fault of a query it sends (the lookup itself, the choice's second
// lookup, the coupon query share the transport failures).
QStringList transportMessages(const QString& name)
{
    if (name == u"connection refused"_s)
        return {refusedtext};
    if (name == u"no answer to connect"_s || name == u"reply stalled mid-body"_s)
        return {stalltext};
    if (name == u"closed without reply"_s)
        return {closedtext};
    if (name == u"status 401"_s)
        return statusBoxes(u"HTTP/1.1 401 Unauthorized"_s, u"Accès refusé"_s);
    if (name == u"status 404"_s)
        return statusBoxes(u"HTTP/1.1 404 Not Found"_s, u"Page introuvable"_s);
    if (name == u"status 500"_s)
        return statusBoxes(u"HTTP/1.1 500 Internal Server Error"_s, u"Panne"_s);
    return {};
}

// What a save through the connection holder owes for each fault (the member's or its child's).
QStringList saveMessages(const QString& name)
{
    if (name == u"no answer to connect"_s)
        return {u"Erreur technique : Délai de connexion."_s};
    if (name.startsWith(u"status "_s))
        return {u"Erreur technique : "_s + transportMessages(name).constLast().section(u' ', 7)};
    if (!transportMessages(name).isEmpty())
        return {u"Erreur technique : "_s + transportMessages(name).constFirst()};
    if (name == u"invalid UTF-8 name"_s)
        return {u"Erreur : Nom illisible : "_s + badnametext};
    if (name == u"50 MiB reply"_s)
        return {};
    return {u"Erreur Format Réponse API"_s};
}

// What a save's lost reply is followed by: the record's word read at once. A reply stalled after
// the platform recorded the write is found there; one cut before it read the request is not there
// yet, and the platform may still be processing it.
const QString recordedtext = u"a bien été enregistrée par la plateforme."_s;
QString settledText(const QString& name)
{
    if (name == u"reply stalled mid-body"_s)
        return recordedtext;
    if (name == u"closed without reply"_s)
        return u"La plateforme n'a pas confirmé"_s;
    return {};
}

// A member reply whose name is not UTF-8.
QByteArray memberWithBadName(const QString& id, const QString& card)
{
    return R"({"FidelityMember":{"id":)" + id.toUtf8() + R"(,"cardnumber":")" + card.toUtf8() +
           R"(","name":")" + badname + R"(","firstname":"Marie","nbPoint":12,"children":""}})";
}

QString tally(const char* operation, int held, int total)
{
    return QString::fromLatin1(operation) + u" : %1 scénarios sur %2 tenus"_s.arg(held).arg(total);
}

} // namespace

class TestFaultsPlatform : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The ids of the demo members the scenarios use.
        LocalPlatform platform;
        QVERIFY2(platform.started(), qPrintable(platform.error()));
        Counter counter(platform);
        counter.search(u"1010001"_s);
        m_marie = counter.session().state().currentmemberid();
        QVERIFY(!m_marie.isEmpty());
    }
    void init()
    {
        m_platform = std::make_unique<LocalPlatform>();
        QVERIFY2(m_platform->started(), qPrintable(m_platform->error()));
    }
    void cleanup()
    {
        const QString function = QString::fromLatin1(QTest::currentTestFunction());
        m_total[function] += 1;
        if (!QTest::currentTestFailed())
            m_held[function] += 1;
        m_platform.reset();
        // The last fault of the table closes the operation's count.
        if (QByteArray(QTest::currentDataTag()) == "redirect")
            qInfo().noquote() << tally(qPrintable(function), m_held.value(function), m_total.value(function));
    }

    // The lookup by card number: nothing shown but the message; a member whose name is not UTF-8
    // is shown with the undecodable bytes replaced.
    void lookup_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QString>("shown"); // lblnom; empty: no member shown
        const QString unreadable = Lookup::invalidReplyMessage();
        const QMap<QString, QStringList> replies{
            {u"malformed JSON"_s, {unreadable}},
            {u"empty array"_s, {unreadable}},
            {u"empty object"_s, {}},
            {u"non-object"_s, {unreadable}},
            {u"invalid UTF-8 name"_s, {}},
            {u"50 MiB reply"_s, {u"Erreur : "_s}},
            {u"100000 nested arrays"_s, {unreadable}},
            {u"redirect"_s, {unreadable}},
        };
        for (const auto& [name, fault] : faults(memberWithBadName(m_marie, u"1010001"_s))) {
            const QString key = QString::fromLatin1(name);
            QTest::newRow(name) << fault << replies.value(key, transportMessages(key))
                                << (key == u"invalid UTF-8 name"_s ? u" Marie "_s + badnametext : QString());
        }
    }
    void lookup()
    {
        QFETCH(Fault, fault);
        QFETCH(QStringList, told);
        QFETCH(QString, shown);
        Counter counter(*m_platform);
        counter.arm(fault);
        counter.run([&] { counter.search(u"1010001"_s); }, kstall);

        QCOMPARE(counter.dialogs.texts().join(u" | "_s), told.join(u" | "_s));
        QCOMPARE(counter.label("lblnom"), shown);
        QCOMPARE(counter.session().state().idle(), shown.isEmpty());
        QCOMPARE(counter.window().btnadd()->isEnabled(), !shown.isEmpty());
        QCOMPARE(counter.window().search()->text(), u"1010001"_s);
    }

    // The lookup of the member chosen among several: the fault meets the second lookup, by id.
    void choicelookup_data() { lookup_data(); }
    void choicelookup()
    {
        QFETCH(Fault, fault);
        QFETCH(QStringList, told);
        QFETCH(QString, shown);
        Counter counter(*m_platform);
        QString chosen;
        auto* timer = new QTimer(this);
        timer->setInterval(5);
        connect(timer, &QTimer::timeout, timer, [&, timer] {
            auto* dialog = qobject_cast<MemberChoiceDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer->stop();
            QTableView* grid = dialog->grid();
            chosen = grid->model()->index(2, 0).data().toString(); // DUPONT Marie
            Person::press(Qt::Key_Down);
            Person::press(Qt::Key_Down);
            counter.arm(fault);
            Person::press(Qt::Key_Return);
        });
        timer->start();
        counter.run([&] { counter.search(u"DUPONT"_s); }, kstall);
        timer->deleteLater();

        QCOMPARE(counter.dialogs.texts().join(u" | "_s), told.join(u" | "_s));
        QCOMPARE(counter.label("lblnom"), shown);
        QCOMPARE(counter.session().state().idle(), shown.isEmpty());
        QCOMPARE(counter.window().search()->text(), shown.isEmpty() ? u"ID="_s + chosen : u"1010001"_s);
    }

    // The coupon query that follows a member shown: the member stays shown, the grid shows no
    // coupon, and an unreadable list is said rather than shown as "no coupon".
    void couponquery_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("told");
        const QString unreadable = Coupons::unreadableMessage();
        const QMap<QString, QStringList> replies{
            {u"malformed JSON"_s, {unreadable}},
            {u"empty array"_s, {unreadable}},
            {u"empty object"_s, {}},
            {u"non-object"_s, {unreadable}},
            {u"invalid UTF-8 name"_s, {}},
            {u"50 MiB reply"_s, {}},
            {u"100000 nested arrays"_s, {unreadable}},
            {u"redirect"_s, {unreadable}},
        };
        for (const auto& [name, fault] : faults(refusalWithBadName())) {
            const QString key = QString::fromLatin1(name);
            QTest::newRow(name) << fault << replies.value(key, transportMessages(key));
        }
    }
    void couponquery()
    {
        QFETCH(Fault, fault);
        QFETCH(QStringList, told);
        Counter counter(*m_platform);
        // The fault meets the coupon query alone: armed once the member is shown, before the query
        // leaves.
        bool armed = false;
        QObject::connect(&counter.session(), &CounterSession::changed, &counter.window(), [&] {
            if (!armed && !counter.session().state().idle()) {
                armed = true;
                counter.arm(fault);
            }
        });
        counter.run([&] { counter.search(u"1010001"_s); }, kstall);

        QCOMPARE(counter.dialogs.texts().join(u" | "_s), told.join(u" | "_s));
        QCOMPARE(counter.label("lblnom"), u"MME Marie DUPONT"_s);
        QVERIFY(!counter.session().state().idle());
        QVERIFY(!counter.anycoupon());
    }

    // The use of a coupon: it is marked used only once the platform confirmed the event, by its
    // reply or by the member's events when the reply was lost; any other outcome is said, and the
    // refresh shows the coupon still open.
    void couponuse_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<bool>("used");
        const QString asked = Coupons::confirmMessage();
        const QString notrecorded = Coupons::notRecordedMessage();
        for (const auto& [name, fault] : faults(refusalWithBadName())) {
            const QString key = QString::fromLatin1(name);
            QStringList told{asked};
            bool used = false;
            if (key == u"connection refused"_s)
                told << notrecorded << refusedtext; // the refresh cannot reach the platform either
            else if (key == u"no answer to connect"_s)
                told << notrecorded << stalltext;
            else if (key == u"invalid UTF-8 name"_s || key == u"status 401"_s)
                told << notrecorded;
            else if (key == u"50 MiB reply"_s || key == u"reply stalled mid-body"_s)
                used = true; // landed: found among the member's events, then marked
            else if (key == u"closed without reply"_s)
                // Not among the events yet, but the platform may still be recording it.
                told << Coupons::confirmingUseMessage();
            else
                told << notrecorded; // not among the member's events
            QTest::newRow(name) << fault << told << used;
        }
    }
    void couponuse()
    {
        QFETCH(Fault, fault);
        QFETCH(QStringList, told);
        QFETCH(bool, used);
        Counter counter(*m_platform);
        counter.search(u"1010001"_s);
        const int row = counter.rowof(u"7.5"_s);
        QVERIFY(row >= 0);
        counter.window().listecoupons()->setCurrentCell(row, Coupons::Use);
        counter.arm(fault);
        counter.run([&] { counter.window().coupons().listecouponsDblClick(); }, kstall * 2);

        QCOMPARE(counter.dialogs.texts().join(u" | "_s), told.join(u" | "_s));
        QCOMPARE(counter.label("lblnom").isEmpty(), false);
        // What the platform holds: the coupon is still open unless its use was confirmed.
        counter.disarm();
        counter.dialogs.clear();
        counter.window().btsearchClick();
        QCOMPARE(counter.dialogs.texts(), QStringList());
        QCOMPARE(counter.rowof(u"7.5"_s) < 0, used);
    }

    // A sale: unless the platform confirmed it, by its reply or by the member's events when the
    // reply was lost, every input stays and the user is told that it did not land; the points
    // show what landed.
    void sale_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<bool>("landed");
        for (const auto& [name, fault] : faults(refusalWithBadName())) {
            const QString key = QString::fromLatin1(name);
            // A lost reply is settled by the member's events that the lookup after it brings.
            QStringList told{Reconciliation::saleNotRecordedMessage()};
            bool landed = key == u"reply stalled mid-body"_s;
            if (landed)
                told = {Reconciliation::saleConfirmedMessage()};
            else if (key == u"connection refused"_s || key == u"no answer to connect"_s)
                // Certainly not sent: the sale may be kept; the pharmacist says no here.
                told = {Sale::keepQuestion(), Sale::notSentMessage()};
            else if (key == u"status 401"_s)
                told = {Sale::deniedMessage(401)};
            else if (key == u"closed without reply"_s)
                // Not among the events yet, but the platform may still be recording it.
                told = {Sale::confirmingMessage()};
            else if (key == u"invalid UTF-8 name"_s)
                told = {Sale::refusedMessage(u"Nom illisible : "_s + badnametext)};
            else if (key == u"50 MiB reply"_s) {
                told.clear();
                landed = true;
            }
            QTest::newRow(name) << fault << told << landed;
        }
    }
    void sale()
    {
        QFETCH(Fault, fault);
        QFETCH(QStringList, told);
        QFETCH(bool, landed);
        Counter counter(*m_platform);
        CounterWindow& window = counter.window();
        counter.search(u"1010001"_s);
        const int before = counter.label("encours").toInt();
        window.addpoint()->setText(u"12"_s);
        window.edvendeur()->setText(u"AB"_s);
        window.ednumvente()->setText(u"V-1"_s);
        counter.arm(fault);
        counter.dialogs.script({false});
        counter.run([&] { window.btnadd()->click(); }, kstall);

        QCOMPARE(counter.dialogs.texts().join(u" | "_s), told.join(u" | "_s));
        // What landed leaves the counter as after an accepted sale; what did not stays typed.
        const bool kept = !landed;
        QCOMPARE(window.addpoint()->text(), kept ? u"12"_s : QString());
        QCOMPARE(window.ednumvente()->text(), kept ? u"V-1"_s : QString());
        QCOMPARE(window.edvendeur()->text(), u"AB"_s);
        QVERIFY(window.btnadd()->isEnabled());
        QVERIFY(!counter.session().state().idle());
        // Actualiser shows the platform's points and keeps what is typed.
        counter.disarm();
        counter.dialogs.clear();
        window.btsearchClick();
        QCOMPARE(counter.dialogs.texts(), QStringList());
        QCOMPARE(counter.label("encours").toInt(), before + (landed ? 12 : 0));
        QCOMPARE(window.addpoint()->text(), kept ? u"12"_s : QString());
    }

    // Enrolment: a save that did not land keeps the form open with what was typed. One whose reply
    // was lost is looked for at once by its card: found, it is told recorded and the form closes;
    // not found while the platform may still be processing it, it is told to be confirmed.
    void membercreate_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QString>("settled"); // what the record's reading told after them
        QTest::addColumn<bool>("landed");
        for (const auto& [name, fault] : faults(refusalWithBadName())) {
            const QString key = QString::fromLatin1(name);
            const QStringList told = saveMessages(key);
            const bool landed = key == u"reply stalled mid-body"_s || key == u"50 MiB reply"_s;
            QTest::newRow(name) << fault << told << settledText(key) << landed;
        }
    }
    void membercreate()
    {
        QFETCH(Fault, fault);
        QFETCH(QStringList, told);
        QFETCH(QString, settled);
        QFETCH(bool, landed);
        Counter counter(*m_platform);
        if (QByteArray(QTest::currentDataTag()) == "no answer to connect")
            counter.program->connexion().client().setStallTimeout(30); // the 10 s connect limit first
        bool open = false;
        QString typed;
        QStringList saving;
        counter.onForm([&](EnrolmentForm& form) {
            auto field = [&form](const char* name) {
                return form.findChild<QLineEdit*>(QString::fromLatin1(name));
            };
            field("edcardnumber")->setText(u"7777777"_s);
            field("ednom")->setText(u"DURAND"_s);
            field("edprenom")->setText(u"Éloïse"_s);
            form.findChild<QComboBox*>(u"cbcivilite"_s)->setEditText(u"MME"_s);
            field("eddtn")->setText(u"25121980"_s);
            field("edmail")->setText(u"eloise@example.fr"_s);
            counter.arm(fault);
            counter.run([&] { form.validate(); }, 10);
            saving = counter.dialogs.texts();
            open = form.isVisible();
            typed = field("ednom")->text();
            if (open) {
                QVERIFY(form.findChild<QToolButton*>(u"SpeedButton1"_s)->isEnabled());
                form.reject();
            }
        });
        counter.window().findChild<QToolButton*>(u"ToolButton1"_s)->click();
        QCOMPARE(saving.mid(0, told.size()).join(u" | "_s), told.join(u" | "_s));
        QCOMPARE(saving.size(), told.size() + (settled.isEmpty() ? 0 : 1));
        if (!settled.isEmpty())
            QVERIFY2(saving.last().contains(settled), qPrintable(saving.last()));
        QCOMPARE(open, !told.isEmpty() && settled != recordedtext);
        QCOMPARE(typed, u"DURAND"_s);

        // What the platform holds.
        counter.disarm();
        counter.dialogs.clear();
        counter.search(u"7777777"_s);
        QCOMPARE(counter.dialogs.texts(), landed ? QStringList() : QStringList{u"Client inconnu"_s});
    }

    // Modification of a member with children: the member goes first, the fault meets its first
    // child; a child that did not land keeps the form open for another try.
    void memberupdate_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QString>("settled");
        QTest::addColumn<bool>("memberlanded");
        QTest::addColumn<bool>("childlanded");
        for (const auto& [name, fault] : faults(refusalWithBadName())) {
            const QString key = QString::fromLatin1(name);
            // The child goes on the member's kept connection: a close after it is not sent again.
            const QStringList told = key == u"closed without reply"_s
                                         ? QStringList{u"Erreur technique : "_s + cutaftersendtext}
                                         : saveMessages(key);
            const bool member = key != u"connection refused"_s && key != u"no answer to connect"_s;
            const bool child = key == u"reply stalled mid-body"_s || key == u"50 MiB reply"_s;
            QTest::newRow(name) << fault << told << settledText(key) << member << child;
        }
    }
    void memberupdate()
    {
        QFETCH(Fault, fault);
        QFETCH(QStringList, told);
        QFETCH(QString, settled);
        QFETCH(bool, memberlanded);
        QFETCH(bool, childlanded);
        Counter counter(*m_platform);
        if (QByteArray(QTest::currentDataTag()) == "no answer to connect")
            counter.program->connexion().client().setStallTimeout(30);
        counter.search(u"1010004"_s);
        const QString mobile = counter.label("lblmobile");
        const QString child = counter.session().state().member().prnenfant(1);
        bool open = false;
        counter.onForm([&](EnrolmentForm& form) {
            form.findChild<QLineEdit*>(u"edmobile"_s)->setText(u"0699999999"_s);
            MemoryTable& enfants = form.enfants();
            enfants.setData(enfants.index(0, 1), u"Zoé"_s);
            counter.arm(fault, 1);
            counter.run([&] { form.validate(); }, 10);
            open = form.isVisible();
            if (open) {
                QVERIFY(form.findChild<QToolButton*>(u"SpeedButton1"_s)->isEnabled());
                QCOMPARE(enfants.value(0, 1).toString(), u"Zoé"_s);
                form.reject();
            }
        });
        counter.window().findChild<QToolButton*>(u"ToolButton2"_s)->click();
        const QStringList saving = counter.dialogs.texts();
        QCOMPARE(saving.mid(0, told.size()).join(u" | "_s), told.join(u" | "_s));
        QCOMPARE(saving.size(), told.size() + (settled.isEmpty() ? 0 : 1));
        if (!settled.isEmpty())
            QVERIFY2(saving.last().contains(settled), qPrintable(saving.last()));
        QCOMPARE(open, !told.isEmpty() && settled != recordedtext);

        counter.disarm();
        counter.dialogs.clear();
        counter.search(u"1010004"_s);
        QCOMPARE(counter.dialogs.texts(), QStringList());
        QCOMPARE(counter.label("lblmobile"), memberlanded ? u"0699999999"_s : mobile);
        QCOMPARE(counter.session().state().member().prnenfant(1), childlanded ? u"Zoé"_s : child);
    }

    // The update check: every failure to ask is told with the one message; a reply that is no
    // version offers nothing; nothing is downloaded or started.
    void updatecheck_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("told");
        const QStringList failed{u"Erreur Connexion plateforme mise à jour"_s};
        for (const auto& [name, fault] : faults("9.\xC3\x28")) {
            const QString key = QString::fromLatin1(name);
            const bool told = !transportMessages(key).isEmpty() || key == u"50 MiB reply"_s;
            QTest::newRow(name) << fault << (told ? failed : QStringList());
        }
    }
    void updatecheck()
    {
        QFETCH(Fault, fault);
        QFETCH(QStringList, told);
        Counter counter(*m_platform);
        counter.arm(fault, 0, u"/updatequilba"_s);
        if (fault.kind != Fault::Kind::Platform)
            counter.moveupdateurl();
        counter.run([&] { counter.program->updater().checkupdate(); }, kstall);

        QCOMPARE(counter.dialogs.texts().join(u" | "_s), told.join(u" | "_s));
        QVERIFY(counter.shell.starts().isEmpty());
        QVERIFY(counter.shell.updates().isEmpty());
        QVERIFY(!counter.program->parametersWindow().isVisible());
        QVERIFY(!QFile::exists(counter.program->settings().applicationdata() + u"setup.exe"_s));
        QVERIFY(counter.window().isEnabled());
    }

private:
    std::unique_ptr<LocalPlatform> m_platform;
    QString m_marie;
    QMap<QString, int> m_total;
    QMap<QString, int> m_held;
};

QTEST_MAIN(TestFaultsPlatform)
#include "tst_faults_platform.moc"
