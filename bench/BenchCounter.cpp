#include "BenchCounter.h"

#include "LocalPlatform.h"

BenchCounter::BenchCounter(const QString& url)
    : settings(work.path() + u'/'), client(buffer, [this] { return settings.url(); })
{
    Settings::Values values;
    values.apikey = LocalPlatform::demoApiKey();
    values.login = LocalPlatform::demoLogin();
    values.password = LocalPlatform::demoPassword();
    values.idpharma = LocalPlatform::demoIdPharma();
    values.url = url;
    settings.write(values);
    settings.setauthorization(client.client());
    connexion = std::make_unique<Connection>(client.client(), buffer, [this] { return settings.url(); });
    members =
        std::make_unique<MemberSession>(MemberSession::Context{*connexion, client, settings, dialogs, clock});
    members->setOutbox(&outbox);
}

void BenchCounter::wire(CounterSession& session)
{
    session.setKeptSales(&outbox);
    session.setMemberRead([this](const JsonValue& member, const QDateTime& asked) {
        return members->settleRead(member, asked);
    });
}
