// The master form's export rules: the fields of a text line, the line, the
// export query's WHERE part, the organisation-level columns and their codes.
#include "framework/TextExportRules.h"

#include <QtTest>

using namespace TextExportRules;

// Lets the field kind be a column of the test table; the macro must come before the first
// addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(TFieldKind)

class TestTextExportRules : public QObject {
    Q_OBJECT
private slots:
    void exportableFields_data();
    void exportableFields();
    void lineAndQuery();
    void levelColumns();
};

void TestTextExportRules::exportableFields_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<TFieldKind>("clase");
    QTest::addColumn<bool>("usuario");
    QTest::addColumn<bool>("auditor");
    QTest::newRow("data field") << "NOM_SIND" << fkData << true << true;
    // Calculated and lookup fields are left out for the auditor as well: the kind of field decides
    // before the right does.
    QTest::newRow("calculated") << "DtfNombre" << fkCalculated << false << false;
    QTest::newRow("lookup") << "DtfCiudad" << fkLookup << false << false;
    QTest::newRow("act_usua") << "act_usua" << fkData << false << true;
    QTest::newRow("act_hora") << "act_hora" << fkData << false << true;
    QTest::newRow("act_esta") << "act_esta" << fkData << false << true;
    // Whatever case the screen's SQL writes them in.
    QTest::newRow("ACT_USUA") << "ACT_USUA" << fkData << false << true;
    QTest::newRow("Act_Esta") << "Act_Esta" << fkData << false << true;
    // Only the whole name counts. ACT_USUARIO begins with ACT_USUA but is an ordinary field that
    // both may export.
    QTest::newRow("ACT_USUARIO") << "ACT_USUARIO" << fkData << true << true;
}

void TestTextExportRules::exportableFields()
{
    QFETCH(QString, nombre);
    QFETCH(TFieldKind, clase);
    // QTEST compares the result with the named column of the current row, so the expected values
    // need no QFETCH. The third argument is the auditor's right.
    QTEST(CampoExportable(nombre, clase, false), "usuario");
    QTEST(CampoExportable(nombre, clase, true), "auditor");
}

void TestTextExportRules::lineAndQuery()
{
    // The tab separates fields, so an empty last field still shows as a tab at the end and the
    // number of columns stays the same.
    QCOMPARE(Linea({"1", "Bogotá", ""}), QStringLiteral("1\tBogotá\t"));
    QCOMPARE(Linea({}), QString());
    // WHERE is found in lower case and kept so, and the blanks at the end are cut.
    QCOMPARE(ParteWhere(QStringLiteral("SELECT * FROM BP_SINDI where COD_EMPR = :PSM_EMPR  ")),
             QStringLiteral("where COD_EMPR = :PSM_EMPR"));
    QCOMPARE(ParteWhere(QStringLiteral("SELECT * FROM BP_SINDI")), QString());
    // The columns come from the first query, and everything from WHERE on, the order included,
    // from the second. One blank joins them in place of the line break.
    QCOMPARE(ConsultaExportacion(QStringLiteral("SELECT A, B FROM T"),
                                 QStringLiteral("SELECT * FROM T\r\nWHERE A = 1 ORDER BY B")),
             QStringLiteral("SELECT A, B FROM T WHERE A = 1 ORDER BY B"));
}

void TestTextExportRules::levelColumns()
{
    // Levels run from 1 to 7 and 0 means the column is not a level. COD_NIV10 must give 0 and not
    // be read as level 1 with a digit left over.
    QCOMPARE(NivelDeColumna(QStringLiteral("COD_NIV1")), 1);
    QCOMPARE(NivelDeColumna(QStringLiteral("cod_niv7")), 7);
    QCOMPARE(NivelDeColumna(QStringLiteral("COD_NIV8")), 0);
    QCOMPARE(NivelDeColumna(QStringLiteral("COD_NIV10")), 0);
    QCOMPARE(NivelDeColumna(QStringLiteral("RMT_NIVE")), 0);
    QCOMPARE(NombreNivel(3), QStringLiteral("DtfNmbNiv3"));
    QCOMPARE(TituloNivel(3), QStringLiteral("Nombre Nivel 3"));
    QCOMPARE(TituloCodigosNiveles(), QStringLiteral("Códigos de Nivel"));
    // Levels 2 to 7: widths 2, 3, 2, 2, 3, 3.
    QCOMPARE(TextoCodigosNiveles({1, 2, 3, 4, 5, 6}), QStringLiteral("01" "002" "03" "04" "005" "006"));
    // Codes are filled with zeros on the left up to their level's width, so 6 becomes "06" and 9
    // becomes "009". Nothing separates them, so the fixed widths, 15 characters in all, are what
    // tells one code from the next.
    QCOMPARE(TextoCodigosNiveles({12, 345, 6, 78, 9, 101}), QStringLiteral("12" "345" "06" "78" "009" "101"));
}

QTEST_APPLESS_MAIN(TestTextExportRules)
#include "tst_textexportrules.moc"
