// Statement analysis and the field list offered to query by example.

#include "qbe/QbeAnalysis.h"

#include <QtTest>

using namespace qbe;

namespace {

// Builds one dataset field description with defaults for a visible data field. The label is
// derived from the name, so FEC_AFIL gets "Etiqueta FEC_AFIL", which recordContents later expects
// as the record's description.
QbeDatasetField field(const char *name, const char *type, bool visible = true, QbeFieldKind kind = QbeFieldKind::Data)
{
    QbeDatasetField f;
    f.name = QLatin1String(name);
    f.type = QLatin1String(type);
    f.displayLabel = QStringLiteral("Etiqueta ") + f.name;
    f.visible = visible;
    f.kind = kind;
    return f;
}

// The fields of a union associates' dataset, as the launcher would describe them.
QList<QbeDatasetField> associateFields(const QString &casCont)
{
    // The order matters: the join rows of fieldNames_data match these fields to the select list by
    // position, from COD_EMPR at 0 and COD_EMPL at 1 to OBS_AFIL at 9. Inserting or moving a field
    // shifts those expected names.
    QList<QbeDatasetField> fields{
        field("COD_EMPR", "I"),
        field("COD_EMPL", "I"),
        field("NOM_AFIL", "S"),
        field("FEC_AFIL", "D"),
        field("ACT_USUA", "S"),
        field("ACT_HORA", "D"),
        field("ACT_ESTA", "S"),
        field("NOM_CALC", "S", true, QbeFieldKind::Calculated),
        field("NOM_CIUD", "S", true, QbeFieldKind::Lookup),
        field("OBS_AFIL", "I"),
    };
    // CAS_CONT goes last so that it does not shift the positions of the others. A value other than
    // "visible" or "hidden", such as "absent", leaves it out of the dataset.
    if (casCont == QLatin1String("visible"))
        fields << field("CAS_CONT", "I", true);
    else if (casCont == QLatin1String("hidden"))
        fields << field("CAS_CONT", "I", false);
    return fields;
}

// Keeps the order of the records, so comparing the result with an expected list checks the
// sequence of the offered fields as well as their presence.
QStringList names(const QbeFieldRecords &records)
{
    QStringList out;
    for (const QbeFieldRecord &r : records)
        out << r.fieldName;
    return out;
}

} // namespace

// Qt Test runs each test slot once per row of the slot with the same name plus _data. The analysis
// rows check AnalizarSQL alone; the other tests feed its result to ConstruirCampos together with
// the fields of associateFields.
class TestQbeAnalysis : public QObject {
    Q_OBJECT

private slots:
    void analysis_data();
    void analysis();
    void offeredFields_data();
    void offeredFields();
    void recordContents();
    void fieldNames_data();
    void fieldNames();
};

void TestQbeAnalysis::analysis_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("join");
    QTest::addColumn<bool>("alias");
    QTest::addColumn<bool>("biEmple");
    QTest::addColumn<bool>("nmContr");
    QTest::addColumn<QStringList>("campos");

    QTest::newRow("single table") << "SELECT * FROM BP_SINDI" << "BP_SINDI" << false << false << false << false
                                  << QStringList{};
    QTest::newRow("existing where") << "SELECT * FROM BP_SINDI WHERE COD_EMPR = 1" << "BP_SINDI" << false << false
                                    << false << false << QStringList{};
    // The alias stands in for the table name and keeps the case it was typed in, here "s".
    QTest::newRow("lower case, alias, where") << "select * from bp_sindi s where s.cod_empr = 1" << "s" << false
                                              << true << false << false << QStringList{};
    QTest::newRow("alias with AS") << "SELECT * FROM BP_SINDI AS S" << "S" << false << true << false << false
                                   << QStringList{};
    // The table reported is the first of the FROM list. With more than one table the select list
    // is kept in FCampos; the single-table rows leave it empty.
    QTest::newRow("two tables, first aliased")
        << "SELECT S.NOM_SIND, E.NOM_EMPL FROM BP_SINDI S, BI_EMPLE E WHERE S.COD_EMPL = E.COD_EMPL" << "S" << true
        << true << true << false << QStringList{"S.NOM_SIND", "E.NOM_EMPL"};
    // A column alias replaces the column, so C.NRO_CONT NUMERO is stored as NUMERO. DISTINCT does
    // not become part of the first entry, and the comma between the tables needs no blank after
    // it.
    QTest::newRow("column aliases and distinct")
        << "SELECT DISTINCT A.COD_EMPL, C.NRO_CONT NUMERO FROM BP_AFILI A,NM_CONTR C" << "A" << true << true << false
        << true << QStringList{"A.COD_EMPL", "NUMERO"};
    QTest::newRow("line breaks and tabs")
        << "SELECT\r\n  A.COD_EMPL,\r\n\tB.NOM_EMPL\r\nFROM\r\n  BP_AFILI A,\r\n  bi_emple B" << "A" << true << true
        << true << false << QStringList{"A.COD_EMPL", "B.NOM_EMPL"};
    QTest::newRow("two tables, no alias") << "SELECT * FROM BP_AFILI, NM_CONTR" << "BP_AFILI" << true << false << false
                                          << true << QStringList{"*"};
    // A table inside a subquery of the WHERE does not count: NM_CONTR leaves both the join flag
    // and its own flag false, because only the FROM list of the statement matters here.
    QTest::newRow("table named only in the where") << "SELECT * FROM BP_AFILI WHERE COD_EMPL IN (SELECT COD_EMPL FROM NM_CONTR)"
                                                   << "BP_AFILI" << false << false << false << false << QStringList{};
    QTest::newRow("no FROM") << "SELECT 1" << "" << false << false << false << false << QStringList{};
}

void TestQbeAnalysis::analysis()
{
    QFETCH(QString, sql);
    QFETCH(QString, table);
    QFETCH(bool, join);
    QFETCH(bool, alias);
    QFETCH(bool, biEmple);
    QFETCH(bool, nmContr);
    QFETCH(QStringList, campos);
    const QbeStatementInfo info = AnalizarSQL(sql);
    QCOMPARE(info.GStTabEmpr, table);
    QCOMPARE(info.FExJoin, join);
    QCOMPARE(info.FExAlias, alias);
    QCOMPARE(info.FBoBiEmple, biEmple);
    QCOMPARE(info.FBoNmContr, nmContr);
    QCOMPARE(info.FCampos, campos);
}

void TestQbeAnalysis::offeredFields_data()
{
    QTest::addColumn<bool>("refrescar");
    QTest::addColumn<bool>("auditor");
    QTest::addColumn<QString>("casCont");
    QTest::addColumn<QStringList>("excluirBefore");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("excluirAfter");

    // Without options the company code, the ACT_ audit columns, and the calculated and lookup
    // fields are left out. CAS_CONT is added to the exclusion list although the dataset does not
    // have it.
    QTest::newRow("plain")
        << false << false << "absent" << QStringList{} << QStringList{"COD_EMPL", "NOM_AFIL", "FEC_AFIL", "OBS_AFIL"}
        << QStringList{"CAS_CONT"};
    QTest::newRow("auditor")
        << false << true << "absent" << QStringList{}
        << QStringList{"COD_EMPL", "NOM_AFIL", "FEC_AFIL", "ACT_USUA", "ACT_HORA", "ACT_ESTA", "OBS_AFIL"}
        << QStringList{"CAS_CONT"};
    QTest::newRow("refrescar offers the company")
        << true << false << "absent" << QStringList{}
        << QStringList{"COD_EMPR", "COD_EMPL", "NOM_AFIL", "FEC_AFIL", "OBS_AFIL"} << QStringList{"CAS_CONT"};
    // A visible CAS_CONT is taken off the exclusion list even when the caller had put it there.
    // The entry obs_afil still excludes OBS_AFIL, so names are compared without regard to case.
    QTest::newRow("CAS_CONT visible is offered and no longer excluded")
        << false << false << "visible" << QStringList{"obs_afil", "CAS_CONT"}
        << QStringList{"COD_EMPL", "NOM_AFIL", "FEC_AFIL", "CAS_CONT"} << QStringList{"obs_afil"};
    // The entry " NOM_AFIL " excludes its field despite the blanks around it, yet stays in the
    // list as it was written. CAS_CONT is already listed and is not added a second time.
    QTest::newRow("CAS_CONT hidden, added once")
        << false << false << "hidden" << QStringList{"CAS_CONT", " NOM_AFIL "}
        << QStringList{"COD_EMPL", "FEC_AFIL", "OBS_AFIL"} << QStringList{"CAS_CONT", " NOM_AFIL "};
}

void TestQbeAnalysis::offeredFields()
{
    QFETCH(bool, refrescar);
    QFETCH(bool, auditor);
    QFETCH(QString, casCont);
    QFETCH(QStringList, excluirBefore);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, excluirAfter);
    // ConstruirCampos changes this list in place, so it works on a copy that is compared with
    // excluirAfter once the call is done.
    QStringList excluir = excluirBefore;
    const QbeFieldRecords records = ConstruirCampos(associateFields(casCont), AnalizarSQL(QStringLiteral("SELECT * FROM BP_AFILI")),
                                                    excluir, {refrescar, auditor});
    QCOMPARE(names(records), offered);
    QCOMPARE(excluir, excluirAfter);
}

void TestQbeAnalysis::recordContents()
{
    QStringList excluir;
    const QbeFieldRecords records =
        ConstruirCampos(associateFields(QStringLiteral("absent")), AnalizarSQL(QStringLiteral("SELECT * FROM BP_AFILI")),
                        excluir, {});
    // The four records are COD_EMPL, NOM_AFIL, FEC_AFIL and OBS_AFIL. The size is checked first
    // because a failed QCOMPARE leaves the test before the indexes 1 and 2 below are used.
    QCOMPARE(records.size(), 4);
    const QbeFieldRecord &date = records[2];
    QCOMPARE(date.fieldName, QStringLiteral("FEC_AFIL"));
    QCOMPARE(date.description, QStringLiteral("Etiqueta FEC_AFIL"));
    QCOMPARE(date.type, QStringLiteral("D"));
    // A new record has no expression yet; CriteriaFragment fills it with the condition typed for
    // its row.
    QCOMPARE(date.expression, QString());
    QCOMPARE(records[1].type, QStringLiteral("S"));
}

void TestQbeAnalysis::fieldNames_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("no alias") << "SELECT * FROM BP_AFILI" << QStringList{"COD_EMPL", "NOM_AFIL", "FEC_AFIL", "OBS_AFIL"};
    QTest::newRow("alias") << "SELECT * FROM BP_AFILI A WHERE A.COD_EMPR = 1"
                           << QStringList{"A.COD_EMPL", "A.NOM_AFIL", "A.FEC_AFIL", "A.OBS_AFIL"};
    // Names come from the select list by the field's position (COD_EMPR and
    // the audit columns hold positions too, though they are not offered).
    QTest::newRow("join")
        << "SELECT A.COD_EMPR, A.COD_EMPL, A.NOM_AFIL, A.FEC_AFIL, A.ACT_USUA, A.ACT_HORA, A.ACT_ESTA, X.NOM_CALC, "
           "C.NOM_CIUD, C.OBS_CIUD OBS_AFIL FROM BP_AFILI A, GN_CIUDA C"
        << QStringList{"A.COD_EMPL", "A.NOM_AFIL", "A.FEC_AFIL", "OBS_AFIL"};
    // The select list covers positions 0 to 2. FEC_AFIL at 3 and OBS_AFIL at 9 lie beyond its end
    // and fall back to their plain field names.
    QTest::newRow("join, short select list")
        << "SELECT A.COD_EMPR, A.COD_EMPL, A.NOM_AFIL FROM BP_AFILI A, GN_CIUDA C"
        << QStringList{"A.COD_EMPL", "A.NOM_AFIL", "FEC_AFIL", "OBS_AFIL"};
    // A.* stands for an unknown number of columns, so positions no longer line up. Every name
    // falls back to the plain field; otherwise COD_EMPL at position 1 would be named C.NOM_CIUD.
    QTest::newRow("join, star in the select list")
        << "SELECT A.*, C.NOM_CIUD FROM BP_AFILI A, GN_CIUDA C"
        << QStringList{"COD_EMPL", "NOM_AFIL", "FEC_AFIL", "OBS_AFIL"};
}

void TestQbeAnalysis::fieldNames()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, offered);
    QStringList excluir;
    QCOMPARE(names(ConstruirCampos(associateFields(QStringLiteral("absent")), AnalizarSQL(sql), excluir, {})), offered);
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included after it because
// the Q_OBJECT class is declared in this source file instead of a header.
QTEST_GUILESS_MAIN(TestQbeAnalysis)
#include "tst_QbeAnalysis.moc"
