// The workflow panel's texts from plain values: destinations, validations,
// parameter renderings, attachment data and the SQL of its lookups.
#include "platform/Exceptions.h"
#include "workflow/SoapTransport.h"
#include "workflow/WfTextRules.h"

#include <QtTest>

using namespace WfText;

Q_DECLARE_METATYPE(WfText::TDestinos)

class TestWfTextRules : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order declared. A slot ending in _data fills the table for
    // the slot of the same name, which then runs once per row and reads its cells with QFETCH, so
    // names and types there must match the columns.
    void numerico_data();
    void numerico();
    void destinos_data();
    void destinos();
    void validaciones();
    void parametros_data();
    void parametros();
    void expresionSinFin();
    void adjuntos_data();
    void adjuntos();
    void sql_data();
    void sql();
    void documentoActo_data();
    void documentoActo();
    void mensajeTransporte_data();
    void mensajeTransporte();
};

// The rule pinned here is digits and nothing else: a sign, a decimal point or a blank anywhere
// makes the text non-numeric, and so does having no characters.
void TestWfTextRules::numerico_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("digits") << "12" << true;
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "  " << false;
    // A letter can stand where a number is usual: the destinations below hold the pair "A_0".
    QTest::newRow("letter A") << "A" << false;
    QTest::newRow("leading blank") << " 12" << false;
    QTest::newRow("sign") << "-1" << false;
    QTest::newRow("decimal") << "1.5" << false;
}

void TestWfTextRules::numerico()
{
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QCOMPARE(EsNumerico(text), numeric);
}

// Entries are parted by commas and their four parts by bars. Parts one and three become the pair,
// part four the caption, and part two is dropped: "2|x|1|Enviar a revisión" gives "2_1" and
// "Enviar a revisión".
void TestWfTextRules::destinos_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("pairs");
    QTest::newRow("two destinations") << "2|x|1|Enviar a revisión,A|y|0|Archivar"
                                      << QStringList{"Enviar a revisión", "Archivar"} << QStringList{"2_1", "A_0"};
    QTest::newRow("empty answer") << "" << QStringList{} << QStringList{};
    // Only entries of exactly four parts count. "roto|1" has two and "4|a|b|c|d" has five, so both
    // go; "5||7|Devolver" has an empty second part but still four, and gives "5_7".
    QTest::newRow("malformed entries skipped, each keeps its own pair")
        << "3|x|2|Aprobar,roto|1,4|a|b|c|d,5||7|Devolver" << QStringList{"Aprobar", "Devolver"}
        << QStringList{"3_2", "5_7"};
    // The closing bar still opens a fourth part, so the entry is complete and its caption is an
    // empty string, not a missing one.
    QTest::newRow("empty caption kept") << "9|x|9|" << QStringList{""} << QStringList{"9_9"};
}

void TestWfTextRules::destinos()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, pairs);
    // Captions and pairs are parallel lists: the same index must speak of the same destination, so
    // a skipped entry has to be absent from both.
    const TDestinos d = LeerDestinos(answer);
    QCOMPARE(d.Captions, captions);
    QCOMPARE(d.ProcEsta, pairs);
    // Splitting undoes the joining with an underscore. This check doesn't depend on the row.
    QCOMPARE(PartirProcEsta(QStringLiteral("A_0")), std::make_pair(QStringLiteral("A"), QStringLiteral("0")));
}

// Here bars part the validations, a semicolon parts a code from its parameters, and commas part
// the parameters.
void TestWfTextRules::validaciones()
{
    const auto v = LeerValidaciones(QStringLiteral("7;NOM_SIND,FEC_CONS|8;|9"));
    // A failed QCOMPARE leaves the function, so this check on the size keeps the indexing below
    // within bounds.
    QCOMPARE(v.size(), std::size_t(3));
    QCOMPARE(v[0].Codigo, QStringLiteral("7"));
    // The outer parentheses keep the macro from taking the comma inside the braces as an argument
    // separator.
    QCOMPARE(v[0].Parametros, (QStringList{"NOM_SIND", "FEC_CONS"}));
    QCOMPARE(v[1].Codigo, QStringLiteral("8"));
    // Nothing after the semicolon means an empty list, not a list holding one empty name.
    QVERIFY(v[1].Parametros.isEmpty());
    QCOMPARE(v[2].Codigo, QStringLiteral("9"));
    QVERIFY(LeerValidaciones(QString()).empty());
}

namespace {
// The record of the rendering cases.
std::optional<TCampo> Campo(const QString &name)
{
    // Day 7 and month 3 could each pass for the other, so swapping them would show in the expected
    // texts; the time is there to be dropped by the rendering.
    const QDateTime fecha(QDate(2021, 3, 7), QTime(10, 30));
    if (name == "FEC_CONS")
        return TCampo{TClaseCampo::Fecha, false, fecha, "07/03/2021 10:30:00"};
    if (name == "FEC_NULA")
        return TCampo{TClaseCampo::Fecha, true, {}, ""};
    if (name == "VAL_CUOT")
        return TCampo{TClaseCampo::Flotante, false, {}, "1234,5"};
    if (name == "RMT_SIND")
        return TCampo{TClaseCampo::Entero, false, {}, "42"};
    if (name == "NOM_SIND")
        return TCampo{TClaseCampo::Texto, false, {}, "O'Brien"};
    if (name == "NOM_NULO")
        return TCampo{TClaseCampo::Texto, true, {}, ""};
    // The text holds a placeholder of its own, and the blank after it ends the placeholder's name.
    if (name == "DIR_SIND")
        return TCampo{TClaseCampo::Texto, false, {}, "Calle :RMT_SIND "};
    if (name == "IND_ACTI")
        return TCampo{TClaseCampo::Otro, false, {}, "true"};
    // No value means that there is no such field, which differs from a field that exists and is
    // null.
    return std::nullopt;
}
}  // namespace

// Two forms are covered. A bare field name gives a type letter, a bar and the value; a text with
// colon placeholders is an expression, in which each placeholder is replaced by its field's value
// and the rest stays.
void TestWfTextRules::parametros_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // The bare form writes day, month and year without separators: 7 March 2021 is "07032021".
    QTest::newRow("date field") << "FEC_CONS" << "D|07032021";
    QTest::newRow("null date field") << "FEC_NULA" << "D|";
    QTest::newRow("float field keeps its text") << "VAL_CUOT" << "F|1234,5";
    QTest::newRow("integer field") << "RMT_SIND" << "I|42";
    QTest::newRow("string field") << "NOM_SIND" << "S|O'Brien";
    QTest::newRow("null string field") << "NOM_NULO" << "S|";
    QTest::newRow("other type is S") << "IND_ACTI" << "S|true";
    QTest::newRow("neither field nor expression: unchanged") << "CONSTANTE" << "CONSTANTE";
    // Within an expression the date stands in brackets and uses the separator passed by the test,
    // here "-". The date already written in the text keeps its slashes.
    QTest::newRow("expression with a date") << ":FEC_CONS > [01/01/2000]" << "[07-03-2021] > [01/01/2000]";
    // A null date leaves nothing behind, not even the brackets.
    QTest::newRow("expression, null date empty") << "X=:FEC_NULA" << "X=";
    // The decimal comma becomes a point here, while the bare form above keeps "1234,5".
    QTest::newRow("expression, float with point") << ":VAL_CUOT * 2" << "1234.5 * 2";
    QTest::newRow("expression, integer") << ":RMT_SIND + 1" << "42 + 1";
    // The value is wrapped in single quotes and its own quote is doubled, so O'Brien becomes
    // 'O''Brien'. The blank that ended the placeholder stays.
    QTest::newRow("expression, string quoted") << "UPPER(:NOM_SIND )" << "UPPER('O''Brien' )";
    QTest::newRow("expression, other type as text") << ":IND_ACTI" << "true";
    // Only ":NADA" goes; the blanks on both sides remain, hence two in a row.
    QTest::newRow("expression, unknown field loses the placeholder") << "A :NADA B" << "A  B";
    // Replaced text is scanned again: ":DIR_SIND" first gives "'Calle :RMT_SIND '", and the second
    // replacement gives "'Calle 42 '".
    QTest::newRow("colon in a substituted string is a further placeholder") << ":DIR_SIND" << "'Calle 42 '";
    QTest::newRow("same placeholder twice") << ":RMT_SIND = :RMT_SIND" << "42 = 42";
    QTest::newRow("lone colon at the end") << "X :" << "X ";
}

void TestWfTextRules::parametros()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(RenderParametro(name, Campo, QLatin1Char('-')), text);
}

// The field's text contains its own placeholder, so each replacement brings back another one. As
// replaced text is scanned again, the rendering has to give up with EConvertError rather than loop
// forever.
void TestWfTextRules::expresionSinFin()
{
    // The return type is spelled out because the two returns, a TCampo and nullopt, have no common
    // type to deduce.
    const TBuscarCampo propio = [](const QString &name) -> std::optional<TCampo> {
        if (name == "NOM_SIND")
            return TCampo{TClaseCampo::Texto, false, {}, "otra vez :NOM_SIND "};
        return std::nullopt;
    };
    QVERIFY_THROWS_EXCEPTION(EConvertError, RenderParametro(QStringLiteral(":NOM_SIND"), propio, QLatin1Char('/')));
}

// A double bar parts the entries and a double semicolon the name, file and number within each.
void TestWfTextRules::adjuntos_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QStringList>("flat");  // name/file/number of every entry
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("two") << "Acta.pdf;;WF_1_1.pdf;;1||Estatutos.pdf;;WF_1_2.pdf;;2"
                         << QStringList{"Acta.pdf", "WF_1_1.pdf", "1", "Estatutos.pdf", "WF_1_2.pdf", "2"};
    // Missing parts are filled from the right: "Solo nombre" gets an empty file and number, "A;;B"
    // only an empty number.
    QTest::newRow("short entry: missing parts empty") << "Solo nombre||A;;B"
                                                      << QStringList{"Solo nombre", "", "", "A", "B", ""};
}

void TestWfTextRules::adjuntos()
{
    QFETCH(QString, data);
    QFETCH(QStringList, flat);
    QStringList got;
    const auto rows = LeerAdjuntos(data);
    for (const TAdjunto &a : rows)
        got << a.Nombre << a.Archivo << a.Numero;
    QCOMPARE(got, flat);
    // Writing the rows out must give back the text read. The row with short entries is left out,
    // since reading has filled its gaps with empty parts.
    if (flat.size() % 3 == 0 && !data.contains(QLatin1String("Solo")))
        QCOMPARE(DatosAdjuntos(rows), data);
}

// The comparison is exact, so leading, trailing and doubled blanks are part of the expected
// statements.
void TestWfTextRules::sql_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::newRow("endpoint") << SqlEndpoint(1)
                              << "SELECT WES_URLU FROM GN_WEBSE WHERE COD_EMPR = 1 AND TIP_SERV = 'W'";
    QTest::newRow("employee, quotes doubled") << SqlEmpleadoUsuario("O'NEIL")
                                              << " SELECT COD_EMPL FROM GN_USUAR  WHERE COD_USUA = 'O''NEIL'";
    QTest::newRow("message") << SqlMensajeValidacion(1, 2, 7)
                             << "SELECT * FROM WF_NPPVA WHERE COD_FLUJ = 1 AND COD_PROC = 2 AND COD_VALI = 7";
    QTest::newRow("requester") << SqlSolicitante(15) << "SELECT COD_EMPL FROM WF_NTARE WHERE CAS_CONT = 15";
    QTest::newRow("documents") << SqlUbicacionDocumentos() << " SELECT WUE_URLU FROM GN_WEBSE  WHERE TIP_SERV = 'A' ";
    QTest::newRow("attachments") << SqlAdjuntos(1, 3)
                                 << "SELECT COD_EMPR, COD_EMPL, COD_PROG, RMT_ARCH, NOM_PRAR, NOM_ARCH FROM GN_ARCHI "
                                    "WHERE COD_EMPR = 1  AND RMT_REGI = 3  AND COD_MODU = 'WF'";
    // This matches on CAS_DEPE, the column that takes the last argument of SqlEncadenar, so it
    // removes the row which the next case inserts.
    QTest::newRow("unchain") << SqlBorrarEncadenado(8) << "DELETE FROM WF_NTARX WHERE CAS_DEPE = 8";
    // The user is quoted into the text, but :ACTHORA stays a placeholder that needs a value bound
    // before the statement runs.
    QTest::newRow("chain, user quoted")
        << SqlEncadenar("AD'MIN", 5, 8)
        << "INSERT INTO WF_NTARX (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, CAS_DEPE) VALUES ('AD''MIN',:ACTHORA,'A',5,8)";
}

void TestWfTextRules::sql()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(sql, expected);
}


// The folder and the file name make the address; the flag is true just for http and https
// addresses.
void TestWfTextRules::documentoActo_data()
{
    QTest::addColumn<QString>("carpeta");
    QTest::addColumn<QString>("direccion");
    QTest::addColumn<bool>("servicio");
    QTest::newRow("the service's documents") << "http://127.0.0.1:50432/WSWF/Documentos/"
                                             << "http://127.0.0.1:50432/WSWF/Documentos/Acto_N_1500.pdf" << true;
    // The scheme is matched without regard to case, and an address gets the slash it lacks.
    QTest::newRow("https, final slash missing") << "HTTPS://wf.example/WSWF/Documentos"
                                                << "HTTPS://wf.example/WSWF/Documentos/Acto_N_1500.pdf" << true;
    QTest::newRow("blanks around the address") << " http://h/docs/ " << "http://h/docs/Acto_N_1500.pdf" << true;
    QTest::newRow("a folder, as written") << "/srv/documentos/" << "/srv/documentos/Acto_N_1500.pdf" << false;
    // A folder is joined exactly as written, without adding a slash.
    QTest::newRow("a folder without its slash") << "/srv/documentos" << "/srv/documentosActo_N_1500.pdf" << false;
    QTest::newRow("a shared folder") << "\\\\srv\\docs\\" << "\\\\srv\\docs\\Acto_N_1500.pdf" << false;
    QTest::newRow("a file address") << "file:///srv/docs/" << "file:///srv/docs/Acto_N_1500.pdf" << false;
    // The whole scheme has to match; beginning with "http" is not enough.
    QTest::newRow("a word before a colon") << "httpx://h/" << "httpx://h/Acto_N_1500.pdf" << false;
    QTest::newRow("no folder") << "" << "Acto_N_1500.pdf" << false;
}

void TestWfTextRules::documentoActo()
{
    QFETCH(QString, carpeta);
    QFETCH(QString, direccion);
    QFETCH(bool, servicio);
    const TDocumento d = DocumentoActo(carpeta, QStringLiteral("1500"));
    QCOMPARE(d.Nombre, QStringLiteral("Acto_N_1500.pdf"));
    QCOMPARE(d.Direccion, direccion);
    QCOMPARE(d.DelServicio, servicio);
}

// The same error can read differently by scheme: a closed connection hints at TLS under http, but
// under https gives just the error's own text.
void TestWfTextRules::mensajeTransporte_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("starts");
    const QString generic = QStringLiteral("No se pudo comunicar con el servicio de flujo de trabajo en %1: ");
    QTest::newRow("http closed: maybe a TLS service")
        << "http://h:1/WSWF/Service.asmx" << int(QNetworkReply::RemoteHostClosedError)
        << generic.arg("http://h:1/WSWF/Service.asmx") + "cerró la conexión sin responder en http. Si el servicio usa TLS";
    QTest::newRow("http garbled answer") << "http://h:1/x" << int(QNetworkReply::ProtocolFailure)
                                         << generic.arg("http://h:1/x") + "cerró la conexión";
    QTest::newRow("https handshake") << "https://h:1/x" << int(QNetworkReply::SslHandshakeFailedError)
                                     << "No se pudo comunicar con el servicio de flujo de trabajo en https://h:1/x por "
                                        "una conexión segura (texto). Revise";
    QTest::newRow("https closed: the error's text") << "https://h:1/x" << int(QNetworkReply::RemoteHostClosedError)
                                                    << generic.arg("https://h:1/x") + "texto";
    QTest::newRow("refused: the error's text") << "http://h:1/x" << int(QNetworkReply::ConnectionRefusedError)
                                               << generic.arg("http://h:1/x") + "texto";
    // The name and password in the address must not reach the message.
    QTest::newRow("user information left out") << "http://u:clave@h:1/x" << int(QNetworkReply::HostNotFoundError)
                                               << generic.arg("http://h:1/x") + "texto";
}

void TestWfTextRules::mensajeTransporte()
{
    QFETCH(QString, url);
    QFETCH(int, error);
    QFETCH(QString, starts);
    const QString m =
        SoapTransport::TransportMessage(QUrl(url), QNetworkReply::NetworkError(error), QStringLiteral("texto"));
    // Only the beginning is fixed, so the advice that follows may be reworded; a failure prints
    // the whole message.
    QVERIFY2(m.startsWith(starts), qPrintable(m));
}

// No widgets are used, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(TestWfTextRules)
#include "tst_wftextrules.moc"
