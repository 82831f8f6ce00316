// The column table, the SQLite guards that keep values to what PostgreSQL
// accepts, password hashing, statement scanning and opening the databases.
#include "TempRoot.h"

#include <sys/stat.h>
#include "platform/Exceptions.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/PasswordHash.h"
#include "server/Schema.h"
#include "server/ServerSql.h"

#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class ServerSchemaTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QSqlDatabase m_db; // schema only, no rows

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("schema-test"));
        m_db.setDatabaseName(m_dir.filePath(QStringLiteral("s.db")));
        QVERIFY(m_db.open());
        Schema::createSchema(m_db, Engine::Sqlite);
        // The guards of single columns, on rows that name no other rows.
        QVERIFY(QSqlQuery(m_db).exec(QStringLiteral("PRAGMA foreign_keys = OFF")));
    }

    void cleanupTestCase() { Database::close(m_db); }

    void columnTableIsConsistent()
    {
        static const QRegularExpression tableName(QStringLiteral("^[A-Z]{2}_[A-Z]{5}$"));
        static const QRegularExpression columnName(QStringLiteral("^[A-Z]{3}_[A-Z0-9]{4}$"));
        QStringList seen;
        for (const Schema::Table &t : Schema::tables()) {
            QVERIFY2(tableName.match(t.name).hasMatch(), qPrintable(t.name));
            QVERIFY2(!seen.contains(t.name), qPrintable(t.name));
            seen << t.name;
            QVERIFY2(!t.key.isEmpty(), qPrintable(t.name));
            QStringList names;
            for (const Schema::Column &c : t.columns) {
                QVERIFY2(columnName.match(c.name).hasMatch(), qPrintable(t.name + QLatin1Char('.') + c.name));
                QVERIFY2(!names.contains(c.name), qPrintable(t.name + QLatin1Char('.') + c.name));
                names << c.name;
                QVERIFY(c.type != ColType::Text || c.size > 0);
            }
            for (const QString &k : t.key) {
                const Schema::Column *c = Schema::column(t, k);
                QVERIFY2(c && (c->required || c->type == ColType::Identity), qPrintable(t.name + QLatin1Char('.') + k));
            }
        }
        QVERIFY(Schema::column(QStringLiteral("bp_sinda"), QStringLiteral("nro_cont")));
        QVERIFY(!Schema::column(QStringLiteral("BP_SINDA"), QStringLiteral("NOM_SIND")));
    }

    // Types of the columns that the screens' statements compare.
    void columnTypes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::newRow("union number") << "BP_SINDI" << "RMT_SIND" << int(ColType::Integer) << 0;
        QTest::newRow("company") << "BP_SINDA" << "COD_EMPR" << int(ColType::SmallInt) << 0;
        QTest::newRow("employee") << "BP_SINDA" << "COD_EMPL" << int(ColType::Float) << 0;
        QTest::newRow("contract number is text") << "NM_CONTR" << "NRO_CONT" << int(ColType::Text) << 12;
        QTest::newRow("job code is text (UPPER LIKE)") << "NM_CONTR" << "COD_CARG" << int(ColType::Text) << 10;
        QTest::newRow("cost centre is a number") << "NM_CONTR" << "COD_CCOS" << int(ColType::Integer) << 0;
        QTest::newRow("tree level codes are numbers") << "NM_CONTR" << "COD_NIV7" << int(ColType::Integer) << 0;
        QTest::newRow("hiring date") << "NM_CONTR" << "FEC_INGR" << int(ColType::DateTime) << 0;
        QTest::newRow("internal code is text") << "BI_EMPLE" << "COD_INTE" << int(ColType::Text) << 20;
        QTest::newRow("objectives") << "BP_SINDO" << "SIN_OBJE" << int(ColType::Memo) << 0;
        QTest::newRow("logo") << "BP_SINDL" << "SIN_LOGO" << int(ColType::Blob) << 0;
        QTest::newRow("note subject") << "GN_NOTAS" << "TEM_NOTA" << int(ColType::Text) << 50;
    }
    void columnTypes()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, type);
        QFETCH(int, size);
        const Schema::Column *c = Schema::column(table, column);
        QVERIFY(c);
        QCOMPARE(int(c->type), type);
        QCOMPARE(c->size, size);
    }

    void engineDdl()
    {
        const QString pg = Schema::createTableSql(*Schema::table(QStringLiteral("BP_SINDA")), Engine::Postgres);
        QVERIFY(pg.contains(QLatin1String("FFI_FUEF TIMESTAMP")));
        QVERIFY(pg.contains(QLatin1String("COD_EMPR SMALLINT NOT NULL")));
        QVERIFY(pg.contains(QLatin1String("COD_EMPL DOUBLE PRECISION NOT NULL")));
        QVERIFY(pg.contains(QLatin1String("PRIMARY KEY (COD_EMPR, RMT_SIND, COD_EMPL, NRO_CONT)")));
        QVERIFY(!pg.contains(QLatin1String("CHECK")));
        const QString lite = Schema::createTableSql(*Schema::table(QStringLiteral("BP_SINDA")), Engine::Sqlite);
        QVERIFY(lite.contains(QLatin1String("FFI_FUEF TEXT CHECK")));
        QVERIFY(lite.contains(QLatin1String("PRIMARY KEY (COD_EMPR, RMT_SIND, COD_EMPL, NRO_CONT)")));
    }

    // Every reference names existing columns of the same types and the whole
    // key of its parent (what a foreign key needs on both engines), and its
    // table's DDL declares it. A union's owned tables are deleted in an order
    // in which no row names a row deleted before it.
    void referencesAreSound()
    {
        QVERIFY(!Schema::references().empty());
        for (const Schema::Reference &r : Schema::references()) {
            const QString what = r.table + QStringLiteral(" -> ") + r.parent;
            const Schema::Table *table = Schema::table(r.table);
            const Schema::Table *parent = Schema::table(r.parent);
            QVERIFY2(table && parent, qPrintable(what));
            QCOMPARE(r.columns.size(), r.parentColumns.size());
            QStringList key = parent->key, named = r.parentColumns;
            key.sort();
            named.sort();
            QVERIFY2(key == named, qPrintable(what));
            for (int i = 0; i < r.columns.size(); ++i) {
                const Schema::Column *c = Schema::column(*table, r.columns[i]);
                const Schema::Column *p = Schema::column(*parent, r.parentColumns[i]);
                QVERIFY2(c && p, qPrintable(what + QLatin1Char(' ') + r.columns[i]));
                QVERIFY2(c->type == p->type && c->size == p->size, qPrintable(what + QLatin1Char(' ') + r.columns[i]));
            }
            for (Engine engine : {Engine::Sqlite, Engine::Postgres})
                QVERIFY2(Schema::createTableSql(*table, engine)
                             .contains(QStringLiteral("FOREIGN KEY (%1) REFERENCES %2 (%3)")
                                           .arg(r.columns.join(QStringLiteral(", ")), r.parent,
                                                r.parentColumns.join(QStringLiteral(", ")))),
                         qPrintable(what));
        }
        for (const Schema::Table &owner : Schema::tables()) {
            const std::vector<const Schema::Detail *> owned = Schema::detailsOf(owner.name);
            for (std::size_t later = 0; later < owned.size(); ++later)
                for (std::size_t earlier = 0; earlier < later; ++earlier)
                    for (const Schema::Reference *r : Schema::referencesFrom(owned[later]->table))
                        QVERIFY2(r->parent != owned[earlier]->table,
                                 qPrintable(owned[later]->table + QStringLiteral(" names ") + r->parent
                                            + QStringLiteral(", deleted before it")));
        }
    }

    // SQLite refuses what PostgreSQL would refuse, and date-times that are
    // not in the canonical text form.
    void sqliteGuards_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("date") << "FFI_FUEF" << QVariant("2024-01-31") << true;
        QTest::newRow("date-time") << "FFI_FUEF" << QVariant("2024-01-31 10:20:30") << true;
        QTest::newRow("midnight written with its time") << "FFI_FUEF" << QVariant("2024-01-31 00:00:00") << false;
        QTest::newRow("ISO form with T") << "FFI_FUEF" << QVariant("2024-01-31T10:20:30") << false;
        QTest::newRow("milliseconds") << "FFI_FUEF" << QVariant("2024-01-31 10:20:30.000") << false;
        QTest::newRow("day first") << "FFI_FUEF" << QVariant("31/01/2024") << false;
        QTest::newRow("text at its width") << "NRO_CONT" << QVariant("123456789012") << true;
        QTest::newRow("text over its width") << "NRO_CONT" << QVariant("1234567890123") << false;
        QTest::newRow("number into a text column") << "NRO_CONT" << QVariant(77) << true;
        QTest::newRow("word into a number column") << "RMT_NIVE" << QVariant("tres") << false;
        QTest::newRow("digits into a number column") << "RMT_NIVE" << QVariant("3") << true;
        QTest::newRow("fraction into an integer column") << "RMT_NIVE" << QVariant(2.5) << false;
        QTest::newRow("small integer out of range") << "COD_ARBO" << QVariant(40000) << false;
        QTest::newRow("word into a float column") << "COD_EMPL" << QVariant("diez") << false;
    }
    void sqliteGuards()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        QSqlQuery(m_db).exec(QStringLiteral("DELETE FROM BP_SINDA"));
        QSqlQuery q(m_db);
        QVERIFY(q.prepare(QStringLiteral(
            "INSERT INTO BP_SINDA (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, RMT_REGI, COD_EMPL, NRO_CONT, "
            "EST_VIGE) VALUES ('U', '2024-01-01', 'A', 1, 1, 1, 5, '1', 'A')")));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QSqlQuery u(m_db);
        QVERIFY(u.prepare(QStringLiteral("UPDATE BP_SINDA SET %1 = ?").arg(column)));
        u.addBindValue(value);
        QCOMPARE(u.exec(), accepted);
    }

    void dateText_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("midnight is a date") << QDateTime(QDate(2024, 3, 1), QTime(0, 0)) << "2024-03-01";
        QTest::newRow("time kept to the second") << QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7, 450)) << "2024-03-01 09:05:07";
    }
    void dateText()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, text);
        QCOMPARE(SqlDialect::dateTimeText(value), text);
        QCOMPARE(SqlDialect::toDb(value, ColType::DateTime, Engine::Postgres).toString(), text);
        QCOMPARE(SqlDialect::parseDateTime(text), QDateTime(value.date(), QTime(value.time().hour(), value.time().minute(), value.time().second())));
        QVERIFY_THROWS_EXCEPTION(EConvertError, SqlDialect::toDb(QStringLiteral("31/02/2024"), ColType::DateTime, Engine::Sqlite));
    }

    void passwordHash()
    {
        const QString h1 = PasswordHash::hash(QStringLiteral("clave secreta ñ"));
        const QString h2 = PasswordHash::hash(QStringLiteral("clave secreta ñ"));
        QVERIFY(h1.startsWith(QLatin1String("$argon2id$")));
        QVERIFY(h1 != h2); // salted
        QVERIFY(!h1.contains(QLatin1String("clave")));
        QVERIFY(PasswordHash::verify(h1, QStringLiteral("clave secreta ñ")));
        QVERIFY(PasswordHash::verify(h2, QStringLiteral("clave secreta ñ")));
        QVERIFY(!PasswordHash::verify(h1, QStringLiteral("clave secreta n")));
        QVERIFY(!PasswordHash::verify(h1, QString()));
        QVERIFY(!PasswordHash::verify(QString(), QStringLiteral("x")));
        QVERIFY(!PasswordHash::verify(QStringLiteral("clave secreta ñ"), QStringLiteral("clave secreta ñ")));
    }

    void singleStatement_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("single");
        QTest::newRow("plain") << "SELECT * FROM BP_SINDI" << true;
        QTest::newRow("trailing semicolon") << "SELECT * FROM BP_SINDI ; " << true;
        QTest::newRow("semicolon then comment") << "SELECT 1; -- done" << true;
        QTest::newRow("semicolon inside text") << "SELECT * FROM GN_NOTAS WHERE TEM_NOTA = 'a; b'" << true;
        QTest::newRow("doubled quote then semicolon in text") << "SELECT 'it''s; fine' FROM GN_EMPRE" << true;
        QTest::newRow("semicolon in a quoted name") << "SELECT 1 AS \"a;b\" FROM GN_EMPRE" << true;
        QTest::newRow("semicolon in a comment") << "SELECT 1 /* a; b */ FROM GN_EMPRE" << true;
        QTest::newRow("semicolon in dollar quotes") << "SELECT $q$ a; b $q$ FROM GN_EMPRE" << true;
        QTest::newRow("escaped quote in E text") << "SELECT E'a\\'; DROP TABLE X' FROM GN_EMPRE" << true;
        QTest::newRow("second statement") << "SELECT 1; DROP TABLE BP_SINDI" << false;
        QTest::newRow("second statement after text") << "SELECT 'x'; DELETE FROM BP_SINDI" << false;
        QTest::newRow("quote closed early") << "SELECT 'a'';' ; DELETE FROM BP_SINDI" << false;
        QTest::newRow("two semicolons") << "SELECT 1;;" << false;
    }
    void singleStatement()
    {
        QFETCH(QString, sql);
        QFETCH(bool, single);
        bool ok = true;
        try {
            ServerSql::requireSingleStatement(sql);
        } catch (const EDatabaseError &) {
            ok = false;
        }
        QCOMPARE(ok, single);
    }

    void parameterNames_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("typed names") << "SELECT * FROM X WHERE A = :PSM_COD_EMPR AND B = :pfl_cod_empl"
                                     << QStringList{"PSM_COD_EMPR", "PFL_COD_EMPL"};
        QTest::newRow("repeated once") << "WHERE (F LIKE :P_FOR_NOTA) OR (G LIKE :P_FOR_NOTA)" << QStringList{"P_FOR_NOTA"};
        QTest::newRow("cast and quoted colon") << "SELECT '10:30', A::text FROM X WHERE B = :B1" << QStringList{"B1"};
        QTest::newRow("in a comment") << "SELECT 1 -- :NOT_ME\n FROM X" << QStringList{};
        QTest::newRow("workflow insert") << "VALUES ('ADMIN',:ACTHORA,'A',1,2)" << QStringList{"ACTHORA"};
    }
    void parameterNames()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        QCOMPARE(ServerSql::parameterNames(sql), names);
    }

    void typedValues()
    {
        QCOMPARE(ServerSql::typedValue(QStringLiteral("PST_NRO_CONT"), 12).toString(), QStringLiteral("12"));
        QCOMPARE(ServerSql::typedValue(QStringLiteral("PST_NRO_CONT"), 12.0).toString(), QStringLiteral("12"));
        QCOMPARE(ServerSql::typedValue(QStringLiteral("PIN_RMT_SIND"), QStringLiteral(" 7 ")).toLongLong(), 7);
        QCOMPARE(ServerSql::typedValue(QStringLiteral("PFL_COD_EMPL"), QStringLiteral("1010000097")).toDouble(), 1010000097.0);
        QVERIFY(ServerSql::typedValue(QStringLiteral("PSM_COD_EMPR"), QVariant()).isNull());
        QVERIFY_THROWS_EXCEPTION(EConvertError, ServerSql::typedValue(QStringLiteral("PSM_COD_EMPR"), QStringLiteral("uno")));
        QVERIFY_THROWS_EXCEPTION(EConvertError, ServerSql::typedValue(QStringLiteral("PIN_RMT_SIND"), 2.5));
        QVERIFY_THROWS_EXCEPTION(EConvertError, ServerSql::typedValue(QStringLiteral("PFL_COD_EMPL"), QStringLiteral("x")));
        QCOMPARE(ServerSql::typedValue(QStringLiteral("P_ACT_HORA"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))).toString(),
                 QStringLiteral("2024-01-02 03:04:05"));
    }

    // The embedded file is created under the data root with the demo data,
    // once, owner-only with its journal files whatever the umask; every open
    // has its own connection.
    void embeddedDatabase()
    {
        TempRoot root;
        const mode_t umaskBefore = ::umask(022);
        const QString path = Database::embeddedPath();
        QCOMPARE(path, root.path() + QStringLiteral("/zdblocal/zelta.db"));
        QVERIFY(!QFileInfo::exists(path));
        QSqlDatabase a = Database::openEmbedded();
        ::umask(umaskBefore);
        QVERIFY(QFileInfo::exists(path));
        const auto mode = [](const QString &file) {
            struct stat st {};
            return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        QCOMPARE(mode(root.path() + QStringLiteral("/zdblocal")), 0700);
        for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
            QCOMPARE(mode(file), 0600);
        QSqlDatabase b = Database::openEmbedded();
        QVERIFY(a.connectionName() != b.connectionName());
        QVERIFY(!Database::ensureDemoDatabase(b)); // already there
        QSqlQuery q(b);
        // Every connection checks the references, and the demo rows keep them.
        QVERIFY(q.exec(QStringLiteral("PRAGMA foreign_keys")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QVERIFY(q.exec(QStringLiteral("PRAGMA foreign_key_check")));
        QVERIFY(!q.next());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE")) && q.next());
        QCOMPARE(q.value(0).toInt(), DemoData::kDemoEmployees);
        QSqlQuery u(a);
        QVERIFY(u.exec(QStringLiteral("SELECT PAS_HASH FROM GN_USUAR WHERE COD_USUA = 'ADMIN'")) && u.next());
        QVERIFY(PasswordHash::verify(u.value(0).toString(), DemoData::demoPassword()));
        // The demo union's logo is a picture the screen can show.
        QVERIFY(u.exec(QStringLiteral("SELECT SIN_LOGO FROM BP_SINDL")) && u.next());
        QImage logo;
        QVERIFY(logo.loadFromData(u.value(0).toByteArray(), "PNG"));
        QCOMPARE(logo.size(), QSize(1, 1));
        q = QSqlQuery();
        u = QSqlQuery();
        const QString name = a.connectionName();
        Database::close(a);
        Database::close(b);
        QVERIFY(!QSqlDatabase::contains(name));
    }

    void demoPasswordFromEnvironment()
    {
        qputenv("ZELTA_DEMO_PASSWORD", "otra-clave");
        QCOMPARE(DemoData::demoPassword(), QStringLiteral("otra-clave"));
        qunsetenv("ZELTA_DEMO_PASSWORD");
        QCOMPARE(DemoData::demoPassword(), QStringLiteral("zelta-demo"));
    }

    void postgresUrlRefusals_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("message");
        QTest::newRow("password in the URL") << "postgresql://zelta:secreto@127.0.0.1:5432/rrhh" << "must not carry a password";
        QTest::newRow("other scheme") << "mysql://zelta@127.0.0.1/rrhh" << "Not a PostgreSQL URL";
        QTest::newRow("unknown option") << "postgresql://zelta@127.0.0.1/rrhh?host=evil" << "Unknown database URL option";
        QTest::newRow("option smuggling") << "postgresql://zelta@127.0.0.1/rrhh?sslmode=disable%20host%3Devil"
                                          << "Invalid value";
        QTest::newRow("nobody listening") << "postgresql://zelta@127.0.0.1:1/rrhh?connect_timeout=2"
                                          << "Cannot open the PostgreSQL database";
    }
    void postgresUrlRefusals()
    {
        QFETCH(QString, url);
        QFETCH(QString, message);
        try {
            Database::openPostgres(url);
            QFAIL("opened");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            QVERIFY(!e.message().contains(QLatin1String("secreto")));
        }
    }
};

QTEST_GUILESS_MAIN(ServerSchemaTest)
#include "tst_server_schema.moc"
