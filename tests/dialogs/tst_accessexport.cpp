// The desktop-database export: column definitions and the CREATE TABLE text,
// then a new SQLite file written from a small dataset and read back: the
// table, its columns and types, the copied values, the handlers and the
// dataset's position, the cancelled dialog.
#include "dialogs/AccessExportRules.h"
#include "dialogs/UGnEspera.h"
#include "dialogs/UZAccessExport.h"

#include "data/USClientDataSet.h"
#include "ScriptedPrompt.h"
#include "TempRoot.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// Tests the export rules alone and then a whole export. The rule tests compare the texts that
// AccessRules returns; the others build a dataset with Sindicatos, script the answer of the save
// dialog, call ExportarDataSet and inspect the file and the dataset. The scripted answer has to be
// in place before the export starts, because the export asks for its file name while it runs. The
// type is declared to Qt so that test data columns can hold a TFieldType.
Q_DECLARE_METATYPE(TFieldType)

class TestAccessExport : public QObject {
    Q_OBJECT
private slots:
    void columnDefinitions_data();
    void columnDefinitions();
    void createTableText();
    void newDatabaseReadsBack();
    void cancelledDialogDoesNothing();
    void failureRestoresTheDataset();
};

void TestAccessExport::columnDefinitions_data()
{
    QTest::addColumn<TFieldType>("tipo");
    QTest::addColumn<int>("tamano");
    QTest::addColumn<QString>("definicion");
    using T = TFieldType;
    // Only text carries its size into the definition; the other types ignore it.
    QTest::newRow("string") << T::ftString << 40 << "X VARCHAR (40)";
    QTest::newRow("smallint") << T::ftSmallint << 0 << "X SMALLINT";
    QTest::newRow("integer") << T::ftInteger << 0 << "X INTEGER";
    QTest::newRow("float") << T::ftFloat << 0 << "X DOUBLE";
    QTest::newRow("date") << T::ftDate << 0 << "X DATETIME";
    QTest::newRow("date-time") << T::ftDateTime << 0 << "X DATETIME";
    QTest::newRow("blob") << T::ftBlob << 0 << "X LONGBINARY";
    QTest::newRow("memo") << T::ftMemo << 0 << "X MEMO";
    // Left out: no column.
    for (T t : {T::ftBoolean, T::ftCurrency, T::ftBCD, T::ftTime, T::ftLargeint, T::ftWord, T::ftFixedChar,
                T::ftWideString, T::ftGraphic})
        QTest::newRow(qPrintable(FieldTypeName(t))) << t << 10 << "";
}

void TestAccessExport::columnDefinitions()
{
    QFETCH(TFieldType, tipo);
    QFETCH(int, tamano);
    QFETCH(QString, definicion);
    const auto def = AccessRules::DefinicionColumna(QStringLiteral("X"), tipo, tamano);
    // A type without a column gives no value, which becomes empty text here. The next check makes
    // sure it really is no value and not an empty definition.
    QCOMPARE(def.value_or(QString()), definicion);
    QCOMPARE(def.has_value(), !definicion.isEmpty());
}

void TestAccessExport::createTableText()
{
    // Columns are joined by a comma without a blank, and the table name goes in without quotes.
    // The failure test relies on this.
    QCOMPARE(AccessRules::TextoCreateTable(QStringLiteral("QryBpSindi"),
                                           {QStringLiteral("COD_EMPR SMALLINT"), QStringLiteral("NOM_SIND VARCHAR (60)")}),
             QStringLiteral("CREATE TABLE QryBpSindi (COD_EMPR SMALLINT,NOM_SIND VARCHAR (60))"));
}

namespace {

// Fills the dataset with four records and one field for each case: types that get a column, two
// that do not (IND_ACTI and VAL_SALA), and DtfNombre, a text field left out because it is
// calculated.
void Sindicatos(TClientDataSet &ds)
{
    ds.SetName(QStringLiteral("QryBpSindi"));
    ds.AddField(QStringLiteral("COD_EMPR"), TFieldType::ftSmallint);
    ds.AddField(QStringLiteral("RMT_SIND"), TFieldType::ftInteger);
    ds.AddField(QStringLiteral("NOM_SIND"), TFieldType::ftString, 60);
    ds.AddField(QStringLiteral("VAL_CUOT"), TFieldType::ftFloat);
    ds.AddField(QStringLiteral("FEC_CONS"), TFieldType::ftDate);
    ds.AddField(QStringLiteral("ACT_HORA"), TFieldType::ftDateTime);
    ds.AddField(QStringLiteral("IND_ACTI"), TFieldType::ftBoolean);
    ds.AddField(QStringLiteral("VAL_SALA"), TFieldType::ftCurrency);
    ds.AddField(QStringLiteral("DtfNombre"), TFieldType::ftString, 30, fkCalculated);
    // The fields must be defined before this call, and records can be appended only after it.
    ds.CreateDataSet();
    // Takes variants so that a record can be given nulls; the remaining fields get the same value
    // in each record.
    const auto fila = [&](int rmt, const Variant &nombre, const Variant &cuota, const Variant &fecha) {
        ds.Append();
        ds.FieldByName(QStringLiteral("COD_EMPR")).SetAsInteger(1);
        ds.FieldByName(QStringLiteral("RMT_SIND")).SetAsInteger(rmt);
        ds.FieldByName(QStringLiteral("NOM_SIND")).SetValue(nombre);
        ds.FieldByName(QStringLiteral("VAL_CUOT")).SetValue(cuota);
        ds.FieldByName(QStringLiteral("FEC_CONS")).SetValue(fecha);
        ds.FieldByName(QStringLiteral("ACT_HORA")).SetAsDateTime(QDateTime(QDate(2026, 12, 24), QTime(9, 30, 5)));
        ds.FieldByName(QStringLiteral("IND_ACTI")).SetAsBoolean(true);
        ds.Post();
    };
    fila(1, Variant("Sindicato Uno"), Variant(1500.25), Variant(QDate(2001, 5, 17)));
    // Null in text, number and date at once. Reading back shows that the number becomes 0 while
    // the other two stay null.
    fila(2, Variant(), Variant(), Variant());
    // The zero date of the calendar and one before it stay empty.
    fila(3, Variant("Tres"), Variant(-2.5), Variant(QDate(1899, 12, 30)));
    fila(4, Variant("Cuatro"), Variant(0.0), Variant(QDate(1850, 1, 1)));
}

} // namespace

void TestAccessExport::newDatabaseReadsBack()
{
    TempRoot root;
    TClientDataSet ds;
    Sindicatos(ds);
    int calculos = 0;
    int scrolls = 0;
    ds.OnCalcFields = [&](TDataSet &) { ++calculos; };
    ds.AfterScroll = [&](TDataSet &) { ++scrolls; };
    ds.BeforeScroll = [&](TDataSet &) { ++scrolls; };
    // Starts on record 4, so that the return to the first record can be seen.
    ds.Last();
    // Filling the dataset is over and Last() has scrolled, so from here the counters show only
    // what the export causes.
    calculos = scrolls = 0;

    const QString archivo = root.file(QStringLiteral("sindicatos.sqlite"));
    // A file the user chose to replace is replaced by the new database.
    root.write(QStringLiteral("sindicatos.sqlite"), "not a database");
    ScopedScriptedPrompt prompt;
    prompt->expectSaveFile(archivo);
    TZAccessExport exportador;
    exportador.Dataset = &ds;
    // The order of this list, not that of the dataset, decides the order of the columns. Ten names
    // give six columns: the unknown name, the boolean, the currency and the calculated field are
    // passed over without an error.
    exportador.SetCampos({QStringLiteral("NOM_SIND"), QStringLiteral("COD_EMPR"), QStringLiteral("NO_EXISTE"),
                          QStringLiteral("VAL_CUOT"), QStringLiteral("FEC_CONS"), QStringLiteral("ACT_HORA"),
                          QStringLiteral("IND_ACTI"), QStringLiteral("VAL_SALA"), QStringLiteral("DtfNombre"),
                          QStringLiteral("RMT_SIND")});
    exportador.ExportarDataSet();

    const PromptRecord &dialogo = prompt->records().first();
    QVERIFY(dialogo.filter.contains(QStringLiteral("SQLite")));
    QCOMPARE(dialogo.defaultExt, QStringLiteral("sqlite"));

    // Back on the first record, the handlers in place again, none ran while copying.
    QCOMPARE(ds.RecNo(), 1);
    QVERIFY(!ds.ControlsDisabled());
    QVERIFY(ds.OnCalcFields && ds.AfterScroll && ds.BeforeScroll);
    // Only the move back to the first record, once everything was given back, ran them.
    QCOMPARE(calculos, 1);
    // One BeforeScroll and one AfterScroll from a single move. Had the handlers run during the
    // copy of four records, the count would be higher.
    QCOMPARE(scrolls, 2);

    {
        // Reads the file through a connection of its own, so the check sees what was really
        // written. The block ends before the connection is removed by name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lectura"));
        db.setDatabaseName(archivo);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table'")));
        QVERIFY(q.next());
        // SQLite keeps the text of the statement that created the table, so types and column order
        // can be checked exactly.
        QCOMPARE(q.value(0).toString(),
                 QStringLiteral("CREATE TABLE QryBpSindi (NOM_SIND VARCHAR (60),COD_EMPR SMALLINT,VAL_CUOT DOUBLE,"
                                "FEC_CONS DATETIME,ACT_HORA DATETIME,RMT_SIND INTEGER)"));
        QVERIFY(!q.next());

        // typeof gives the form in which each value is stored, not the declared type: dates in a
        // DATETIME column turn out to be text, and the missing amount of record 2 is a real 0.
        QVERIFY(q.exec(QStringLiteral("SELECT NOM_SIND, COD_EMPR, VAL_CUOT, FEC_CONS, ACT_HORA, RMT_SIND, "
                                      "typeof(NOM_SIND), typeof(VAL_CUOT), typeof(FEC_CONS) FROM QryBpSindi "
                                      "ORDER BY RMT_SIND")));
        QStringList filas;
        while (q.next()) {
            QStringList f;
            // Nulls are written out as a word, since an empty text would look the same after
            // joining.
            for (int i = 0; i < 9; ++i)
                f << (q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString());
            filas << f.join(u'|');
        }
        QCOMPARE(filas, (QStringList{
                            "Sindicato Uno|1|1500.25|2001-05-17 00:00:00|2026-12-24 09:30:05|1|text|real|text",
                            "null|1|0|null|2026-12-24 09:30:05|2|null|real|null",
                            "Tres|1|-2.5|null|2026-12-24 09:30:05|3|text|real|null",
                            "Cuatro|1|0|null|2026-12-24 09:30:05|4|text|real|null",
                        }));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("lectura"));
}

void TestAccessExport::cancelledDialogDoesNothing()
{
    TClientDataSet ds;
    Sindicatos(ds);
    ds.Last();
    ScopedScriptedPrompt prompt;
    // An empty file name is the scripted form of a cancelled dialog.
    prompt->expectSaveFile(QString());
    TZAccessExport exportador;
    exportador.Dataset = &ds;
    exportador.SetCampos({QStringLiteral("NOM_SIND")});
    // Not even the wait window shows.
    bool espera = false;
    QTimer vigia;
    // A timer with interval 0 fires each time events are processed, so it also catches a wait
    // window that opens and closes again within the export.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            espera = espera || (qobject_cast<TFrmEspera *>(w) != nullptr);
    });
    vigia.start(0);
    exportador.ExportarDataSet();
    // Gives the timer at least one chance to look, even if the export processed no events itself.
    QCoreApplication::processEvents();
    QVERIFY(!espera);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TFrmEspera *>(w));
    QVERIFY(exportador.Archivo().isEmpty());
    // Still on the record where it stood: a cancelled export does not move to the first record,
    // while a finished or failed one does.
    QCOMPARE(ds.RecNo(), 4);
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
}

void TestAccessExport::failureRestoresTheDataset()
{
    // A table name the database refuses: the engine's text, and everything given back.
    TempRoot root;
    TClientDataSet ds;
    Sindicatos(ds);
    // Set after Sindicatos, which gives the dataset its usual name. The statement becomes CREATE
    // TABLE Qry Bp (...), and the second word is a syntax error for SQLite.
    ds.SetName(QStringLiteral("Qry Bp"));
    int scrolls = 0;
    ds.AfterScroll = [&](TDataSet &) { ++scrolls; };
    ds.Last();
    ScopedScriptedPrompt prompt;
    const QString archivo = root.file(QStringLiteral("falla.sqlite"));
    prompt->expectSaveFile(archivo);
    TZAccessExport exportador;
    exportador.Dataset = &ds;
    exportador.SetCampos({QStringLiteral("NOM_SIND")});
    // Stays empty if no exception arrives, so the check below also fails when the export wrongly
    // succeeds.
    QString error;
    try {
        exportador.ExportarDataSet();
    } catch (const Exception &e) {
        error = e.message();
    }
    QVERIFY2(error.contains(QStringLiteral("syntax error")), qPrintable(error));
    QVERIFY(ds.AfterScroll);
    QCOMPARE(ds.RecNo(), 1);
    QVERIFY(!ds.ControlsDisabled());
    // The database file was already created when the statement failed, and it stays on disk.
    QVERIFY(QFileInfo::exists(archivo));
    // The export's own connection is removed on the error path too, so a later export can start
    // afresh.
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
}

// Creates a QApplication, which the wait window and the search through top-level widgets need.
QTEST_MAIN(TestAccessExport)
#include "tst_accessexport.moc"
