// The master form's workflow linkage texts from plain values: launch markers,
// the registration condition, the pairs of a condition, control names.
#include "framework/WorkflowRules.h"

#include <QtTest>

using namespace WfLinkage;

// Qt Test runs each _data slot first, then the slot of the same name once per row. QFETCH finds a
// column by name and type, so both must agree with addColumn.
class TestWorkflowRules : public QObject {
    Q_OBJECT
private slots:
    void marcas_data();
    void marcas();
    void condicionRegistro_data();
    void condicionRegistro();
    void dependiente();
    void pares_data();
    void pares();
    void nombraControl_data();
    void nombraControl();
};

void TestWorkflowRules::marcas_data()
{
    QTest::addColumn<QString>("condicion");
    QTest::addColumn<qlonglong>("flujo");     // -1: none
    QTest::addColumn<qlonglong>("empleado");  // -1: none
    QTest::addColumn<QString>("cortada");
    QTest::addColumn<QString>("aplicada");
    // Split at the bars, the fourth part gives the flow and the sixth the employee; the cut text
    // keeps the first two parts. The numbers carry LL because a row's value must have exactly the
    // column's type, and a plain 12 would be an int.
    QTest::newRow("six parts") << "AND|CAS_CONT=0|AND|COD_FLUJ=12|AND|COD_EMPL=345" << 12LL << 345LL
                               << "AND|CAS_CONT=0" << "AND CAS_CONT=0";
    QTest::newRow("four parts: no employee") << "AND|CAS_CONT=7|AND|COD_FLUJ=3" << 3LL << -1LL << "AND|CAS_CONT=7"
                                             << "AND CAS_CONT=7";
    // A flow that is no number reads as absent without spoiling the employee, still 5.
    QTest::newRow("flow not numeric") << "AND|CAS_CONT=0|AND|COD_FLUJ=X|AND|COD_EMPL=5" << -1LL << 5LL
                                      << "AND|CAS_CONT=0" << "AND CAS_CONT=0";
    // COD_EMPL=5 stands in its usual sixth place, yet the extra X makes it count as absent; the
    // flow is still read.
    QTest::newRow("seven parts: employee ignored") << "AND|A=1|AND|COD_FLUJ=2|AND|COD_EMPL=5|X" << 2LL << -1LL
                                                   << "AND|A=1" << "AND A=1";
}

void TestWorkflowRules::marcas()
{
    QFETCH(QString, condicion);
    QFETCH(qlonglong, flujo);
    QFETCH(qlonglong, empleado);
    QFETCH(QString, cortada);
    QFETCH(QString, aplicada);
    const TMarcas m = LeerMarcas(condicion);
    // An absent value and a real -1 look alike here, so no row may use -1 as a real code.
    QCOMPARE(m.CodFluj.value_or(-1), flujo);
    QCOMPARE(m.CodEmpl.value_or(-1), empleado);
    QCOMPARE(m.Cortada, cortada);
    QCOMPARE(m.Completa, condicion);
    QCOMPARE(Aplicable(m.Cortada), aplicada);
}

void TestWorkflowRules::condicionRegistro_data()
{
    QTest::addColumn<QString>("c");
    QTest::addColumn<QStringList>("valores");  // field, type, value triples
    QTest::addColumn<QString>("condicion");
    const QString c = QStringLiteral("AND|CAS_CONT=0|AND|COD_FLUJ=12|AND|COD_EMPL=345");
    // The employee from c comes first, unquoted, then the values in list order. The comma turns
    // 1,2 into an IN list with each item quoted; S, without one, gets an equals sign.
    QTest::newRow("two values") << c << QStringList{"IND_ACTI", "E", "S", "COD_CARG", "E", "1,2"}
                                << " AND COD_EMPL = 345 AND IND_ACTI = 'S' AND COD_CARG IN ('1','2')";
    // An empty list must select no record at all, not fall back to the employee alone.
    QTest::newRow("no values") << c << QStringList{} << " AND 1=0";
    // The X value is left out, but the list was not empty, so the employee condition remains
    // instead of 1=0.
    QTest::newRow("only type E") << c << QStringList{"IND_ACTI", "X", "S"} << " AND COD_EMPL = 345";
    QTest::newRow("quote in a value doubled") << c << QStringList{"NOM_SIND", "E", "O'Brien"}
                                              << " AND COD_EMPL = 345 AND NOM_SIND = 'O''Brien'";
}

void TestWorkflowRules::condicionRegistro()
{
    QFETCH(QString, c);
    QFETCH(QStringList, valores);
    QFETCH(QString, condicion);
    std::vector<TValorRegistro> v;
    // Six entries give i = 0 and 3; an empty list gives no values. The i + 2 bound keeps an
    // incomplete last triple from being read past the end.
    for (int i = 0; i + 2 < valores.size(); i += 3)
        v.push_back({valores[i], valores[i + 1], valores[i + 2]});
    QCOMPARE(CondicionRegistro(c, v), condicion);
}

void TestWorkflowRules::dependiente()
{
    const QString c = QStringLiteral("AND|CAS_CONT=15|AND|COD_FLUJ=12|AND|COD_EMPL=345");
    QCOMPARE(CasoDeCondicion(c), QStringLiteral("15"));
    // Only the case changes, from 15 to 7; the flow and employee parts must come through
    // unaltered.
    QCOMPARE(CondicionDependiente(c, 7), QStringLiteral("AND|CAS_CONT=7|AND|COD_FLUJ=12|AND|COD_EMPL=345"));
}

void TestWorkflowRules::pares_data()
{
    QTest::addColumn<QString>("condicion");
    QTest::addColumn<QStringList>("pares");  // field, value
    QTest::newRow("upper and quotes removed") << " AND UPPER(NOM_SIND) = 'ABC'" << QStringList{"NOM_SIND", "ABC"};
    QTest::newRow("alias kept in the name") << "AND A.COD_EMPL = 5" << QStringList{"A.COD_EMPL", "5"};
    QTest::newRow("several, any case") << "and CAS_CONT=0 And COD_EMPL = 345" << QStringList{"CAS_CONT", "0", "COD_EMPL", "345"};
    QTest::newRow("no AND") << "COD_EMPL = 1" << QStringList{};
}

void TestWorkflowRules::pares()
{
    QFETCH(QString, condicion);
    QFETCH(QStringList, pares);
    QStringList got;
    // Flattened in the order found, so the comparison covers the order and number of pairs too.
    for (const auto &[f, v] : Pares(condicion))
        got << f << v;
    QCOMPARE(got, pares);
}

void TestWorkflowRules::nombraControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<bool>("nombra");
    QTest::newRow("with underscore") << "DBENOM_SIND" << "NOM_SIND" << true;
    QTest::newRow("without underscores") << "EdtNomSind" << "NOM_SIND" << true;
    QTest::newRow("field trimmed and upper-cased") << "ZPFldCOD_EMPL" << " cod_empl " << true;
    QTest::newRow("other field") << "DBERES_CREA" << "NOM_SIND" << false;
    // An empty text is contained in any text, so a plain substring test would answer true here.
    QTest::newRow("empty field names nothing") << "DBERES_CREA" << "" << false;
}

void TestWorkflowRules::nombraControl()
{
    QFETCH(QString, control);
    QFETCH(QString, campo);
    QFETCH(bool, nombra);
    QCOMPARE(NombraControl(control, campo), nombra);
}

QTEST_GUILESS_MAIN(TestWorkflowRules)
#include "tst_workflowrules.moc"
