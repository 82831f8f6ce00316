/*
 * Prepares the storage for a test's server: a temporary root and, for PostgreSQL, a new database
 * whose URL is written to appserver.ini. Without pg no such file is written and moreIni has no
 * effect.
 */
#include "DemoDatabase.h"

#include "PgAdmin.h"

#include <QCoreApplication>

bool DemoDatabase::postgresReady()
{
    return qEnvironmentVariable("ZELTA_TEST_PG") == QLatin1String("1");
}

DemoDatabase::DemoDatabase(bool pg, const QString &stem, const QString &moreIni)
    : m_root(std::make_unique<TempRoot>())
{
    if (!pg)
        return;
    m_database = QStringLiteral("%1_%2").arg(stem).arg(QCoreApplication::applicationPid());
    // The unquoted name is folded to lower case by PostgreSQL but not in the URL, so stem must be
    // a lower-case identifier.
    RunPgAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_database));
    RunPgAdmin(QStringLiteral("CREATE DATABASE %1").arg(m_database));
    m_url = QStringLiteral("postgresql://%1@%2:%3/%4")
                .arg(qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT"),
                     m_database);
    m_root->write(QStringLiteral("appserver.ini"),
                  QStringLiteral("[Database]\nUrl=%1\n%2").arg(m_url, moreIni).toUtf8());
}

DemoDatabase::~DemoDatabase()
{
    m_root.reset();
    if (!m_database.isEmpty())
        RunPgAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_database));
}
