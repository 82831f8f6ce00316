/*
 * Opens a second connection for a session's statements, logged in as a restricted role instead of
 * the owner. It derives the role's name, has the owner set it up and give it a password, logs in
 * where the owner is connected, then applies the session's settings. Passwords and refused roles
 * are remembered for the life of the process, under one mutex. An invalid connection as result
 * means the session works as the owner; an exception means the role was expected to work but the
 * login or its settings failed.
 */
#include "server/PgSessionConnection.h"
#include "server/StatementError.h"

#include "platform/Exceptions.h"
#include "server/PgClientSql.h"
#include "server/PgPrivileges.h"

#include <QAtomicInt>
#include <QHash>
#include <QSet>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <libpq-fe.h>
#include <sodium.h>

Q_LOGGING_CATEGORY(lcSessionConnection, "zelta.server.sessionconnection")

namespace PgSessionConnection {
namespace {

// Guards both containers below; prepareRole reads and changes them without locking, so its caller
// must hold this.
QMutex gMutex;
QHash<QString, QString> gPasswords; // session role -> the password this process gave it
QSet<QString> gUnavailable;         // roles the owner could not set up: sessions run as the owner

QString scalar(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        StatementError::raise(q.lastError().text(), sql);
    return q.value(0).toString();
}

QString randomPassword()
{
    // sodium_init gives 1 when the library is already initialised, so only a negative result is a
    // failure.
    if (sodium_init() < 0)
        throw EDatabaseError(QStringLiteral("No source of random numbers for the session role's password"));
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // Base64 turns the 32 bytes into 44 printable characters.
    const QString out = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toBase64());
    sodium_memzero(bytes, sizeof bytes);
    return out;
}

// Sets up the role (once per process) and gives it a new password. False
// when the owner may not.
bool prepareRole(QSqlDatabase &owner, const QString &schema, const QString &role, bool fresh)
{
    // With `fresh` the known password is passed over and a new one set, but the rights are not
    // granted again, since the role is already in gPasswords.
    if (!fresh && gPasswords.contains(role))
        return true;
    // A refusal lasts until the process ends: rights given to the owner meanwhile are not noticed
    // before a restart.
    if (gUnavailable.contains(role))
        return false;
    // CREATE on the database is needed too, because the set-up creates the views' schema.
    const bool mayCreate =
        scalar(owner, QStringLiteral("SELECT (rolsuper OR rolcreaterole) AND has_database_privilege(current_database(), "
                                     "'CREATE') FROM pg_roles WHERE rolname = current_user")) == QLatin1String("true");
    if (!mayCreate) {
        qCWarning(lcSessionConnection, "the database role may not create roles (CREATEROLE) or schemas: sessions run "
                                       "as it, with its rights");
        gUnavailable.insert(role);
        return false;
    }
    if (!gPasswords.contains(role)) {
        try {
            PgPrivileges::setUp(owner, schema, role);
        } catch (const Exception &e) {
            // Most often: the schema's tables belong to another role.
            qCWarning(lcSessionConnection, "the session role %s could not be set up, sessions run as the database "
                                           "role: %s",
                      qPrintable(role), qPrintable(e.message()));
            gUnavailable.insert(role);
            return false;
        }
    }
    const QString password = randomPassword();
    // Outside the try block: a failure here reaches the caller and does not mark the role as
    // unavailable. The password is remembered only once the server has accepted it.
    PgPrivileges::setSessionPassword(owner, role, password);
    gPasswords.insert(role, password);
    return true;
}

QSqlDatabase connectAs(QSqlDatabase &owner, const QString &role, const QString &password)
{
    // Qt replaces a connection added under a name already in use, so each one takes a new number.
    static QAtomicInt counter;
    PGconn *c = PgClientSql::connectionOf(owner);
    QSqlDatabase db = QSqlDatabase::addDatabase(
        QStringLiteral("QPSQL"), QStringLiteral("zelta-pg-session-%1").arg(counter.fetchAndAddRelaxed(1) + 1));
    // Host, port and database come from the live libpq connection, so values libpq filled in by
    // default are followed too.
    if (const char *host = PQhost(c); host && *host)
        db.setHostName(QString::fromUtf8(host));
    if (const char *port = PQport(c); port && *port)
        db.setPort(QByteArray(port).toInt());
    db.setDatabaseName(QString::fromUtf8(PQdb(c)));
    db.setUserName(role);
    db.setPassword(password);
    db.setConnectOptions(owner.connectOptions());
    // The result is left to the caller, which tests isOpen() and can still read lastError().
    db.open();
    return db;
}

// The caller's handle is emptied before removeDatabase, because Qt warns and leaves queries
// unusable when a handle is still in use.
void dropConnection(QSqlDatabase &db)
{
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

} // namespace

// The database is part of the name because PostgreSQL roles are shared by all databases of a
// server. "Zelta" and "public" give "zelta_public_sesion"; a hyphen, or a total above 63
// characters, gives an empty string.
QString roleFor(const QString &database, const QString &schema)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    const QString role = QStringLiteral("%1_%2_sesion").arg(database, schema).toLower();
    return role.size() <= 63 && plain.match(role).hasMatch() ? role : QString();
}

QSqlDatabase open(QSqlDatabase &owner, int statementTimeoutMs)
{
    if (!PgClientSql::connectionOf(owner))
        return QSqlDatabase();
    const QString schema = scalar(owner, QStringLiteral("SELECT current_schema()"));
    const QString role = roleFor(scalar(owner, QStringLiteral("SELECT current_database()")), schema);
    if (role.isEmpty()) {
        qCWarning(lcSessionConnection, "no session role for the schema %s: sessions run as the database role",
                  qPrintable(schema));
        return QSqlDatabase();
    }
    const QString searchPath = PgPrivileges::sessionSearchPath(schema);
    const QString zone = scalar(owner, QStringLiteral("SELECT current_setting('TimeZone')"));

    // Held through the login as well, so that no other thread changes the password between reading
    // it and using it.
    QMutexLocker lock(&gMutex);
    if (!prepareRole(owner, schema, role, false))
        return QSqlDatabase();
    QSqlDatabase db = connectAs(owner, role, gPasswords.value(role));
    if (!db.isOpen()) {
        // Another process may have given the role a password of its own.
        dropConnection(db);
        // Any failed login leads here, and one retry follows with a new password. Sessions already
        // open are not disturbed, as PostgreSQL checks a password only at login.
        prepareRole(owner, schema, role, true);
        db = connectAs(owner, role, gPasswords.value(role));
    }
    if (!db.isOpen()) {
        // The message is copied first, since dropping the connection empties the handle it is read
        // from.
        const QString message = db.lastError().text();
        dropConnection(db);
        throw EDatabaseError(QStringLiteral("Cannot open the session's connection as %1: %2").arg(role, message));
    }
    lock.unlock();

    QSqlQuery q(db);
    // set_config is used because SET takes no bound values; its last argument, false, makes a
    // setting last for the session and not just the transaction.
    bool ok = q.exec(QStringLiteral("SET client_min_messages TO warning")) && q.prepare(QStringLiteral(
                  "SELECT set_config('search_path', ?, false), set_config('TimeZone', ?, false), "
                  "set_config('statement_timeout', ?, false)"));
    if (ok) {
        q.addBindValue(searchPath);
        q.addBindValue(zone);
        // PostgreSQL reads a bare number as milliseconds, so 1500 is a second and a half; 0 means
        // no limit, and negative values become 0.
        q.addBindValue(QString::number(qMax(0, statementTimeoutMs)));
        ok = q.exec();
    }
    if (!ok) {
        const QString message = q.lastError().text();
        // The query holds on to the connection, so it is released before the connection is
        // removed.
        q = QSqlQuery();
        dropConnection(db);
        throw EDatabaseError(QStringLiteral("Cannot set up the session's connection: %1").arg(message));
    }
    return db;
}

} // namespace PgSessionConnection
