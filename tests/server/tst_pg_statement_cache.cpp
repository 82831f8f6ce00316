// The statements a session keeps prepared: the least recently used dropped
// past the bound, names of the server's own, a failed preparation
// forgotten; on PostgreSQL reads and applies reusing them across calls, the
// bound held on the connection, and a statement whose table changed
// prepared anew without the user seeing it.
#include "platform/Exceptions.h"
#include "server/Database.h"
#include "server/PgClientSql.h"
#include "server/PgStatementCache.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// Checks the cache of prepared statements first on its own, as plain bookkeeping of names, and
// then through reads and applies on a live PostgreSQL connection. The live tests skip when PGHOST
// is not set, and count what the server itself lists as prepared. They share the connection and
// the ten rows of zt_c, so order matters: the reads expect the texts as inserted, and the applies
// overwrite the first three afterwards.
class PgStatementCacheTest : public QObject {
    Q_OBJECT

    QSqlDatabase m_db;
    // Named after the process id, so test programs running side by side do not meet.
    QString m_schema;

    // pg_prepared_statements lists the current connection's statements only, and the name pattern
    // narrows them to the cache's. A failed query gives -1, which cannot pass for a count.
    int prepared()
    {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE name LIKE 'zelta_s%'"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Goes through PgClientSql, the way under test. The plain QSqlQuery calls elsewhere only
    // prepare or inspect.
    DataPacket read(const QString &sql, const ServerSql::Params &params = {})
    {
        return PgClientSql::read(m_db, {sql, params}, {}, {}, 0, 5000);
    }

private slots:
    void leastRecentlyUsedDropped()
    {
        PgStatementCache cache(3);
        // The same text with a declared parameter type and without one must have different keys,
        // since a statement prepared for one type does not fit the other.
        const unsigned int4[] = {23};
        const QByteArray a = PgStatementCache::keyOf("SELECT $1", int4, 1);
        const QByteArray aText = PgStatementCache::keyOf("SELECT $1", nullptr, 0);
        QVERIFY(a != aText);
        const PgStatementCache::Use first = cache.use(a);
        QVERIFY(first.prepare);
        QVERIFY(first.name.startsWith("zelta_s"));
        QVERIFY(!first.name.contains("SELECT"));
        const PgStatementCache::Use again = cache.use(a);
        QVERIFY(!again.prepare);
        QCOMPARE(again.name, first.name);
        // With a, b and c the cache of three is full. Using a again leaves the order b, c, a, so d
        // pushes out b.
        const QByteArray b = cache.use("b").name, c = cache.use("c").name;
        cache.use(a); // a is the most recent again: b goes first
        QVERIFY(cache.use("d").prepare);
        QCOMPARE(cache.size(), 3);
        // Dropped names are handed over once and the list is then empty, so a statement is not
        // reported for release twice.
        QCOMPARE(cache.takeDropped(), QList<QByteArray>{b});
        QVERIFY(cache.takeDropped().isEmpty());
        // The order is now c, d, a. Bringing b back therefore drops c, the name expected next.
        QVERIFY(!cache.use(a).prepare);
        QVERIFY(cache.use("b").prepare); // b comes back under a new name
        QCOMPARE(cache.takeDropped(), QList<QByteArray>{c});
        // A forgotten key counts as not prepared, so its next use asks for a preparation again.
        cache.forget(a);
        QVERIFY(cache.use(a).prepare);
    }

    void initTestCase()
    {
        // Returns instead of skipping, because a skip here would also keep
        // leastRecentlyUsedDropped from running, which needs no server.
        if (qEnvironmentVariableIsEmpty("PGHOST"))
            return;
        const QString url = QStringLiteral("postgresql://%1@%2:%3/%4")
                                .arg(qEnvironmentVariable("PGUSER", QStringLiteral("postgres")), qEnvironmentVariable("PGHOST"),
                                     qEnvironmentVariable("PGPORT", QStringLiteral("5432")),
                                     qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres")));
        m_db = Database::openPostgres(url);
        m_schema = QStringLiteral("zt_cache_%1").arg(QCoreApplication::applicationPid());
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("CREATE SCHEMA %1").arg(m_schema)));
        // Lets the tests write zt_c without its schema.
        QVERIFY(q.exec(QStringLiteral("SET search_path = %1").arg(m_schema)));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE zt_c (n INTEGER PRIMARY KEY, t VARCHAR(20))")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO zt_c SELECT i, 'fila ' || i FROM generate_series(1, 10) i")));
    }
    void cleanupTestCase()
    {
        // No connection was added when PGHOST was missing.
        if (!m_db.isValid())
            return;
        QSqlQuery(m_db).exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_schema));
        Database::close(m_db);
    }

    void readsReuseTheirStatement()
    {
        if (!m_db.isValid())
            QSKIP("needs PostgreSQL (PGHOST)");
        // Counts are compared with this start value, as the connection may already hold statements
        // of the cache.
        const int before = prepared();
        // Three values of one parameter under one text must add a single statement, not three.
        for (int n = 1; n <= 3; ++n) {
            const DataPacket p = read(QStringLiteral("SELECT t FROM zt_c WHERE n = :PSM_N"), {{QStringLiteral("PSM_N"), n}});
            QCOMPARE(p.rows.at(0).at(0).toString(), QStringLiteral("fila %1").arg(n));
        }
        QCOMPARE(prepared(), before + 1);
        // A different text is another statement; the bound holds on the
        // connection however many texts a session sends.
        for (int n = 0; n < PgStatementCache::kCapacity + 10; ++n)
            read(QStringLiteral("SELECT %1 AS v FROM zt_c WHERE n = 1").arg(n));
        read(QStringLiteral("SELECT 1 AS v")); // the last drops go out with it
        QVERIFY2(prepared() <= PgStatementCache::kCapacity, qPrintable(QString::number(prepared())));
        // The lower bound shows that only the surplus was dropped, not the whole cache.
        QVERIFY(prepared() >= PgStatementCache::kCapacity - 1);
    }

    void aChangedTableIsPreparedAnew()
    {
        if (!m_db.isValid())
            QSKIP("needs PostgreSQL (PGHOST)");
        // PostgreSQL refuses to run a prepared SELECT * once its result columns have changed. The
        // read has to recover by preparing again, first with three columns and then, after the
        // column is dropped, with two.
        const QString sql = QStringLiteral("SELECT * FROM zt_c WHERE n = 2");
        QCOMPARE(int(read(sql).fields.size()), 2);
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("ALTER TABLE zt_c ADD COLUMN e VARCHAR(5) DEFAULT 'x'")));
        const DataPacket p = read(sql);
        QCOMPARE(int(p.fields.size()), 3);
        QCOMPARE(p.rows.at(0).at(2).toString(), QStringLiteral("x"));
        QVERIFY(q.exec(QStringLiteral("ALTER TABLE zt_c DROP COLUMN e")));
        QCOMPARE(int(read(sql).fields.size()), 2);
    }

    // An apply's statements outlive the apply and serve the next one; a
    // failing row's statement is still run again right.
    void appliesReuseTheirStatements()
    {
        if (!m_db.isValid())
            QSKIP("needs PostgreSQL (PGHOST)");
        const QString update = QStringLiteral("UPDATE zt_c SET t = ? WHERE n = ?");
        // Runs one row in a transaction of its own and gives the row's message, empty when it
        // succeeded. The pipeline is finished before the commit, so its outstanding work is done
        // by then.
        auto apply = [&](const std::vector<PgClientSql::RowStatement> &row) {
            if (!m_db.transaction())
                throw EDatabaseError(m_db.lastError().text());
            PgClientSql::RowPipeline pipeline(m_db);
            const QString message = pipeline.row(row, QStringLiteral("no encontrada"));
            pipeline.finish();
            m_db.commit();
            return message;
        };
        QCOMPARE(apply({{update, {QStringLiteral("uno"), 1}, {}, true}}), QString());
        // Taken after the first apply has prepared what an apply needs; the later ones must add
        // nothing.
        const int after = prepared();
        QCOMPARE(apply({{update, {QStringLiteral("dos"), 2}, {}, true}}), QString());
        // The text has 25 characters and the column holds 20. 22001 is the SQLSTATE for a string
        // that is too long.
        QCOMPARE(apply({{update, {QStringLiteral("muy largo para la columna"), 3}, {}, true}}).contains(QStringLiteral("22001")),
                 true);
        // The same row with a text that fits must succeed through the statement that has just
        // failed.
        QCOMPARE(apply({{update, {QStringLiteral("tres"), 3}, {}, true}}), QString());
        QCOMPARE(prepared(), after);
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("SELECT string_agg(t, ',' ORDER BY n) FROM zt_c WHERE n <= 3")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("uno,dos,tres"));
    }
};

QTEST_GUILESS_MAIN(PgStatementCacheTest)
#include "tst_pg_statement_cache.moc"
