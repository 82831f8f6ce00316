// What the companion libraries compute from rows, as values: a report's
// page, a graph's series for each aggregate, and the CSV of the mail's
// attachment, the texts of a printed note.
#include "companions/ZOpDReport/ReportLayout.h"
#include "companions/ZOpNota/NotePrint.h"
#include "companions/ZOprGrafica/GraphData.h"
#include "companions/kit/CompanionFiles.h"
#include "platform/Exceptions.h"

#include <QtTest>

// Feeds small fixed tables and definitions to the functions that work out graph series, report
// pages, note texts and CSV, and compares the values they return. Nothing is stored, loaded or
// shown, so the tests depend on no order. The graph and report tests share the rows of cuotas(),
// which returns a fresh table on each call, so a test may alter its copy.
Q_DECLARE_METATYPE(TGraphDefinition::Agregado)

namespace {

// Five rows chosen for their edge cases: Norte appears three times and not in a row, 40,5 has a
// decimal comma, one branch is empty and one amount is negative. Norte adds up to 100 + 300 - 20 =
// 380 and the whole table to 427.5. Changing a row changes the expected numbers in the series and
// page tests.
TCompanionTable cuotas()
{
    TCompanionTable t;
    t.campos = {QStringLiteral("SECCIONAL"), QStringLiteral("CUOTA")};
    t.titulos = {QStringLiteral("Seccional"), QStringLiteral("Cuota")};
    t.numericos = {false, true};
    t.filas = {{QStringLiteral("Norte"), QStringLiteral("100")},
               {QStringLiteral("Sur"), QStringLiteral("40,5")},
               {QStringLiteral("Norte"), QStringLiteral("300")},
               {QString(), QStringLiteral("7")},
               {QStringLiteral("Norte"), QStringLiteral("-20")}};
    return t;
}

} // namespace

class TestCompanionRules : public QObject {
    Q_OBJECT
private slots:
    void seriesPerAggregate_data()
    {
        QTest::addColumn<TGraphDefinition::Agregado>("agregado");
        QTest::addColumn<QList<double>>("valores");   // Norte, Sur, (vacío)
        // The sums per branch: 380 for Norte, 40.5 read from the text 40,5, and 7 for the row with
        // no branch.
        QTest::newRow("sum") << TGraphDefinition::Suma << QList<double>{380, 40.5, 7};
        QTest::newRow("count") << TGraphDefinition::Cuenta << QList<double>{3, 1, 1};
        // The divisor is the number of rows in the category, so Norte gives 380 / 3, about 126.67.
        QTest::newRow("average") << TGraphDefinition::Promedio << QList<double>{380.0 / 3, 40.5, 7};
        QTest::newRow("maximum") << TGraphDefinition::Maximo << QList<double>{300, 40.5, 7};
        // Norte's smallest value is -20.
        QTest::newRow("minimum, below zero") << TGraphDefinition::Minimo << QList<double>{-20, 40.5, 7};
    }
    void seriesPerAggregate()
    {
        QFETCH(TGraphDefinition::Agregado, agregado);
        QFETCH(QList<double>, valores);
        TGraphDefinition def;
        def.categoria = QStringLiteral("SECCIONAL");
        // Written in lower case while the table's field is CUOTA: field names are matched without
        // regard to case.
        def.valor = QStringLiteral("cuota");
        def.agregado = agregado;
        const auto serie = GraphData::Serie(def, cuotas());
        QCOMPARE(serie.size(), 3);
        // Categories come in the order the rows first mention them. Sorted by name, "(vacío)"
        // would come before Norte.
        QCOMPARE(serie[0].first, QStringLiteral("Norte"));
        QCOMPARE(serie[1].first, QStringLiteral("Sur"));
        // Rows with an empty category are not dropped; they are gathered under this label.
        QCOMPARE(serie[2].first, QStringLiteral("(vacío)"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(serie[i].second, valores[i]);
    }

    void countNeedsNoValueField()
    {
        TGraphDefinition def;
        def.categoria = QStringLiteral("SECCIONAL");
        def.agregado = TGraphDefinition::Cuenta;
        // Counting only looks at the category, so leaving the value field unset is allowed: Norte
        // has 3 rows. value(0) gives a default pair on an empty series, so the comparison fails
        // cleanly instead of reading past the end.
        QCOMPARE(GraphData::Serie(def, cuotas()).value(0).second, 3.0);
        def.agregado = TGraphDefinition::Suma;
        // The same definition with a sum has nothing to add up, which raises an error and not a
        // series of zeros.
        QVERIFY_THROWS_EXCEPTION(Exception, GraphData::Serie(def, cuotas()));
        def.categoria = QStringLiteral("NO_EXISTE");
        def.agregado = TGraphDefinition::Cuenta;
        // A category the rows lack is an error even for a count.
        QVERIFY_THROWS_EXCEPTION(Exception, GraphData::Serie(def, cuotas()));
    }

    void definitionSurvivesItsJson()
    {
        TGraphDefinition def;
        def.titulo = QStringLiteral("Afiliados");
        def.tipo = TGraphDefinition::Torta;
        def.categoria = QStringLiteral("SECCIONAL");
        def.agregado = TGraphDefinition::Minimo;
        def.campos = {QStringLiteral("SECCIONAL")};
        // Goes through toJson and back, so a key written by one and not read by the other shows up
        // as a lost value.
        const TGraphDefinition back = TGraphDefinition::fromJson(def.toJson());
        QCOMPARE(back.titulo, def.titulo);
        QCOMPARE(back.tipo, def.tipo);
        QCOMPARE(back.agregado, def.agregado);
        QCOMPARE(back.campos, def.campos);
    }

    void reportPage_data()
    {
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QStringList>("totales");
        QTest::addColumn<QStringList>("contiene");
        QTest::addColumn<QStringList>("falta");
        // With no totals asked for, neither total line may appear, but the row count is still
        // printed.
        QTest::newRow("plain list") << QString() << QStringList()
                                    << QStringList{QStringLiteral("<th>Cuota</th>"), QStringLiteral("5 registros")}
                                    << QStringList{QStringLiteral("Subtotal"), QStringLiteral("Total")};
        // 100 + 40.5 + 300 + 7 - 20 = 427.5, printed with two decimals. Without a group there are
        // no subtotals.
        QTest::newRow("overall total only") << QString() << QStringList{QStringLiteral("CUOTA")}
                                            << QStringList{QStringLiteral("<b>Total</b>"), QStringLiteral("427.50")}
                                            << QStringList{QStringLiteral("Subtotal")};
        // Each group closes with its own sum, 380.00 for Norte and 40.50 for Sur, and the overall
        // 427.50 follows from all the rows.
        QTest::newRow("grouped with subtotals")
            << QStringLiteral("SECCIONAL") << QStringList{QStringLiteral("CUOTA")}
            << QStringList{QStringLiteral("Seccional: Norte"), QStringLiteral("<b>380.00</b>"),
                           QStringLiteral("<b>40.50</b>"), QStringLiteral("<b>427.50</b>")}
            << QStringList();
        // An unknown group field is ignored: all 5 rows are still listed and the name is not
        // printed. This differs from the graph, where an unknown category raises an error.
        QTest::newRow("group field the rows lack") << QStringLiteral("NO_EXISTE") << QStringList()
                                                   << QStringList{QStringLiteral("5 registros")}
                                                   << QStringList{QStringLiteral("NO_EXISTE")};
    }
    void reportPage()
    {
        QFETCH(QString, grupo);
        QFETCH(QStringList, totales);
        QFETCH(QStringList, contiene);
        QFETCH(QStringList, falta);
        TReportDefinition def;
        def.titulo = QStringLiteral("Cuotas <2026>");
        // NO_EXISTE is not a field of the table, so each case also runs with a column the rows
        // cannot fill.
        def.columnas = {QStringLiteral("CUOTA"), QStringLiteral("SECCIONAL"), QStringLiteral("NO_EXISTE")};
        def.grupo = grupo;
        def.totales = totales;
        TCompanionTable t = cuotas();
        // Puts markup characters into one branch name, which must come out escaped whether the
        // page is grouped or not.
        t.filas[1][0] = QStringLiteral("Sur & <Este>");
        const QString html = ReportLayout::Html(def, t);
        // Titles and values are text, never markup.
        QVERIFY(html.contains(QStringLiteral("<h2>Cuotas &lt;2026&gt;</h2>")));
        QVERIFY(html.contains(QStringLiteral("Sur &amp; &lt;Este&gt;")));
        for (const QString &c : contiene)
            QVERIFY2(html.contains(c), qPrintable(c + QStringLiteral(" in ") + html));
        for (const QString &f : falta)
            QVERIFY2(!html.contains(f), qPrintable(f));
    }

    void noteFieldTexts_data()
    {
        QTest::addColumn<QString>("columna");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("generic") << "TIP_ALER" << "G" << "Genérica";
        // The lower-case column name gets the same treatment as TIP_ALER.
        QTest::newRow("user's") << "tip_aler" << "U" << "Usuario";
        // A code without a known text is shown unchanged, so it is not lost from the printed note.
        QTest::newRow("unknown type as it is") << "TIP_ALER" << "X" << "X";
        QTest::newRow("high") << "PRI_ALER" << "0" << "Alta";
        QTest::newRow("medium") << "PRI_ALER" << "1" << "Media";
        QTest::newRow("low") << "PRI_ALER" << "2" << "Baja";
        QTest::newRow("no priority") << "PRI_ALER" << "" << "";
        QTest::newRow("alert yes") << "ALE_NOTA" << "S" << "Sí";
        QTest::newRow("fulfilled no") << "CUM_ALER" << "N" << "No";
        QTest::newRow("mail yes") << "COR_ALER" << "S" << "Sí";
        QTest::newRow("shown no") << "MOS_NOTA" << "N" << "No";
        // The meaning depends on the column: S becomes Sí in the yes/no columns but stays a plain
        // letter in a text column.
        QTest::newRow("a subject's S stays") << "TEM_NOTA" << "S" << "S";
        QTest::newRow("blanks of a fixed-width column go") << "USU_NOTA" << "ADMIN   " << "ADMIN";
    }
    void noteFieldTexts()
    {
        QFETCH(QString, columna);
        QFETCH(QString, valor);
        QFETCH(QString, texto);
        QCOMPARE(NotePrint::TextoDeCampo(columna, valor), texto);
    }

    void employeeNames_data()
    {
        QTest::addColumn<QString>("apellido");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("texto");
        // The surname goes first, and both parts are trimmed before they are joined with one
        // space.
        QTest::newRow("both, trimmed") << " Pérez  " << " Ana " << "Pérez Ana";
        // With one part empty there must be no stray space at either end.
        QTest::newRow("no first name") << "Pérez" << "" << "Pérez";
        QTest::newRow("no surname") << "" << "Ana" << "Ana";
        QTest::newRow("unknown employee") << "" << "" << "";
    }
    void employeeNames()
    {
        QFETCH(QString, apellido);
        QFETCH(QString, nombre);
        QFETCH(QString, texto);
        QCOMPARE(NotePrint::NombreEmpleado(apellido, nombre), texto);
    }

    void csv_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QByteArray>("campo");
        QTest::newRow("plain") << QStringLiteral("Norte") << QByteArray("Norte");
        // Fields are separated by semicolons, so a comma needs no quotes.
        QTest::newRow("decimal comma kept") << QStringLiteral("40,5") << QByteArray("40,5");
        QTest::newRow("separator") << QStringLiteral("a;b") << QByteArray("\"a;b\"");
        // A quote inside a field is doubled and the whole field is put in quotes.
        QTest::newRow("quote") << QStringLiteral("el \"sur\"") << QByteArray("\"el \"\"sur\"\"\"");
        QTest::newRow("line break") << QStringLiteral("uno\ndos") << QByteArray("\"uno\ndos\"");
        QTest::newRow("accents in UTF-8") << QStringLiteral("Ñuñoa") << QByteArray("\xC3\x91u\xC3\xB1oa");
    }
    void csv()
    {
        QFETCH(QString, valor);
        QFETCH(QByteArray, campo);
        TCompanionTable t;
        t.campos = {QStringLiteral("A"), QStringLiteral("B")};
        t.titulos = {QStringLiteral("Título A"), QStringLiteral("B")};
        t.filas = {{valor, QStringLiteral("x")}};
        // The file starts with the UTF-8 byte order mark, the header line takes the titles and not
        // the field names, and each line ends in CR LF. The second column x shows that the tested
        // value does not disturb its neighbour.
        QCOMPARE(CompanionFiles::Csv(t), QByteArray("\xEF\xBB\xBF" "T\xC3\xADtulo A;B\r\n") + campo + ";x\r\n");
    }
};

// No application object is created, so the functions tested here have to work without one.
QTEST_APPLESS_MAIN(TestCompanionRules)
#include "tst_companionrules.moc"
