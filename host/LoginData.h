#pragma once
// What the user gives the host's login: who, for which company, and how the
// application server is reached. The password stays in memory only: it is
// handed to the server and to the screen it launches, never logged or stored.

#include <QString>

struct TLoginData {
    QString usuario;
    QString clave;
    QString empresa;        // company code, decimal digits
    QString protocolo;      // "DCOM": the remote server at `servidor`; anything else: the local component
    QString servidor;       // "host:port" of zelta-appserver under "DCOM"; empty otherwise

    bool remoto() const;
};

namespace LoginData {

// The protocol of the local server component on the embedded database, and
// the one of the remote application server.
inline constexpr char kProtocoloLocal[] = "LOCAL";
inline constexpr char kProtocoloRemoto[] = "DCOM";

// The administrator of the demo data set (the demo users all share the demo
// password of DemoData::demoPassword()).
inline constexpr char kUsuarioDemo[] = "ADMIN";

// A login that fills nothing but the local protocol.
TLoginData Initial();

// The demo user the embedded demo database was created with, its password
// from the demo settings, the demo company, on the local component.
TLoginData Demo();

// Why the login cannot be sent as it is; empty when it can.
QString Validate(const TLoginData &login);

} // namespace LoginData
