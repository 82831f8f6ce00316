// The statements an SQLite connection keeps compiled between calls: a read
// compiled once and run again with other values, a client's text kept apart
// from the server's own, the least recently used let go past the bound, a
// read cut short that holds no lock on the file, and every statement gone
// when the connection closes, so that the engine lets go of the file.
#include "platform/Exceptions.h"
#include "server/Database.h"
#include "server/SqliteGuard.h"
#include "server/SqliteRead.h"
#include "server/SqliteStatementCache.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class SqliteStatementCacheTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_connections = 0;

    QString file() const { return m_dir.filePath(QStringLiteral("cache.db")); }

    QSqlDatabase open(const QString &options = QString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("cache-%1").arg(++m_connections));
        db.setDatabaseName(file());
        db.setConnectOptions(options);
        if (!db.open())
            throw EDatabaseError(db.lastError().text());
        SqliteGuard::install(db);
        return db;
    }

    static DataPacket read(QSqlDatabase &db, const QString &sql, const ServerSql::Params &params = {},
                           SqliteRead::Origin origin = SqliteRead::Origin::Server, int maxRows = 0)
    {
        return SqliteRead::read(db, sql, params, {QStringLiteral("zt_c")}, QStringLiteral("zt_c"), maxRows, 0, origin);
    }

    // The descriptors of this process open on the database file.
    int descriptorsOnFile() const
    {
        int n = 0;
        const QString target = QFileInfo(file()).canonicalFilePath();
        for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
            n += fd.symLinkTarget() == target ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        QSqlDatabase db = open();
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE zt_c (n INTEGER PRIMARY KEY, t VARCHAR(10))")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO zt_c VALUES (1, 'uno'), (2, 'dos'), (3, 'tres')")));
        q.clear();
        Database::close(db);
    }

    void aReadIsCompiledOnceAndRunWithOtherValues()
    {
        QSqlDatabase db = open();
        const QString sql = QStringLiteral("SELECT t FROM zt_c WHERE n = :N");
        ServerSql::Params one, three;
        one.append({QStringLiteral("N"), 1});
        three.append({QStringLiteral("N"), 3});
        QCOMPARE(read(db, sql, one).rows.at(0)[0].toString(), QStringLiteral("uno"));
        QCOMPARE(read(db, sql, three).rows.at(0)[0].toString(), QStringLiteral("tres"));
        // Unbound between runs: no value of the last run is left behind.
        QCOMPARE(read(db, sql).rows.size(), std::size_t(0));
        QCOMPARE(SqliteStatementCache::of(db).size(), 1);
        // The same text as a client's: judged and kept apart.
        QCOMPARE(read(db, sql, one, SqliteRead::Origin::Client).rows.size(), std::size_t(1));
        QCOMPARE(SqliteStatementCache::of(db).size(), 2);
        Database::close(db);
    }

    void theLeastRecentlyUsedGoesPastTheBound()
    {
        QSqlDatabase db = open();
        SqliteStatementCache cache(2);
        QString error;
        QSqlQuery *first = cache.query(db, QStringLiteral("UPDATE zt_c SET t = t WHERE n = ?"), error);
        QSqlQuery *second = cache.query(db, QStringLiteral("UPDATE zt_c SET t = t WHERE n = ? + 0"), error);
        QVERIFY(first && second);
        QCOMPARE(cache.query(db, QStringLiteral("UPDATE zt_c SET t = t WHERE n = ?"), error), first);
        QVERIFY(cache.query(db, QStringLiteral("UPDATE zt_c SET t = t WHERE n = ? + 1"), error));
        QCOMPARE(cache.size(), 2);
        // The first stayed (used last but one); the second went.
        QCOMPARE(cache.query(db, QStringLiteral("UPDATE zt_c SET t = t WHERE n = ?"), error), first);
        QVERIFY(!cache.query(db, QStringLiteral("UPDATE zt_nada SET x = 1"), error));
        QVERIFY2(error.contains(QStringLiteral("zt_nada")), qPrintable(error));
        QCOMPARE(cache.size(), 2);
        cache.clear();
        Database::close(db);
    }

    // A read stopped by the row limit leaves its statement reset: another
    // connection can write at once.
    void aReadCutShortHoldsNoLock()
    {
        QSqlDatabase reader = open();
        QVERIFY_THROWS_EXCEPTION(Exception, read(reader, QStringLiteral("SELECT * FROM zt_c"), {},
                                                 SqliteRead::Origin::Server, 1));
        QSqlDatabase writer = open(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        {
            QSqlQuery q(writer);
            QVERIFY2(q.exec(QStringLiteral("UPDATE zt_c SET t = 'UNO' WHERE n = 1")), qPrintable(q.lastError().text()));
        }
        QCOMPARE(read(reader, QStringLiteral("SELECT t FROM zt_c WHERE n = 1")).rows.at(0)[0].toString(),
                 QStringLiteral("UNO"));
        Database::close(writer);
        Database::close(reader);
    }

    void closingLetsGoOfTheFile()
    {
        const int before = descriptorsOnFile();
        QSqlDatabase db = open();
        read(db, QStringLiteral("SELECT t FROM zt_c"));
        QString error;
        QVERIFY(SqliteStatementCache::of(db).query(db, QStringLiteral("UPDATE zt_c SET t = t WHERE n = ?"), error));
        QVERIFY(descriptorsOnFile() > before);
        Database::close(db);
        QCOMPARE(descriptorsOnFile(), before);
    }
};

QTEST_GUILESS_MAIN(SqliteStatementCacheTest)
#include "tst_sqlite_statement_cache.moc"
