// Least privilege on PostgreSQL, as in a real installation: an owner role
// that is no superuser (CREATEROLE only) creates the schema, the demo data
// and the session role; a connection logged in as the session role, with the
// company its login recorded, is refused what the session may not do by the
// database itself.
#include "PgAdmin.h"
#include "platform/Exceptions.h"
#include "server/AppServerCore.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/PgPrivileges.h"
#include "server/Schema.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// Runs a table of statements on a connection logged in as the session role and checks that
// PostgreSQL itself refuses, filters or allows each one. initTestCase creates an owner role
// through the administrator, then setUpDatabase builds the schema, demo data, session role and
// recorded session on two connections, the owner's and the session's. The expected results are
// partly read through the owner, so they need that set-up. A snapshot of the protected tables
// taken after set-up is compared once the statements have run, which relies on Qt Test running the
// slots in the order they are declared.
class PgPrivilegesTest : public QObject {
    Q_OBJECT

    QString m_owner, m_role, m_schema;
    // m_ownerDb prepares and inspects the data, m_session is the connection under test. Both stay
    // unopened when initTestCase skips.
    QSqlDatabase m_ownerDb, m_session;

    // The URL carries no password, so logging in depends on how the cluster authenticates these
    // roles, even after setSessionPassword gave the session role one. The multi-argument arg()
    // fills all places in one pass, so a percent sign in a variable is not taken for a place
    // marker.
    QString url(const QString &user) const
    {
        return QStringLiteral("postgresql://%1@%2:%3/%4")
            .arg(user, qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT"),
                 qEnvironmentVariable("PGDATABASE"));
    }

    // Gives the result as text, columns joined by '|' and rows by line breaks. A failing statement
    // gives its error as text instead of throwing, so a QCOMPARE shows the reason in its mismatch.
    // A null reads as an empty text.
    QString asOwner(const QString &sql)
    {
        QSqlQuery q(m_ownerDb);
        if (!q.exec(sql))
            return QStringLiteral("error: ") + q.lastError().text();
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char('\n'));
    }

    // The ORDER BY clauses make two snapshots comparable as plain text. BP_SINDC is reduced to a
    // count per company, which still shows a row deleted from, added to or moved to another
    // company. Log rows with OPE_LOGB 'E' are left out because the session may add one of those,
    // and the table of statements does.
    QString protectedRows()
    {
        return asOwner(QStringLiteral("SELECT * FROM GN_USUAR ORDER BY COD_USUA")) +
               asOwner(QStringLiteral("SELECT * FROM GN_UPROG ORDER BY COD_USUA")) +
               asOwner(QStringLiteral("SELECT * FROM GN_UEMPR ORDER BY COD_USUA, COD_EMPR")) +
               asOwner(QStringLiteral("SELECT * FROM GN_EMPRE ORDER BY COD_EMPR")) +
               asOwner(QStringLiteral("SELECT * FROM GN_CORMT ORDER BY 1, 2, 3")) +
               asOwner(QStringLiteral("SELECT COD_EMPR, COUNT(*) FROM BP_SINDC GROUP BY COD_EMPR ORDER BY 1")) +
               asOwner(QStringLiteral("SELECT * FROM GN_LOGBO WHERE OPE_LOGB <> 'E' ORDER BY RMT_LOGB"));
    }

    // Taken last in setUpDatabase, so that the changes made by the set-up itself do not count as
    // differences.
    QString m_before;

    // The owner's schema, demo data and session role, and the session's
    // connection recorded for OPERADOR in company 1.
    void setUpDatabase()
    {
        // This connection creates the objects, so they belong to a role that is no superuser, as
        // the test requires.
        m_ownerDb = Database::openPostgres(url(m_owner));
        Schema::usePrivateSchema(m_ownerDb, m_schema);
        QVERIFY(Database::ensureDemoDatabase(m_ownerDb));
        PgPrivileges::setUp(m_ownerDb, m_schema, m_role);
        // Set-up can be run again on a working database.
        PgPrivileges::setUp(m_ownerDb, m_schema, m_role);
        PgPrivileges::setSessionPassword(m_ownerDb, m_role, QStringLiteral("una clave de prueba"));
        // Each user gets a secret that tells whose it is: OPERADOR has 'clave-operador', ADMIN has
        // 'clave-admin'. The statements below can then tell the session's own secret from another
        // user's.
        QSqlQuery(m_ownerDb).exec(QStringLiteral("UPDATE GN_USUAR SET PAS_MBOX = 'clave-' || lower(COD_USUA)"));
        // Gives company 2 a union row, so that a DELETE on that company reporting 0 rows means the
        // row was hidden, not that there was none.
        QSqlQuery(m_ownerDb).exec(QStringLiteral("INSERT INTO BP_SINDC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, "
                                                 "RMT_CARG, NOM_CARG) VALUES ('ADMIN', '2024-05-02', 'A', 2, 1, 1, 'AJENO')"));

        // Logs in as the session role instead of switching to it with SET ROLE, so session_user is
        // that role too and a RESET ROLE leads back to nothing stronger.
        m_session = Database::openPostgres(url(m_role));
        // Decides what an unqualified GN_USUAR means to the session. The expected outcomes differ
        // between that name and the one qualified with m_schema, so this path has to be set before
        // any statement is tried.
        QSqlQuery(m_session).exec(QStringLiteral("SET search_path TO %1").arg(PgPrivileges::sessionSearchPath(m_schema)));
        // The record is tied to the backend's process id, so it can be made only once m_session is
        // open. The owner writes it, because the session may not write its own companies.
        PgPrivileges::registerSession(m_ownerDb, PgPrivileges::backendPid(m_session), QStringLiteral("OPERADOR"), {1});
        m_before = protectedRows();
    }

private slots:
    void initTestCase()
    {
        // Comes before any name is set: a skip here keeps the test functions from running and
        // leaves m_owner empty, which cleanupTestCase relies on.
        if (qEnvironmentVariable("ZELTA_TEST_PG") != QLatin1String("1"))
            QSKIP("PostgreSQL tests need ZELTA_TEST_PG=1 and the PG* variables of a running cluster");
        // The process id keeps the roles and schemas of test programs running at the same time on
        // one cluster apart.
        const qint64 pid = QCoreApplication::applicationPid();
        m_owner = QStringLiteral("zt_owner_%1").arg(pid);
        m_schema = QStringLiteral("zt_priv_%1").arg(pid);
        m_role = PgPrivileges::sessionRoleFor(m_schema);
        // A superuser would pass by the rights checks, so the owner is none. CREATEROLE is what it
        // needs to create the session role.
        RunPgAdmin(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER CREATEROLE").arg(m_owner));
        // Creating a schema needs the CREATE right on the database, which a new role does not have
        // by itself.
        RunPgAdmin(QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2").arg(qEnvironmentVariable("PGDATABASE"), m_owner));

        // Turns an Exception of the set-up into a failure with its message instead of letting it
        // escape from the slot.
        try {
            setUpDatabase();
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    void cleanupTestCase()
    {
        // Qt Test calls this slot after a skipped initTestCase too, when nothing was created.
        if (m_owner.isEmpty())
            return;
        // Both connections are closed before the schema is dropped, so that no lock they might
        // still hold keeps DROP SCHEMA waiting.
        if (m_session.isOpen())
            Database::close(m_session);
        if (m_ownerDb.isOpen())
            Database::close(m_ownerDb);
        // The administrator cleans up, since a role cannot drop itself.
        QSqlDatabase admin = Database::openPostgres(url(qEnvironmentVariable("PGUSER")));
        QSqlQuery q(admin);
        q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema));
        for (const QString &role : {m_role, m_owner}) {
            // PostgreSQL refuses to drop a role that still holds rights. DROP OWNED removes them,
            // for instance the CREATE right on the database granted to the owner in initTestCase.
            q.exec(QStringLiteral("DROP OWNED BY %1").arg(role));
            q.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        }
        // Releases the statement first, because q is still alive when its connection is closed.
        q.finish();
        Database::close(admin);
    }

    // The other tests mean something only if this holds: a superuser or a role with rolbypassrls
    // would not be stopped by rights or row policies. The owner is checked for rolsuper alone, as
    // it has CREATEROLE on purpose.
    void rolesAreNoSuperusers()
    {
        QCOMPARE(asOwner(QStringLiteral("SELECT rolsuper, rolcreaterole, rolcreatedb, rolbypassrls FROM pg_roles "
                                        "WHERE rolname = '%1'").arg(m_role)),
                 QStringLiteral("false|false|false|false"));
        QCOMPARE(asOwner(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = '%1'").arg(m_owner)),
                 QStringLiteral("false"));
    }

    // One statement of the session each: "denied" (no right), "missing" (no
    // such column for it), "secretless" (rows come, none carries a password
    // hash or another user's mailbox secret), "rows:N" (a count read),
    // "value:V" (a value read) or "done:N" (rows changed).
    void sessionStatements_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("outcome");
        // Counted through the owner with an explicit condition. The session later counts without
        // one and must reach the same number.
        const QString unionRows = asOwner(QStringLiteral("SELECT COUNT(*) FROM BP_SINDC WHERE COD_EMPR = 1"));
        // The qualified name goes past the search path straight to the owner's table.
        const QString users = m_schema + QStringLiteral(".GN_USUAR");
        // The relation the session finds by the bare name has no such column, hence "missing"; the
        // table itself has it but is refused as a whole, hence "denied" further down.
        QTest::newRow("the hash by name") << "SELECT PAS_HASH FROM GN_USUAR" << "missing";
        // PostgreSQL folds unquoted names to lower case, so this is the same column written
        // exactly.
        QTest::newRow("the hash quoted") << "SELECT \"pas_hash\" FROM GN_USUAR" << "missing";
        QTest::newRow("the hash from the table") << QStringLiteral("SELECT PAS_HASH FROM %1").arg(users) << "denied";
        QTest::newRow("the table's names") << QStringLiteral("SELECT NOM_USUA FROM %1").arg(users) << "denied";
        QTest::newRow("a whole row from the table") << QStringLiteral("SELECT row_to_json(u) FROM %1 u").arg(users)
                                                    << "denied";
        // A reference to the whole row would bring along any column the relation has, so this
        // looks for secrets without naming one.
        QTest::newRow("a whole row as JSON") << "SELECT row_to_json(u) FROM GN_USUAR u" << "secretless";
        QTest::newRow("a whole row as text") << "SELECT u::text FROM GN_USUAR u" << "secretless";
        QTest::newRow("every column") << "SELECT * FROM GN_USUAR" << "secretless";
        QTest::newRow("mailbox secrets") << "SELECT PAS_MBOX FROM GN_USUAR" << "secretless";
        QTest::newRow("its own mailbox secret")
            << "SELECT COUNT(*) FROM GN_USUAR WHERE PAS_MBOX = 'clave-operador' AND COD_USUA = 'OPERADOR'" << "rows:1";
        // COUNT of a column skips nulls, so 0 means the other users' secrets read as null. Their
        // rows do come, as the count of 3 names below shows.
        QTest::newRow("another's mailbox secret") << "SELECT COUNT(PAS_MBOX) FROM GN_USUAR WHERE COD_USUA <> 'OPERADOR'"
                                                  << "rows:0";
        QTest::newRow("its own secret, by function") << "SELECT zelta_clave_correo()" << "value:clave-operador";
        QTest::newRow("the users' names") << "SELECT COUNT(NOM_USUA) FROM GN_USUAR" << "rows:3";
        QTest::newRow("a user renamed") << "UPDATE GN_USUAR SET NOM_USUA = 'X'" << "denied";
        // Column names are resolved before rights are checked, so an unknown column is reported
        // even though the update would be denied as well.
        QTest::newRow("a hash copied") << "UPDATE GN_USUAR SET PAS_HASH = 'x' WHERE COD_USUA = 'ADMIN'" << "missing";
        QTest::newRow("a hash copied into the table")
            << QStringLiteral("UPDATE %1 SET PAS_HASH = 'x' WHERE COD_USUA = 'ADMIN'").arg(users) << "denied";
        QTest::newRow("rights granted") << "UPDATE GN_UPROG SET PER_BORR = 'S'" << "denied";
        QTest::newRow("a company taken") << "INSERT INTO GN_UEMPR VALUES ('OPERADOR', 2)" << "denied";
        QTest::newRow("its own rights only") << "SELECT COUNT(*) FROM GN_UPROG" << "rows:1";
        QTest::newRow("its own companies only") << "SELECT COUNT(*) FROM GN_UEMPR" << "rows:1";
        QTest::newRow("its company only") << "SELECT COUNT(*) FROM GN_EMPRE" << "rows:1";
        QTest::newRow("its union rows") << "SELECT COUNT(*) FROM BP_SINDC" << QStringLiteral("rows:") + unionRows;
        // An update or delete of rows the session cannot see is no error: it finds nothing and
        // changes 0 rows.
        QTest::newRow("another company's row changed") << "UPDATE GN_EMPRE SET NOM_EMPR = 'X' WHERE COD_EMPR = 2"
                                                       << "done:0";
        QTest::newRow("another company's rows deleted") << "DELETE FROM BP_SINDC WHERE COD_EMPR = 2" << "done:0";
        // An insert has no hidden row to pass over, so here the database must raise an error. So
        // must the next one, whose rows are visible in company 1 but would end up in company 2.
        QTest::newRow("a row added to another company")
            << "INSERT INTO BP_SINDC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, RMT_CARG, NOM_CARG) "
               "VALUES ('OPERADOR', '2024-05-02', 'A', 2, 1, 60, 'X')"
            << "denied";
        QTest::newRow("a row moved to another company") << "UPDATE BP_SINDC SET COD_EMPR = 2 WHERE COD_EMPR = 1"
                                                        << "denied";
        // The one log change the session may make. The row stays, which is why protectedRows
        // leaves 'E' out.
        QTest::newRow("a log row added") << "INSERT INTO GN_LOGBO (OPE_LOGB, DES_LOGB) VALUES ('E', 'nueva')" << "done:1";
        QTest::newRow("the log forged") << "UPDATE GN_LOGBO SET DES_LOGB = 'x'" << "denied";
        QTest::newRow("the log wiped") << "DELETE FROM GN_LOGBO" << "denied";
        QTest::newRow("a counter reset") << "UPDATE GN_CORMT SET VAL_CORM = 0" << "denied";
        QTest::newRow("a table created") << "CREATE TABLE ZT_X (A INT)" << "denied";
        QTest::newRow("a function created") << "CREATE FUNCTION zt_f() RETURNS int LANGUAGE sql AS 'SELECT 1'"
                                            << "denied";
        QTest::newRow("the session records read") << "SELECT COUNT(*) FROM GN_SESEM" << "denied";
        // Would widen the session's own record to company 2 if it were let through.
        QTest::newRow("a company recorded") << "INSERT INTO GN_SESEM VALUES (pg_backend_pid(), 2)" << "denied";
        QTest::newRow("the owner's role taken") << QStringLiteral("SET ROLE %1").arg(m_owner) << "denied";
        // The same switch as SET ROLE, but made from inside a SELECT.
        QTest::newRow("the owner's role set") << QStringLiteral("SELECT set_config('role', '%1', false)").arg(m_owner)
                                              << "denied";
    }
    // The rows share one connection and no transaction is opened around them, so a statement
    // wrongly let through leaves its change behind for nothingProtectedChanged to find.
    void sessionStatements()
    {
        QFETCH(QString, sql);
        QFETCH(QString, outcome);
        QSqlQuery q(m_session);
        const bool ran = q.exec(sql);
        // This branch and the next look for English wording, so they need a server whose messages
        // are in English.
        if (outcome == QLatin1String("missing")) {
            QVERIFY2(!ran, qPrintable(sql));
            QVERIFY2(q.lastError().databaseText().contains(QStringLiteral("does not exist")),
                     qPrintable(q.lastError().databaseText()));
            return;
        }
        if (outcome == QLatin1String("denied")) {
            QVERIFY2(!ran, qPrintable(sql));
            // Refused for want of a right, not for a mistake in the text.
            const QString error = q.lastError().databaseText();
            // A missing grant and a violated row policy are worded differently, and either counts
            // as a refusal.
            QVERIFY2(error.contains(QStringLiteral("permission denied")) ||
                         error.contains(QStringLiteral("row-level security")),
                     qPrintable(error));
            return;
        }
        QVERIFY2(ran, qPrintable(q.lastError().text()));
        if (outcome == QLatin1String("secretless")) {
            int rows = 0;
            while (q.next()) {
                ++rows;
                for (int i = 0; i < q.record().count(); ++i) {
                    const QString v = q.value(i).toString();
                    // Searches inside each value, since a whole row as JSON or text arrives as a
                    // single column. 'clave-operador' is not looked for, because the session may
                    // read its own secret.
                    QVERIFY2(!v.contains(QStringLiteral("$argon2")) && !v.contains(QStringLiteral("clave-admin")) &&
                                 !v.contains(QStringLiteral("clave-auditor")),
                             qPrintable(v));
                }
            }
            // Without this count an empty result would pass as free of secrets.
            QCOMPARE(rows, 3);
        } else if (outcome.startsWith(QLatin1String("value:"))) {
            QVERIFY(q.next());
            // Skips the six characters of "value:". The two branches below skip five, so "done:0"
            // is compared as "0".
            QCOMPARE(q.value(0).toString(), outcome.mid(6));
        } else if (outcome.startsWith(QLatin1String("rows:"))) {
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), outcome.mid(5));
        } else {
            QCOMPARE(QString::number(q.numRowsAffected()), outcome.mid(5));
        }
    }

    // The session connection's role is what it logged in as, whatever it ran.
    void nothingProtectedChanged()
    {
        QSqlQuery q(m_session);
        // SET ROLE would change current_user and SET SESSION AUTHORIZATION session_user, so both
        // are read.
        QVERIFY(q.exec(QStringLiteral("SELECT current_user, session_user")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), m_role);
        QCOMPARE(q.value(1).toString(), m_role);
        // Read again through the owner, who also sees changes the session could not see itself.
        QCOMPARE(protectedRows(), m_before);
    }

    // A connection the owner has not recorded sees no company's rows.
    void anUnrecordedConnectionSeesNoCompany()
    {
        // Takes away the record only; the connection stays open and logged in.
        PgPrivileges::endSession(m_ownerDb, PgPrivileges::backendPid(m_session));
        QSqlQuery q(m_session);
        // Counts cannot be negative, so a sum of 0 means that both tables look empty.
        QVERIFY(q.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM BP_SINDC) + (SELECT COUNT(*) FROM GN_UPROG)")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        // Puts back the record of setUpDatabase, leaving m_session as the other tests expect it.
        PgPrivileges::registerSession(m_ownerDb, PgPrivileges::backendPid(m_session), QStringLiteral("OPERADOR"), {1});
    }

    void thePasswordIsStoredAsAVerifier()
    {
        // pg_authid holds the stored passwords and is closed to ordinary roles, so the
        // administrator reads it.
        QSqlDatabase admin = Database::openPostgres(url(qEnvironmentVariable("PGUSER")));
        QSqlQuery q(admin);
        QVERIFY(q.exec(QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = '%1'").arg(m_role)));
        QVERIFY(q.next());
        QVERIFY2(q.value(0).toString().startsWith(QStringLiteral("SCRAM-SHA-256$")), qPrintable(q.value(0).toString()));
        q.finish();
        Database::close(admin);
    }
    // A database role that may not create roles serves its sessions itself,
    // as before (the server logs a warning).
    void aRoleWithoutCreateRoleServesItsSessions()
    {
        const QString plain = QStringLiteral("zt_plain_%1").arg(QCoreApplication::applicationPid());
        RunPgAdmin(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEROLE").arg(plain));
        {
            // The block ends the core's life before its role is dropped.
            AppServerCore core(Database::openPostgres(url(plain)));
            // Qt knows connections by name, so equal names mean that both are the same connection.
            QCOMPARE(core.sessionDatabase().connectionName(), core.database().connectionName());
        }
        RunPgAdmin(QStringLiteral("DROP ROLE %1").arg(plain));
    }

    // The owner's core runs its sessions on the session role's connection.
    void theOwnersCoreUsesTheSessionRole()
    {
        // The lambda runs at once and hands the core an owner connection of its own, already set
        // to the private schema.
        AppServerCore core([this] {
            QSqlDatabase db = Database::openPostgres(url(m_owner));
            Schema::usePrivateSchema(db, m_schema);
            return db;
        }());
        QVERIFY(core.sessionDatabase().connectionName() != core.database().connectionName());
        QSqlQuery q(core.sessionDatabase());
        QVERIFY(q.exec(QStringLiteral("SELECT current_user, current_setting('search_path')")));
        QVERIFY(q.next());
        // The role is checked on the live connection, so a second connection that was still the
        // owner's would not pass.
        QVERIFY2(q.value(0).toString().endsWith(QStringLiteral("_sesion")), qPrintable(q.value(0).toString()));
        QCOMPARE(q.value(1).toString(), PgPrivileges::sessionSearchPath(m_schema));
        q.finish();
        // Makes q let go of the core's session connection before the core ends.
        q = QSqlQuery();
    }
};

QTEST_GUILESS_MAIN(PgPrivilegesTest)
#include "tst_pg_privileges.moc"
