// The rules behind the master form's help, calculator and grid colours, from
// plain values: where a help document is, the page left when there is none,
// which calculator starts, and how the colours are written.
#include "TempRoot.h"

#include "framework/CalculatorProgram.h"
#include "framework/GridColourSettings.h"
#include "framework/HelpDocument.h"

#include <QtTest>

// Checks four independent rules, each with its table of rows: the help document's path, the error
// page's bytes, the colour entries and the choice of calculator. The data root is the one thing
// they share, and just helpDocument() reads it.
class TestHelpAndColourRules : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void helpDocument_data();
    void helpDocument();
    void errorPage_data();
    void errorPage();
    void colourEntries_data();
    void colourEntries();
    void calculator_data();
    void calculator();

private:
    // Created in initTestCase and kept until the test object goes, so its path holds for every
    // row.
    std::unique_ptr<TempRoot> m_root;
};

void TestHelpAndColourRules::initTestCase()
{
    m_root = std::make_unique<TempRoot>();
}

void TestHelpAndColourRules::helpDocument_data()
{
    QTest::addColumn<QString>("servidorWeb");
    QTest::addColumn<QString>("rtfHelp");
    QTest::addColumn<QString>("documento");   // "<root>" stands for the data root
    // The text "ERROR" and an empty value both mean that no server is configured. The document is
    // then looked for under Ayuda in the data root, whereas a configured place gets the subfolder
    // Ayudas.
    QTest::newRow("no help server: the local folder") << "ERROR" << "BPSINDI.htm" << "<root>/Ayuda/BPSINDI.htm";
    QTest::newRow("empty key: the local folder") << "" << "Bienestar/Sindicatos.html"
                                                 << "<root>/Ayuda/Bienestar/Sindicatos.html";
    QTest::newRow("shared folder of the help server") << "\\\\srv\\docs" << "BPSINDI.htm"
                                                      << "smb://srv/docs/Ayudas/BPSINDI.htm";
    QTest::newRow("shared folder, trailing backslash, Windows subfolder")
        << "\\\\srv\\docs\\" << "Bienestar\\BPSINDI.htm" << "smb://srv/docs/Ayudas/Bienestar/BPSINDI.htm";
    QTest::newRow("web server") << "http://ayuda.empresa.co/zelta" << "BPSINDI.htm"
                                << "http://ayuda.empresa.co/zelta/Ayudas/BPSINDI.htm";
    // The folder ends in a slash and the document starts with one, yet the joined path must not
    // hold a double slash.
    QTest::newRow("local folder") << "/srv/ayuda/" << "/BPSINDI.htm" << "/srv/ayuda/Ayudas/BPSINDI.htm";
    QTest::newRow("blanks around") << "  /srv/ayuda " << " BPSINDI.htm " << "/srv/ayuda/Ayudas/BPSINDI.htm";
}

void TestHelpAndColourRules::helpDocument()
{
    QFETCH(QString, servidorWeb);
    QFETCH(QString, rtfHelp);
    QFETCH(QString, documento);
    documento.replace(QStringLiteral("<root>"), m_root->path());
    QCOMPARE(HelpDocument::Documento(HelpDocument::CarpetaAyudas(servidorWeb), rtfHelp), documento);
}

void TestHelpAndColourRules::errorPage_data()
{
    QTest::addColumn<QString>("detalle");
    QTest::addColumn<QByteArray>("pagina");
    // The page is compared byte for byte, so the tabs, the CRLF line ends and the blank after the
    // title's word are part of the expected result.
    const QByteArray head = "<html>\r\n"
                            "\t<head>\r\n"
                            "\t\t<title>Norvane </title>\r\n"
                            "\t</head>\r\n"
                            "\t<body BGCOLOR=\"#cbdbea\">\r\n"
                            "\t  <H1><font face=\"Arial\" size=\"3\"><b>No fue posible localizar el archivo de ayuda "
                            "seleccionado</b></font></H1>\r\n";
    const QByteArray tail = "\t</body>\r\n"
                            "</html>\r\n";
    QTest::newRow("from the help menu") << ""
                                        << head + "\t  <p><font face=\"Arial\" size=\"2\"></font></p>\r\n" + tail;
    // The detail is escaped as text and written in UTF-8. The literal is split after \xb3 because
    // the d of "dulo" is a hexadecimal digit and would be read into the escape.
    QTest::newRow("a detail, accents and markup as text")
        << QStringLiteral("Módulo <ZAzOredo> & más")
        << head + "\t  <p><font face=\"Arial\" size=\"2\">M\xc3\xb3" "dulo &lt;ZAzOredo&gt; &amp; m\xc3\xa1s</font></p>\r\n" +
               tail;
}

void TestHelpAndColourRules::errorPage()
{
    QFETCH(QString, detalle);
    QFETCH(QByteArray, pagina);
    QCOMPARE(HelpDocument::PaginaError(detalle), pagina);
}

void TestHelpAndColourRules::colourEntries_data()
{
    QTest::addColumn<uint>("filaA");
    QTest::addColumn<uint>("filaB");
    QTest::addColumn<uint>("foco");
    QTest::addColumn<QString>("texto");
    // 16514043 is FBFBFB in hexadecimal and 16744448 is FF8000. The red byte is the lowest, as
    // clRed for 0000FF shows, so FF8000 is blue 255, green 128, red 0.
    QTest::newRow("the master form's design") << 16514043u << uint(clInfoBk) << 16744448u
                                              << "ColorFilaA=$00FBFBFB ColorFilaB=clInfoBk ColorFoco=$00FF8000";
    QTest::newRow("the defaults") << uint(clWhite) << uint(clInfoBk) << uint(clHighlight)
                                  << "ColorFilaA=clWhite ColorFilaB=clInfoBk ColorFoco=clHighlight";
    QTest::newRow("colours turned off") << uint(clInfoBk) << uint(clInfoBk) << 0x00336699u
                                        << "ColorFilaA=clInfoBk ColorFilaB=clInfoBk ColorFoco=$00336699";
    QTest::newRow("named plain colours") << 0x0000FFu << 0x00FF00u << 0x000000u
                                         << "ColorFilaA=clRed ColorFilaB=clLime ColorFoco=clBlack";
}

void TestHelpAndColourRules::colourEntries()
{
    QFETCH(uint, filaA);
    QFETCH(uint, filaB);
    QFETCH(uint, foco);
    QFETCH(QString, texto);
    QStringList lines;
    for (const auto &[key, value] : GridColourSettings::Entradas(filaA, filaB, foco)) {
        lines << key + QLatin1Char('=') + value;
        // Each text reads back as the colour it was written for.
        const TColor back = StringToColor(value);
        // Accepts a match with any of the three colours; which text belongs to which key is
        // settled by the comparison of the joined lines below.
        QVERIFY(back == filaA || back == filaB || back == foco);
    }
    QCOMPARE(lines.join(QLatin1Char(' ')), texto);
}

void TestHelpAndColourRules::calculator_data()
{
    QTest::addColumn<QString>("configurada");
    QTest::addColumn<QStringList>("enPath");
    QTest::addColumn<QString>("comando");
    // The configured command is trimmed but keeps its arguments, and it is taken without being
    // found on the path: the row offers just gnome-calculator there.
    QTest::newRow("the user's program wins") << "  galculator --solo " << QStringList{"gnome-calculator"}
                                             << "galculator --solo";
    QTest::newRow("GNOME first") << "" << QStringList{"xcalc", "kcalc", "gnome-calculator"}
                                 << "/usr/bin/gnome-calculator";
    // The path lists xcalc first, but the order of preference decides, so kcalc is chosen.
    QTest::newRow("then KDE's") << "" << QStringList{"xcalc", "kcalc"} << "/usr/bin/kcalc";
    QTest::newRow("then X's") << " " << QStringList{"xcalc"} << "/usr/bin/xcalc";
    QTest::newRow("none") << "" << QStringList{} << "";
}

void TestHelpAndColourRules::calculator()
{
    QFETCH(QString, configurada);
    QFETCH(QStringList, enPath);
    QFETCH(QString, comando);
    // Takes the place of the search on the path: a full path for a program in the row's list, an
    // empty text for one that is absent.
    const auto buscar = [&](const QString &programa) {
        return enPath.contains(programa) ? QStringLiteral("/usr/bin/") + programa : QString();
    };
    QCOMPARE(CalculatorProgram::Elegir(configurada, buscar), comando);
}

QTEST_GUILESS_MAIN(TestHelpAndColourRules)
#include "tst_helpandcolourrules.moc"
