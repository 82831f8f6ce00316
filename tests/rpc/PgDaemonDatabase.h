#pragma once
// A database of its own on the test cluster for a test that runs
// zelta-appserver on it: its URL, a connection of the cluster's administrator
// to count rows, the daemon's backends as the cluster lists them, and the
// database taken away from everyone and given back (what a restart of the
// database server does to the daemon's connections).

#include "PgAdmin.h"
#include "server/Database.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

#include <functional>

class PgDaemonDatabase {
public:
    explicit PgDaemonDatabase(const QString &name) : m_name(name)
    {
        RunPgAdmin(QStringLiteral("CREATE DATABASE ") + m_name);
    }
    ~PgDaemonDatabase()
    {
        RunPgAdmin(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(m_name));
        RunPgAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    }
    PgDaemonDatabase(const PgDaemonDatabase &) = delete;
    PgDaemonDatabase &operator=(const PgDaemonDatabase &) = delete;

    const QString &name() const { return m_name; }
    QString url() const
    {
        return QStringLiteral("postgresql://%1@%2:%3/%4")
            .arg(qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT"), m_name);
    }
    // The role the daemon's sessions log in as (schema public).
    QString sessionRole() const { return m_name + QStringLiteral("_public_sesion"); }

    // The first value of a query on a new connection of the administrator; -1
    // when it fails.
    qint64 number(const QString &sql) const
    {
        QSqlDatabase db = Database::openPostgres(url());
        qint64 n = -1;
        {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                n = q.value(0).toLongLong();
        }
        Database::close(db);
        return n;
    }

    // The positions of union 1 of company 1 named `name` (the rows a test's
    // apply wrote).
    qint64 positions(const QString &name) const
    {
        return number(
            QStringLiteral("SELECT count(*) FROM BP_SINDC WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND NOM_CARG = '%1'")
                .arg(name));
    }

    // Ends every connection of the database but the administrator's; with
    // `refuse` new ones are refused until allow().
    void endConnections(bool refuse = false) const
    {
        if (refuse)
            RunPgAdmin(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(m_name));
        RunPgAdmin(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1' "
                                  "AND pid <> pg_backend_pid()")
                       .arg(m_name));
    }
    void allow() const { RunPgAdmin(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(m_name)); }

    // Whether a session connection of the daemon holds a transaction that has
    // written rows (an apply under way).
    bool applyUnderWay() const
    {
        return number(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = '%1' "
                                     "AND backend_xid IS NOT NULL")
                          .arg(sessionRole())) > 0;
    }

    // Asks until `done`, at most `ms`.
    static bool waitUntil(const std::function<bool()> &done, int ms, int everyMs = 20)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (done())
                return true;
            QThread::msleep(everyMs);
        }
        return done();
    }

private:
    QString m_name;
};
