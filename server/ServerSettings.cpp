/*
 * Loads the server's settings from the ini file and opens the database they name. `load` fills the
 * struct, with the environment's URL taking the place of the file's. `openDatabase` then picks the
 * engine by whether the URL is empty. The password file is read only on the PostgreSQL path, at
 * each opening, so a changed file takes effect with the next connection.
 */
#include "server/ServerSettings.h"

#include "platform/DataRoot.h"
#include "platform/Exceptions.h"
#include "server/Database.h"

#include <QFile>
#include <QSettings>

QString ServerSettings::fileName()
{
    return ZeltaRoot() + QStringLiteral("/appserver.ini");
}

ServerSettings ServerSettings::load()
{
    ServerSettings s;
    QSettings ini(fileName(), QSettings::IniFormat);
    s.databaseUrl = ini.value(QStringLiteral("Database/Url")).toString().trimmed();
    s.embeddedFile = ini.value(QStringLiteral("Database/File")).toString().trimmed();
    s.passwordFile = ini.value(QStringLiteral("Database/PasswordFile")).toString().trimmed();
    const QString env = qEnvironmentVariable("ZELTA_DATABASE_URL").trimmed();
    if (!env.isEmpty())
        s.databaseUrl = env;
    // A key that is missing, negative or not a whole number gives the default: "-5" does, while
    // "0" is kept, since for some limits it means none.
    auto limit = [&ini](const char *key, int def) {
        bool ok = false;
        const int v = ini.value(QStringLiteral("Limits/") + QLatin1String(key)).toInt(&ok);
        return ok && v >= 0 ? v : def;
    };
    const ServerLimits d;
    s.limits.maxRowsPerPacket = limit("MaxRowsPerPacket", d.maxRowsPerPacket);
    {
        // Read as 64 bits, as the field is wider than the int `limit` returns.
        bool ok = false;
        const qint64 v = ini.value(QStringLiteral("Limits/MaxBytesPerPacket")).toLongLong(&ok);
        s.limits.maxBytesPerPacket = ok && v >= 0 ? v : d.maxBytesPerPacket;
    }
    s.limits.maxCommandLength = limit("MaxCommandLength", d.maxCommandLength);
    s.limits.maxDeltaRows = limit("MaxDeltaRows", d.maxDeltaRows);
    s.limits.statementTimeoutMs = limit("StatementTimeoutMs", d.statementTimeoutMs);
    return s;
}

QString ServerSettings::databasePassword() const
{
    if (passwordFile.isEmpty())
        return QString();
    QFile file(passwordFile);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("No se puede leer el archivo de la clave de la base de datos \"%1\" "
                                            "(PasswordFile de %2): %3. Revise el nombre y los permisos del archivo.")
                                 .arg(passwordFile, fileName(), file.errorString()));
    const QByteArray line = file.readLine();
    return QString::fromUtf8(line).trimmed();
}

QSqlDatabase ServerSettings::openDatabase() const
{
    if (databaseUrl.isEmpty())
        return Database::openEmbedded(embeddedFile);
    QSqlDatabase db = Database::openPostgres(databaseUrl, databasePassword());
    // The caller gets no handle when this throws, so the connection is closed here before the
    // error goes on.
    try {
        Database::ensureDemoDatabase(db);
    } catch (...) {
        Database::close(db);
        throw;
    }
    return db;
}
