#pragma once
// Where a test's in-program server keeps the demo data, on either engine: a
// fresh data root and, on PostgreSQL, a database of the test's own on the test
// cluster, named in the root's appserver.ini. The server makes the schema and
// the demo data at its first connection; the database is dropped with the
// object.

#include "TempRoot.h"

#include <QString>

#include <memory>

class DemoDatabase {
public:
    // Whether the PostgreSQL variants may run: the test script's cluster is up.
    static bool postgresReady();
    // Why a PostgreSQL variant is skipped when it is not.
    static constexpr const char *kSkipMessage =
        "PostgreSQL tests need ZELTA_TEST_PG=1 and the PG* variables of a running cluster";

    // `stem` names the PostgreSQL database (the process id is added, so that
    // test programs running at once do not meet); `moreIni` is appended to
    // appserver.ini after its [Database] section.
    DemoDatabase(bool pg, const QString &stem, const QString &moreIni = QString());
    ~DemoDatabase();
    DemoDatabase(const DemoDatabase &) = delete;
    DemoDatabase &operator=(const DemoDatabase &) = delete;

    TempRoot &root() const { return *m_root; }
    // The PostgreSQL database's name and address; empty on SQLite.
    const QString &database() const { return m_database; }
    const QString &url() const { return m_url; }

private:
    std::unique_ptr<TempRoot> m_root;
    QString m_database;
    QString m_url;
};
