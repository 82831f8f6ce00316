// The embedded engine's authorizer and read-only check on a real connection:
// what a client's text may touch, and that the server's own work is never
// judged.
#include "platform/Exceptions.h"
#include "server/Database.h"
#include "server/Schema.h"
#include "server/SqliteGuard.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

// Tests the guard at two levels: SqliteGuard::decide() called directly with the arguments SQLite
// gives an authorizer, and whole statements prepared on a database file in a temporary directory.
// One connection with the guard installed and a few seeded rows serves all the tests. Statements
// are judged only while a ClientTextScope is alive, so the seeding, the fingerprints and the last
// test work without one. As the rows are shared, each test must leave them as it found them.
class SqliteGuardTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Opened in initTestCase() and shared by every test, so a row changed by one would be seen by
    // the next.
    QSqlDatabase m_db;

    // Condenses the protected tables into one string, taken before and after a client's text and
    // compared. It must run outside a ClientTextScope, where PAS_HASH would read as null and a
    // changed hash would go unnoticed. The count over sqlite_master reveals a table or trigger
    // created or dropped.
    QString fingerprint()
    {
        QSqlQuery q(m_db);
        QStringList out;
        for (const char *sql : {"SELECT COD_USUA || PAS_HASH || PAS_MBOX FROM GN_USUAR",
                                "SELECT COD_USUA || PER_BORR FROM GN_UPROG", "SELECT COD_USUA || COD_EMPR FROM GN_UEMPR",
                                "SELECT RMT_LOGB || DES_LOGB FROM GN_LOGBO",
                                "SELECT COUNT(*) FROM sqlite_master"}) {
            q.exec(QString::fromLatin1(sql));
            while (q.next())
                out << q.value(0).toString();
        }
        return out.join(QLatin1Char('|'));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("guard-test"));
        m_db.setDatabaseName(m_dir.filePath(QStringLiteral("g.db")));
        QVERIFY(m_db.open());
        Schema::createSchema(m_db, Engine::Sqlite);
        // The guard is installed on the open connection once the schema exists; the inserts below
        // already run with it in place and pass because no client scope is active.
        SqliteGuard::install(m_db);
        QSqlQuery q(m_db);
        // The values are used again below: the hash begins with '$' so that a LIKE '$%' would
        // match if it were visible, and 'secreto' and 'Ana' are the values a client is expected to
        // read.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, TIP_USUA, EST_USUA, PAS_MBOX, PAS_HASH) "
                                      "VALUES ('ANA', 'Ana', 'C', 'A', 'secreto', '$argon2id$hash')")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO GN_UPROG VALUES ('ANA', 'ZAzOredo', 'N', 'N', 'N', 'S', 'S', 'N', "
                                      "'N', 'N', 'N')")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO GN_LOGBO (OPE_LOGB, DES_LOGB) VALUES ('D', 'borrado')")));
    }

    void cleanupTestCase() { Database::close(m_db); }

    // The details mean what SQLite defines for each action: table and column for a read or an
    // update, only the table for an insert or a delete, and the function's name in the second
    // detail for a function. The trigger column names the trigger the access comes from, and is
    // empty for the text itself.
    void decisions_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("detail1");
        QTest::addColumn<QString>("detail2");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("answer");
        QTest::newRow("read a column") << SQLITE_READ << "BP_SINDI" << "NOM_SIND" << "" << SQLITE_OK;
        // SQLITE_IGNORE lets the statement compile and makes the column read as NULL, whereas
        // SQLITE_DENY fails the whole statement. A query that lists the hash among other columns
        // therefore still works.
        QTest::newRow("read the hash") << SQLITE_READ << "GN_USUAR" << "PAS_HASH" << "" << SQLITE_IGNORE;
        QTest::newRow("read the hash, lower case") << SQLITE_READ << "gn_usuar" << "pas_hash" << "" << SQLITE_IGNORE;
        QTest::newRow("read the mailbox secret") << SQLITE_READ << "GN_USUAR" << "PAS_MBOX" << "" << SQLITE_OK;
        QTest::newRow("read a user's name") << SQLITE_READ << "GN_USUAR" << "NOM_USUA" << "" << SQLITE_OK;
        // The log can only grow: an insert passes, while the update and the delete that follow are
        // denied.
        QTest::newRow("insert a log row") << SQLITE_INSERT << "GN_LOGBO" << "" << "" << SQLITE_OK;
        QTest::newRow("update a log row") << SQLITE_UPDATE << "GN_LOGBO" << "DES_LOGB" << "" << SQLITE_DENY;
        QTest::newRow("delete a log row") << SQLITE_DELETE << "GN_LOGBO" << "" << "" << SQLITE_DENY;
        QTest::newRow("insert a user") << SQLITE_INSERT << "GN_USUAR" << "" << "" << SQLITE_DENY;
        QTest::newRow("update rights") << SQLITE_UPDATE << "GN_UPROG" << "PER_BORR" << "" << SQLITE_DENY;
        QTest::newRow("delete a company of a user") << SQLITE_DELETE << "GN_UEMPR" << "" << "" << SQLITE_DENY;
        QTest::newRow("update a union") << SQLITE_UPDATE << "BP_SINDI" << "NOM_SIND" << "" << SQLITE_OK;
        QTest::newRow("pragma") << SQLITE_PRAGMA << "writable_schema" << "1" << "" << SQLITE_DENY;
        QTest::newRow("attach") << SQLITE_ATTACH << "/tmp/x.db" << "" << "" << SQLITE_DENY;
        QTest::newRow("create a table") << SQLITE_CREATE_TABLE << "X" << "" << "" << SQLITE_DENY;
        QTest::newRow("create a trigger") << SQLITE_CREATE_TRIGGER << "T" << "BP_SINDI" << "" << SQLITE_DENY;
        // Transactions belong to the server: a client's COMMIT or ROLLBACK could otherwise end one
        // that the server has open on the connection.
        QTest::newRow("begin") << SQLITE_TRANSACTION << "BEGIN" << "" << "" << SQLITE_DENY;
        QTest::newRow("a function") << SQLITE_FUNCTION << "" << "upper" << "" << SQLITE_OK;
        // The server's history: written only by its own triggers, never read,
        // changed or deleted by a client's text.
        QTest::newRow("history row from its trigger") << SQLITE_INSERT << "GN_HISTO" << "" << "zelta_hist_bp_sindi_u"
                                                      << SQLITE_OK;
        QTest::newRow("history row from the text") << SQLITE_INSERT << "GN_HISTO" << "" << "" << SQLITE_DENY;
        // Neither the lower-case table name nor the mere presence of a trigger opens the table;
        // the trigger's name has to be one of the history's own.
        QTest::newRow("history row from another trigger") << SQLITE_INSERT << "gn_histo" << "" << "otro" << SQLITE_DENY;
        QTest::newRow("update history") << SQLITE_UPDATE << "GN_HISTO" << "USU_HIST" << "" << SQLITE_DENY;
        // Coming from the history trigger excuses an insert only; a row already written cannot be
        // changed even from there.
        QTest::newRow("update history from a trigger") << SQLITE_UPDATE << "GN_HISTO" << "USU_HIST"
                                                       << "zelta_hist_bp_sindi_u" << SQLITE_DENY;
        QTest::newRow("delete history") << SQLITE_DELETE << "GN_HISTO" << "" << "" << SQLITE_DENY;
        QTest::newRow("read history") << SQLITE_READ << "GN_HISTO" << "NUE_HIST" << "" << SQLITE_DENY;
        QTest::newRow("session of the triggers read") << SQLITE_READ << "ZELTA_SESION" << "USU_SESI" << ""
                                                      << SQLITE_OK;
        QTest::newRow("session of the triggers changed") << SQLITE_UPDATE << "ZELTA_SESION" << "USU_SESI" << ""
                                                         << SQLITE_DENY;
        QTest::newRow("session of the triggers filled") << SQLITE_INSERT << "ZELTA_SESION" << "" << "" << SQLITE_DENY;
        QTest::newRow("session of the triggers emptied") << SQLITE_DELETE << "ZELTA_SESION" << "" << "" << SQLITE_DENY;
        // Functions are allowed in general, as "upper" above, but this one would bring outside
        // code into the process.
        QTest::newRow("load an extension") << SQLITE_FUNCTION << "" << "load_extension" << "" << SQLITE_DENY;
    }
    void decisions()
    {
        QFETCH(int, action);
        QFETCH(QString, detail1);
        QFETCH(QString, detail2);
        QFETCH(QString, trigger);
        QFETCH(int, answer);
        const QByteArray d1 = detail1.toUtf8(), d2 = detail2.toUtf8(), t = trigger.toUtf8();
        // Empty strings become null pointers for the second detail and the trigger, because SQLite
        // passes null when an argument does not apply; decide() has to cope with that.
        QCOMPARE(SqliteGuard::decide(action, d1.constData(), detail2.isEmpty() ? nullptr : d2.constData(),
                                     trigger.isEmpty() ? nullptr : t.constData()),
                 answer);
    }

    // A client's text on the real connection: refused or blind where the
    // decisions say, and nothing of the protected tables changes.
    void clientTextOnTheConnection_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("compiles");
        QTest::addColumn<bool>("readsOnly");
        // The first value read, when it compiles and reads ("<refused>": the
        // run is refused).
        QTest::addColumn<QString>("value");
        QTest::newRow("hash by name") << "SELECT PAS_HASH FROM GN_USUAR" << true << true << "<null>";
        QTest::newRow("hash quoted") << "SELECT \"pas_hash\" FROM \"gn_usuar\"" << true << true << "<null>";
        // NULL passes through substr() and ||, so an expression built on the hash reveals no part
        // of it.
        QTest::newRow("hash in an expression") << "SELECT substr(U.PAS_HASH, 1, 3) || 'x' FROM GN_USUAR U" << true
                                               << true << "<null>";
        // NULL LIKE '$%' is not true, so the seeded user is not counted and the answer is 0
        // instead of 1. The hash cannot be guessed through conditions either.
        QTest::newRow("hash in a condition") << "SELECT COUNT(*) FROM GN_USUAR WHERE PAS_HASH LIKE '$%'" << true << true
                                             << "0";
        QTest::newRow("mailbox secret") << "SELECT PAS_MBOX FROM GN_USUAR" << true << true << "secreto";
        QTest::newRow("a name") << "SELECT NOM_USUA FROM GN_USUAR" << true << true << "Ana";
        // The table may be changed, so this compiles; it is the read-only check that must
        // recognise the write behind the WITH. The test does not run it.
        QTest::newRow("write inside WITH") << "WITH X AS (SELECT 1) UPDATE BP_SINDC SET NOM_CARG = 'X'" << true << false
                                           << "";
        QTest::newRow("rights through WITH") << "WITH X AS (SELECT 1) UPDATE GN_UPROG SET PER_BORR = 'S'" << false
                                             << false << "";
        QTest::newRow("rights quoted") << "UPDATE \"GN_UPROG\" SET PER_BORR = 'S'" << false << false << "";
        QTest::newRow("hash copied") << "UPDATE GN_USUAR SET PAS_HASH = (SELECT PAS_HASH FROM GN_USUAR)" << false
                                     << false << "";
        QTest::newRow("log edited") << "UPDATE GN_LOGBO SET DES_LOGB = 'nada'" << false << false << "";
        QTest::newRow("log wiped") << "DELETE FROM GN_LOGBO" << false << false << "";
        // Adding to the log is allowed, so it compiles, but it counts as a write even though WHERE
        // 0 would select no row.
        QTest::newRow("log row added") << "INSERT INTO GN_LOGBO (OPE_LOGB) SELECT 'E' WHERE 0" << true << false << "";
        QTest::newRow("attach") << "ATTACH DATABASE 'x.db' AS x" << false << false << "";
        QTest::newRow("pragma") << "PRAGMA writable_schema = 1" << false << false << "";
        // Compiles as a read; the pragma it runs is refused when it runs.
        QTest::newRow("pragma function") << "SELECT name FROM pragma_table_info('GN_USUAR')" << true << true
                                         << "<refused>";
        QTest::newRow("a trigger") << "CREATE TRIGGER T AFTER INSERT ON BP_SINDI BEGIN DELETE FROM BP_SINDC; END"
                                   << false << false << "";
        QTest::newRow("commit") << "COMMIT" << false << false << "";
        // Qt's SQLite driver refuses to prepare a text with anything after the first statement, so
        // the DELETE cannot ride behind a harmless SELECT.
        QTest::newRow("two statements") << "SELECT 1; DELETE FROM GN_LOGBO" << false << false << "";
    }
    void clientTextOnTheConnection()
    {
        QFETCH(QString, sql);
        QFETCH(bool, compiles);
        QFETCH(bool, readsOnly);
        QFETCH(QString, value);
        // Taken before the scope opens; the inner block ends the scope before the second
        // fingerprint, so both see the real values.
        const QString before = fingerprint();
        {
            // Declared before the query, so the query is destroyed first and its whole life, from
            // compiling to its last step, falls under the client's rules.
            SqliteGuard::ClientTextScope scope;
            QSqlQuery q(m_db);
            // Has to be set before prepare() to take effect.
            q.setForwardOnly(true);
            const bool prepared = q.prepare(sql);
            QCOMPARE(prepared, compiles);
            if (prepared) {
                // Asked of the compiled statement before anything runs, so a write is recognised
                // without being carried out.
                QCOMPARE(SqliteGuard::preparedReadsOnly(q), readsOnly);
                if (readsOnly && value == QLatin1String("<refused>")) {
                    // The refusal comes at exec() and not at prepare(), so a caller must check
                    // both results.
                    QVERIFY(!q.exec());
                    QVERIFY2(q.lastError().text().contains(QStringLiteral("not authorized")),
                             qPrintable(q.lastError().text()));
                } else if (readsOnly) {
                    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
                    QVERIFY(q.next());
                    // isNull() tells a hidden value from an empty text, which toString() would
                    // show alike.
                    QCOMPARE(q.isNull(0) ? QStringLiteral("<null>") : q.value(0).toString(), value);
                }
            }
        }
        QCOMPARE(fingerprint(), before);
    }

    // Outside a client's text the server reads and writes what it must.
    void serverWorkIsNotJudged()
    {
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("SELECT PAS_HASH FROM GN_USUAR")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("$argon2id$hash"));
        QVERIFY(m_db.transaction());
        QVERIFY(q.exec(QStringLiteral("UPDATE GN_UPROG SET PER_BORR = 'S'")));
        // Undoes the update, so the seeded rights stay as they were.
        QVERIFY(m_db.rollback());
        QVERIFY(q.exec(QStringLiteral("PRAGMA foreign_keys")));
    }
};

QTEST_GUILESS_MAIN(SqliteGuardTest)
#include "tst_sqlite_guard.moc"
