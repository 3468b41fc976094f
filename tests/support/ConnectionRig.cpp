#include "ConnectionRig.h"

ConnectionRig::ConnectionRig(LogFile* log) : counter(buffer, [this] { return server.url(); })
{
    buffer.setText(QStringLiteral("Memo1"));
    counter.client().setCustomHeaders({{"Authorization", "Basic a2V5OnB3"}});
    connexion = std::make_unique<Connection>(
        counter.client(), buffer, [this] { return server.url(); }, log);
}
