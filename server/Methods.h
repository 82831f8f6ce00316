#pragma once
// The methods a client calls by name, with their arguments and results.

#include "data/AppServer.h"
#include "server/ServerSettings.h"
#include "server/Sessions.h"

#include <QSqlDatabase>
#include <QStringList>

namespace Methods {

struct Context {
    QSqlDatabase &db;        // the login and the server's bookkeeping
    Session &session;
    const ServerLimits &limits;
    QSqlDatabase &work;      // the session's own statements (may be `db`)
};

// The method names, as the contract spells them.
const QStringList &names();
// Whether the method may be called before a successful login.
bool servedBeforeLogin(const QString &method);

// Calls the method (name compared without case). `args` are in and out.
// Throws Exception for an unknown method, a wrong number or kind of
// arguments, and a call that needs a login before one succeeded.
Variant call(Context &ctx, const QString &method, VariantArray &args);

} // namespace Methods
