// The audit trail of a dataset: edit and delete rows of GN_LOGBO, the key and
// reported fields, the chained before-events, the preparation errors, and the
// log dataset of each dataset kind.

#include "MemoryAppServer.h"

#include "data/USClientDataSet.h"
#include "data/USQuery.h"
#include "data/ZDatasetLog.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Runs TZDatasetLog on datasets fed from memory and compares the audit rows it writes. Editing or
// deleting in a dataset fires its before-events, where the log has hooked itself in; it describes
// the record, and the new row travels through a log dataset to DtsPTemporal, where LogServer keeps
// it in logRows. An error raised in a before-event stops the operation, so the failure tests also
// check that the main table is unchanged. The direct query has no such server and writes to a real
// SQLite table.
const QString kMain = QStringLiteral("DtsPBpSindi");
const QString kTemp = QStringLiteral("DtsPTemporal");
const QDateTime kServerTime(QDate(2024, 5, 6), QTime(7, 8, 9));

// The memory server with a GN_LOGBO behind DtsPTemporal: opening it gives no
// rows, and every inserted row is kept in `logRows`.
class LogServer : public MemoryAppServer {
public:
    std::vector<Row> logRows;
    QStringList logCommands;
    bool refuseLog = false;

    // Requests for other providers go on to the base class. For the log provider the command text
    // is recorded and only the column definitions come back, so a log dataset can add rows but
    // never sees earlier ones.
    DataPacket GetRecords(const QString &provider, const QString &commandText, const ParamList &p) override
    {
        if (provider != kTemp)
            return MemoryAppServer::GetRecords(provider, commandText, p);
        logCommands << commandText;
        return DataPacket{tables[kTemp].fields, {}};
    }
    // Keeps the current values of each delta row sent to the log provider. The refusal is thrown
    // before anything is stored, and the empty result reports that no row was rejected.
    ReconcileErrors ApplyUpdates(const QString &provider, const QString &commandText, const Delta &delta,
                                 int maxErrors) override
    {
        if (provider != kTemp)
            return MemoryAppServer::ApplyUpdates(provider, commandText, delta, maxErrors);
        if (refuseLog)
            throw Exception(QStringLiteral("GN_LOGBO is full"));
        for (const DeltaRow &r : delta.rows)
            logRows.push_back(r.current);
        return {};
    }
};

// The order counts, because the tests read log rows by index: 0 operation, 1 user, 2 time, 3
// table, 4 description, 6 computer, 7 employee and 8 RMT_LOGB. A column inserted in the middle
// would shift these checks.
std::vector<FieldDef> logColumns()
{
    return {{"OPE_LOGB", TFieldType::ftString, 1},  {"USU_LOGB", TFieldType::ftString, 8},
            {"FEC_LOGB", TFieldType::ftDateTime},   {"TAB_LOGB", TFieldType::ftString, 30},
            {"DES_LOGB", TFieldType::ftMemo},       {"IPS_LOGB", TFieldType::ftString, 255},
            {"EQU_LOGB", TFieldType::ftString, 100}, {"COD_EMPL", TFieldType::ftFloat},
            {"RMT_LOGB", TFieldType::ftInteger}};
}

template <class DS>
struct Fixture {
    // The order of these members matters. The remote points at the server and the log is attached
    // to the dataset, and members are destroyed in reverse, so the log goes first and the server
    // last.
    LogServer server;
    TDirectServer remote{&server};
    DS ds;
    TZDatasetLog log;

    Fixture()
    {
        // Fixes the name expected in EQU_LOGB, whatever machine runs the test.
        qputenv("COMPUTERNAME", "EQUIPO-07");
        MemoryAppServer::Table t;
        t.fields = {{"COD_EMPR", TFieldType::ftSmallint, 0, true, false, true},
                    {"RMT_SIND", TFieldType::ftInteger, 0, true, false, true},
                    {"COD", TFieldType::ftString, 3},
                    {"DIR_SIND", TFieldType::ftString, 150},
                    {"CIU_SIND", TFieldType::ftString, 50},
                    {"COD_EMPL", TFieldType::ftFloat}};
        // The second row has no COD_EMPL; the test of an edit without keys moves to it to see what
        // the log writes for a missing employee.
        t.rows = {{Variant(qint16(1)), Variant(1), Variant("SIN"), Variant("Calle 1"), Variant("Cali"),
                   Variant(1010.0)},
                  {Variant(qint16(1)), Variant(2), Variant("COR"), Variant("Calle 2"), Variant("Pasto"), Variant()}};
        server.tables[kMain] = t;
        server.tables[kTemp].fields = logColumns();
        // The server time is a constant, so FEC_LOGB can be compared exactly. A call to any other
        // remote method raises an error.
        server.onCall = [](const QString &method, VariantArray &) {
            if (method == QLatin1String("BuscarFechaServidor"))
                return Variant(kServerTime);
            throw Exception(QStringLiteral("Method '%1' not found").arg(method));
        };
        ds.SetName(QStringLiteral("QryBpSindi"));
        ds.SetRemoteServer(&remote);
        ds.SetProviderName(kMain);
        ds.SetCommandText(QStringLiteral("SELECT * FROM BP_SINDI\r\n"));
        // Only SClientDataSet gets a main table here, with blanks that must be gone in TAB_LOGB.
        // With TClientDataSet the log has to find the table in the command text.
        if constexpr (std::is_same_v<DS, SClientDataSet>)
            ds.SetSMainTable(QStringLiteral(" BP_SINDI "));
        ds.Open();
        // Descriptions use the display label, so this field appears as "Dirección" while the
        // others appear under their names.
        ds.FieldByName(QStringLiteral("DIR_SIND")).SetDisplayLabel(QStringLiteral("Dirección"));
        log.SetUsuario(QStringLiteral("ADMIN"));
        log.SetDataSet(&ds);
    }

    // With a null field the record is posted unchanged, which still writes a log row.
    void edit(const char *field, const QString &value)
    {
        ds.Edit();
        if (field)
            ds.FieldByName(QString::fromLatin1(field)).SetAsString(value);
        ds.Post();
    }
    // Uses at() for the row and the column, so a log row that was never written gives an exception
    // instead of an invalid read.
    QString description(std::size_t row = 0) const { return server.logRows.at(row).at(4).toString(); }
};

using ClientFixture = Fixture<SClientDataSet>;

} // namespace

// A dataset kind the log knows nothing of.
class ArrayDataSet : public TDataSet {
protected:
    // One row is enough for Delete to reach the before-event.
    void InternalOpen() override
    {
        LoadRecords({{"COD_EMPL", TFieldType::ftFloat}}, {{Variant(1.0)}});
    }
};

class TstZDatasetLog : public QObject {
    Q_OBJECT
private slots:
    void editLogsChangedAndKeyFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("expected");
        // Key fields are listed even when they have not changed, with the same value on both
        // sides.
        const QString keys = QStringLiteral("COD_EMPR: Anterior = 1, Actual = 1\r\n"
                                            "RMT_SIND: Anterior = 1, Actual = 1\r\n");
        // COD is no key, but its name occurs within "COD_EMPR;RMT_SIND".
        const QString cod = QStringLiteral("COD: Anterior = SIN, Actual = SIN\r\n");
        QTest::newRow("no change: keys only") << QString() << QString() << QString() << keys + cod;
        QTest::newRow("changed field") << "DIR_SIND" << "Carrera 9" << QString()
                                       << keys + cod + "Dirección: Anterior = Calle 1, Actual = Carrera 9\r\n";
        // Reported fields are added to the keys, and unchanged ones are written too. The names are
        // given in lower case with a comma and a blank between them, and both must be found.
        QTest::newRow("reported field, any separator and case")
            << QString() << QString() << "dir_sind, ciu_sind"
            << keys + cod + "Dirección: Anterior = Calle 1, Actual = Calle 1\r\nCIU_SIND: Anterior = Cali, Actual = Cali\r\n";
    }
    void editLogsChangedAndKeyFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, reported);
        QFETCH(QString, expected);
        ClientFixture f;
        f.log.SetFieldsToReportOnEdit(reported);
        // The bytes behind qPrintable live until the end of this full expression, so the pointer
        // stays valid during the call but could not be stored for later.
        f.edit(field.isEmpty() ? nullptr : qPrintable(field), value);
        // Edit and Post together give one row, not one for each event.
        QCOMPARE(f.server.logRows.size(), std::size_t(1));
        const Row &row = f.server.logRows[0];
        QCOMPARE(row[0].toString(), QStringLiteral("E"));
        QCOMPARE(row[1].toString(), QStringLiteral("ADMIN"));
        QCOMPARE(row[2].toDateTime(), kServerTime);
        QCOMPARE(row[3].toString(), QStringLiteral("BP_SINDI"));
        QCOMPARE(row[4].toString(), expected);
        QCOMPARE(row[6].toString(), QStringLiteral("EQUIPO-07"));
        QCOMPARE(row[7].toDouble(), 1010.0);
        // The log leaves RMT_LOGB without a value.
        QVERIFY(row[8].isNull());
        // Trimmed, so that a line break at the end of the command text does not count as a
        // difference.
        QCOMPARE(f.server.logCommands.value(0).trimmed(), TZDatasetLog::LogCommandText());
    }

    void editWithoutKeysOrChangesLeavesAnEmptyDescription()
    {
        ClientFixture f;
        f.server.tables[kMain].fields[0].key = false;
        f.server.tables[kMain].fields[1].key = false;
        // The key flags were changed on the server, and the open dataset still has the old
        // definitions. Closing and opening again fetches the new ones. Without keys there is no
        // key list for COD to occur in either, so nothing is left to describe.
        f.ds.Close();
        f.ds.Open();
        f.ds.Next();   // the row without COD_EMPL
        f.edit(nullptr, QString());
        QCOMPARE(f.server.logRows.size(), std::size_t(1));
        QCOMPARE(f.description(), QString());
        // The employee is null in this record and reads as 0 from the log.
        QCOMPARE(f.server.logRows[0][7].toDouble(), 0.0);
    }

    // An append ends in Post just like an edit, so the log has to tell the two apart. The third
    // row in the main table proves that the insert itself went through.
    void insertsAreNotLogged()
    {
        ClientFixture f;
        f.ds.Append();
        f.ds.FieldByName("COD_EMPR").SetAsInteger(1);
        f.ds.FieldByName("RMT_SIND").SetAsInteger(3);
        f.ds.Post();
        QCOMPARE(f.server.logRows.size(), std::size_t(0));
        QCOMPARE(f.server.tables[kMain].rows.size(), std::size_t(3));
    }

    // A deleted record is described with a single value per field, since there is no new value to
    // set against the old one. Every field is listed, not just the keys, so the lost record can be
    // read from the log.
    void deleteLogsEveryDataFieldAndTheEmployee()
    {
        ClientFixture f;
        f.ds.Delete();
        QCOMPARE(f.server.logRows.size(), std::size_t(1));
        const Row &row = f.server.logRows[0];
        QCOMPARE(row[0].toString(), QStringLiteral("D"));
        QCOMPARE(row[3].toString(), QStringLiteral("BP_SINDI"));
        QCOMPARE(f.description(), QStringLiteral("COD_EMPR = 1\r\nRMT_SIND = 1\r\nCOD = SIN\r\nDirección = Calle 1\r\n"
                                                 "CIU_SIND = Cali\r\nCOD_EMPL = 1010\r\n"));
        QCOMPARE(row[7].toDouble(), 1010.0);
        // The main table goes from two rows to one, so logging did not hold up the delete.
        QCOMPARE(f.server.tables[kMain].rows.size(), std::size_t(1));
    }

    void chainsTheHandlersThatWereThere()
    {
        ClientFixture f;
        QStringList calls;
        TZDatasetLog log;
        // Detaching restores the handlers saved when the log was attached. Done after the
        // assignments below, it would overwrite them.
        f.log.SetDataSet(nullptr);   // the fixture's own log lets go first
        f.ds.BeforeEdit = [&](TDataSet &) { calls << "edit"; };
        f.ds.BeforePost = [&](TDataSet &) { calls << "post"; };
        f.ds.BeforeDelete = [&](TDataSet &) { calls << "delete"; };
        log.SetUsuario(QStringLiteral("ADMIN"));
        log.SetDataSet(&f.ds);
        f.edit("DIR_SIND", QStringLiteral("Otra"));
        f.ds.Delete();
        // Each handler ran once and in the order of the events, so the log calls them in addition
        // to its own work.
        QCOMPARE(calls, QStringList({"edit", "post", "delete"}));
        // One row for the edit and one for the delete.
        QCOMPARE(f.server.logRows.size(), std::size_t(2));

        log.SetDataSet(nullptr);   // detaching puts the handlers back
        calls.clear();
        // Works on the record left after the delete. The handlers run again, but the number of log
        // rows stays at 2.
        f.edit("DIR_SIND", QStringLiteral("Más"));
        QCOMPARE(calls, QStringList({"edit", "post"}));
        QCOMPARE(f.server.logRows.size(), std::size_t(2));
    }

    void disabledRunsTheHandlersAndWritesNothing()
    {
        ClientFixture f;
        f.log.SetDataSet(nullptr);
        int before = 0;
        // The same lambda is copied into all three events and counts by reference, so edit, post
        // and delete together give 3.
        f.ds.BeforeEdit = f.ds.BeforePost = f.ds.BeforeDelete = [&](TDataSet &) { ++before; };
        f.log.SetDataSet(&f.ds);
        f.log.SetEnabled(false);
        f.edit("DIR_SIND", QStringLiteral("Otra"));
        f.ds.Delete();
        QCOMPARE(before, 3);
        QCOMPARE(f.server.logRows.size(), std::size_t(0));
        // Not even the opening request for the log dataset was sent. It is therefore not opened by
        // attaching the log, only when there is something to write.
        QCOMPARE(f.server.logCommands.size(), 0);
    }

    // The messages are compared character by character, including "Auditoria" without an accent in
    // one and "Auditoría" with it in another.
    void preparationErrorsStopTheOperation_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("no user") << "user" << "No se ha asignado el campo usuario para las pistas de Auditoria";
        QTest::newRow("no main table") << "table" << "La consulta no tiene asignada la tabla principal";
        QTest::newRow("read-only")
            << "readonly" << "La consulta para las pistas de Auditoría debe ser modificable y de una sola tabla";
    }
    void preparationErrorsStopTheOperation()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        ClientFixture f;
        if (setup == QLatin1String("user"))
            f.log.SetUsuario(QString());
        // A name made only of blanks counts as no table.
        if (setup == QLatin1String("table"))
            f.ds.SetSMainTable(QStringLiteral("  "));
        if (setup == QLatin1String("readonly"))
            f.ds.SetReadOnly(true);
        try {
            // A read-only dataset refuses the delete itself; the log is
            // asked directly, as a dataset that allows it would.
            if (setup == QLatin1String("readonly"))
                f.ds.BeforeDelete(f.ds);
            else
                f.ds.Delete();
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), message);
        }
        // The error left the before-event and broke off the delete, so the record is still in the
        // dataset as well as on the server.
        QCOMPARE(f.ds.RecordCount(), 2);
        QCOMPARE(f.server.tables[kMain].rows.size(), std::size_t(2));
        QCOMPARE(f.server.logRows.size(), std::size_t(0));
    }

    void refusedLogRowStopsTheOperation()
    {
        ClientFixture f;
        f.server.refuseLog = true;
        try {
            f.ds.Delete();
            QFAIL("no error");
        } catch (const Exception &e) {
            // The server's text reaches the caller behind a colon and a blank. With this kind of
            // dataset a refused log row is an error, unlike with the plain client dataset in the
            // next test.
            QCOMPARE(e.message(), QStringLiteral(": GN_LOGBO is full"));
        }
        QCOMPARE(f.server.tables[kMain].rows.size(), std::size_t(2));
    }

    void plainClientDataSetTakesTheTableFromTheCommandText()
    {
        Fixture<TClientDataSet> f;
        f.server.refuseLog = true;   // errors of the plain log dataset are ignored
        f.ds.Delete();
        // The delete went through although its log row was refused.
        QCOMPARE(f.ds.RecordCount(), 1);
        QCOMPARE(f.server.logRows.size(), std::size_t(0));
        // The log dataset follows the kind of the audited one: a plain client dataset here, an
        // SQuery for the direct query further down.
        QCOMPARE(dynamic_cast<SClientDataSet *>(f.log.LogDataSet()), nullptr);
        QVERIFY(dynamic_cast<TClientDataSet *>(f.log.LogDataSet()));

        f.server.refuseLog = false;
        // Lower case, extra blanks and a condition after the name: the log must take just the word
        // after "from" and write it in upper case, BP_SINDR.
        f.ds.SetCommandText(QStringLiteral("select * from   bp_sindr where cod_empr = 1"));
        f.log.SetDataSet(&f.ds);
        f.ds.Open();
        f.ds.Delete();
        QCOMPARE(f.server.logRows.size(), std::size_t(1));
        QCOMPARE(f.server.logRows[0][3].toString(), QStringLiteral("BP_SINDR"));
    }

    void datasetOfAnotherKindHasNoProgramming()
    {
        ArrayDataSet ds;
        ds.Open();
        TZDatasetLog log;
        log.SetUsuario(QStringLiteral("ADMIN"));
        log.SetDataSet(&ds);
        // Attaching to an unknown kind raises no error and leaves the log without a dataset. The
        // error comes with the first operation, and it stops the delete.
        QVERIFY(!log.LogDataSet());
        try {
            ds.Delete();
            QFAIL("no error");
        } catch (const Exception &e) {
            // The message contains the class name, so renaming ArrayDataSet changes the expected
            // text.
            QCOMPARE(e.message(), QStringLiteral("El componente ArrayDataSet no tiene programación"));
        }
        QCOMPARE(ds.RecordCount(), 1);
    }

    void directQueryWritesThroughItsConnection()
    {
        qputenv("COMPUTERNAME", "EQUIPO-07");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("logtest"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        // SQLite fills an INTEGER PRIMARY KEY by itself when a row brings no value for it, which
        // suits a log that leaves RMT_LOGB empty.
        QVERIFY(q.exec("CREATE TABLE GN_LOGBO (OPE_LOGB TEXT, USU_LOGB TEXT, FEC_LOGB TEXT, TAB_LOGB TEXT, "
                       "DES_LOGB TEXT, IPS_LOGB TEXT, EQU_LOGB TEXT, COD_EMPL REAL, RMT_LOGB INTEGER PRIMARY KEY)"));
        QVERIFY(q.exec("CREATE TABLE BP_SINDC (RMT_CARG INTEGER, NOM_CARG TEXT)"));
        QVERIFY(q.exec("INSERT INTO BP_SINDC VALUES (1, 'Presidente')"));
        {
            SQuery query;
            // Log and query live only in this block, so both are gone before the connection is
            // closed below. The log is declared second and is therefore destroyed first.
            query.SetDatabase(db);
            query.SQL().SetText(QStringLiteral("SELECT * FROM BP_SINDC"));
            query.Open();
            TZDatasetLog log;
            log.SetUsuario(QStringLiteral("OPERADOR"));
            log.SetDataSet(&query);
            QVERIFY(dynamic_cast<SQuery *>(log.LogDataSet()));
            // A direct query has no main table of its own here.
            try {
                // SQuery is read-only, so the handler that the log installed is called directly
                // instead of through Delete.
                query.BeforeDelete(query);
                QFAIL("no error");
            } catch (const Exception &e) {
                QCOMPARE(e.message(), QStringLiteral("ZDataSetLog: La consulta no tiene asignada la tabla principal"));
            }
            query.SetSMainTable(QStringLiteral("BP_SINDC"));
            // The same call now has a main table and writes the row. No record is deleted, because
            // only the before-event runs.
            query.BeforeDelete(query);
        }
        QVERIFY(q.exec("SELECT OPE_LOGB, USU_LOGB, TAB_LOGB, DES_LOGB, EQU_LOGB, COD_EMPL FROM GN_LOGBO"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("D"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("OPERADOR"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("BP_SINDC"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("RMT_CARG = 1\r\nNOM_CARG = Presidente\r\n"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("EQUIPO-07"));
        // BP_SINDC has no COD_EMPL column, and the employee is then read as 0.
        QCOMPARE(q.value(5).toDouble(), 0.0);
        QVERIFY(!q.next());
        // Ends the open select before the connection is closed. The empty QSqlDatabase assigned
        // afterwards drops the local handle, which removeDatabase would otherwise warn about.
        q.finish();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("logtest"));
    }
};

QTEST_GUILESS_MAIN(TstZDatasetLog)
#include "tst_zdatasetlog.moc"
