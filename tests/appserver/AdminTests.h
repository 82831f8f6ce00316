/*
 * Runs the commands through the same parse and run calls for each test step, then checks their
 * effect by logging in on a separate connection, which sees only committed data. initTestCase must
 * come first, since it names the private schema, opens the shared connection and creates the
 * tables. The parsing table needs no database, while firstAdministrator is one long scenario in
 * which each step builds on the rows left by the ones before.
 */
#pragma once
// The administrator's commands on one engine, from an empty database to a
// user who logs in through the server core: schema, company, user with the
// password of a file, rights and companies, the list (no hash), and a reset
// password that refuses the old one. The parsing of the commands, by table.

#include "appserver/AdminCommands.h"
#include "platform/Exceptions.h"
#include "platform/SecretFile.h"
#include "server/AppServerCore.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The engine comes from the constructor, so a small main can run the same tests on the engine it
// picks, as tst_admin_commands.cpp does with Sqlite. That main also includes the moc output,
// because the class lives in a header.
class AdminTests : public QObject {
    Q_OBJECT
public:
    explicit AdminTests(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    // Holds the SQLite file and the password files; the directory goes away with the test object.
    QTemporaryDir m_dir;
    // Must be set before the first connect(), which hands it to usePrivateSchema. Used only on
    // PostgreSQL.
    QString m_pgSchema;
    // The connection the commands run on; login() opens others to the same database.
    QSqlDatabase m_db;

    bool pg() const { return m_engine == Engine::Postgres; }

    // Opens a new connection to the one test database on every call, and throws when the SQLite
    // file cannot be opened.
    QSqlDatabase connect()
    {
        if (!pg()) {
            // Qt removes an existing connection when its name is added again, so each call takes a
            // new one: admin-1, admin-2 and so on. Reusing a name would cut off m_db.
            static int n = 0;
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                        QStringLiteral("admin-%1").arg(++n));
            db.setDatabaseName(m_dir.filePath(QStringLiteral("zelta.db")));
            if (!db.open())
                throw EDatabaseError(QStringLiteral("cannot open the test file"));
            // SQLite keeps foreign key enforcement per connection, so it is requested on every
            // open and not just once for the file.
            Schema::enforceReferences(db);
            return db;
        }
        const QString url = QStringLiteral("postgresql://%1@%2:%3/%4")
                                .arg(qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGHOST"),
                                     qEnvironmentVariable("PGPORT"), qEnvironmentVariable("PGDATABASE"));
        QSqlDatabase db = Database::openPostgres(url);
        Schema::usePrivateSchema(db, m_pgSchema);
        return db;
    }

    // Returns the full path, or an empty string when the file cannot be opened. The QFile is
    // closed on return, so a command that reads the path finds the whole text.
    QString writeFile(const QString &name, const QByteArray &text)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(text);
        return f.fileName();
    }

    // Parses and runs one command and returns its output. A refusal by the parser and one by the
    // command both arrive as exceptions, so a test that only expects a throw does not tell which
    // of them refused. The password file is read through a callback, which leaves the moment of
    // reading to RunAdminCommand.
    QString run(const QStringList &args, const AdminOptions &options)
    {
        const AdminCommand c = ParseAdminCommand(args, options);
        return RunAdminCommand(m_db, c, [&c] { return ReadSecretFile(c.passwordFile, QStringLiteral("test")); });
    }

    // ProgramLogin through a server core of its own, then the choice of
    // `company`; the login's status (-2: the company was refused), and the
    // profile string's letter and flags in `profile`.
    int login(const QString &user, const QString &password, int company, QString *profile = nullptr)
    {
        // A new core for each login, so no session from an earlier call can influence the result.
        AppServerCore core(connect());
        const VariantArray request{QStringLiteral("login"), user, password, QStringLiteral("D"), company,
                                   QString::fromLatin1(DemoData::kModule), QStringLiteral("127.0.0.1"),
                                   QStringLiteral("LOCAL")};
        VariantArray args{Variant(request), Variant(), Variant()};
        const int status = core.Call(QStringLiteral("ProgramLogin"), args).toInt();
        if (profile && status == 0) {
            // The answer comes back in the second argument. A shorter array gives an empty
            // profile, which then fails the caller's text check instead of being read past its
            // end.
            const VariantArray answer = args[1].toArray();
            *profile = answer.size() > 11 ? answer[11].toString() : QString();
        }
        if (status != 0)
            return status;
        // The company is the server's to allow (GN_UEMPR), when it is chosen.
        VariantArray choice{Variant(VariantArray{company})};
        // A refused company arrives as an exception, not as a status; turning it into -2 lets
        // callers compare a single number.
        try {
            core.Call(QStringLiteral("AsignaEmpresa"), choice);
        } catch (const Exception &) {
            return -2;
        }
        return 0;
    }

private slots:
    void initTestCase()
    {
        // A skip here skips the other tests as well, and m_db then stays invalid, which
        // cleanupTestCase checks before using it.
        if (pg() && qEnvironmentVariableIsEmpty("ZELTA_TEST_PG"))
            QSKIP("needs the PostgreSQL test cluster (scripts/test.sh)");
        QVERIFY(m_dir.isValid());
        // The process id keeps runs that share a cluster apart.
        m_pgSchema = QStringLiteral("zt_admin_%1").arg(QCoreApplication::applicationPid());
        // This first connection serves to drop a schema left under the same name by an earlier
        // process with this id. The drop also removes the schema that connect() has just selected,
        // so the connection is closed and opened again to have usePrivateSchema run anew.
        m_db = connect();
        if (pg())
            QSqlQuery(m_db).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_pgSchema));
        Database::close(m_db);
        m_db = connect();
        // Proves that the tables found afterwards come from createSchema and not from an earlier
        // run.
        QVERIFY(Schema::existingTables(m_db).isEmpty());
        Schema::createSchema(m_db, m_engine);
        QVERIFY(Schema::schemaExists(m_db));
    }

    void cleanupTestCase()
    {
        if (pg() && m_db.isValid())
            QSqlQuery(m_db).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_pgSchema));
        Database::close(m_db);
    }

    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("options");   // name, short, type, rights, companies, nit, password file
        QTest::addColumn<QString>("refused");       // empty: accepted
        const QStringList none(7);
        // Sets one option by its position and leaves the other six empty: with(2, "C") gives a
        // type but no name, so user-add must complain about --name.
        auto with = [&none](int i, const QString &v) {
            QStringList o = none;
            o[i] = v;
            return o;
        };
        QTest::newRow("nothing") << QStringList{} << none << "";
        QTest::newRow("users") << QStringList{"users"} << none << "";
        QTest::newRow("users with a code") << QStringList{"users", "X"} << none << "no lleva más argumentos";
        QTest::newRow("unknown") << QStringList{"user-delete", "X"} << none << "Orden desconocida";
        QTest::newRow("user-add without name") << QStringList{"user-add", "ANA"} << with(2, "C") << "necesita --name";
        QTest::newRow("user-add bad type") << QStringList{"user-add", "ANA"}
                                           << QStringList{"Ana", "", "X", "", "", "", ""} << "tipo de usuario";
        // The code has nine characters.
        QTest::newRow("user-add long code") << QStringList{"user-add", "ANAMARIA1"}
                                            << QStringList{"Ana", "", "C", "", "", "", ""} << "código de usuario";
        // The nine letters are well formed; the refusal is about giving rights with user-add at
        // all.
        QTest::newRow("user-add with rights") << QStringList{"user-add", "ANA"}
                                              << QStringList{"Ana", "", "C", "SSSSSSSSS", "", "", ""}
                                              << "no lleva --rights";
        QTest::newRow("user-password without code") << QStringList{"user-password"} << none << "necesita un código";
        QTest::newRow("user-rights nothing to do") << QStringList{"user-rights", "ANA"} << none << "necesita --type";
        // This row has the wrong length, and the next has the right length with a letter that is
        // not accepted.
        QTest::newRow("user-rights eight letters") << QStringList{"user-rights", "ANA"} << with(3, "SSSSSSSS")
                                                   << "nueve letras";
        QTest::newRow("user-rights other letter") << QStringList{"user-rights", "ANA"} << with(3, "SSSSSSSSX")
                                                  << "nueve letras";
        // The empty entry between the two commas is the mistake.
        QTest::newRow("user-rights bad companies") << QStringList{"user-rights", "ANA"} << with(4, "1,,2")
                                                   << "empresas";
        QTest::newRow("user-rights password file") << QStringList{"user-rights", "ANA"} << with(6, "/tmp/x")
                                                   << "no lleva --user-password-file";
        QTest::newRow("company-add without nit") << QStringList{"company-add", "3"}
                                                 << QStringList{"Tres", "TRES", "", "", "", "", ""} << "--nit";
        QTest::newRow("company-add bad code") << QStringList{"company-add", "tres"}
                                              << QStringList{"Tres", "TRES", "", "", "", "9", ""}
                                              << "código de empresa";
    }

    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, options);
        QFETCH(QString, refused);
        // Relies on the order of the AdminOptions members being the order of the columns named in
        // parse_data.
        const AdminOptions o{options[0], options[1], options[2], options[3], options[4], options[5], options[6]};
        try {
            ParseAdminCommand(args, o);
            // A failed QVERIFY2 normally records the failure and returns without throwing, so the
            // catch below does not take it for a refusal.
            QVERIFY2(refused.isEmpty(), "accepted");
        } catch (const Exception &e) {
            // An exception in a row that should be accepted fails as well, and shows its message.
            QVERIFY2(!refused.isEmpty() && e.message().contains(refused), qPrintable(e.message()));
        }
    }

    void firstAdministrator()
    {
        const QString pw = writeFile(QStringLiteral("pw1"), "primera-clave-1\n");
        const QString pw2 = writeFile(QStringLiteral("pw2"), "segunda-clave-2\n");
        const QString shortPw = writeFile(QStringLiteral("pw3"), "corta\n");

        run({QStringLiteral("company-add"), QStringLiteral("1")},
            {QStringLiteral("Empresa Uno"), QStringLiteral("UNO"), {}, {}, {}, QStringLiteral("900123456"), {}});
        run({QStringLiteral("company-add"), QStringLiteral("2")},
            {QStringLiteral("Empresa Dos"), QStringLiteral("DOS"), {}, {}, {}, QStringLiteral("900654321"), {}});
        // The five-character password is refused. The same code is added successfully right after,
        // so the refused attempt left no user behind.
        QVERIFY_THROWS_EXCEPTION(Exception, run({QStringLiteral("user-add"), QStringLiteral("jefe")},
                                                {QStringLiteral("Jefe"), {}, QStringLiteral("D"), {}, {}, {}, shortPw}));
        run({QStringLiteral("user-add"), QStringLiteral("jefe")},
            {QStringLiteral("Jefa de Personal"), {}, QStringLiteral("C"), {}, {}, {}, pw});
        // Differs from the existing code only in case, and must count as the same user.
        QVERIFY_THROWS_EXCEPTION(Exception, run({QStringLiteral("user-add"), QStringLiteral("JEFE")},
                                                {QStringLiteral("Otra"), {}, QStringLiteral("C"), {}, {}, {}, pw}));
        // A company that does not exist is refused, and nothing changes.
        QVERIFY_THROWS_EXCEPTION(Exception, run({QStringLiteral("user-rights"), QStringLiteral("JEFE")},
                                                {{}, {}, {}, {}, QStringLiteral("1,7"), {}, {}}));
        // No type is given, so the C from user-add has to survive; the profile is then expected to
        // hold C followed by the nine letters, CSSNSSSNSN.
        run({QStringLiteral("user-rights"), QStringLiteral("JEFE")},
            {{}, {}, {}, QStringLiteral("SSNSSSNSN"), QStringLiteral("1"), {}, {}});

        QString profile;
        QCOMPARE(login(QStringLiteral("JEFE"), QStringLiteral("primera-clave-1"), 1, &profile), 0);
        QVERIFY2(profile.contains(QStringLiteral("CSSNSSSNSN")), qPrintable(profile));
        // The password is right but only company 1 was granted.
        QVERIFY(login(QStringLiteral("JEFE"), QStringLiteral("primera-clave-1"), 2) != 0);
        QVERIFY(login(QStringLiteral("JEFE"), QStringLiteral("otra-clave"), 1) != 0);

        // Type D and a second company.
        run({QStringLiteral("user-rights"), QStringLiteral("JEFE")},
            {{}, {}, QStringLiteral("D"), QStringLiteral("NNNNNSSSS"), QStringLiteral("2,1"), {}, {}});
        QCOMPARE(login(QStringLiteral("JEFE"), QStringLiteral("primera-clave-1"), 2, &profile), 0);
        QVERIFY2(profile.contains(QStringLiteral("DNNNNNSSSS")), qPrintable(profile));

        // The list: codes, types, rights and companies, never a hash.
        const QString list = run({QStringLiteral("users")}, {});
        const QStringList lines = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One heading line and one user; empty parts are skipped, so a final newline does not
        // count.
        QCOMPARE(lines.size(), 2);
        // The companies were given as "2,1" and must be listed as "1,2".
        QVERIFY2(lines[1].startsWith(QStringLiteral("JEFE")) && lines[1].contains(QStringLiteral(" D "))
                     && lines[1].contains(QStringLiteral("NNNNNSSSS")) && lines[1].contains(QStringLiteral("1,2"))
                     && lines[1].endsWith(QStringLiteral("Jefa de Personal")),
                 qPrintable(list));
        QSqlQuery hash(m_db);
        QVERIFY(hash.exec(QStringLiteral("SELECT PAS_HASH FROM GN_USUAR WHERE COD_USUA = 'JEFE'")) && hash.next());
        // An empty string is contained in every text, so without this test a missing hash would
        // show up as a misleading failure in the next check.
        QVERIFY(!hash.value(0).toString().isEmpty());
        QVERIFY(!list.contains(hash.value(0).toString()));
        QVERIFY(!list.contains(QStringLiteral("argon"), Qt::CaseInsensitive));

        // A reset password: the new one is taken, the old one refused.
        run({QStringLiteral("user-password"), QStringLiteral("JEFE")}, {{}, {}, {}, {}, {}, {}, pw2});
        // Company 1 is still granted, so the old password is the only reason left for a refusal.
        QVERIFY(login(QStringLiteral("JEFE"), QStringLiteral("primera-clave-1"), 1) != 0);
        QCOMPARE(login(QStringLiteral("JEFE"), QStringLiteral("segunda-clave-2"), 1), 0);
        QVERIFY_THROWS_EXCEPTION(Exception, run({QStringLiteral("user-password"), QStringLiteral("NADIE")},
                                                {{}, {}, {}, {}, {}, {}, pw2}));
    }
};
