/*
 * Serves the calls a client makes by name. call() looks the name up in kMethods, turns the call
 * away when it needs a login the session lacks, and passes the context and arguments to the
 * handler. Handlers write their answers into the same argument array, so its slots and their order
 * are part of the contract. The Session is the shared state: login receives it, AsignaEmpresa sets
 * its company, ActualizarSalidas closes it, and later calls read user, company and rights from it.
 */
#include "server/Methods.h"
#include "server/WfToken.h"

#include "platform/Exceptions.h"
#include "server/GroupStatement.h"
#include "server/PgClientSql.h"
#include "server/Providers.h"
#include "server/ServerSql.h"
#include "server/UserMessage.h"

#include <QLoggingCategory>
#include <optional>

Q_LOGGING_CATEGORY(lcMethods, "zelta.server.methods")

namespace Methods {
namespace {

// Runs before a handler indexes args, which would otherwise read past the end. The count includes
// the slots meant for answers: ProgramLogin takes 3, one in and two out.
void requireArgs(const QString &method, const VariantArray &args, std::size_t n)
{
    if (args.size() != n)
        throw Exception(QStringLiteral("%1 takes %2 argument(s), %3 given").arg(method).arg(n).arg(args.size()));
}

// An argument that is an array, or the argument itself when the client sent
// a single value.
VariantArray items(const Variant &arg)
{
    if (arg.isArray())
        return arg.toArray();
    // Null becomes an empty array, not an array holding a null, so the callers' size checks see 0
    // values.
    if (arg.isNull())
        return {};
    return {arg};
}

QVariantList toQVariants(const VariantArray &a)
{
    QVariantList out;
    out.reserve(qsizetype(a.size()));
    for (const Variant &v : a)
        out << v.toQVariant();
    return out;
}

Variant setAppserver(Context &ctx, VariantArray &args)
{
    requireArgs(QStringLiteral("Set_Appserver"), args, 2);
    ctx.session.protocol = args[0].toString();
    ctx.session.serverComputer = args[1].toString();
    return Variant();
}

Variant programLogin(Context &ctx, VariantArray &args)
{
    requireArgs(QStringLiteral("ProgramLogin"), args, 3);
    // The answer and the message are written back whatever the status, so the client reads the
    // outcome from the returned status and not from an exception.
    Sessions::LoginResult r = Sessions::login(ctx.db, args[0], ctx.session);
    args[1] = Variant(r.answer);
    args[2] = r.message;
    return r.status;
}

Variant asignaEmpresa(Context &ctx, VariantArray &args)
{
    requireArgs(QStringLiteral("AsignaEmpresa"), args, 1);
    // Both 7 and [7] name company 7; null, an empty array or two codes fail the size check.
    const VariantArray a = items(args[0]);
    if (a.size() != 1)
        throw Exception(QStringLiteral("AsignaEmpresa expects an array holding the company code"));
    const int company = a[0].toInt();
    // Access is checked before the session changes, so a refused company leaves the previous one
    // in force.
    if (!Sessions::userHasCompany(ctx.db, ctx.session.user, company))
        throw EUserMessage(
            QStringLiteral("El usuario %1 no tiene acceso a la empresa %2").arg(ctx.session.user).arg(company));
    ctx.session.company = company;
    return Variant();
}

Variant buscarFechaServidor(Context &ctx, VariantArray &args)
{
    requireArgs(QStringLiteral("BuscarFechaServidor"), args, 0);
    return Variant(ServerSql::serverTime(ctx.db));
}

Variant actualizarSalidas(Context &ctx, VariantArray &args)
{
    requireArgs(QStringLiteral("ActualizarSalidas"), args, 1);
    qCInfo(lcMethods, "session %d: %s left %s", ctx.session.id, qPrintable(ctx.session.user),
           qPrintable(args[0].toString()));
    // Only the flag is cleared; user and company stay in the session. With it false, call() lets
    // through just the methods marked true in kMethods.
    ctx.session.loggedIn = false;
    return Variant();
}

Variant ejecutarSQL(Context &ctx, VariantArray &args)
{
    requireArgs(QStringLiteral("EjecutarSQL"), args, 3);
    const VariantArray statements = items(args[0]);
    QString refused;
    // The array mixes statements with parameter values, so anything that is not text is skipped:
    // in ["UPDATE T SET A = :P", 5] only the first item is checked. The whole array is looked at
    // before anything runs, and when several items are refused the last reason is the one
    // reported.
    for (const Variant &s : statements) {
        if (!s.isText())
            continue;
        const QString text = s.toString();
        // A limit of 0 or less means no limit.
        if (ctx.limits.maxCommandLength > 0 && text.size() > ctx.limits.maxCommandLength)
            refused = QStringLiteral("The statement is longer than %1 characters").arg(ctx.limits.maxCommandLength);
        for (const QString &t : Providers::tablesNamed(text))
            if (Providers::isProtectedTable(t))
                refused = QStringLiteral("The table %1 cannot be changed by a statement").arg(t);
    }
    if (!refused.isEmpty()) {
        args[2] = refused;
        return 1;
    }
    // A group statement changes only rows of the session's companies, and a
    // delete takes the rows each deleted row owns.
    QVariantList planned;
    // Looking up the companies is inside the try as well, so a failure there reaches the client as
    // status 1 with a message, like a statement that cannot be confined.
    try {
        planned = GroupStatement::expandAll(toQVariants(statements), GroupStatement::companiesOf(ctx.db, ctx.session));
    } catch (const Exception &e) {
        args[2] = e.message();
        return 1;
    }
    const SessionRights &rights = ctx.session.rights;
    std::optional<PgClientSql::SessionSettings> pg;
    // Stays empty on another database, and executeStatements then gets a null pointer. The search
    // path is read before the client's statements run because they may change it, and this is the
    // value put back afterwards.
    if (PgClientSql::available(ctx.work)) {
        try {
            pg = PgClientSql::SessionSettings{ctx.limits.statementTimeoutMs, PgClientSql::searchPath(ctx.work)};
        } catch (const Exception &e) {
            args[2] = e.message();
            return 1;
        }
    }
    const ServerSql::ExecResult r = ServerSql::executeStatements(
        ctx.work, planned, [&rights](const QString &sql) { return Rights::statementRefusal(rights, sql); },
        pg ? &*pg : nullptr);
    args[2] = r.message;
    return r.status;
}

Variant generarRMT(Context &ctx, VariantArray &args)
{
    // The three values may come as one array or as three separate arguments.
    const VariantArray a = args.size() == 1 ? items(args[0]) : args;
    if (a.size() != 3)
        throw Exception(QStringLiteral("GenerarRMT expects an array of company, table and column"));
    return ServerSql::nextNumber(ctx.db, a[0].toInt(), a[1].toString().trimmed(), a[2].toString().trimmed());
}

Variant cargarAsociados(Context &ctx, VariantArray &args)
{
    requireArgs(QStringLiteral("CargarAsociados"), args, 2);
    const VariantArray r = items(args[0]);
    if (r.size() != 4)
        throw Exception(QStringLiteral("CargarAsociados expects a request of 4 values"));
    // The company comes from the request and may differ from the session's, hence the access check
    // here.
    const int company = r[0].toInt();
    if (!Sessions::userHasCompany(ctx.db, ctx.session.user, company)) {
        args[1] = Variant(VariantArray{QStringLiteral("El usuario %1 no tiene acceso a la empresa %2")
                                           .arg(ctx.session.user).arg(company)});
        return false;
    }
    const ServerSql::LoadResult res =
        ServerSql::loadAssociates(ctx.work, company, r[1].toInt(), r[2].toInt(), r[3].toString().trimmed());
    if (!res.ok) {
        // args[1] is an array in each outcome: the message alone on failure, or the message, the
        // number added and those without a branch on success.
        args[1] = Variant(VariantArray{res.message});
        return false;
    }
    args[1] = Variant(VariantArray{res.message, res.added, res.withoutBranch});
    return true;
}

// The token the session shows the workflow service (no arguments).
Variant tokenFlujo(Context &ctx, VariantArray &args)
{
    requireArgs(QStringLiteral("TokenFlujo"), args, 0);
    return WfToken::Issue(ctx.session.user, ctx.session.company);
}

using Handler = Variant (*)(Context &, VariantArray &);
struct Entry {
    const char *name;
    Handler handler;
    bool beforeLogin;
};
// The order here is the order names() reports. The last column opens a method to sessions that
// have not logged in, so a new entry should be false unless the login itself depends on it.
const Entry kMethods[] = {
    {"Set_Appserver", setAppserver, true},
    {"ProgramLogin", programLogin, true},
    {"AsignaEmpresa", asignaEmpresa, false},
    {"BuscarFechaServidor", buscarFechaServidor, false},
    {"ActualizarSalidas", actualizarSalidas, false},
    {"EjecutarSQL", ejecutarSQL, false},
    {"GenerarRMT", generarRMT, false},
    {"CargarAsociados", cargarAsociados, false},
    {"TokenFlujo", tokenFlujo, false},
};

// The pointer refers to the static table and stays valid for the whole run; an unknown name gives
// null, which both callers test.
const Entry *entry(const QString &method)
{
    for (const Entry &e : kMethods)
        if (method.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

} // namespace

const QStringList &names()
{
    static const QStringList list = [] {
        QStringList l;
        for (const Entry &e : kMethods)
            l << QString::fromLatin1(e.name);
        return l;
    }();
    return list;
}

bool servedBeforeLogin(const QString &method)
{
    const Entry *e = entry(method);
    return e && e->beforeLogin;
}

Variant call(Context &ctx, const QString &method, VariantArray &args)
{
    const Entry *e = entry(method);
    if (!e)
        throw Exception(QStringLiteral("Unknown method '%1'").arg(method));
    // Tested after the lookup, so an unknown name is reported as such even without a login. The
    // message uses the table's spelling, not the client's.
    if (!e->beforeLogin && !ctx.session.loggedIn)
        throw Exception(QStringLiteral("%1: no session; log in with ProgramLogin first").arg(QLatin1String(e->name)));
    return e->handler(ctx, args);
}

} // namespace Methods
