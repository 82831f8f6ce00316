// A PostgreSQL connection the database ended, on the test cluster: noticed
// between two statements (the server's goodbye and the closed socket are
// read without waiting), a working one left alone; the fate of a transaction
// learnt on another connection from its number.
#include "server/ConnectionLoss.h"
#include "server/Database.h"

#include <QSqlQuery>
#include <QtTest>

class PgConnectionLossTest : public QObject {
    Q_OBJECT

    QString m_url;

    static qint64 scalar(QSqlDatabase &db, const QString &sql)
    {
        QSqlQuery q(db);
        return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("ZELTA_TEST_PG") != QLatin1String("1"))
            QSKIP("PostgreSQL tests need ZELTA_TEST_PG=1 and the PG* variables of a running cluster");
        m_url = QStringLiteral("postgresql://%1@%2:%3/%4")
                    .arg(qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGHOST"),
                         qEnvironmentVariable("PGPORT"), qEnvironmentVariable("PGDATABASE"));
    }

    void endedConnectionIsNoticedBeforeItsNextStatement()
    {
        QSqlDatabase victim = Database::openPostgres(m_url);
        QSqlDatabase admin = Database::openPostgres(m_url);
        QVERIFY(!ConnectionLoss::broken(victim));
        QCOMPARE(scalar(victim, QStringLiteral("SELECT 1")), 1);
        QVERIFY(!ConnectionLoss::broken(victim));
        const qint64 pid = scalar(victim, QStringLiteral("SELECT pg_backend_pid()"));
        QCOMPARE(scalar(admin, QStringLiteral("SELECT pg_terminate_backend(%1)::int").arg(pid)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(
            scalar(admin, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid)), 0, 5000);
        // Once the backend's socket is closed (a moment after it left the
        // list), one look reads both its goodbye and the end.
        QTest::qWait(300);
        QVERIFY(ConnectionLoss::broken(victim));
        QVERIFY(!ConnectionLoss::broken(admin));
        Database::close(victim);
        Database::close(admin);
    }

    void transactionOutcomeFromItsNumber_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("outcome");
        QTest::newRow("committed") << "COMMIT" << int(ConnectionLoss::Outcome::Committed);
        QTest::newRow("rolled back") << "ROLLBACK" << int(ConnectionLoss::Outcome::RolledBack);
    }
    void transactionOutcomeFromItsNumber()
    {
        QFETCH(QString, end);
        QFETCH(int, outcome);
        QSqlDatabase worker = Database::openPostgres(m_url);
        QSqlDatabase asker = Database::openPostgres(m_url);
        QSqlQuery(worker).exec(QStringLiteral("BEGIN"));
        const qint64 transaction = scalar(worker, QStringLiteral("SELECT txid_current()"));
        QVERIFY(transaction > 0);
        QSqlQuery(worker).exec(end);
        QCOMPARE(int(ConnectionLoss::outcomeOf(asker, transaction)), outcome);
        Database::close(worker);
        Database::close(asker);
    }

    void outcomeOfAnUnknownNumberIsUnknown()
    {
        QSqlDatabase asker = Database::openPostgres(m_url);
        // Far in the future: txid_status refuses it.
        QCOMPARE(int(ConnectionLoss::outcomeOf(asker, qint64(1) << 50)), int(ConnectionLoss::Outcome::Unknown));
        Database::close(asker);
    }
};

QTEST_GUILESS_MAIN(PgConnectionLossTest)
#include "tst_pg_connection_loss.moc"
