#include "CaptureServer.h"
#include "Person.h"
#include "RecordingShell.h"
#include "ScriptedDialogs.h"

#include "api/Connection.h"
#include "api/CounterClient.h"
#include "app/LogWindow.h"
#include "app/Program.h"
#include "counter/CounterWindow.h"
#include "platform/Clock.h"
#include "settings/ParametersWindow.h"
#include "settings/Updater.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

QStringList commandLine(std::initializer_list<const char*> switches)
{
    QStringList arguments{QStringLiteral("quilba")};
    for (const char* s : switches)
        arguments.append(QString::fromLatin1(s));
    return arguments;
}

void type(QWidget* window, const char* name, const QString& text)
{
    auto* edit = window->findChild<QLineEdit*>(QString::fromLatin1(name));
    QVERIFY2(edit, name);
    edit->setText(text);
}

void writeIni(const QString& folder, const QString& url)
{
    QFile ini(folder + QStringLiteral("/quilba.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[connexion]\nAPIKEY=cle\nLOGIN=pharma\nPWD=secret\nIDPHARMA=42\nURL=" + url.toUtf8() + "\n");
}

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_work.isValid());
        qputenv("QUILBA_WORKDIR", m_work.path().toUtf8());
        // Start-up with complete settings checks for a new version: never on the real server.
        qputenv("QUILBA_UPDATE_URL", "http://127.0.0.1:1/updatequilba");
    }
    void cleanup() { QFile::remove(m_work.filePath(QStringLiteral("quilba.ini"))); }

    void frenchStandardButtons()
    {
        Program::prepareApplication();
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Oui"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&No"), QStringLiteral("&Non"));
    }

    void emptyWorkFolderAsksThenWritesTheTenKeys()
    {
        ScriptedDialogs dialogs;
        Person::whenModal<ParametersWindow>([](ParametersWindow* window) {
            QCOMPARE(window->windowTitle(), QStringLiteral("Saisie des Paramètres"));
            type(window, "edapikey", QStringLiteral("cle"));
            type(window, "edcodepharmacie", QStringLiteral("42"));
            type(window, "edlogin", QStringLiteral("pharma"));
            type(window, "edpwd", QStringLiteral("secret"));
            type(window, "libellepharma", QStringLiteral("Pharmacie du Marché"));
            Person::click(window->findChild<QPushButton*>(QStringLiteral("Button1")));
        });
        Program program(Switches(commandLine({})), dialogs, m_shell, m_clock);

        QVERIFY(!program.endRequested());
        QCOMPARE(dialogs.texts(),
                 QStringList{QStringLiteral("Vous devez renseigner les parametres de connexion")});
        QVERIFY(program.counterWindow().isVisible());
        QVERIFY(!program.logWindow().isVisible());
        QFile ini(m_work.filePath(QStringLiteral("quilba.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(ini.readAll());
        for (const char* key : {"APIKEY=cle", "LOGIN=pharma", "PWD=secret", "IDPHARMA=42", "URL=https://",
                                "libelle=Pharmacie du Marché", "adresse=", "adresse2=", "cp=", "ville="})
            QVERIFY2(text.contains(QString::fromUtf8(key)), key);
        // The connection holder took the Authorization header built at validation.
        QCOMPARE(program.connexion().client().customHeaders().size(), size_t(1));
        QCOMPARE(program.connexion().client().customHeaders().front().first, QByteArray("Authorization"));
    }

    void annulerAtStartEndsTheProgram()
    {
        ScriptedDialogs dialogs;
        Person::whenModal<ParametersWindow>([](ParametersWindow* window) {
            Person::click(window->findChild<QPushButton*>(QStringLiteral("Button2")));
        });
        Program program(Switches(commandLine({})), dialogs, m_shell, m_clock);
        QVERIFY(program.endRequested());
        QVERIFY(dialogs.texts().contains(
            QStringLiteral("Les parametres ne sont pas complets - l'application ne peut pas fonctionner")));
    }

    void debugShowsAndLogRecordsAPut()
    {
        CaptureServer server;
        writeIni(m_work.path(), server.url());
        server.enqueue(CaptureServer::ok("{\"ApiReturn\":{\"code\":\"OK\",\n\"id\":\"7\"}}"));
        CaptureServer update;
        qputenv("QUILBA_UPDATE_URL", update.url(QStringLiteral("/updatequilba")).toUtf8());
        update.enqueue(CaptureServer::ok("1.4\n"));
        ScriptedDialogs dialogs;
        {
            Program program(Switches(commandLine({"-debug", "/LOG"})), dialogs, m_shell, m_clock);
            QVERIFY(dialogs.texts().isEmpty());
            QVERIFY(program.logWindow().isVisible());
            // The update check ran at start: the log window shows the version text.
            QCOMPARE(update.requests().size(), 1);
            QCOMPARE(program.logWindow().memo()->toPlainText(), QStringLiteral("1.4\n"));
            QVERIFY(!program.parametersWindow().isVisible());

            const Connection::Sent answer =
                program.connexion().put(QStringLiteral("json_data={\"a\":\"é\"}"));
            QCOMPARE(answer.result.envelope, QStringLiteral("{\"code\":\"OK\",\"id\":\"7\"}"));
            QCOMPARE(answer.messages, QStringList());
            QCOMPARE(program.logWindow().memo()->toPlainText(),
                     QStringLiteral("{\"ApiReturn\":{\"code\":\"OK\",\n\"id\":\"7\"}}"));
            QCOMPARE(server.requests().size(), 1);
            QVERIFY(server.requests().front().contains("Authorization: Basic Y2xlO3BoYXJtYTpzZWNyZXQ="));
        }
        QFile log(m_work.filePath(QStringLiteral("quilba.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(
            log.readAll(),
            QByteArray(
                "json_data={\"a\":\"\xC3\xA9\"};{\"ApiReturn\":{\"code\":\"OK\",\r\n\"id\":\"7\"}}\r\n"));
    }

    void kestrelSetsTheProxyOnEveryClient()
    {
        writeIni(m_work.path(), QStringLiteral("http://127.0.0.1:1/apiv1/webapi.do"));
        ScriptedDialogs dialogs;
        Program program(Switches(commandLine({"-kestrel"})), dialogs, m_shell, m_clock);
        QCOMPARE(program.counterClient().client().proxy().port, 8080);
        QCOMPARE(program.connexion().client().proxy().host, Program::kestrelProxy().host);
        QCOMPARE(program.updater().httpmaj().proxy().host, Program::kestrelProxy().host);
        // The group's proxy account: seven capital letters; eight characters, letters then digits.
        QVERIFY(
            QRegularExpression(QStringLiteral("^[A-Z]{7}$")).match(Program::kestrelProxy().user).hasMatch());
        const QString password = Program::kestrelProxy().password;
        QCOMPARE(password.size(), 8);
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z]+[0-9]+$")).match(password).hasMatch(),
                 qPrintable(password));
    }

    // "Annuler" in the window opened from the toolbar: incomplete held settings end the program as
    // at start-up (the counter window closes, the program says it is finished); complete ones
    // only close the window.
    void annulerFromTheToolbar_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("ends");
        QTest::newRow("url empty: incomplete") << QString() << true;
        QTest::newRow("complete") << QStringLiteral("http://127.0.0.1:1/apiv1/webapi.do") << false;
    }
    void annulerFromTheToolbar()
    {
        QFETCH(QString, url);
        QFETCH(bool, ends);
        writeIni(m_work.path(), url);
        ScriptedDialogs dialogs;
        Program program(Switches(commandLine({})), dialogs, m_shell, m_clock);
        QVERIFY(!program.endRequested());
        dialogs.clear(); // the update check at start cannot reach its server
        QSignalSpy finished(&program, &Program::finished);
        bool shown = false;
        Person::whenModal<ParametersWindow>([&](ParametersWindow* window) {
            shown = true;
            Person::click(window->findChild<QPushButton*>(QStringLiteral("Button2")));
        });
        auto* parametres = program.counterWindow().findChild<QToolButton*>(QStringLiteral("ToolButton5"));
        QVERIFY(parametres);
        Person::click(parametres);
        QVERIFY(shown);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(finished.count(), ends ? 1 : 0);
        QCOMPARE(program.counterWindow().isVisible(), !ends);
        QCOMPARE(dialogs.texts(),
                 ends ? QStringList{QStringLiteral(
                            "Les parametres ne sont pas complets - l'application ne peut pas fonctionner")}
                      : QStringList());
    }

private:
    QTemporaryDir m_work;
    RecordingShell m_shell;
    SystemClock m_clock;
};

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
