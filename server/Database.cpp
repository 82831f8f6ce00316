/*
 * Opens SQLite and PostgreSQL connections, each registered with Qt under a name of its own, and
 * brings them to a ready state before handing them out. The caller owns the returned handle and
 * gives it back through close, which drops the handle before the name. The embedded path also
 * fills a database without tables; the PostgreSQL path checks the URL and sets up the session but
 * creates nothing.
 */
#include "server/Database.h"
#include "server/SqliteStatementCache.h"

#include "platform/DataRoot.h"
#include "platform/Exceptions.h"
#include "platform/PrivateFiles.h"
#include "server/AuditTrail.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/SqliteGuard.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

namespace Database {
namespace {

QString uniqueName(const char *prefix)
{
    // Qt keeps one list of connection names per process, and a process may
    // hold this code twice (a host and the module library it loads, each
    // with its own copy): the counter's address tells the copies apart.
    static QAtomicInt counter;
    return QStringLiteral("%1-%2-%3")
        .arg(QLatin1String(prefix))
        .arg(quintptr(&counter), 0, 16)
        .arg(counter.fetchAndAddRelaxed(1) + 1);
}

[[noreturn]] void failOpen(QSqlDatabase &db, const QString &what)
{
    // The error text is taken before close(), which replaces db with an empty handle and so loses
    // lastError().
    const QString message = QStringLiteral("%1: %2").arg(what, db.lastError().text());
    close(db);
    throw EDatabaseError(message);
}

} // namespace

QString embeddedPath()
{
    return ZeltaRoot() + QStringLiteral("/zdblocal/zelta.db");
}

QSqlDatabase openEmbedded(const QString &path)
{
    const QString file = path.isEmpty() ? embeddedPath() : path;
    // Owner-only from the start: SQLite gives its journal and WAL files the
    // permissions of the database file.
    try {
        CreatePrivateFile(file);
    } catch (const EOutOfResources &e) {
        throw EDatabaseError(QStringLiteral("Cannot open the embedded database %1: %2").arg(file, e.message()));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), uniqueName("zelta-sqlite"));
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        failOpen(db, QStringLiteral("Cannot open the embedded database %1").arg(file));
    // Installed right after opening, ahead of the statements this function runs on the connection.
    SqliteGuard::install(db);
    {
        // Readers and the writer of several connections work side by side.
        QSqlQuery q(db);
        // The enclosing block ends this query before the steps below, so it no longer holds the
        // connection if one of them fails and close() is called.
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    try {
        Schema::enforceReferences(db);
        // The audit trail is attached after this step, once the tables exist and the demo rows are
        // in.
        ensureDemoDatabase(db);
        AuditTrail::attachSqlite(db);
    } catch (...) {
        // Without this a failed start would leave the connection open and its name registered with
        // Qt.
        close(db);
        throw;
    }
    return db;
}

QSqlDatabase openPostgres(const QString &urlText, const QString &password)
{
    const QUrl url(urlText, QUrl::StrictMode);
    // Both spellings of the scheme are accepted. The message prints the URL without its password,
    // because this check runs before the one that refuses passwords.
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        throw EDatabaseError(QStringLiteral("Not a PostgreSQL URL (postgresql://user@host:port/database): %1")
                                 .arg(url.toString(QUrl::RemovePassword)));
    if (!url.password().isEmpty())
        throw EDatabaseError(QStringLiteral("The database URL must not carry a password; "
                                            "set PGPASSWORD or the settings file instead"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), uniqueName("zelta-pg"));
    if (!url.host().isEmpty())
        db.setHostName(url.host());
    // QUrl gives -1 when the URL names no port.
    if (url.port() > 0)
        db.setPort(url.port());
    if (!url.userName().isEmpty())
        db.setUserName(url.userName());
    // The path keeps its leading slash: "/zelta" becomes "zelta", and an empty path or a lone "/"
    // gives an empty name.
    const QString name = url.path().mid(1);
    if (!name.isEmpty())
        db.setDatabaseName(name);
    if (!password.isEmpty())
        db.setPassword(password);
    static const QStringList allowed = {QStringLiteral("sslmode"), QStringLiteral("connect_timeout"),
                                        QStringLiteral("application_name"), QStringLiteral("sslrootcert"),
                                        QStringLiteral("sslcert"), QStringLiteral("sslkey")};
    QStringList options;
    for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (!allowed.contains(item.first))
            throw EDatabaseError(QStringLiteral("Unknown database URL option: %1").arg(item.first));
        // Options are joined with semicolons below, so a value holding one would be read as a
        // further option and could get past the list of allowed names.
        if (item.second.contains(QLatin1Char(';')) || item.second.contains(QLatin1Char(' ')))
            throw EDatabaseError(QStringLiteral("Invalid value of the database URL option %1").arg(item.first));
        options << item.first + QLatin1Char('=') + item.second;
    }
    // Two options become, for example, "sslmode=require;connect_timeout=5". They must be set
    // before open() to take effect.
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open())
        failOpen(db, QStringLiteral("Cannot open the PostgreSQL database %1").arg(url.toString(QUrl::RemovePassword)));
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    QSqlQuery q(db);
    q.exec(QStringLiteral("SET client_min_messages TO warning"));
    // set_config() is used because SET takes no bound values. Its last argument, false, makes the
    // zone last for the session and not just for one transaction.
    if (!zone.isEmpty() && q.prepare(QStringLiteral("SELECT set_config('TimeZone', ?, false)"))) {
        q.addBindValue(zone);
        q.exec(); // an unknown zone name leaves the server's default
    }
    return db;
}

bool ensureDemoDatabase(QSqlDatabase &db)
{
    // A single existing table is enough to leave the database as it is, so a partly filled one is
    // not completed here.
    if (!Schema::existingTables(db).isEmpty())
        return false;
    Schema::createSchema(db, SqlDialect::engineOf(db));
    DemoData::generate(db);
    return true;
}

void close(QSqlDatabase &db)
{
    // Read now, since the handle is emptied below and its name goes with it.
    const QString name = db.connectionName();
    // The embedded engine closes its file only once no statement is left.
    SqliteStatementCache::release(db);
    db.close();
    // Qt wants no handle left on a connection when its name is removed, so the caller's own is
    // emptied first. Other copies of it must be gone by then too.
    db = QSqlDatabase();
    // A handle that was never opened or is already closed has no name, and there is nothing to
    // remove.
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

} // namespace Database
