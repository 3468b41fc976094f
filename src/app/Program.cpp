#include "app/Program.h"

#include "api/Connection.h"
#include "api/CounterClient.h"
#include "api/LogFile.h"
#include "api/QuilbaError.h"
#include "app/LogWindow.h"
#include "app/WaitIndicator.h"
#include "counter/CounterSession.h"
#include "counter/CounterState.h"
#include "counter/CounterWindow.h"
#include "counter/MemberEditing.h"
#include "data/DataModule.h"
#include "history/HistoryWindow.h"
#include "members/EnrolmentForm.h"
#include "members/MemberChoiceDialog.h"
#include "members/MemberSession.h"
#include "outbox/KeptSales.h"
#include "outbox/KeptSalesWindow.h"
#include "outbox/OutboxWatch.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "report/PdfReportOutput.h"
#include "report/PreviewReportOutput.h"
#include "sender/KeptSending.h"
#include "settings/ParametersWindow.h"
#include "settings/SettingsSession.h"
#include "settings/UpdateProgress.h"
#include "settings/Updater.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTranslator>
#include <exception>

Program::Program(const Switches& switches, Dialogs& dialogs, Shell& shell, Clock& clock)
    : m_switches(switches), m_dialogs(dialogs), m_shell(shell), m_clock(clock)
{
    // The log window's text box starts with its designed text; the first reply replaces it.
    m_buffer.setText(QStringLiteral("Memo1"));
    const auto url = [this] { return m_settings.url(); };

    create([&] {
        m_counterClient = std::make_unique<CounterClient>(m_buffer, url);
        if (m_switches.kestrel())
            m_counterClient->client().setProxy(kestrelProxy());
        m_counterSession = std::make_unique<CounterSession>(CounterSession::Context{
            *m_counterClient, m_buffer, m_settings, m_dialogs, m_clock, m_switches.nocoupon()});
        m_counterWindow = std::make_unique<CounterWindow>(
            *m_counterSession, CounterWindow::Context{m_settings, m_dialogs, m_shell});
        connect(m_counterWindow.get(), &CounterWindow::closed, this, &Program::finished);
        const QString printfolder = PdfReportOutput::environmentFolder();
        if (printfolder.isEmpty())
            m_reportOutput = std::make_unique<PreviewReportOutput>(m_counterWindow.get());
        else
            m_reportOutput = std::make_unique<PdfReportOutput>(printfolder);
        m_counterSession->setReportOutput(m_reportOutput.get());
        m_counterWindow->show();
        // Painted at once: the rest of start-up (the settings, the update check) happens in front
        // of it. Input waits for the event loop, when every window exists.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    create([&] {
        m_formmember = std::make_unique<EnrolmentForm>(m_dialogs, m_clock, m_counterWindow.get());
        m_formmember->setReportOutput(m_reportOutput.get());
        m_formmember->setPharmacie([this] { return m_settings.getpharmacie(); });
        m_memberEditing = std::make_unique<MemberEditing>(*m_counterSession, *m_formmember);
        connect(m_counterWindow.get(), &CounterWindow::adhesionRequested, this, [this] {
            m_counterWindow->showOutcome(
                m_memberEditing->adhesion(m_counterWindow->seller(), m_counterWindow->search()->text()));
        });
        connect(m_counterWindow.get(), &CounterWindow::modificationRequested, this,
                [this] { m_memberEditing->modification(m_counterWindow->seller()); });
    });
    create([&] {
        m_formlog = std::make_unique<LogWindow>(m_buffer);
        if (m_switches.debug())
            m_formlog->show();
    });
    create([&] { m_dataModule = std::make_unique<DataModule>(); });
    create([&] {
        m_choixmembre =
            std::make_unique<MemberChoiceDialog>(m_dataModule->listeMembre(), m_counterWindow.get());
        m_counterSession->setChooser([dialog = m_choixmembre.get()](const std::vector<QStringList>& rows) {
            return dialog->choose(rows);
        });
    });
    create([&] {
        m_formhisto =
            std::make_unique<HistoryWindow>(m_dataModule->historique(), m_dialogs, m_counterWindow.get());
        connect(m_counterWindow.get(), &CounterWindow::historiqueRequested, m_formhisto.get(),
                [this] { m_formhisto->historiqueRequested(m_counterSession->state().eventlist()); });
    });
    create([&] {
        m_updater =
            std::make_unique<Updater>(m_settings, m_buffer, m_dialogs, m_shell, m_counterClient->client());
        m_settingsSession = std::make_unique<SettingsSession>(
            SettingsSession::Context{m_settings, m_dialogs, m_counterClient->client(), m_updater.get()});
        // "Annuler" on incomplete settings once the program runs: the program ends as soon as the
        // window has closed. During start-up main() sees endRequested() instead.
        connect(m_settingsSession.get(), &SettingsSession::endApplication, this, [this] {
            if (m_running)
                QMetaObject::invokeMethod(
                    m_counterWindow.get(), [this] { m_counterWindow->close(); }, Qt::QueuedConnection);
        });
        m_formparams = std::make_unique<ParametersWindow>(*m_settingsSession, m_counterWindow.get());
        connect(m_counterWindow.get(), &CounterWindow::parametresRequested, m_formparams.get(),
                &QDialog::exec);
        m_updateProgress = std::make_unique<UpdateProgress>(*m_formparams);
        m_updater->setDisplay(m_updateProgress.get());
        m_formparams->formcreate();
    });
    create([&] {
        if (m_switches.log()) {
            m_logFile = std::make_unique<LogFile>(LogFile::pathIn(m_settings.applicationdata()));
            const QString failure = m_logFile->open();
            if (!failure.isEmpty())
                m_dialogs.exception(failure);
        }
        m_connexion = std::make_unique<Connection>(m_counterClient->client(), m_buffer, url, m_logFile.get());
        // Every client of the platform sends the credentials last validated: a corrected password
        // reaches the member saves without a restart.
        if (m_settingsSession)
            m_settingsSession->addClient(m_connexion->client());
        m_memberSession = std::make_unique<MemberSession>(
            MemberSession::Context{*m_connexion, *m_counterClient, m_settings, m_dialogs, m_clock});
        if (m_formmember)
            m_formmember->setSession(m_memberSession.get());
    });
    create([&] {
        const QString path = KeptSales::pathIn(m_settings.applicationdata());
        m_keptSales = std::make_unique<KeptSales>(path, m_clock);
        m_counterSession->setKeptSales(m_keptSales.get());
        // The enrolments and member changes not known yet are settled by the counter's lookups too.
        if (m_memberSession) {
            m_memberSession->setOutbox(m_keptSales.get());
            m_counterSession->setMemberRead([this](const JsonValue& member, const QDateTime& asked) {
                return m_memberSession->settleRead(member, asked);
            });
        }
        m_keptSending = std::make_unique<KeptSending>(path, m_clock);
        connect(m_keptSending.get(), &KeptSending::roundEnded, m_counterSession.get(),
                &CounterSession::refreshKept);
        // Another counter, or the sender, changed the file: the counts follow within seconds.
        m_outboxWatch = std::make_unique<OutboxWatch>(*m_keptSales);
        connect(m_outboxWatch.get(), &OutboxWatch::changed, m_counterSession.get(),
                &CounterSession::refreshKept);
        connect(m_counterWindow.get(), &CounterWindow::keptSalesRequested, this, &Program::showKept);
        // A request that reached the platform: the kept sales can follow, and the writes to
        // confirm be settled.
        m_counterClient->setReached([this] {
            const CounterShown& shown = m_counterSession->shown();
            if (shown.kept > 0 || !shown.confirming.isEmpty())
                sendKept();
        });
        sendKept();
    });
    create([&] {
        m_waitIndicator = std::make_unique<WaitIndicator>(m_counterWindow.get());
        m_counterClient->client().setWaitObserver(m_waitIndicator.get());
        m_connexion->client().setWaitObserver(m_waitIndicator.get());
    });
    m_running = true;
}

Program::~Program()
{
    // Windows first (they may refer to the clients), then the clients and the log file.
    if (m_counterClient)
        m_counterClient->client().setWaitObserver(nullptr);
    if (m_connexion)
        m_connexion->client().setWaitObserver(nullptr);
    // The sender first: its request running ends, its sale goes back to the list.
    if (m_counterClient)
        m_counterClient->setReached({});
    m_keptSending.reset();
    m_waitIndicator.reset();
    m_updater.reset();
    m_updateProgress.reset();
    m_formparams.reset();
    m_settingsSession.reset();
    m_formhisto.reset();
    m_choixmembre.reset();
    m_memberEditing.reset();
    m_formmember.reset();
    m_formlog.reset();
    m_counterWindow.reset();
    m_counterSession.reset();
    m_reportOutput.reset();
}

void Program::sendKept()
{
    if (!m_keptSending)
        return;
    HttpClient& client = m_counterClient->client();
    m_keptSending->sendNow({m_settings.url(), client.customHeaders(), client.proxy(), m_settings.idpharma()});
}

void Program::showKept()
{
    KeptSalesWindow window(*m_keptSales, m_dialogs, m_counterWindow.get());
    connect(&window, &KeptSalesWindow::changed, m_counterSession.get(), &CounterSession::refreshKept);
    window.reload();
    window.exec();
    m_counterSession->refreshKept();
}

bool Program::endRequested() const
{
    return m_settingsSession && m_settingsSession->endRequested();
}

HttpProxy Program::kestrelProxy()
{
    return {QStringLiteral("proxy.kestrel.lan"), 8080, QStringLiteral("QUILBAP"), QStringLiteral("kstr2024")};
}

void Program::prepareApplication()
{
    const QLocale french(QLocale::French, QLocale::France);
    QLocale::setDefault(french);
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(french, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    Fonts::install();
}

void Program::create(const std::function<void()>& step)
{
    try {
        step();
    } catch (const QuilbaError& error) {
        m_dialogs.exception(error.message());
    } catch (const std::exception& error) {
        m_dialogs.exception(QString::fromUtf8(error.what()));
    }
}
