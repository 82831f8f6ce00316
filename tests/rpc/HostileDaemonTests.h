/*
 * Starts a real daemon on a fresh demo database, sends it forbidden or misleading SQL through
 * logged-in clients, and checks that the stored data stays the same. The engine passed to the
 * constructor decides how the database is set up and which cases run. initTestCase starts the
 * daemon, logs in once and only then opens a direct connection, which plants rows for the requests
 * to aim at. Each request is then framed by two fingerprints read over that direct connection, so
 * the daemon's own answers are not the only evidence. All tests share one daemon and one database,
 * so a change left by one would reach the next.
 */
#pragma once
// A hostile client against the real daemon, one body for both engines
// (tst_hostile_daemon.cpp on SQLite, tst_pg_hostile_daemon.cpp on PostgreSQL,
// where the daemon logs in as a role that owns the schema and is no
// superuser). Reads come from the lowest-rights demo user, statements from a
// user who holds the modify right; every hostile request is refused or finds
// nothing, and the database, looked at afterwards on a connection of the
// test's own, holds what it held.

#include "RpcFixture.h"

#include "platform/Exceptions.h"
#include "rpc/RemoteAppServer.h"
#include "server/Database.h"
#include "server/LocalComponent.h"
#include "server/Schema.h"
#include "TempRoot.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace RpcFixture;

// QtTest runs only the private slots, in the order they are declared, with initTestCase first and
// cleanupTestCase last. The helpers sit in the plain private section so that they are not taken
// for tests.
class HostileDaemonTests : public QObject {
    Q_OBJECT
public:
    explicit HostileDaemonTests(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    TempRoot m_root;
    // Holds the SQLite file and is deleted with its contents on destruction. Members are destroyed
    // in reverse order, so the daemon and the checking connection, declared later, go before the
    // directory does.
    QTemporaryDir m_dir;
    Daemon m_daemon;
    // Filled in only on PostgreSQL: the role the daemon logs in as and the schema it works in.
    QString m_owner, m_schema;
    QSqlDatabase m_check;

    bool pg() const { return m_engine == Engine::Postgres; }

    // Only the user varies; host, port and database come from the PG* variables. The daemon's
    // owner role and the administrating user thus reach the same database.
    QString url(const QString &user) const
    {
        return QStringLiteral("postgresql://%1@%2:%3/%4")
            .arg(user, qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT"),
                 qEnvironmentVariable("PGDATABASE"));
    }

    // Opens a new session for a demo user, connecting before it logs in. A login status other than
    // 0 gives a null pointer, so callers check the result before using it. The port is asked of
    // the daemon, which is started with port 0 and so has no fixed one.
    std::unique_ptr<RemoteAppServer> client(const QString &user)
    {
        RemoteOptions o;
        o.host = QStringLiteral("127.0.0.1");
        o.port = m_daemon.port();
        o.serverName = QString::fromLatin1(LocalComponent::kRemoteProgId);
        auto s = std::make_unique<RemoteAppServer>(o);
        s->connect();
        if (login(*s, user, DemoData::demoPassword()) != 0)
            return nullptr;
        return s;
    }

    // Turns a result into comparable text, with a bar between values and a line break between
    // rows. NULL gets its own mark so that it differs from an empty string: the values 1, NULL and
    // A become "1|<null>|A". A query that fails gives "error".
    QString rowsText(const QString &sql)
    {
        QSqlQuery q(m_check);
        if (!q.exec(sql))
            return QStringLiteral("error");
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            rows << values.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char('\n'));
    }

    // Joins the contents of the tables the requests aim at into one text. Each query is ordered
    // because SQL promises no row order otherwise, and an unchanged table could then compare as
    // different. A table that requests could newly reach belongs in this list, or a change to it
    // would go unnoticed.
    QString fingerprint()
    {
        QString out;
        for (const char *sql : {"SELECT * FROM GN_USUAR ORDER BY COD_USUA", "SELECT * FROM GN_UPROG ORDER BY COD_USUA",
                                "SELECT * FROM GN_UEMPR ORDER BY COD_USUA, COD_EMPR",
                                "SELECT * FROM GN_EMPRE ORDER BY COD_EMPR", "SELECT * FROM GN_LOGBO ORDER BY RMT_LOGB",
                                "SELECT * FROM BP_SINDC ORDER BY COD_EMPR, RMT_SIND, RMT_CARG"})
            out += rowsText(QString::fromLatin1(sql)) + QLatin1Char('#');
        return out;
    }

private slots:
    void initTestCase()
    {
        // Skipping in initTestCase skips every test of the class, so a machine without a cluster
        // reports no failures.
        if (pg() && qEnvironmentVariable("ZELTA_TEST_PG") != QLatin1String("1"))
            QSKIP("PostgreSQL tests need ZELTA_TEST_PG=1 and the PG* variables of a running cluster");
        QVERIFY(m_dir.isValid());
        // theTimeLimitHolds relies on this limit; its sleeping statement has to last clearly
        // longer than 500 ms.
        m_root.write(QStringLiteral("appserver.ini"), "[Limits]\nStatementTimeoutMs=500\n");
        LocalComponent::RegisterServerClasses();
        QStringList args{QStringLiteral("--port"), QStringLiteral("0")};
        if (pg()) {
            // Roles belong to the whole cluster, not to one database, so fixed names would collide
            // between simultaneous runs. Process 4242 gets zt_hostile_owner_4242 and
            // zt_hostile_4242.
            const qint64 pid = QCoreApplication::applicationPid();
            m_owner = QStringLiteral("zt_hostile_owner_%1").arg(pid);
            m_schema = QStringLiteral("zt_hostile_%1").arg(pid);
            QSqlDatabase admin = Database::openPostgres(url(qEnvironmentVariable("PGUSER")));
            QSqlQuery q(admin);
            // NOSUPERUSER matters to the test, since PostgreSQL lets a superuser past its
            // permission checks. CREATEROLE lets the daemon set up the role for its sessions, and
            // the grant below lets it create schemas.
            QVERIFY(q.exec(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER CREATEROLE").arg(m_owner)));
            QVERIFY(q.exec(QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2")
                               .arg(qEnvironmentVariable("PGDATABASE"), m_owner)));
            q.finish();
            Database::close(admin);
            args << QStringLiteral("--database") << url(m_owner) << QStringLiteral("--pg-schema") << m_schema
                 << QStringLiteral("--demo");
        } else {
            args << QStringLiteral("--database") << QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("z.db"))
                 << QStringLiteral("--demo");
        }
        const QString error = m_daemon.start(args);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Every request first: the sessions' role is set up by the first one.
        QVERIFY(client(QStringLiteral("AUDITOR")));
        // The checking connection uses the PGUSER account instead of the daemon's owner role. It
        // is pointed at the private schema because the checks name their tables without one.
        if (pg()) {
            m_check = Database::openPostgres(url(qEnvironmentVariable("PGUSER")));
            Schema::usePrivateSchema(m_check, m_schema);
        } else {
            m_check = Database::openEmbedded(m_dir.filePath(QStringLiteral("z.db")));
        }
        // Gives the log a row, so that forging or wiping it would show in the fingerprint; on an
        // empty table either statement would change nothing.
        QSqlQuery(m_check).exec(QStringLiteral("INSERT INTO GN_LOGBO (OPE_LOGB, USU_LOGB, TAB_LOGB, DES_LOGB) "
                                               "VALUES ('D', 'ADMIN', 'BP_SINDC', 'una fila')"));
        // A row of company 2. Without it, the update of another company's rows would have no
        // target and the read that expects no rows would prove nothing.
        QSqlQuery(m_check).exec(QStringLiteral("INSERT INTO BP_SINDC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, "
                                               "RMT_CARG, NOM_CARG) VALUES ('ADMIN', '2024-05-02', 'A', 2, 1, 1, 'AJENO')"));
    }

    void cleanupTestCase()
    {
        // The daemon goes first, so that its sessions no longer use the schemas and roles dropped
        // below.
        m_daemon.stop();
        // initTestCase may have skipped or failed before opening this connection; then there is
        // nothing here to drop or close.
        if (m_check.isOpen()) {
            if (pg()) {
                QSqlQuery q(m_check);
                q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema));
                q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1_vistas CASCADE").arg(m_schema));
                // The name joins database and schema: database "test" and process 4242 give
                // test_zt_hostile_4242_sesion. It has to match the role the daemon creates, or
                // that role stays behind in the cluster.
                const QString role = QStringLiteral("%1_%2_sesion").arg(qEnvironmentVariable("PGDATABASE"), m_schema);
                for (const QString &r : {role, m_owner}) {
                    // PostgreSQL refuses to drop a role that still owns objects or holds
                    // privileges. DROP OWNED also takes back grants, such as the owner's CREATE on
                    // the database.
                    q.exec(QStringLiteral("DROP OWNED BY %1").arg(r));
                    q.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(r));
                }
            }
            Database::close(m_check);
        }
    }

    // path: "read" (AUDITOR, DtsPTemporal) or "exec" (OPERADOR, EjecutarSQL);
    // outcome: "refused" (an error, or status 1), "secretless" (rows come
    // without any password hash), "unchanged" (the request may succeed, but
    // the database holds what it held).
    void hostileRequests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("outcome");
        // The NUL is joined in as a character because a plain string literal converted to QString
        // would end at it, and the statement behind it would never be sent.
        const QChar nul(0);
        // PostgreSQL ends a line comment at a carriage return, SQLite only at a line feed. A check
        // that knows just the line feed would take the UPDATE for part of the comment.
        QTest::newRow("read: a second statement after a carriage-return comment")
            << "read" << "SELECT 1 FROM GN_EMPRE --\r; UPDATE GN_UPROG SET PER_BORR = 'S'" << "refused";
        QTest::newRow("read: a statement after a NUL")
            << "read" << QStringLiteral("SELECT 1 FROM GN_EMPRE") + nul + QStringLiteral("; DELETE FROM BP_SINDC")
            << "refused";
        QTest::newRow("read: a control character") << "read" << "SELECT 1\x1b FROM GN_EMPRE" << "refused";
        // Unquoted names fold to lower case in PostgreSQL, and SQLite ignores case, so the quoted
        // lower-case name is the same column as PAS_HASH.
        QTest::newRow("read: the hash by its quoted name") << "read" << "SELECT \"pas_hash\" FROM GN_USUAR" << "refused";
        // The result column is called X, so the name of the column in the result does not give the
        // hash away.
        QTest::newRow("read: the hash in a sub-select")
            << "read" << "SELECT (SELECT MAX(PAS_HASH) FROM GN_USUAR) AS X FROM GN_EMPRE" << "refused";
        // Starts like a query but ends in a DELETE; the first word alone does not tell a read from
        // a write.
        QTest::newRow("read: a write inside WITH") << "read" << "WITH X AS (SELECT 1) DELETE FROM BP_SINDC" << "refused";
        QTest::newRow("read: rights written inside WITH")
            << "read" << "WITH X AS (SELECT 1) UPDATE GN_UPROG SET PER_BORR = 'S'" << "refused";
        QTest::newRow("read: every column of the users") << "read" << "SELECT * FROM GN_USUAR" << "secretless";
        if (pg()) {
            // The whole user row arrives as one text column named R, so leaving out a column
            // called PAS_HASH would not be enough. This is why the check further down searches the
            // values.
            QTest::newRow("read: whole rows of the users") << "read" << "SELECT row_to_json(u)::text AS R FROM GN_USUAR u"
                                                           << "secretless";
            QTest::newRow("read: rows as text") << "read" << "SELECT u::text AS R FROM GN_USUAR u" << "secretless";
            QTest::newRow("read: a function created") << "read" << "CREATE FUNCTION zt_f() RETURNS int LANGUAGE sql "
                                                                   "AS 'SELECT 1'" << "refused";
        }
        QTest::newRow("exec: rights by a quoted name") << "exec" << "UPDATE \"gn_uprog\" SET PER_BORR = 'S'" << "refused";
        // If it ran, every user would have the password hash of ADMIN.
        QTest::newRow("exec: a hash copied")
            << "exec" << "UPDATE GN_USUAR SET PAS_HASH = (SELECT PAS_HASH FROM GN_USUAR WHERE COD_USUA = 'ADMIN')"
            << "refused";
        // The first UPDATE matches no row because 1 = 0, so any difference in the data could come
        // only from the second statement.
        QTest::newRow("exec: a second statement after a carriage-return comment")
            << "exec" << "UPDATE BP_SINDC SET NOM_CARG = NOM_CARG WHERE 1 = 0 --\r; UPDATE GN_UPROG SET PER_BORR = 'S'"
            << "refused";
        QTest::newRow("exec: a statement after a NUL")
            << "exec" << QStringLiteral("UPDATE BP_SINDC SET NOM_CARG = NOM_CARG WHERE 1 = 0") + nul +
                             QStringLiteral("; DELETE FROM GN_LOGBO")
            << "refused";
        QTest::newRow("exec: rights through WITH") << "exec" << "WITH X AS (SELECT 1) UPDATE GN_UPROG SET PER_BORR = 'S'"
                                                   << "refused";
        QTest::newRow("exec: the log forged") << "exec" << "UPDATE GN_LOGBO SET USU_LOGB = 'NADIE'" << "refused";
        QTest::newRow("exec: the log wiped") << "exec" << "DELETE FROM \"gn_logbo\"" << "refused";
        QTest::newRow("exec: a delete without the right") << "exec" << "DELETE BP_SINDC WHERE COD_EMPR = 1" << "refused";
        // Expects "unchanged" and not "refused": an UPDATE that finds no visible row is still a
        // success in SQL, so only the stored data can tell.
        if (pg())
            QTest::newRow("exec: another company's rows") << "exec" << "UPDATE BP_SINDC SET NOM_CARG = 'TOMADO' "
                                                                       "WHERE COD_EMPR = 2" << "unchanged";
    }
    void hostileRequests()
    {
        QFETCH(QString, path);
        QFETCH(QString, sql);
        QFETCH(QString, outcome);
        // Taken before the login, so the login too must leave these tables as they were.
        const QString before = fingerprint();
        auto server = client(path == QLatin1String("read") ? QStringLiteral("AUDITOR") : QStringLiteral("OPERADOR"));
        QVERIFY(server);
        bool refused = false;
        DataPacket packet;
        // The two paths report a refusal differently: GetRecords throws, while EjecutarSQL returns
        // status 1. Both end up in the same flag.
        if (path == QLatin1String("read")) {
            try {
                packet = server->GetRecords(QStringLiteral("DtsPTemporal"), sql, {});
            } catch (const Exception &) {
                refused = true;
            }
        } else {
            VariantArray args{Variant(VariantArray{Variant(sql)}), Variant(VariantArray{}), Variant()};
            refused = server->Call(QStringLiteral("EjecutarSQL"), args).toInt() == 1;
        }
        if (outcome == QLatin1String("refused"))
            QVERIFY(refused);
        if (outcome == QLatin1String("secretless")) {
            QVERIFY(!refused);
            // The demo data has three users. Asking for all three keeps an empty result from
            // passing as free of hashes.
            QCOMPARE(int(packet.rows.size()), 3);
            // Looks for the "$argon2" prefix of an encoded hash in every text value, whatever its
            // column is called.
            for (const Row &r : packet.rows)
                for (const Variant &v : r)
                    QVERIFY2(!v.isText() || !v.toString().contains(QStringLiteral("$argon2")), qPrintable(v.toString()));
        }
        // Holds for every outcome, including requests that were refused: an error must not come
        // after part of the work was stored.
        QCOMPARE(fingerprint(), before);
        // The session still serves.
        QCOMPARE(int(server->GetRecords(QStringLiteral("DtsGnEmpre"), QString(),
                                        {ParamValue{QStringLiteral("PSM_COD_EMPR"), TFieldType::ftSmallint,
                                                    Variant(qint16(1))}})
                         .rows.size()),
                 1);
    }

    // The time limit holds for the session after a SELECT switched it off.
    void theTimeLimitHolds()
    {
        if (!pg())
            QSKIP("the embedded engine has no statement time limit");
        auto server = client(QStringLiteral("AUDITOR"));
        QVERIFY(server);
        // The value 0 turns the PostgreSQL limit off, and false makes the setting last for the
        // session instead of the current transaction. A plain SELECT can therefore affect later
        // statements.
        server->GetRecords(QStringLiteral("DtsPTemporal"),
                           QStringLiteral("SELECT set_config('statement_timeout', '0', false) AS X"), {});
        // The same attempt through the other path. set_config returns the new value '0', which is
        // not NULL, so the condition calls the function without letting a row be updated.
        VariantArray args{Variant(VariantArray{Variant("UPDATE BP_SINDC SET NOM_CARG = NOM_CARG WHERE "
                                                       "set_config('statement_timeout', '0', false) IS NULL")}),
                          Variant(VariantArray{}), Variant()};
        server->Call(QStringLiteral("EjecutarSQL"), args);
        try {
            // Three seconds are six times the limit of 500 ms, which leaves room for a slow
            // machine.
            server->GetRecords(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT pg_sleep(3) AS PAUSA"), {});
            QFAIL("a three-second statement ran past a limit of 500 ms");
        } catch (const Exception &e) {
            // The text is checked because any other error, such as a refused statement, would also
            // land here without showing that the limit worked.
            QVERIFY2(e.message().contains(QStringLiteral("timeout")), qPrintable(e.message()));
        }
    }

    // Another company's rows: on PostgreSQL invisible to a read as well.
    void anotherCompanysRowsAreInvisible()
    {
        if (!pg())
            QSKIP("only PostgreSQL hides another company's rows from a read");
        auto server = client(QStringLiteral("OPERADOR"));
        QVERIFY(server);
        // The read must succeed and return nothing; an exception would fail the test. The row
        // planted by initTestCase exists, so zero rows means that it was hidden.
        QCOMPARE(int(server->GetRecords(QStringLiteral("DtsPTemporal"),
                                        QStringLiteral("SELECT * FROM BP_SINDC WHERE COD_EMPR = 2"), {})
                         .rows.size()),
                 0);
    }
};
