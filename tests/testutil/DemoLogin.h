#pragma once
// How the tests log in to the demo data: the demo user ADMIN of company 1 on
// the unions module, either straight through a server's ProgramLogin or as the
// host's load arguments of the unions screen. Inline, so that only the tests
// that use it need the data, server and module layers.

#include "data/AppServer.h"
#include "module/ModuleLifecycle.h"
#include "server/DemoData.h"

namespace DemoLogin {

// ProgramLogin as a client of the local protocol sends it from 127.0.0.1;
// `answer` gets the server's values (the short date format at 13). The
// server's status: 0 when the user is in.
inline int ProgramLogin(IAppServer &server, VariantArray &answer)
{
    VariantArray request{QStringLiteral("login"), QStringLiteral("ADMIN"), DemoData::demoPassword(),
                         QStringLiteral("D"), 1, QString::fromLatin1(DemoData::kModule),
                         QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")};
    VariantArray args{Variant(request), Variant(), Variant()};
    const int status = server.Call(QStringLiteral("ProgramLogin"), args).toInt();
    answer = args[1].toArray();
    return status;
}

// The unions screen's load as the host starts it on the in-program server,
// with every right of the profile.
inline TLoadArguments ScreenArguments()
{
    TLoadArguments a;
    a.protocolo = QStringLiteral("LOCAL");
    a.login = QStringLiteral("host-login");
    a.servidor = QStringLiteral("srv-app");
    a.usuario = QStringLiteral("ADMIN");
    a.clave = DemoData::demoPassword();
    a.perfil = QStringLiteral("1DSSSSSSSSS");
    a.versionFecha = QStringLiteral("1.0;2024-01-31");
    return a;
}

} // namespace DemoLogin
