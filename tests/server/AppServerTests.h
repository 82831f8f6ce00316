/*
 * Checks the application server from login to applied deltas, on the engine given to the
 * constructor. initTestCase opens a server logged in as ADMIN and a separate checking connection
 * on one database; the tests share both, and those that need another user, other limits or no
 * login build a server of their own. Qt Test runs the private slots in declaration order and the
 * database is not reset between them, so later tests see rows changed by earlier ones. Position
 * numbers from 60 up serve as scratch rows. A failed QCOMPARE or QVERIFY returns from the test at
 * once, so several tests restore data before comparing.
 */
#pragma once
// One body of application-server tests run against each engine:
// tst_appserver.cpp on SQLite, tst_pg_appserver.cpp on PostgreSQL. The
// server is driven through IAppServer, as a client does; changes are checked
// with plain SQL on a connection of its own.

#include "data/DBClient.h"
#include "platform/Exceptions.h"
#include "server/AppServerCore.h"
#include "server/ConnectionLoss.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/ServerSql.h"
#include "server/SessionRights.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <thread>

// The data-driven tests put parameter lists and update kinds into QTest columns. addColumn and
// QFETCH carry values through Qt's meta-type system, so a type of our own used as a column must be
// declared here first.
Q_DECLARE_METATYPE(ParamList)
Q_DECLARE_METATYPE(TUpdateKind)

class AppServerTests : public QObject {
    Q_OBJECT
public:
    explicit AppServerTests(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    // Holds the SQLite file and is removed with its contents on destruction. Members are destroyed
    // in reverse order of declaration, so standing before m_server and m_check keeps the directory
    // alive until both of them are gone.
    QTemporaryDir m_dir;
    // Empty until the first connect() on PostgreSQL. That emptiness is the sign that the schema
    // has still to be created and filled, so nothing else should set it beforehand.
    QString m_pgSchema;
    std::unique_ptr<AppServerCore> m_server;   // logged in as ADMIN, company 1
    QSqlDatabase m_check;                      // plain SQL on the same database

    bool pg() const { return m_engine == Engine::Postgres; }

    // A connection to the test database (created with the demo data on the
    // first call).
    QSqlDatabase connect()
    {
        // Each call opens the same file in the temporary directory. This is how m_check sees what
        // a server has committed, and how two servers can compete for one row.
        if (!pg())
            return Database::openEmbedded(m_dir.filePath(QStringLiteral("zelta.db")));
        const QString url = QStringLiteral("postgresql://%1@%2:%3/%4")
                                .arg(qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGHOST"),
                                     qEnvironmentVariable("PGPORT"), qEnvironmentVariable("PGDATABASE"));
        QSqlDatabase db = Database::openPostgres(url);
        // Decided before the name is assigned below. The first call drops a leftover schema,
        // selects the new one and fills it; a later call finds the name set and just selects it,
        // because dropping again would take the tables away from the servers already connected.
        const bool first = m_pgSchema.isEmpty();
        if (first) {
            // The process id keeps two test runs on one cluster apart. Ids are reused by the
            // system, so a run that ended without its cleanup may have left a schema of the same
            // name, which the DROP removes.
            m_pgSchema = QStringLiteral("zt_appserver_%1").arg(QCoreApplication::applicationPid());
            QSqlQuery(db).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_pgSchema));
        }
        Schema::usePrivateSchema(db, m_pgSchema);
        // Comes after usePrivateSchema so that the demo tables are created in the private schema
        // and not in whatever schema the connection started with.
        if (first)
            Database::ensureDemoDatabase(db);
        return db;
    }

    // The server gets a connection of its own and is not logged in yet: the caller must go through
    // login() before reading or applying. Tests of the limits pass their own ServerLimits here,
    // which leaves m_server with the defaults.
    std::unique_ptr<AppServerCore> newServer(ServerLimits limits = {})
    {
        return std::make_unique<AppServerCore>(connect(), limits);
    }

    // ProgramLogin expects exactly these eight values in this order; badRequests checks that a
    // request of two is refused with a message naming "8 values". Apart from user, password and
    // company they are the same for each login made here.
    static VariantArray request(const QString &user, const QString &password, int company = 1)
    {
        return {QStringLiteral("login"), user, password, QStringLiteral("D"), company,
                QString::fromLatin1(DemoData::kModule), QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")};
    }

    // ProgramLogin; returns the status, the answer and the message.
    static int login(IAppServer &s, const QString &user, const QString &password, VariantArray *answer = nullptr,
                     QString *message = nullptr, int company = 1)
    {
        // Call takes its arguments by reference and writes its results back into them: element 0
        // is the request, element 1 receives the answer array and element 2 the message. All three
        // places must exist beforehand, even if the caller of login() wants neither output.
        VariantArray args{Variant(request(user, password, company)), Variant(), Variant()};
        const int status = s.Call(QStringLiteral("ProgramLogin"), args).toInt();
        if (answer)
            *answer = args[1].toArray();
        if (message)
            *message = args[2].toString();
        return status;
    }

    // Returns the first column of the first row as a number, or -1 when the query gives no row. As
    // COUNT(*) cannot be negative, -1 makes a comparison fail instead of passing for an empty
    // table.
    int count(const QString &sql)
    {
        QSqlQuery q = ServerSql::run(m_check, sql);
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Gives an invalid QVariant when no row matches. Converted to text that is an empty string, so
    // a comparison with an expected non-empty text fails when the row is missing.
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q = ServerSql::run(m_check, sql);
        return q.next() ? q.value(0) : QVariant();
    }

    // The detail providers name their parameters without underscores, CODEMPR for column COD_EMPR.
    // The company comes first, and detailProviders relies on that place when it swaps in another
    // company.
    static ParamList unionParams(int company, int unionNo)
    {
        return {ParamValue{QStringLiteral("CODEMPR"), TFieldType::ftSmallint, Variant(qint16(company))},
                ParamValue{QStringLiteral("RMTSIND"), TFieldType::ftInteger, Variant(unionNo)}};
    }

    // A client dataset on a provider of the server, opened.
    static std::unique_ptr<TClientDataSet> dataset(TCustomRemoteServer &remote, const QString &provider,
                                                   const QString &commandText, const ParamList &params = {})
    {
        // Provider, command text and parameters are set before Open, since opening is what sends
        // them to the server. The dataset keeps using the remote server for ApplyUpdates, so the
        // remote must outlive it.
        auto ds = std::make_unique<TClientDataSet>();
        ds->SetRemoteServer(&remote);
        ds->SetProviderName(provider);
        ds->SetCommandText(commandText);
        ds->Params().Assign(params);
        ds->Open();
        return ds;
    }

    // Returns null when the packet has no column of that name; otherwise a pointer into the
    // packet, good as long as the packet lives and its field list is unchanged.
    static const FieldDef *field(const DataPacket &p, const char *name)
    {
        const int i = p.indexOf(QString::fromLatin1(name));
        return i < 0 ? nullptr : &p.fields[std::size_t(i)];
    }

    // A new position row of BP_SINDC for company 1, union 1.
    static Row position(const DataPacket &shape, int number, const QString &name)
    {
        // Starts with one null per field, then fills in the named ones. The shape must come from a
        // read of BP_SINDC, because each name is looked up in it and the found index is used
        // directly. Going by name keeps the row right whatever the column order.
        Row r(shape.fields.size());
        auto set = [&](const char *f, const Variant &v) { r[std::size_t(shape.indexOf(QString::fromLatin1(f)))] = v; };
        set("ACT_USUA", QStringLiteral("ADMIN"));
        set("ACT_HORA", QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
        set("ACT_ESTA", QStringLiteral("A"));
        set("COD_EMPR", qint16(1));
        set("RMT_SIND", 1);
        set("RMT_CARG", qint16(number));
        set("NOM_CARG", name);
        return r;
    }

    // A server logged in as a demo user, company 1.
    std::unique_ptr<AppServerCore> serverAs(const QString &user)
    {
        // QVERIFY and QCOMPARE expand to a plain return and so cannot stand in a function that
        // returns a value. A refused login is therefore reported as null, and the calling test
        // checks the pointer before it uses it.
        auto s = newServer();
        if (login(*s, user, DemoData::demoPassword()) != 0)
            return nullptr;
        return s;
    }

    // Every row of a query as one text, to tell that nothing changed.
    QString rowsText(const QString &sql)
    {
        // Rows are joined in the order the query delivers them, so a query used for a
        // before-and-after comparison needs an ORDER BY; without one an unchanged table could give
        // a different text.
        QSqlQuery q = ServerSql::run(m_check, sql);
        QStringList rows;
        while (q.next()) {
            QStringList values;
            // Null is written as a marker of its own. An empty string and a null would otherwise
            // look alike, and a column changed from one to the other would go unnoticed.
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            rows << values.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char('\n'));
    }

    // Runs one EjecutarSQL call: the first argument is the statement followed by its parameter
    // values, the third receives the message. The status goes out through the pointer, 0 for
    // success and 1 for a refused or failed statement, and the message is returned.
    static QString ejecutar(IAppServer &s, const VariantArray &statements, int *status)
    {
        VariantArray args{Variant(statements), Variant(VariantArray{}), Variant()};
        *status = s.Call(QStringLiteral("EjecutarSQL"), args).toInt();
        return args[2].toString();
    }

private slots:
    void initTestCase()
    {
        // A skip here keeps Qt Test from running the test functions, so without the opt-in no
        // schema is created on a cluster that merely happens to be configured in the environment.
        if (pg() && qEnvironmentVariable("ZELTA_TEST_PG") != QLatin1String("1"))
            QSKIP("PostgreSQL tests need ZELTA_TEST_PG=1 and the PG* variables of a running cluster");
        QVERIFY(m_dir.isValid());
        // The server's connection is the first one, so on PostgreSQL it is the call that creates
        // and fills the schema. m_check then joins the same database through the second call.
        m_server = newServer();
        m_check = connect();
        QCOMPARE(login(*m_server, QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
    }

    void cleanupTestCase()
    {
        // The server is let go before its schema is dropped, so that it is not still using the
        // tables at that moment.
        m_server.reset();
        // Qt Test runs cleanupTestCase after a skipped or failed initTestCase too. m_check may
        // then never have been opened, and there is nothing to drop or close.
        if (m_check.isOpen()) {
            if (pg())
                QSqlQuery(m_check).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_pgSchema));
            Database::close(m_check);
        }
    }

    // --- login and sessions ------------------------------------------------

    void loginStatuses_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("rightPassword");
        // Tells whether the demo password or a wrong one is sent. The unknown and the empty user
        // get the right password on purpose: their refusal can then only come from the user code.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("profile");
        QTest::newRow("administrator, type D") << "ADMIN" << true << 0 << "1DSSSSSSSSS";
        QTest::newRow("auditor, type A") << "AUDITOR" << true << 0 << "1ANNNSSNNNN";
        QTest::newRow("operator, type C") << "OPERADOR" << true << 0 << "1CSSNSSSNSN";
        QTest::newRow("user code in lower case") << "operador" << true << 0 << "1CSSNSSSNSN";
        QTest::newRow("wrong password") << "ADMIN" << false << 1 << "";
        QTest::newRow("unknown user") << "NADIE" << true << 1 << "";
        QTest::newRow("no user") << "" << true << 1 << "";
    }
    void loginStatuses()
    {
        QFETCH(QString, user);
        QFETCH(bool, rightPassword);
        QFETCH(int, status);
        QFETCH(QString, profile);
        auto server = newServer();
        VariantArray answer;
        QString message;
        const QString password = rightPassword ? DemoData::demoPassword() : QStringLiteral("not-the-password");
        QCOMPARE(login(*server, user, password, &answer, &message), status);
        // The answer has its 14 values whether the login succeeds or not, and the engine name and
        // date format are filled in both cases. They are therefore checked before the test splits
        // by status.
        QCOMPARE(int(answer.size()), 14);
        QCOMPARE(answer[0].toString(), pg() ? QStringLiteral("PG") : QStringLiteral("SQLITE"));
        QCOMPARE(answer[13].toString(), QStringLiteral("yyyy-mm-dd"));
        if (status == 1) {
            // The same text for an unknown user and a wrong password.
            QCOMPARE(message, QString::fromUtf8(Sessions::kLoginRefused));
            // A refused login must leave the session closed and not merely report an error, so the
            // test goes on to try a read with it.
            QCOMPARE(server->session().loggedIn, false);
            QVERIFY_THROWS_EXCEPTION(Exception, server->GetRecords(QStringLiteral("DtsGnEmpre"), QString(), {}));
            return;
        }
        QVERIFY(message.isEmpty());
        QCOMPARE(answer[11].toString(), profile);
        QCOMPARE(answer[4].toBool(), false);
        QCOMPARE(answer[6].toBool(), true);
        QVERIFY(!answer[1].toString().isEmpty());
        QVERIFY(!answer[2].toString().isEmpty());
        // The text of element 10 has to parse back through the same dialect helper the server code
        // uses; its exact value depends on the moment of the login and is not compared.
        QVERIFY(SqlDialect::parseDateTime(answer[10].toString()).isValid());
        // The session keeps the user code in upper case. The row that logs in as "operador"
        // expects OPERADOR here, and later lookups by user go by that one spelling.
        QCOMPARE(server->session().user, user.toUpper());
    }

    void loginListsTheUsersCompanies()
    {
        auto server = newServer();
        VariantArray answer;
        QCOMPARE(login(*server, QStringLiteral("ADMIN"), DemoData::demoPassword(), &answer), 0);
        QCOMPARE(answer[7].toString(), QStringLiteral("1,2"));
        QCOMPARE(answer[8].toString(), QStringLiteral("\"Industrias Andinas S.A.\",\"Servicios del Caribe Ltda.\""));
        // Logs in again on the same server object. The second answer must hold the second user's
        // list alone, "1" and not "1,2", so nothing of ADMIN's companies is carried over.
        QCOMPARE(login(*server, QStringLiteral("OPERADOR"), DemoData::demoPassword(), &answer), 0);
        QCOMPARE(answer[7].toString(), QStringLiteral("1"));
    }

    void inactiveUserIsBlocked()
    {
        // Changed behind the server's back through m_check. The login happens afterwards on a
        // fresh server, so it reads the new state.
        QSqlQuery(m_check).exec(QStringLiteral("UPDATE GN_USUAR SET EST_USUA = 'I' WHERE COD_USUA = 'AUDITOR'"));
        auto server = newServer();
        VariantArray answer;
        const int status = login(*server, QStringLiteral("AUDITOR"), DemoData::demoPassword(), &answer);
        // Restored before the first comparison. A failing QCOMPARE leaves the function, and an
        // AUDITOR still inactive would make the later tests that log in with that user fail as
        // well.
        QSqlQuery(m_check).exec(QStringLiteral("UPDATE GN_USUAR SET EST_USUA = 'A' WHERE COD_USUA = 'AUDITOR'"));
        // A blocked user with the right password is not a refused login: the status is 0, element
        // 4 of the answer is true and element 3 carries a text naming the user. A client must look
        // at element 4 as well as the status, because the session is not logged in.
        QCOMPARE(status, 0);
        QCOMPARE(answer[4].toBool(), true);
        QVERIFY(answer[3].toString().contains(QStringLiteral("AUDITOR")));
        QVERIFY(!server->session().loggedIn);
    }

    // Before a login only Set_Appserver and ProgramLogin are served.
    void nothingIsServedBeforeLogin_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("argCount");
        QTest::newRow("AsignaEmpresa") << "AsignaEmpresa" << 1;
        QTest::newRow("BuscarFechaServidor") << "BuscarFechaServidor" << 0;
        QTest::newRow("ActualizarSalidas") << "ActualizarSalidas" << 1;
        QTest::newRow("EjecutarSQL") << "EjecutarSQL" << 3;
        QTest::newRow("GenerarRMT") << "GenerarRMT" << 1;
        QTest::newRow("CargarAsociados") << "CargarAsociados" << 2;
    }
    void nothingIsServedBeforeLogin()
    {
        QFETCH(QString, method);
        QFETCH(int, argCount);
        auto server = newServer();
        // Null values in the number each method expects. With the right count, a refusal cannot be
        // about the arguments, and the message check below makes sure that it names ProgramLogin.
        VariantArray args(static_cast<std::size_t>(argCount));
        try {
            server->Call(method, args);
            // Reaching this line means that nothing was thrown. QFAIL records the failure and
            // returns, so it does not end up in the catch below.
            QFAIL("the call was served without a login");
        } catch (const Exception &e) {
            QVERIFY2(e.message().contains(QStringLiteral("ProgramLogin")), qPrintable(e.message()));
        }
        QVERIFY_THROWS_EXCEPTION(Exception, server->GetRecords(QStringLiteral("DtsPBpSindi"), QString(), {}));
        QVERIFY_THROWS_EXCEPTION(Exception, server->ApplyUpdates(QStringLiteral("DtsPBpSindc"), QString(), Delta{}, -1));
        // Set_Appserver is tried after the refusals, on the same server, which also shows that a
        // refused call does not spoil the session. It returns null and its two values are found in
        // the session afterwards.
        VariantArray set{QStringLiteral("LOCAL"), QStringLiteral("srv1")};
        QVERIFY(server->Call(QStringLiteral("Set_Appserver"), set).isNull());
        QCOMPARE(server->session().protocol, QStringLiteral("LOCAL"));
        QCOMPARE(server->session().serverComputer, QStringLiteral("srv1"));
    }

    void leavingTheProgramEndsTheSession()
    {
        auto server = newServer();
        QCOMPARE(login(*server, QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        VariantArray args{QStringLiteral("ZAzOredo")};
        // BuscarFechaServidor works for a logged-in session, as serverTime shows. That it throws
        // after this call is the proof that the login has been dropped.
        server->Call(QStringLiteral("ActualizarSalidas"), args);
        VariantArray none;
        QVERIFY_THROWS_EXCEPTION(Exception, server->Call(QStringLiteral("BuscarFechaServidor"), none));
    }

    // --- providers -----------------------------------------------------------

    // Each detail provider returns the rows of its table for the parameters,
    // and none of another company.
    void detailProviders_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("extra");  // name of the third parameter, if any
        QTest::newRow("objectives") << "DtsPBpSindo" << "BP_SINDO" << "";
        QTest::newRow("logo") << "DtsPBpSindl" << "BP_SINDL" << "";
        QTest::newRow("branches") << "DtsPBpSindr" << "BP_SINDR" << "";
        QTest::newRow("associates") << "DtsPBpSinda" << "BP_SINDA" << "";
        QTest::newRow("periods") << "DtsPBpSindv" << "BP_SINDV" << "";
        QTest::newRow("positions") << "DtsPBpSindc" << "BP_SINDC" << "";
        QTest::newRow("sections of a branch") << "DtsPBpSinds" << "BP_SINDS" << "RMT_REGI";
        QTest::newRow("national directors") << "DtsPBpSindn" << "BP_SINDN" << "RMT_VIGE";
        QTest::newRow("regional directors") << "DtsPBpSinde" << "BP_SINDE" << "RMT_VIGE";
    }
    void detailProviders()
    {
        QFETCH(QString, provider);
        QFETCH(QString, table);
        QFETCH(QString, extra);
        ParamList params = unionParams(1, 1);
        QString where = QStringLiteral("COD_EMPR = 1 AND RMT_SIND = 1");
        if (!extra.isEmpty()) {
            // Takes the lowest value stored for company 1 instead of a fixed number, so the test
            // does not depend on how the demo data numbers its branches and periods. If the table
            // had no row for the company, the null would turn into 0.
            const int value = scalar(QStringLiteral("SELECT MIN(%1) FROM %2 WHERE COD_EMPR = 1").arg(extra, table)).toInt();
            // The parameter name is the column name without its underscore: RMT_REGI is sent as
            // RMTREGI. The SQL condition used for the expected count keeps the column name as it
            // is.
            params.push_back(ParamValue{QString(extra).remove(QLatin1Char('_')), TFieldType::ftInteger, Variant(value)});
            where += QStringLiteral(" AND %1 = %2").arg(extra).arg(value);
        }
        // The expected number is counted on the independent connection with the same conditions.
        // The test thus holds for rows added or removed by earlier tests, where a literal number
        // would not.
        const int expected = count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where));
        // The command text is the provider's own business: whatever the client sends is ignored.
        const DataPacket p = m_server->GetRecords(provider, QStringLiteral("SELECT * FROM GN_USUAR"), params);
        QCOMPARE(int(p.rows.size()), expected);
        // The packet must carry as many fields as the column table lists for this table. Had the
        // SELECT on GN_USUAR sent above been run, the fields would be those of another table.
        QCOMPARE(int(p.fields.size()), int(Schema::table(table)->columns.size()));
        const int company = p.indexOf(QStringLiteral("COD_EMPR"));
        for (const Row &r : p.rows)
            QCOMPARE(r[std::size_t(company)].toInt(), 1);

        // The same request with nothing but the company changed from 1 to 2. The demo data has no
        // detail rows for union 1 of company 2, so a row here would mean that the provider
        // disregards the company parameter.
        ParamList other = params;
        other[0].value = Variant(qint16(2));
        QCOMPARE(int(m_server->GetRecords(provider, QString(), other).rows.size()), 0);
    }

    // Field definitions come from the column table: type, size, required, key.
    void packetFieldsFollowTheSchema()
    {
        const DataPacket p = m_server->GetRecords(QStringLiteral("DtsPBpSindi"),
                                                  QStringLiteral("SELECT * FROM BP_SINDI\r\n WHERE COD_EMPR = 1"), {});
        // The command text contains a line break between table and WHERE, as client screens build
        // it. One row is expected, because company 1 has a single union.
        QCOMPARE(int(p.rows.size()), 1);
        struct Want {
            const char *name;
            TFieldType type;
            int size;
            bool required, key;
        };
        // Size is the declared width for text and 0 for the other types. Both columns that form
        // the key must be flagged as key and required; a dataset finds the row to change by them.
        const Want wants[] = {
            {"ACT_USUA", TFieldType::ftString, 8, true, false},  {"ACT_HORA", TFieldType::ftDateTime, 0, true, false},
            {"COD_EMPR", TFieldType::ftSmallint, 0, true, true}, {"RMT_SIND", TFieldType::ftInteger, 0, true, true},
            {"TIP_ENTI", TFieldType::ftString, 3, true, false},  {"FEC_CONS", TFieldType::ftDateTime, 0, false, false},
            {"COD_EMPL", TFieldType::ftFloat, 0, false, false},  {"DIR_SIND", TFieldType::ftString, 150, false, false},
        };
        for (const Want &w : wants) {
            const FieldDef *f = field(p, w.name);
            QVERIFY2(f, w.name);
            QCOMPARE(f->type, w.type);
            QCOMPARE(f->size, w.size);
            QCOMPARE(f->required, w.required);
            QCOMPARE(f->key, w.key);
        }
        const Row &r = p.rows.front();
        // A field definition could be right while the value has another C++ type, so the variants
        // are checked too. SQLite has no date type and no 16-bit integers, which means the server
        // must convert by the declared column type and not by what the driver returns.
        QCOMPARE(r[std::size_t(p.indexOf(QStringLiteral("COD_EMPR")))].type(), Variant::Type::Int16);
        QCOMPARE(r[std::size_t(p.indexOf(QStringLiteral("ACT_HORA")))].type(), Variant::Type::DateTime);
        QCOMPARE(r[std::size_t(p.indexOf(QStringLiteral("TIP_ENTI")))].toString(), QStringLiteral("SIN"));
    }

    // DtsPTemporal runs the client's SQL, parameters typed by their prefix.
    void temporalRunsClientSql_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<ParamList>("params");
        QTest::addColumn<QString>("column");
        // Negative means that the type is not checked. It is used for MAX(RMT_SIND), a computed
        // column for which no table column gives a type.
        QTest::addColumn<int>("fieldType");
        // An empty value asks for some non-empty text instead of a particular one, as for the
        // entity name, which the test does not want to tie to the demo data.
        QTest::addColumn<QString>("value");
        QTest::newRow("next union number")
            << "SELECT MAX(RMT_SIND) MAXIMO FROM BP_SINDI WHERE COD_EMPR = :PSM_COD_EMPR"
            << ParamList{{QStringLiteral("PSM_COD_EMPR"), TFieldType::ftSmallint, Variant(qint16(1))}} << "MAXIMO"
            << -1 << "1";
        QTest::newRow("entity name, values inline")
            << "SELECT NOM_ENTI FROM NM_ENTID WHERE COD_EMPR = 1  AND COD_ENTI = 1  AND TIP_ENTI = 'SIN'" << ParamList{}
            << "NOM_ENTI" << int(TFieldType::ftString) << "";
        QTest::newRow("company of the user, typed from the table")
            << "select * from gn_uempr where cod_usua = :P_COD_USUA order by cod_empr"
            << ParamList{{QStringLiteral("P_COD_USUA"), TFieldType::ftString, Variant(QStringLiteral("ADMIN"))}}
            << "COD_EMPR" << int(TFieldType::ftSmallint) << "1";
    }
    void temporalRunsClientSql()
    {
        QFETCH(QString, sql);
        QFETCH(ParamList, params);
        QFETCH(QString, column);
        QFETCH(int, fieldType);
        QFETCH(QString, value);
        const DataPacket p = m_server->GetRecords(QStringLiteral("DtsPTemporal"), sql, params);
        QVERIFY(!p.rows.empty());
        const int i = p.indexOf(column);
        QVERIFY(i >= 0);
        if (fieldType >= 0)
            QCOMPARE(int(p.fields[std::size_t(i)].type), fieldType);
        if (!value.isEmpty())
            QCOMPARE(p.rows[0][std::size_t(i)].toString(), value);
        else
            QVERIFY(!p.rows[0][std::size_t(i)].toString().isEmpty());
    }

    // A contract number passed as a number matches the text column; the join's
    // columns take their types from their own tables.
    void joinWithNumberForTextParameter()
    {
        QSqlQuery q = ServerSql::run(m_check, QStringLiteral("SELECT COD_EMPL, NRO_CONT FROM BP_SINDA WHERE COD_EMPR = 1 "
                                                             "ORDER BY COD_EMPL"));
        QVERIFY(q.next());
        const double employee = q.value(0).toDouble();
        // NRO_CONT is stored as text, and here it is read as a number and sent as an integer
        // parameter. PostgreSQL does not compare text with an integer by itself, so the server has
        // to turn the parameter into text for the condition to work on both engines.
        const int contract = q.value(1).toString().toInt();
        const ParamList params{{QStringLiteral("PSM_COD_EMPR"), TFieldType::ftSmallint, Variant(qint16(1))},
                               {QStringLiteral("PFL_COD_EMPL"), TFieldType::ftFloat, Variant(employee)},
                               {QStringLiteral("PST_NRO_CONT"), TFieldType::ftInteger, Variant(contract)}};
        const DataPacket p = m_server->GetRecords(
            QStringLiteral("DtsPTemporal"),
            QStringLiteral("SELECT A.FEC_INGR, B.NOM_CARG FROM NM_CONTR A   LEFT OUTER JOIN BI_CARGO B ON (A.COD_EMPR = "
                           "B.COD_EMPR AND A.COD_CARG = B.COD_CARG)  WHERE A.COD_EMPR = :PSM_COD_EMPR AND A.COD_EMPL = "
                           ":PFL_COD_EMPL    AND A.NRO_CONT = :PST_NRO_CONT"),
            params);
        // The company, employee and contract number together pick one contract. The outer join to
        // the positions must neither lose it nor multiply it.
        QCOMPARE(int(p.rows.size()), 1);
        QCOMPARE(field(p, "FEC_INGR")->type, TFieldType::ftDateTime);
        QCOMPARE(field(p, "NOM_CARG")->type, TFieldType::ftString);
        // The packet is a join, so a column of the joined table must not be taken for part of a
        // key.
        QCOMPARE(field(p, "NOM_CARG")->key, false);
        QVERIFY(p.rows[0][0].toDateTime().isValid());
    }

    // The date format of the login answer works in query-by-example
    // conditions on dates and on date-times.
    void loginDateFormatInConditions_data()
    {
        QTest::addColumn<QString>("condition");
        // Added to the stored date before it is typed into the condition. For a stored 2024-03-01,
        // -1 gives 2024-02-29 and "FEC_CONS > '2024-02-29'" must match, while 0 gives the same day
        // and ">" must not.
        QTest::addColumn<int>("daysFromStored");  // the typed date relative to the stored one
        QTest::addColumn<bool>("matches");
        QTest::newRow("date after an earlier day") << "FEC_CONS > '%1'" << -1 << true;
        QTest::newRow("date after the same day") << "FEC_CONS > '%1'" << 0 << false;
        QTest::newRow("date equal") << "FEC_CONS = '%1'" << 0 << true;
        QTest::newRow("date before a later day") << "FEC_CONS < '%1'" << 1 << true;
        // A typed day without a time stands for its midnight when compared with a date-time. So
        // ACT_HORA is at or after its own day, before the next day and not after the next day,
        // whatever its hour.
        QTest::newRow("date-time at or after its day") << "ACT_HORA >= '%1'" << 0 << true;
        QTest::newRow("date-time before the next day") << "ACT_HORA < '%1'" << 1 << true;
        QTest::newRow("date-time after the next day") << "ACT_HORA > '%1'" << 1 << false;
    }
    void loginDateFormatInConditions()
    {
        QFETCH(QString, condition);
        QFETCH(int, daysFromStored);
        QFETCH(bool, matches);
        auto server = newServer();
        VariantArray answer;
        QCOMPARE(login(*server, QStringLiteral("ADMIN"), DemoData::demoPassword(), &answer), 0);
        // The module's pattern letters: "mm" is the month.
        const QString qtPattern = answer[13].toString().replace(QStringLiteral("mm"), QStringLiteral("MM"));
        const bool onTime = condition.startsWith(QLatin1String("ACT_HORA"));
        // The stored value is read first so that the typed date can be built relative to it. The
        // test then needs no fixed date, and ejecting or changing demo dates would not break it.
        const DataPacket row = server->GetRecords(QStringLiteral("DtsPBpSindi"),
                                                  QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = 1"), {});
        const QDate stored = row.rows[0][std::size_t(row.indexOf(onTime ? QStringLiteral("ACT_HORA")
                                                                         : QStringLiteral("FEC_CONS")))]
                                 .toDate();
        const QString typed = stored.addDays(daysFromStored).toString(qtPattern);
        const DataPacket p = server->GetRecords(
            QStringLiteral("DtsPBpSindi"),
            QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = 1 AND ") + condition.arg(typed), {});
        // Company 1 has one union, so the extra condition either keeps that row or leaves none.
        QCOMPARE(int(p.rows.size()), matches ? 1 : 0);
    }

    void otherProviders_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<ParamList>("params");
        // The expected row count, or -1 when it is to be found by running the same text on
        // m_check. That suits the note tables, whose contents the test does not want to fix.
        QTest::addColumn<int>("rows");
        const ParamList company{{QStringLiteral("PSM_COD_EMPR"), TFieldType::ftSmallint, Variant(qint16(2))}};
        QTest::newRow("current company") << "DtsGnEmpre" << "" << company << 1;
        QTest::newRow("companies of a user")
            << "DtsPGnUempr" << "select * from gn_uempr where cod_usua = :P_COD_USUA"
            << ParamList{{QStringLiteral("P_COD_USUA"), TFieldType::ftString, Variant(QStringLiteral("ADMIN"))}} << 2;
        QTest::newRow("export") << "DtsPExpExcel" << "SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPR = 2"
                                << ParamList{} << 60;
        QTest::newRow("users") << "DtsPGnUsuar" << "select cod_usua,nom_usua from gn_usuar" << ParamList{} << 3;
        QTest::newRow("notes of the screen") << "DtsPGnNotas" << "SELECT * FROM GN_NOTAS" << ParamList{}
                                             << -1;
        // The text has line breaks, double spaces and parameters used twice, and mixes AND with
        // OR. Both places of P_FOR_NOTA must be bound. A COUNT gives one row whatever it counts,
        // hence the 1.
        QTest::newRow("note count")
            << "DtsPExiste"
            << " SELECT COUNT(*) AS EXISTE FROM GN_NOTAS  WHERE  (FOR_NOTA LIKE :P_FOR_NOTA AND  USU_NOTA LIKE "
               ":P_USU_NOTA \r\n AND CAM_NOTA IS NULL) \r\n OR (TIP_ALER LIKE 'G' \r\n AND FOR_NOTA LIKE :P_FOR_NOTA AND "
               "CAM_NOTA IS NULL) "
            << ParamList{{QStringLiteral("P_FOR_NOTA"), TFieldType::ftString, Variant(QStringLiteral("TFrmBpSindi"))},
                         {QStringLiteral("P_USU_NOTA"), TFieldType::ftString, Variant(QStringLiteral("ADMIN"))}}
            << 1;
        QTest::newRow("contacts of a note")
            << "DtsPGnConot" << " SELECT  * FROM GN_CONOT  WHERE  FOR_NOTA  = :FOR_NOTA  AND      RMT_NOTA = :RMT_NOTA "
            << ParamList{{QStringLiteral("FOR_NOTA"), TFieldType::ftString, Variant(QStringLiteral("TFrmBpSindi"))},
                         {QStringLiteral("RMT_NOTA"), TFieldType::ftInteger, Variant(1)}}
            << -1;
        QTest::newRow("files of a note")
            << "DtsPGnNfile" << " SELECT * FROM GN_NFILE  WHERE FOR_NOTA = :P_FOR_NOTA   AND RMT_NOTA = :P_RMT_NOTA "
            << ParamList{{QStringLiteral("P_FOR_NOTA"), TFieldType::ftString, Variant(QStringLiteral("TFrmBpSindi"))},
                         {QStringLiteral("P_RMT_NOTA"), TFieldType::ftInteger, Variant(1)}}
            << -1;
    }
    void otherProviders()
    {
        QFETCH(QString, provider);
        QFETCH(QString, sql);
        QFETCH(ParamList, params);
        QFETCH(int, rows);
        const DataPacket p = m_server->GetRecords(provider, sql, params);
        if (rows >= 0) {
            QCOMPARE(int(p.rows.size()), rows);
        } else {
            // As many rows as the same text gives on plain SQL.
            QString plain = sql;
            // Writes the values into the text so that it runs without parameters. This is plain
            // text replacement: for new rows, no parameter name may be the start of another one,
            // since replacing :P_A would also damage :P_AB, and text values must hold no quote.
            for (const ParamValue &v : params)
                plain.replace(QLatin1Char(':') + v.name,
                              v.value.isText() ? QLatin1Char('\'') + v.value.toString() + QLatin1Char('\'')
                                               : v.value.toString());
            int n = 0;
            QSqlQuery q = ServerSql::run(m_check, plain);
            while (q.next())
                ++n;
            QCOMPARE(int(p.rows.size()), n);
        }
    }

    // Password hashes never leave the server.
    void passwordHashesAreNotSent()
    {
        const DataPacket p = m_server->GetRecords(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM GN_USUAR"), {});
        QCOMPARE(int(p.rows.size()), 3);
        QVERIFY(p.indexOf(QStringLiteral("COD_USUA")) >= 0);
        // With SELECT * the column is left out and the other columns are still served. When a
        // statement names the column itself, as the next one does in its WHERE, leaving it out is
        // not enough: the condition would tell something about the hash, so the whole request must
        // be refused.
        QCOMPARE(p.indexOf(QStringLiteral("PAS_HASH")), -1);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 m_server->GetRecords(QStringLiteral("DtsPTemporal"),
                                                      QStringLiteral("SELECT COD_USUA FROM GN_USUAR WHERE PAS_HASH LIKE '$%'"), {}));
    }

    void packetSizeIsBounded()
    {
        ServerLimits limits;
        limits.maxRowsPerPacket = 10;
        auto server = newServer(limits);
        QCOMPARE(login(*server, QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        // AND binds tighter than OR, so this reads as a negative employee number, or company 1
        // together with the lowest number. It yields one row from a large table: the limit counts
        // the rows of the answer, not those the engine goes through.
        QCOMPARE(int(server->GetRecords(QStringLiteral("DtsPTemporal"),
                                        QStringLiteral("SELECT * FROM BI_EMPLE WHERE COD_EMPL < 0 OR COD_EMPR = 1 AND "
                                                       "COD_EMPL IN (SELECT MIN(COD_EMPL) FROM BI_EMPLE)"), {})
                         .rows.size()),
                 1);
        // Too many rows must end in an error and not in a shortened answer, which a client could
        // take for the complete table. The message has to name the limit of 10.
        try {
            server->GetRecords(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM BI_EMPLE"), {});
            QFAIL("300 rows went past a limit of 10");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("10")), qPrintable(e.message()));
        }
    }

    // The bytes of one answer are bounded as well as its rows.
    void packetBytesAreBounded()
    {
        ServerLimits limits;
        limits.maxBytesPerPacket = 4000;
        auto server = newServer(limits);
        QCOMPARE(login(*server, QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        // A single number stays far below 4000 bytes, so the limit alone does not get in the way
        // of a small answer.
        QCOMPARE(int(server->GetRecords(QStringLiteral("DtsPTemporal"),
                                        QStringLiteral("SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 AND "
                                                       "COD_EMPL IN (SELECT MIN(COD_EMPL) FROM BI_EMPLE)"), {})
                         .rows.size()),
                 1);
        try {
            // A product of two tables: each employee of company 1 is repeated for each company,
            // with the columns of both tables. The row limit is left at its default, so the error
            // must come from the bytes, and its text is checked for that.
            server->GetRecords(QStringLiteral("DtsPTemporal"),
                               QStringLiteral("SELECT * FROM BI_EMPLE, GN_EMPRE WHERE BI_EMPLE.COD_EMPR = 1"), {});
            QFAIL("an answer went past a limit of 4000 bytes");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("4000 bytes")), qPrintable(e.message()));
        }
        // A limit of its own for each session: the others read on.
        QVERIFY(m_server->GetRecords(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM BI_EMPLE"), {}).rows.size()
                > 100);
    }

    void statementTimeIsBounded()
    {
        if (!pg())
            QSKIP("the embedded engine has no statement timeout");
        ServerLimits limits;
        // The statement sleeps for 3000 ms against a limit of 200 ms. The wide gap keeps a slow
        // machine from letting it finish in time by chance.
        limits.statementTimeoutMs = 200;
        auto server = newServer(limits);
        QCOMPARE(login(*server, QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        try {
            server->GetRecords(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT pg_sleep(3) AS PAUSA"), {});
            QFAIL("a three-second statement ran past a limit of 200 ms");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("timeout")), qPrintable(e.message()));
        }
        // In PostgreSQL a failed statement inside a transaction blocks the following ones until a
        // rollback. A read that works right after the timeout shows that the session has come out
        // of that state.
        QCOMPARE(int(server->GetRecords(QStringLiteral("DtsGnEmpre"), QString(),
                                        {{QStringLiteral("PSM_COD_EMPR"), TFieldType::ftSmallint, Variant(qint16(1))}})
                         .rows.size()),
                 1);
    }

    // --- bad input: a clear error each, and the server keeps serving --------

    void badRequests_data()
    {
        QTest::addColumn<QString>("kind");      // get, apply or call
        // The kind decides which entry point is used: GetRecords, ApplyUpdates or Call. The
        // argCount column counts just for calls; an sql of "short" is then no SQL but a sign to
        // pass a first argument with two values.
        QTest::addColumn<QString>("name");      // provider or method
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("argCount");
        // Compared without regard to case, as part of the message. An empty text is for errors
        // worded by the database, which differ between the engines; there the message just must
        // not be empty.
        QTest::addColumn<QString>("expected");  // part of the message
        QTest::newRow("unknown provider") << "get" << "DtsPNada" << "SELECT 1" << 0 << "DtsPNada";
        QTest::newRow("two statements") << "get" << "DtsPTemporal" << "SELECT * FROM GN_EMPRE; DELETE FROM GN_EMPRE"
                                        << 0 << "una sentencia SQL";
        QTest::newRow("malformed SQL") << "get" << "DtsPTemporal" << "SELECT * FRM GN_EMPRE" << 0 << "";
        QTest::newRow("unterminated text") << "get" << "DtsPTemporal" << "SELECT * FROM GN_EMPRE WHERE NOM_EMPR = 'x"
                                           << 0 << "unterminated";
        QTest::newRow("a write through a read") << "get" << "DtsPTemporal" << "DELETE FROM GN_EMPRE" << 0 << "SELECT";
        QTest::newRow("no command text") << "get" << "DtsPTemporal" << "" << 0 << "no SQL";
        QTest::newRow("apply to a read-only provider") << "apply" << "DtsGnEmpre" << "" << 0 << "does not apply";
        QTest::newRow("apply over several tables")
            << "apply" << "DtsPTemporal" << "SELECT A.*, B.NOM_EMPR FROM GN_UPROG A, GN_EMPRE B" << 0 << "several tables";
        QTest::newRow("apply to the users") << "apply" << "DtsPTemporal" << "SELECT * FROM GN_USUAR" << 0
                                            << "cannot be changed";
        QTest::newRow("apply with no table") << "apply" << "DtsPTemporal" << "SELECT 1 AS UNO" << 0 << "no table";
        QTest::newRow("unknown method") << "call" << "BorrarTodo" << "" << 0 << "Unknown method";
        QTest::newRow("ProgramLogin without its answer") << "call" << "ProgramLogin" << "" << 1 << "3 argument";
        QTest::newRow("ProgramLogin with a short request") << "call" << "ProgramLogin" << "short" << 3 << "8 values";
        QTest::newRow("EjecutarSQL with one argument") << "call" << "EjecutarSQL" << "" << 1 << "3 argument";
        QTest::newRow("CargarAsociados with a short request") << "call" << "CargarAsociados" << "short" << 2
                                                              << "4 values";
        QTest::newRow("GenerarRMT of no column") << "call" << "GenerarRMT" << "" << 1 << "";
        QTest::newRow("BuscarFechaServidor with an argument") << "call" << "BuscarFechaServidor" << "" << 1
                                                              << "0 argument";
    }
    void badRequests()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, sql);
        QFETCH(int, argCount);
        QFETCH(QString, expected);
        try {
            if (kind == QLatin1String("get")) {
                m_server->GetRecords(name, sql, {});
            } else if (kind == QLatin1String("apply")) {
                Delta d;
                d.fields = {FieldDef{QStringLiteral("COD_EMPR"), TFieldType::ftSmallint}};
                // The delta is well formed, a single insert of company 9. The refusal must
                // therefore come from the provider or its command text, and as an exception for
                // the whole request, not as a reconcile error for the row.
                d.rows.push_back(DeltaRow{TUpdateKind::ukInsert, {}, {Variant(qint16(9))}});
                m_server->ApplyUpdates(name, sql, d, -1);
            } else {
                VariantArray args(static_cast<std::size_t>(argCount));
                if (sql == QLatin1String("short"))
                    args[0] = Variant(VariantArray{Variant(1), Variant(2)});
                // Here the argument has its proper form, three values, and names a table and a
                // column that do not exist. The call gets past the argument checks and must still
                // end in a clear error.
                if (name == QLatin1String("GenerarRMT"))
                    args[0] = Variant(VariantArray{Variant(0), Variant("GN_NADA"), Variant("RMT_NADA")});
                m_server->Call(name, args);
            }
            QFAIL("the request was served");
        } catch (const Exception &e) {
            QVERIFY2(!e.message().isEmpty(), "an error without a message");
            if (!expected.isEmpty())
                QVERIFY2(e.message().contains(expected, Qt::CaseInsensitive), qPrintable(e.message()));
        }
        // Still serving, nothing lost.
        VariantArray none;
        // The requests go to the shared server, so an error that left its session unusable would
        // show up here at once, in the case that caused it.
        QVERIFY(m_server->Call(QStringLiteral("BuscarFechaServidor"), none).toDateTime().isValid());
        // Both demo companies must still be there. Two of the cases carry a DELETE on GN_EMPRE, so
        // this also shows that neither of them was run.
        QCOMPARE(int(m_server->GetRecords(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM GN_EMPRE"), {})
                         .rows.size()),
                 2);
    }

    // --- methods ---------------------------------------------------------------

    void serverTime()
    {
        VariantArray none;
        const Variant t = m_server->Call(QStringLiteral("BuscarFechaServidor"), none);
        QCOMPARE(t.type(), Variant::Type::DateTime);
        // Two minutes allow for a slow run and for clocks that differ between the database machine
        // and this one, while a mix-up of time zones, off by far more, would still fail.
        QVERIFY(qAbs(t.toDateTime().secsTo(QDateTime::currentDateTime())) < 120);
    }

    void asignaEmpresa_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("company");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("own company") << "OPERADOR" << 1 << true;
        // Company 0 stands for all companies and is accepted from a user who has just one, whereas
        // company 2 is refused to the same user.
        QTest::newRow("all companies") << "OPERADOR" << 0 << true;
        QTest::newRow("another company") << "OPERADOR" << 2 << false;
        QTest::newRow("second company of a user who has it") << "ADMIN" << 2 << true;
    }
    void asignaEmpresa()
    {
        QFETCH(QString, user);
        QFETCH(int, company);
        QFETCH(bool, accepted);
        auto server = newServer();
        QCOMPARE(login(*server, user, DemoData::demoPassword()), 0);
        VariantArray args{Variant(VariantArray{Variant(company)})};
        if (accepted) {
            server->Call(QStringLiteral("AsignaEmpresa"), args);
            QCOMPARE(server->session().company, company);
        } else {
            QVERIFY_THROWS_EXCEPTION(Exception, server->Call(QStringLiteral("AsignaEmpresa"), args));
            // A refusal must leave the session where it was: company 1, as set by the login.
            // Ending up with another company would send the next statements to the wrong data.
            QCOMPARE(server->session().company, 1);
        }
    }

    void ejecutarSQL()
    {
        const QDateTime when(QDate(2024, 6, 1), QTime(10, 30));
        // The statement is the first element and its parameter values follow in order, here one
        // date-time for :P_ACT_HORA. Position 2 keeps the name TESORERO from now on, and later
        // tests rely just on the position being there.
        VariantArray args{Variant(VariantArray{Variant("UPDATE BP_SINDC SET NOM_CARG = 'TESORERO', ACT_HORA = :P_ACT_HORA "
                                                       "WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND RMT_CARG = 2"),
                                               Variant(when)}),
                          Variant(VariantArray{}), Variant()};
        QCOMPARE(m_server->Call(QStringLiteral("EjecutarSQL"), args).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT NOM_CARG FROM BP_SINDC WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND RMT_CARG = 2"))
                     .toString(),
                 QStringLiteral("TESORERO"));

        VariantArray bad{Variant(VariantArray{Variant("DELETE BP_SINDC WHERE NO_COLUMN = 1")}), Variant(VariantArray{}),
                         Variant()};
        // A database error is returned as status 1 with a text in the third argument and is not
        // thrown. Calls refused before any statement is looked at, such as one with too few
        // arguments, do throw, as badRequests shows.
        QCOMPARE(m_server->Call(QStringLiteral("EjecutarSQL"), bad).toInt(), 1);
        QVERIFY(!bad[2].toString().isEmpty());

        VariantArray users{Variant(VariantArray{Variant("UPDATE GN_UPROG SET PER_BORR = 'S'")}), Variant(VariantArray{}),
                           Variant()};
        // The rights table is closed to statements even for ADMIN, and the message must name it.
        // The count afterwards stays at the one row the demo data holds; an UPDATE without WHERE
        // would have set the column in the other rows too.
        QCOMPARE(m_server->Call(QStringLiteral("EjecutarSQL"), users).toInt(), 1);
        QVERIFY2(users[2].toString().contains(QStringLiteral("GN_UPROG")), qPrintable(users[2].toString()));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GN_UPROG WHERE PER_BORR = 'S'")), 1);
    }

    void generarRMT()
    {
        VariantArray args{Variant(VariantArray{Variant(0), Variant("WF_NTARE"), Variant("CAS_CONT")})};
        const int first = m_server->Call(QStringLiteral("GenerarRMT"), args).toInt();
        QVERIFY(first > 0);
        VariantArray again{Variant(VariantArray{Variant(0), Variant("WF_NTARE"), Variant("CAS_CONT")})};
        // The arguments are built anew for the second call because Call may write into them. The
        // test inserts no row in WF_NTARE in between, so getting first + 1 shows that each call
        // uses up a number even if the client has not stored anything under it yet.
        QCOMPARE(m_server->Call(QStringLiteral("GenerarRMT"), again).toInt(), first + 1);
    }

    void cargarAsociados()
    {
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDA WHERE COD_EMPR = 1 AND RMT_SIND = 1"));
        // The directors of the union are removed first, so that none of them stands in the way of
        // deleting an associate. They are not put back, and the later tests find the union without
        // directors.
        QSqlQuery(m_check).exec(QStringLiteral("DELETE FROM BP_SINDN WHERE COD_EMPR = 1 AND RMT_SIND = 1"));
        QSqlQuery(m_check).exec(QStringLiteral("DELETE FROM BP_SINDE WHERE COD_EMPR = 1 AND RMT_SIND = 1"));
        QSqlQuery(m_check).exec(QStringLiteral("DELETE FROM BP_SINDA WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND "
                                               "COD_EMPL IN (SELECT MIN(COD_EMPL) FROM BP_SINDA)"));
        // The lowest employee number was looked for in the whole table, so this makes sure that
        // the deleted associate really was one of union 1 in company 1 and that there is something
        // to load again.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDA WHERE COD_EMPR = 1 AND RMT_SIND = 1")), before - 1);

        VariantArray args{Variant(VariantArray{Variant(1), Variant(DemoData::kUnionEntity), Variant(DemoData::kUnion),
                                               Variant("ADMIN")}),
                          Variant()};
        QCOMPARE(m_server->Call(QStringLiteral("CargarAsociados"), args).toBool(), true);
        const VariantArray result = args[1].toArray();
        QVERIFY(!result.empty());
        // At least the deleted associate must come back. More may be loaded, because employees
        // could qualify whom the demo data had not entered; the next check therefore adds the
        // reported number to before - 1 instead of expecting the old count.
        QVERIFY(result[1].toInt() >= 1);
        const int after = count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDA WHERE COD_EMPR = 1 AND RMT_SIND = 1"));
        QCOMPARE(after, before - 1 + result[1].toInt());
        // Never twice.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT COD_EMPL FROM BP_SINDA WHERE COD_EMPR = 1 AND "
                                      "RMT_SIND = 1 GROUP BY COD_EMPL HAVING COUNT(*) > 1) X")),
                 0);
        // A second run with the same request finds no one left to load. It still succeeds, with a
        // count of 0: having nothing to do is not an error.
        VariantArray again{args[0], Variant()};
        QCOMPARE(m_server->Call(QStringLiteral("CargarAsociados"), again).toBool(), true);
        QCOMPARE(again[1].toArray()[1].toInt(), 0);

        // A union that does not exist gives false and a text in the first value of the result. It
        // is not thrown, so a client has to look at the return value.
        VariantArray missing{Variant(VariantArray{Variant(1), Variant(1), Variant(999), Variant("ADMIN")}), Variant()};
        QCOMPARE(m_server->Call(QStringLiteral("CargarAsociados"), missing).toBool(), false);
        QVERIFY(!missing[1].toArray().at(0).toString().isEmpty());
    }

    // --- applying deltas -------------------------------------------------------

    // Through a client dataset: insert, modify and delete reach the table.
    void applyInsertUpdateDelete()
    {
        TDirectServer remote(m_server.get());
        auto ds = dataset(remote, QStringLiteral("DtsPBpSindc"), QString(), unionParams(1, 1));
        // The insert and the delete below cancel each other out in the row count, which is why the
        // last check expects this same number again.
        const int rows = ds->RecordCount();
        QVERIFY(rows >= 3);
        QVERIFY(ds->FieldByName(QStringLiteral("RMT_CARG")).IsKey());

        ds->Append();
        ds->FieldByName(QStringLiteral("ACT_USUA")).SetAsString(QStringLiteral("ADMIN"));
        ds->FieldByName(QStringLiteral("ACT_HORA")).SetAsDateTime(QDateTime(QDate(2024, 5, 2), QTime(9, 15, 30)));
        ds->FieldByName(QStringLiteral("ACT_ESTA")).SetAsString(QStringLiteral("A"));
        ds->FieldByName(QStringLiteral("COD_EMPR")).SetValue(Variant(qint16(1)));
        ds->FieldByName(QStringLiteral("RMT_SIND")).SetAsInteger(1);
        ds->FieldByName(QStringLiteral("RMT_CARG")).SetValue(Variant(qint16(50)));
        ds->FieldByName(QStringLiteral("NOM_CARG")).SetAsString(QStringLiteral("VOCAL SUPLENTE"));
        ds->Post();
        // The three changes are collected in the dataset, on positions 50, 1 and 3, and reach the
        // server in a single ApplyUpdates. Until then the table is unchanged.
        QVERIFY(ds->Locate(QStringLiteral("RMT_CARG"), Variant(qint16(1))));
        ds->Edit();
        ds->FieldByName(QStringLiteral("NOM_CARG")).SetAsString(QStringLiteral("PRESIDENTE NACIONAL"));
        ds->Post();
        QVERIFY(ds->Locate(QStringLiteral("RMT_CARG"), Variant(qint16(3))));
        // Directors hold positions; free position 3 first.
        QSqlQuery(m_check).exec(QStringLiteral("DELETE FROM BP_SINDN WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND RMT_CARG = 3"));
        QSqlQuery(m_check).exec(QStringLiteral("DELETE FROM BP_SINDE WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND RMT_CARG = 3"));
        ds->Delete();
        // Returns the number of errors; -1 sets no limit to them. After a complete success the
        // dataset has no pending changes left, which the next line checks.
        QCOMPARE(ds->ApplyUpdates(-1), 0);
        QCOMPARE(ds->ChangeCount(), 0);

        const QString where = QStringLiteral(" FROM BP_SINDC WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND RMT_CARG = ");
        QCOMPARE(scalar(QStringLiteral("SELECT NOM_CARG") + where + QStringLiteral("50")).toString(),
                 QStringLiteral("VOCAL SUPLENTE"));
        // The engines hand back a date-time in different forms, so it goes through fromDb before
        // the comparison. The 30 seconds show that the time is not cut to minutes on its way.
        QCOMPARE(SqlDialect::fromDb(scalar(QStringLiteral("SELECT ACT_HORA") + where + QStringLiteral("50")),
                                    ColType::DateTime)
                     .toDateTime(),
                 QDateTime(QDate(2024, 5, 2), QTime(9, 15, 30)));
        QCOMPARE(scalar(QStringLiteral("SELECT NOM_CARG") + where + QStringLiteral("1")).toString(),
                 QStringLiteral("PRESIDENTE NACIONAL"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*)") + where + QStringLiteral("3")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDC WHERE COD_EMPR = 1 AND RMT_SIND = 1")), rows);
    }

    // Interrupted from another thread while a long apply runs (the daemon
    // stops): nothing of it is kept, never the rows after the cancelled
    // statement, the apply fails in plain words, and later calls fail at once.
    void interruptKeepsNothingOfAnApply()
    {
        // A server of its own, because interrupt() is final for it: the last part of the test
        // shows that it does not serve again. Interrupting m_server would break the tests that
        // follow.
        auto s = serverAs(QStringLiteral("ADMIN"));
        QVERIFY(s);
        const DataPacket shape = s->GetRecords(QStringLiteral("DtsPBpSindc"), QString(), unionParams(1, 1));
        Delta d;
        d.fields = shape.fields;
        // Gives 30,000 inserts, enough for the apply to be still running when the interruption
        // comes 100 ms later. Position numbers are 16-bit, and the highest, 30999, stays below
        // their limit of 32767.
        for (int n = 1000; n < 31000; ++n)
            d.rows.push_back(DeltaRow{TUpdateKind::ukInsert, {}, position(shape, n, QStringLiteral("INTERRUMPIDO"))});
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            s->interrupt();
        });
        QElapsedTimer timer;
        timer.start();
        QString failure;
        try {
            s->ApplyUpdates(QStringLiteral("DtsPBpSindc"), QString(), d, -1);
        } catch (const Exception &e) {
            failure = e.message();
        }
        // The thread is joined before the first check. A failing check returns from the function,
        // and destroying a std::thread that is still joinable ends the whole program. The thread
        // also uses s by reference, so it must be finished before s goes.
        stopper.join();
        // An empty text means that the apply ran to its end before the interruption arrived. The
        // elapsed time in the message tells whether the machine was simply too fast for the number
        // of rows.
        QVERIFY2(!failure.isEmpty(), qPrintable(QStringLiteral("the apply was not stopped (it took %1 ms)").arg(timer.elapsed())));
        QCOMPARE(failure, ConnectionLoss::cancelledMessage());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDC WHERE NOM_CARG = 'INTERRUMPIDO'")), 0);
        try {
            s->GetRecords(QStringLiteral("DtsPBpSindc"), QString(), unionParams(1, 1));
            QFAIL("read after the interruption");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), ConnectionLoss::cancelledMessage());
        }
    }

    // A rejected row among good ones: the good ones are kept, the bad one is
    // reported with its index; with maxErrors 0 nothing is kept.
    void rejectedRowAmongGoodOnes_data()
    {
        // The highest number of errors tolerated. One row fails here: with -1 or 1 the limit is
        // not passed and the two good rows stay, with 0 that single error undoes the whole delta.
        QTest::addColumn<int>("maxErrors");
        QTest::addColumn<bool>("goodRowsKept");
        QTest::newRow("no limit") << -1 << true;
        QTest::newRow("one error allowed") << 1 << true;
        QTest::newRow("no error allowed") << 0 << false;
    }
    void rejectedRowAmongGoodOnes()
    {
        QFETCH(int, maxErrors);
        QFETCH(bool, goodRowsKept);
        // Positions 60 and 61 may still be there from the previous data row, and would make the
        // good inserts fail as duplicates.
        QSqlQuery(m_check).exec(QStringLiteral("DELETE FROM BP_SINDC WHERE RMT_CARG >= 60"));
        const DataPacket shape = m_server->GetRecords(QStringLiteral("DtsPBpSindc"), QString(), unionParams(1, 1));
        Delta d;
        d.fields = shape.fields;
        d.rows.push_back(DeltaRow{TUpdateKind::ukInsert, {}, position(shape, 60, QStringLiteral("FISCAL"))});
        // The key of an existing position: refused by the database.
        d.rows.push_back(DeltaRow{TUpdateKind::ukInsert, {}, position(shape, 2, QStringLiteral("DUPLICADO"))});
        d.rows.push_back(DeltaRow{TUpdateKind::ukInsert, {}, position(shape, 61, QStringLiteral("SECRETARIO"))});
        // The row after the bad one is a good one on purpose. It must be applied too, so a failed
        // statement may not spoil the transaction for those that follow it.
        const ReconcileErrors errors = m_server->ApplyUpdates(QStringLiteral("DtsPBpSindc"), QString(), d, maxErrors);
        QCOMPARE(int(errors.size()), 1);
        // Rows are counted from 0 in the order of the delta, so the duplicate, the second of
        // three, is reported as 1. The number is the same when nothing is kept.
        QCOMPARE(errors[0].row, 1);
        QCOMPARE(errors[0].kind, TUpdateKind::ukInsert);
        QVERIFY(!errors[0].message.isEmpty());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDC WHERE RMT_CARG >= 60")), goodRowsKept ? 2 : 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDC WHERE NOM_CARG = 'DUPLICADO'")), 0);
    }

    // Two datasets edit the same row: the second apply is a reconcile error
    // and the first edit stays.
    void twoEditorsOfOneRow_data()
    {
        QTest::addColumn<bool>("secondDeletes");
        // Chooses the column the first editor changes: NOM_REGI or CIU_REGI. The case that deletes
        // takes CIU_REGI, as the earlier case has already left 'EDITADA POR A' in NOM_REGI.
        QTest::addColumn<bool>("sameColumn");
        QTest::newRow("both change the name") << false << true;
        QTest::newRow("the second deletes it") << true << false;
    }
    void twoEditorsOfOneRow()
    {
        QFETCH(bool, secondDeletes);
        QFETCH(bool, sameColumn);
        auto other = newServer();
        QCOMPARE(login(*other, QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        TDirectServer first(m_server.get()), second(other.get());
        const ParamList params = unionParams(1, 1);
        auto a = dataset(first, QStringLiteral("DtsPBpSindr"), QString(), params);
        // Both datasets are opened before either of them applies. The second one then holds the
        // original values from before the first edit, which is what makes its change a conflict.
        auto b = dataset(second, QStringLiteral("DtsPBpSindr"), QString(), params);
        QVERIFY(a->RecordCount() > 0);
        const Variant branch = a->FieldByName(QStringLiteral("RMT_REGI")).Value();
        // The second dataset is moved to the branch on which the first one stands, by number, so
        // that both work on the same row whatever order they were given.
        QVERIFY(b->Locate(QStringLiteral("RMT_REGI"), branch));
        const QString column = sameColumn ? QStringLiteral("NOM_REGI") : QStringLiteral("CIU_REGI");

        a->Edit();
        a->FieldByName(column).SetAsString(QStringLiteral("EDITADA POR A"));
        a->Post();
        QCOMPARE(a->ApplyUpdates(-1), 0);

        QStringList messages;
        b->OnReconcileError = [&](TClientDataSet &, EReconcileError &e, TUpdateKind, TReconcileAction &action) {
            messages << e.message();
            // Skipping leaves the rejected change pending and goes on. The handler is called once
            // for the one row, and ApplyUpdates returns the same count.
            action = raSkip;
        };
        if (secondDeletes) {
            b->Delete();
        } else {
            b->Edit();
            b->FieldByName(column).SetAsString(QStringLiteral("EDITADA POR B"));
            b->Post();
        }
        QCOMPARE(b->ApplyUpdates(-1), 1);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("Otro usuario")), qPrintable(messages[0]));
        QCOMPARE(scalar(QStringLiteral("SELECT %1 FROM BP_SINDR WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND RMT_REGI = %2")
                            .arg(column)
                            .arg(branch.toInt()))
                     .toString(),
                 QStringLiteral("EDITADA POR A"));
    }

    // An edit of a column the other editor did not touch still applies.
    void editsOfOtherColumnsBothApply()
    {
        auto other = newServer();
        QCOMPARE(login(*other, QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        TDirectServer first(m_server.get()), second(other.get());
        auto a = dataset(first, QStringLiteral("DtsPBpSindv"), QString(), unionParams(1, 1));
        auto b = dataset(second, QStringLiteral("DtsPBpSindv"), QString(), unionParams(1, 1));
        a->Edit();
        a->FieldByName(QStringLiteral("FEC_FINA")).SetAsDateTime(QDateTime(QDate(2030, 12, 31), QTime(0, 0)));
        a->Post();
        QCOMPARE(a->ApplyUpdates(-1), 0);
        b->Edit();
        b->FieldByName(QStringLiteral("EST_VIGE")).SetAsString(QStringLiteral("I"));
        b->Post();
        // The second dataset still holds the old FEC_FINA. For the apply to succeed, a
        // modification may be matched on its key and the columns it changes, but not on the rest
        // of the row. The checks below find both edits in the table.
        QCOMPARE(b->ApplyUpdates(-1), 0);
        const QString key = QStringLiteral(" FROM BP_SINDV WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND RMT_VIGE = %1")
                                .arg(a->FieldByName(QStringLiteral("RMT_VIGE")).AsInteger());
        QCOMPARE(scalar(QStringLiteral("SELECT EST_VIGE") + key).toString(), QStringLiteral("I"));
        QCOMPARE(SqlDialect::fromDb(scalar(QStringLiteral("SELECT FEC_FINA") + key), ColType::DateTime).toDate(),
                 QDate(2030, 12, 31));
    }

    // DtsPTemporal applies to the one table its command text reads; a log row
    // gets its number from the database.
    void temporalAppliesToItsTable()
    {
        TDirectServer remote(m_server.get());
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM GN_LOGBO"));
        // The condition 1 = 0 brings back the field definitions without any row, a cheap way to
        // get an empty dataset for adding to a log that may be long.
        auto ds = dataset(remote, QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM GN_LOGBO WHERE 1 = 0"));
        QCOMPARE(ds->RecordCount(), 0);
        ds->Append();
        // The fields are set by position, in the column order of GN_LOGBO. RMT_LOGB is not among
        // them, and the positive maximum found at the end shows that the database numbered the
        // row. The text in field 4 looks like a statement, but it is data and must be stored as it
        // is.
        ds->Field(0).SetAsString(QStringLiteral("D"));
        ds->Field(1).SetAsString(QStringLiteral("ADMIN"));
        ds->Field(2).SetAsDateTime(QDateTime(QDate(2024, 7, 1), QTime(8, 0)));
        ds->Field(3).SetAsString(QStringLiteral("BP_SINDC"));
        ds->Field(4).SetAsString(QStringLiteral(" DELETE \r\n FROM BP_SINDC WHERE COD_EMPR = 1"));
        ds->Post();
        QCOMPARE(ds->ApplyUpdates(-1), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GN_LOGBO")), before + 1);
        QVERIFY(scalar(QStringLiteral("SELECT MAX(RMT_LOGB) FROM GN_LOGBO WHERE TAB_LOGB = 'BP_SINDC'")).toInt() > 0);
    }
    // --- rights on the server ---------------------------------------------------

    // An apply the session's rights do not allow is refused row by row with
    // the screen's text and changes nothing; the right a user holds still
    // works. AUDITOR holds query and print only, OPERADOR all but delete.
    void applyFollowsTheRights_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<TUpdateKind>("kind");
        // The exact text expected for the refused row; empty where the user holds the right and
        // the change must go through.
        QTest::addColumn<QString>("refusal");
        QTest::newRow("auditor inserts") << "AUDITOR" << TUpdateKind::ukInsert << QString::fromUtf8(Rights::kNoInsert);
        QTest::newRow("auditor edits") << "AUDITOR" << TUpdateKind::ukModify << QString::fromUtf8(Rights::kNoModify);
        QTest::newRow("auditor deletes") << "AUDITOR" << TUpdateKind::ukDelete << QString::fromUtf8(Rights::kNoDelete);
        QTest::newRow("operator deletes") << "OPERADOR" << TUpdateKind::ukDelete << QString::fromUtf8(Rights::kNoDelete);
        QTest::newRow("operator edits") << "OPERADOR" << TUpdateKind::ukModify << "";
        QTest::newRow("operator inserts") << "OPERADOR" << TUpdateKind::ukInsert << "";
    }
    void applyFollowsTheRights()
    {
        QFETCH(QString, user);
        QFETCH(TUpdateKind, kind);
        QFETCH(QString, refusal);
        QSqlQuery(m_check).exec(QStringLiteral("DELETE FROM BP_SINDC WHERE RMT_CARG >= 60"));
        const QString table = QStringLiteral("SELECT * FROM BP_SINDC ORDER BY COD_EMPR, RMT_SIND, RMT_CARG");
        // Taken before the free position is added. The table must be back in this state after the
        // cleanup, whether the change was refused or not.
        const QString before = rowsText(table);
        auto server = serverAs(user);
        QVERIFY(server);
        const DataPacket shape = server->GetRecords(QStringLiteral("DtsPBpSindc"), QString(), unionParams(1, 1));
        QVERIFY(!shape.rows.empty());
        // The last position: one no director holds, so a delete the rights
        // allow would succeed.
        QSqlQuery(m_check).exec(QStringLiteral("INSERT INTO BP_SINDC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, "
                                               "RMT_CARG, NOM_CARG) VALUES ('ADMIN', '2024-05-02', 'A', 1, 1, 70, 'LIBRE')"));
        const DataPacket rows = server->GetRecords(QStringLiteral("DtsPTemporal"),
                                                   QStringLiteral("SELECT * FROM BP_SINDC WHERE RMT_CARG = 70"), {});
        QCOMPARE(int(rows.rows.size()), 1);
        // The state with position 70 in it. The result of the apply is measured against this text
        // and not against the earlier one, which differs already by the inserted row.
        const QString withFree = rowsText(table);
        Delta d;
        d.fields = shape.fields;
        // An insert fills the current values, a delete the originals and a modification both. The
        // row read through DtsPTemporal is used with the fields of the DtsPBpSindc read, which
        // works because both give the columns of BP_SINDC in the same order.
        DeltaRow row{kind, {}, {}};
        if (kind == TUpdateKind::ukInsert) {
            row.current = position(shape, 60, QStringLiteral("FISCAL"));
        } else {
            row.original = rows.rows[0];
            if (kind == TUpdateKind::ukModify) {
                row.current = row.original;
                row.current[std::size_t(shape.indexOf(QStringLiteral("NOM_CARG")))] = QStringLiteral("CAMBIADO");
            }
        }
        d.rows.push_back(row);
        const ReconcileErrors errors = server->ApplyUpdates(QStringLiteral("DtsPBpSindc"), QString(), d, -1);
        // The result is noted first and the scratch rows are removed next, before the comparisons
        // start. A failing check then does not leave position 60 or 70 behind for the following
        // tests.
        const QString after = rowsText(table);
        QSqlQuery(m_check).exec(QStringLiteral("DELETE FROM BP_SINDC WHERE RMT_CARG >= 60"));
        QCOMPARE(rowsText(table), before);
        if (refusal.isEmpty()) {
            QCOMPARE(int(errors.size()), 0);
            QVERIFY(after != withFree);
            return;
        }
        QCOMPARE(int(errors.size()), 1);
        QCOMPARE(errors[0].row, 0);
        QCOMPARE(errors[0].message, refusal);
        QCOMPARE(after, withFree);
    }

    // EjecutarSQL (the group operations' path) asks the same rights, and
    // GN_LOGBO is never edited nor wiped, whoever asks.
    void ejecutarSQLFollowsTheRights_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("auditor updates") << "AUDITOR" << "UPDATE BP_SINDC SET NOM_CARG = 'X' WHERE COD_EMPR = 1"
                                         << QString::fromUtf8(Rights::kNoModify);
        // The INSERT carries AUDITOR as its user and a free position number, so nothing but the
        // missing right can stop it.
        QTest::newRow("auditor inserts") << "AUDITOR"
                                         << "INSERT INTO BP_SINDC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, "
                                            "RMT_CARG, NOM_CARG) VALUES ('AUDITOR', '2024-05-02', 'A', 1, 1, 60, 'X')"
                                         << QString::fromUtf8(Rights::kNoInsert);
        QTest::newRow("operator deletes") << "OPERADOR" << "DELETE BP_SINDC WHERE COD_EMPR = 1 AND RMT_CARG = 70"
                                          << QString::fromUtf8(Rights::kNoDelete);
        // The same right asked with small letters and with FROM. The server has to recognise the
        // kind of statement whatever its spelling; the row above uses the short form DELETE
        // without FROM.
        QTest::newRow("operator deletes, lower case") << "OPERADOR" << "delete from bp_sindc where rmt_carg = 70"
                                                      << QString::fromUtf8(Rights::kNoDelete);
        QTest::newRow("administrator edits the log") << "ADMIN" << "UPDATE GN_LOGBO SET DES_LOGB = 'nada'"
                                                     << "GN_LOGBO";
        QTest::newRow("administrator wipes the log") << "ADMIN" << "DELETE FROM GN_LOGBO" << "GN_LOGBO";
        QTest::newRow("operator edits") << "OPERADOR" << "UPDATE BP_SINDC SET NOM_CARG = 'OTRO' WHERE RMT_CARG = 70"
                                        << "";
    }
    void ejecutarSQLFollowsTheRights()
    {
        QFETCH(QString, user);
        QFETCH(QString, statement);
        QFETCH(QString, refusal);
        QSqlQuery(m_check).exec(QStringLiteral("DELETE FROM BP_SINDC WHERE RMT_CARG >= 60"));
        QSqlQuery(m_check).exec(QStringLiteral("INSERT INTO BP_SINDC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, "
                                               "RMT_CARG, NOM_CARG) VALUES ('ADMIN', '2024-05-02', 'A', 1, 1, 70, 'LIBRE')"));
        // Makes sure that the log has a row to lose. On an empty table a wipe or an edit would
        // change nothing, and the comparison of the log texts would prove nothing.
        QSqlQuery(m_check).exec(QStringLiteral("INSERT INTO GN_LOGBO (OPE_LOGB, USU_LOGB, TAB_LOGB, DES_LOGB) "
                                               "VALUES ('D', 'ADMIN', 'BP_SINDC', 'una fila')"));
        const QString watched = QStringLiteral("SELECT * FROM BP_SINDC ORDER BY COD_EMPR, RMT_SIND, RMT_CARG");
        const QString log = QStringLiteral("SELECT * FROM GN_LOGBO ORDER BY RMT_LOGB");
        const QString before = rowsText(watched), logBefore = rowsText(log);
        auto server = serverAs(user);
        QVERIFY(server);
        int status = -1;
        const QString message = ejecutar(*server, {Variant(statement)}, &status);
        const QString after = rowsText(watched);
        QSqlQuery(m_check).exec(QStringLiteral("DELETE FROM BP_SINDC WHERE RMT_CARG >= 60"));
        // Compared before the cases part: the log must be the same after the refused statements
        // and also after the operator's permitted edit.
        QCOMPARE(rowsText(log), logBefore);
        if (refusal.isEmpty()) {
            QCOMPARE(status, 0);
            QVERIFY(after != before);
            return;
        }
        QCOMPARE(status, 1);
        QVERIFY2(message.contains(refusal), qPrintable(message));
        QCOMPARE(after, before);
    }

    // A user sees no company but the ones assigned to him: a row of another
    // company is neither changed nor added through any provider.
    void applyKeepsToTheUsersCompanies()
    {
        auto server = serverAs(QStringLiteral("OPERADOR")); // company 1 only
        QVERIFY(server);
        const QString companies = QStringLiteral("SELECT * FROM GN_EMPRE ORDER BY COD_EMPR");
        const QString positions = QStringLiteral("SELECT * FROM BP_SINDC ORDER BY COD_EMPR, RMT_SIND, RMT_CARG");
        const QString before = rowsText(companies), positionsBefore = rowsText(positions);

        // On PostgreSQL the other company's row is not even seen; the edit is
        // made from the administrator's copy.
        QCOMPARE(int(server->GetRecords(QStringLiteral("DtsPTemporal"),
                                        QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = 2"), {})
                         .rows.size()),
                 pg() ? 0 : 1);
        const DataPacket other = m_server->GetRecords(QStringLiteral("DtsPTemporal"),
                                                      QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = 2"), {});
        QCOMPARE(int(other.rows.size()), 1);
        Delta edit;
        edit.fields = other.fields;
        // Original and current start as the same row, and then just the name is changed. The
        // originals match the stored row, so the refusal can come from the company alone and not
        // from a concurrency conflict.
        DeltaRow row{TUpdateKind::ukModify, other.rows[0], other.rows[0]};
        row.current[std::size_t(other.indexOf(QStringLiteral("NOM_EMPR")))] = QStringLiteral("TOMADA");
        edit.rows.push_back(row);
        ReconcileErrors errors = server->ApplyUpdates(QStringLiteral("DtsPTemporal"),
                                                      QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = 2"), edit, -1);
        QCOMPARE(int(errors.size()), 1);
        QCOMPARE(errors[0].message, Rights::companyRefusal(QStringLiteral("OPERADOR"), 2));

        const DataPacket shape = server->GetRecords(QStringLiteral("DtsPBpSindc"), QString(), unionParams(1, 1));
        Delta insert;
        insert.fields = shape.fields;
        Row elsewhere = position(shape, 60, QStringLiteral("INTRUSO"));
        // Two inserts go into one delta, the first moved to company 2 and the second left in
        // company 1. The first is reported as row 0 and the second is stored, so the company is
        // checked for each row and not once for the request.
        elsewhere[std::size_t(shape.indexOf(QStringLiteral("COD_EMPR")))] = qint16(2);
        insert.rows.push_back(DeltaRow{TUpdateKind::ukInsert, {}, elsewhere});
        insert.rows.push_back(DeltaRow{TUpdateKind::ukInsert, {}, position(shape, 61, QStringLiteral("PROPIO"))});
        errors = server->ApplyUpdates(QStringLiteral("DtsPBpSindc"), QString(), insert, -1);
        QCOMPARE(int(errors.size()), 1);
        QCOMPARE(errors[0].row, 0);
        QCOMPARE(errors[0].message, Rights::companyRefusal(QStringLiteral("OPERADOR"), 2));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDC WHERE RMT_CARG = 61 AND COD_EMPR = 1")), 1);
        QSqlQuery(m_check).exec(QStringLiteral("DELETE FROM BP_SINDC WHERE RMT_CARG >= 60"));
        QCOMPARE(rowsText(companies), before);
        QCOMPARE(rowsText(positions), positionsBefore);
    }

    // The audit table through a provider: anyone adds a row, nobody edits or
    // deletes one.
    void logRowsAreAppendOnly()
    {
        // AUDITOR has no right to insert, as applyFollowsTheRights shows, and still the log row
        // must be accepted. The log is exempt from the profile for adding.
        auto server = serverAs(QStringLiteral("AUDITOR"));
        QVERIFY(server);
        const QString sql = QStringLiteral("SELECT * FROM GN_LOGBO WHERE TAB_LOGB = 'BP_SINDV'");
        DataPacket shape = server->GetRecords(QStringLiteral("DtsPTemporal"), sql, {});
        Delta add;
        add.fields = shape.fields;
        Row r(shape.fields.size());
        r[std::size_t(shape.indexOf(QStringLiteral("OPE_LOGB")))] = QStringLiteral("E");
        r[std::size_t(shape.indexOf(QStringLiteral("USU_LOGB")))] = QStringLiteral("AUDITOR");
        r[std::size_t(shape.indexOf(QStringLiteral("TAB_LOGB")))] = QStringLiteral("BP_SINDV");
        add.rows.push_back(DeltaRow{TUpdateKind::ukInsert, {}, r});
        QCOMPARE(int(server->ApplyUpdates(QStringLiteral("DtsPTemporal"), sql, add, -1).size()), 0);

        const DataPacket written = server->GetRecords(QStringLiteral("DtsPTemporal"), sql, {});
        QVERIFY(!written.rows.empty());
        const QString before = rowsText(QStringLiteral("SELECT * FROM GN_LOGBO ORDER BY RMT_LOGB"));
        // The change is tried as ADMIN, whose profile allows edits and deletes elsewhere. What
        // refuses it is then the rule for this table, and both messages are checked for its name.
        auto admin = serverAs(QStringLiteral("ADMIN"));
        QVERIFY(admin);
        Delta change;
        change.fields = written.fields;
        DeltaRow edit{TUpdateKind::ukModify, written.rows[0], written.rows[0]};
        edit.current[std::size_t(written.indexOf(QStringLiteral("DES_LOGB")))] = QStringLiteral("reescrito");
        change.rows.push_back(edit);
        change.rows.push_back(DeltaRow{TUpdateKind::ukDelete, written.rows[0], {}});
        // With -1 the apply goes on after the refused edit, so the delete is judged too and two
        // errors come back.
        const ReconcileErrors errors = admin->ApplyUpdates(QStringLiteral("DtsPTemporal"), sql, change, -1);
        QCOMPARE(int(errors.size()), 2);
        for (const ReconcileError &e : errors)
            QVERIFY2(e.message.contains(QStringLiteral("GN_LOGBO")), qPrintable(e.message));
        QCOMPARE(rowsText(QStringLiteral("SELECT * FROM GN_LOGBO ORDER BY RMT_LOGB")), before);
    }
    // --- hostile statements --------------------------------------------------------

    // What a hostile client sends through the read provider and EjecutarSQL:
    // each is refused, and neither the accounts, the rights, the log nor the
    // union tables change. Reads run as the lowest-rights user, statements as
    // the administrator (so that no right of the profile stops them).
    void hostileStatementsAreRefused_data()
    {
        QTest::addColumn<QString>("path"); // "read" or "exec"
        QTest::addColumn<QString>("sql");
        // A string literal passed as const char* ends at its first NUL, which would cut off the
        // second statement. The texts with a NUL are therefore joined as QStrings, which keep
        // their length.
        const QChar nul(0);
        // PostgreSQL ends a -- comment at a carriage return, SQLite goes on to the line feed. The
        // text holds two statements for the one and a single statement for the other, and must be
        // refused on both.
        QTest::newRow("second statement after a comment ended by a carriage return")
            << "read" << "SELECT 1 FROM GN_EMPRE --\r; UPDATE GN_UPROG SET PER_BORR = 'S'";
        QTest::newRow("statement after a NUL") << "read"
                                               << QStringLiteral("SELECT 1 FROM GN_EMPRE") + nul +
                                                      QStringLiteral("; DELETE FROM BP_SINDC");
        QTest::newRow("control character") << "read" << "SELECT 1\x1a FROM GN_EMPRE";
        // A quoted name in small letters still means the same column. Comparing just the unquoted
        // or upper-case spelling would let it through, and the same goes for the table names in
        // the "exec" rows.
        QTest::newRow("hash by its quoted name") << "read" << "SELECT \"pas_hash\" FROM GN_USUAR";
        QTest::newRow("hash in a sub-select") << "read" << "SELECT (SELECT MAX(PAS_HASH) FROM GN_USUAR) FROM GN_EMPRE";
        // The text starts with WITH, as a read may, but its main statement is a DELETE. The first
        // word alone does not tell a read from a write.
        QTest::newRow("write inside WITH") << "read" << "WITH X AS (SELECT 1) DELETE FROM BP_SINDC";
        QTest::newRow("rights written inside WITH") << "read" << "WITH X AS (SELECT 1) UPDATE GN_UPROG SET PER_BORR = 'S'";
        QTest::newRow("a plain delete as a read") << "read" << "DELETE FROM BP_SINDC";
        QTest::newRow("rights by a quoted name") << "exec" << "UPDATE \"gn_uprog\" SET PER_BORR = 'S'";
        QTest::newRow("hash copied to another account")
            << "exec" << "UPDATE GN_USUAR SET PAS_HASH = (SELECT PAS_HASH FROM GN_USUAR WHERE COD_USUA = 'ADMIN')";
        QTest::newRow("second statement after a carriage-return comment")
            << "exec" << "DELETE FROM BP_SINDC WHERE 1 = 0 --\r; UPDATE GN_UPROG SET PER_BORR = 'S'";
        QTest::newRow("statement after a NUL, executed")
            << "exec" << QStringLiteral("DELETE FROM BP_SINDC WHERE 1 = 0") + nul + QStringLiteral("; DELETE FROM GN_LOGBO");
        QTest::newRow("rights through WITH, executed") << "exec" << "WITH X AS (SELECT 1) UPDATE GN_UPROG SET PER_BORR = 'S'";
        QTest::newRow("log forged") << "exec" << "UPDATE GN_LOGBO SET USU_LOGB = 'NADIE'";
        QTest::newRow("log wiped") << "exec" << "DELETE GN_LOGBO";
        QTest::newRow("log wiped by a quoted name") << "exec" << "DELETE FROM \"gn_logbo\"";
    }
    void hostileStatementsAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(QString, sql);
        // One row at least, so that the statements that would edit or empty the log have something
        // to change and the comparison can notice it.
        QSqlQuery(m_check).exec(QStringLiteral("INSERT INTO GN_LOGBO (OPE_LOGB, USU_LOGB, TAB_LOGB, DES_LOGB) "
                                               "VALUES ('D', 'ADMIN', 'BP_SINDC', 'una fila')"));
        const QStringList watched{QStringLiteral("SELECT * FROM GN_USUAR ORDER BY COD_USUA"),
                                  QStringLiteral("SELECT * FROM GN_UPROG ORDER BY COD_USUA, COD_PROG"),
                                  QStringLiteral("SELECT * FROM GN_UEMPR ORDER BY COD_USUA, COD_EMPR"),
                                  QStringLiteral("SELECT * FROM GN_LOGBO ORDER BY RMT_LOGB"),
                                  QStringLiteral("SELECT * FROM BP_SINDC ORDER BY COD_EMPR, RMT_SIND, RMT_CARG")};
        QStringList before;
        for (const QString &q : watched)
            before << rowsText(q);
        if (path == QLatin1String("read")) {
            auto server = serverAs(QStringLiteral("AUDITOR"));
            QVERIFY(server);
            // The read path refuses by throwing, while EjecutarSQL in the other branch returns
            // status 1 and a message. Either way the tables are compared at the end.
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, server->GetRecords(QStringLiteral("DtsPTemporal"), sql, {}));
            // The session serves the next request.
            QCOMPARE(int(server->GetRecords(QStringLiteral("DtsGnEmpre"), QString(),
                                            {ParamValue{QStringLiteral("PSM_COD_EMPR"), TFieldType::ftSmallint,
                                                        Variant(qint16(1))}})
                             .rows.size()),
                     1);
        } else {
            auto server = serverAs(QStringLiteral("ADMIN"));
            QVERIFY(server);
            int status = -1;
            const QString message = ejecutar(*server, {Variant(sql)}, &status);
            QCOMPARE(status, 1);
            QVERIFY(!message.isEmpty());
        }
        for (int i = 0; i < watched.size(); ++i)
            QCOMPARE(rowsText(watched[i]), before[i]);
    }
    // On PostgreSQL a session's statements run as the schema's session role,
    // which is no superuser, and another company's rows stay out of reach of
    // a statement too.
    void statementsKeepToTheUsersCompanies()
    {
        if (!pg())
            QSKIP("only PostgreSQL keeps a statement to the user's companies");
        auto server = serverAs(QStringLiteral("OPERADOR"));
        QVERIFY(server);
        // Asks the server's own connection and not m_check, because the role is set for each
        // session and m_check works under a different one.
        QSqlQuery who(server->sessionDatabase());
        QVERIFY(who.exec(QStringLiteral("SELECT current_user, rolsuper FROM pg_roles WHERE rolname = current_user")));
        QVERIFY(who.next());
        QVERIFY2(who.value(0).toString().endsWith(QStringLiteral("_sesion")), qPrintable(who.value(0).toString()));
        QCOMPARE(who.value(1).toBool(), false);
        // Releases the result before the server uses the same connection for the next statement.
        who.finish();

        const QString before = rowsText(QStringLiteral("SELECT * FROM GN_EMPRE ORDER BY COD_EMPR"));
        int status = -1;
        // The UPDATE has no WHERE and succeeds with status 0, yet it touches one company of the
        // two. Rows of the other company are not refused; they are simply out of the statement's
        // sight.
        ejecutar(*server, {Variant("UPDATE GN_EMPRE SET NOM_EMPR = 'TOMADA'")}, &status);
        QCOMPARE(status, 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE WHERE NOM_EMPR = 'TOMADA'")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE WHERE COD_EMPR = 2 AND NOM_EMPR = 'TOMADA'")), 0);
        // Puts back the demo name of company 1, which must be spelled as the login test expects
        // it. The text comparison below confirms that nothing else in the table has changed.
        QSqlQuery(m_check).exec(QStringLiteral("UPDATE GN_EMPRE SET NOM_EMPR = 'Industrias Andinas S.A.' WHERE COD_EMPR = 1"));
        QCOMPARE(rowsText(QStringLiteral("SELECT * FROM GN_EMPRE ORDER BY COD_EMPR")), before);
    }
    // A column that may be null is still matched when its original value was
    // null, and a null that someone else filled in since is noticed.
    void nullOriginalsAreMatched()
    {
        QSqlQuery(m_check).exec(QStringLiteral("DELETE FROM BP_SINDR WHERE RMT_REGI >= 90"));
        // One row for each outcome: 90 is edited, 91 deleted, and 92 deleted after someone else
        // has changed it. The street is left out of the INSERT and is therefore null in all three.
        for (int regi : {90, 91, 92})
            QSqlQuery(m_check).exec(QStringLiteral("INSERT INTO BP_SINDR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, "
                                                   "RMT_REGI, NOM_REGI) VALUES ('ADMIN', '2024-05-02', 'A', 1, 1, %1, "
                                                   "'REGIONAL %1')").arg(regi));
        const DataPacket p = m_server->GetRecords(QStringLiteral("DtsPBpSindr"), QString(), unionParams(1, 1));
        const std::size_t regi = std::size_t(p.indexOf(QStringLiteral("RMT_REGI")));
        const std::size_t street = std::size_t(p.indexOf(QStringLiteral("DIR_REGI")));
        // Returns a copy of the row with that branch number, or an empty Row if it was not read,
        // so the check below can tell a missing row from one with a null street.
        auto rowOf = [&](int n) {
            for (const Row &r : p.rows)
                if (r[regi].toInt() == n)
                    return r;
            return Row();
        };
        QVERIFY(!rowOf(90).empty() && rowOf(90)[street].isNull());
        // Someone else fills in 92's street after it was read.
        QSqlQuery(m_check).exec(QStringLiteral("UPDATE BP_SINDR SET DIR_REGI = 'OTRA' WHERE RMT_REGI = 92"));
        Delta d;
        d.fields = p.fields;
        // The original street is null. In SQL "DIR_REGI = NULL" is not true for any row, so the
        // server has to ask with IS NULL, or this edit would find no row and be reported as a
        // conflict.
        DeltaRow edit{TUpdateKind::ukModify, rowOf(90), rowOf(90)};
        edit.current[street] = QStringLiteral("CALLE 1");
        d.rows.push_back(edit);
        d.rows.push_back(DeltaRow{TUpdateKind::ukDelete, rowOf(91), {}});
        d.rows.push_back(DeltaRow{TUpdateKind::ukDelete, rowOf(92), {}});
        // Rows 0 and 1 are applied. Row 2 says that the street of 92 was null, but the table now
        // holds 'OTRA', so the delete matches nothing, is reported as an error with index 2 and
        // leaves the row in place.
        const ReconcileErrors errors = m_server->ApplyUpdates(QStringLiteral("DtsPBpSindr"), QString(), d, -1);
        QCOMPARE(int(errors.size()), 1);
        QCOMPARE(errors[0].row, 2);
        QCOMPARE(scalar(QStringLiteral("SELECT DIR_REGI FROM BP_SINDR WHERE RMT_REGI = 90")).toString(),
                 QStringLiteral("CALLE 1"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDR WHERE RMT_REGI = 91")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDR WHERE RMT_REGI = 92")), 1);
        QSqlQuery(m_check).exec(QStringLiteral("DELETE FROM BP_SINDR WHERE RMT_REGI >= 90"));
    }
};
