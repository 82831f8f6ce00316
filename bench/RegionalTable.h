#pragma once
// The databases of the server benchmarks: a branch table (BP_SINDR) of union
// 1 filled with N rows from RMT_REGI 1000 on, on an embedded file in a
// temporary folder or, when PGHOST is set, on a PostgreSQL database of its
// own (created here, dropped with its session role at the end, whatever
// connection is still open on it), and the demo user's login on a server core.

#include "data/DBClient.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/SqlDialect.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace RegionalTable {

constexpr int kFirst = 1000; // RMT_REGI of the first benchmark row

inline void run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

class Databases {
public:
    // The data root is the temporary folder (ZELTA_ROOT).
    Databases()
    {
        qputenv("ZELTA_ROOT", m_root.path().toUtf8());
        if (qEnvironmentVariable("PGHOST").isEmpty())
            return;
        m_pgBase = QStringLiteral("postgresql://%1@%2:%3/")
                       .arg(qEnvironmentVariable("PGUSER", QStringLiteral("postgres")), qEnvironmentVariable("PGHOST"),
                            qEnvironmentVariable("PGPORT", QStringLiteral("5432")));
        m_pgAdminUrl = m_pgBase + qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres"));
    }
    ~Databases()
    {
        if (m_created.isEmpty())
            return;
        QSqlDatabase admin = Database::openPostgres(m_pgAdminUrl);
        for (const QString &name : m_created) {
            QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
            QSqlQuery(admin).exec(QStringLiteral("DROP ROLE IF EXISTS %1_public_sesion").arg(name));
        }
        Database::close(admin);
    }
    Databases(const Databases &) = delete;
    Databases &operator=(const Databases &) = delete;

    bool hasPostgres() const { return !m_pgBase.isEmpty(); }

    // A new database `name` with the schema and the demo data, its branch
    // table holding `rows` benchmark rows.
    void create(Engine engine, const QString &name, int rows)
    {
        if (engine == Engine::Postgres) {
            QSqlDatabase admin = Database::openPostgres(m_pgAdminUrl);
            run(admin, QStringLiteral("CREATE DATABASE %1").arg(name));
            Database::close(admin);
            m_created << name;
        }
        QSqlDatabase db = open(engine, name);
        const QString columns = QStringLiteral("ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, RMT_REGI, NOM_REGI");
        run(db, engine == Engine::Sqlite
                    ? QStringLiteral("INSERT INTO BP_SINDR (%1) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL "
                                     "SELECT i + 1 FROM n WHERE i < %2) SELECT 'ADMIN', '2024-05-02', 'A', 1, "
                                     "1, %3 + i, 'REGIONAL ' || i FROM n")
                          .arg(columns).arg(rows - 1).arg(kFirst)
                    : QStringLiteral("INSERT INTO BP_SINDR (%1) SELECT 'ADMIN', '2024-05-02', 'A', 1, 1, "
                                     "%3 + i, 'REGIONAL ' || i FROM generate_series(0, %2) i")
                          .arg(columns).arg(rows - 1).arg(kFirst));
        if (engine == Engine::Postgres)
            run(db, QStringLiteral("ANALYZE BP_SINDR"));
        Database::close(db);
    }

    // A connection to database `name` (the schema and the demo data made
    // when it has none).
    QSqlDatabase open(Engine engine, const QString &name) const
    {
        if (engine == Engine::Sqlite)
            return Database::openEmbedded(m_root.filePath(name + QStringLiteral(".db")));
        QSqlDatabase db = Database::openPostgres(m_pgBase + name);
        Database::ensureDemoDatabase(db);
        return db;
    }

private:
    QTemporaryDir m_root;
    QString m_pgBase, m_pgAdminUrl;
    QStringList m_created;
};

// The demo user's login in company 1 on the server.
inline void login(IAppServer &server)
{
    VariantArray request{QStringLiteral("bench"), QStringLiteral("ADMIN"), DemoData::demoPassword(), QStringLiteral("D"), 1,
                         QString::fromLatin1(DemoData::kModule), QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")};
    VariantArray args{Variant(request), Variant(), Variant()};
    if (server.Call(QStringLiteral("ProgramLogin"), args).toInt() != 0)
        qFatal("login refused: %s", qPrintable(args[2].toString()));
}

} // namespace RegionalTable
