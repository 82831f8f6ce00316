// The workflow service client against a real SOAP stack (spyne, schema checked
// by lxml) on 127.0.0.1: every operation's request as the peer sees it, the
// answers, faults, transport errors, the deadline, https and the factory.
#include "workflow/wfservice.h"

#include "TempRoot.h"
#include "WfPeer.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QtTest>

#include <functional>

namespace {

// One parameter as the peer parsed it: its Python type and value.
struct TSeen {
    // The peer's own type name: int, float, str or list. It is kept apart from the value because
    // 1001 and 1001.0 look the same once turned into text.
    QString Type;
    QVariant Value;
};

// One row of the operations table: how to make the call, what the peer must have parsed from it
// and what the client must return.
struct TOperationCase {
    QString Op;
    // Wraps the answer in a QVariant so that all operations share one signature; those without a
    // result return an invalid one.
    std::function<QVariant(ServiceSoap &)> Call;
    QList<std::pair<QString, TSeen>> Params;  // in body order
    QVariant Result;                          // invalid: no result
};

}  // namespace

// One peer serves all tests and remembers its last request and how many it has had. The settings
// file is shared too, so a test that changes it writes the defaults back at its end for the tests
// after it.
class TestWfService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void operations();
    void anyTypeItems();
    void envelopeAnswers_data();
    void envelopeAnswers();
    void faultRaisesItsText();
    void transportErrorsRaise();
    void deadlineRaises();
    void httpsVerifiesTheCertificate();
    void factoryAddresses();
    void sessionTokenTravelsInTheHeader();

private:
    void WriteSettings(const QString &extra = {});
    std::unique_ptr<TempRoot> m_root;
    TWfPeer m_peer;
    // Holds the certificate and key for the https test and is deleted, files included, with the
    // test object.
    QTemporaryDir m_tls;
};

// The extra lines go before the defaults and may repeat their keys. With "TimeoutMs=400" the file
// holds 400 first and 10000 after it, and the tests count on the first one being used. Each extra
// line needs its own line break, or it would run into the next key.
void TestWfService::WriteSettings(const QString &extra)
{
    m_root->write(QStringLiteral("appclient.ini"),
                  (QStringLiteral("[Workflow]\n") + extra + QStringLiteral("Namespace=urn:zelta:wswf/\nTimeoutMs=10000\n")).toUtf8());
}

void TestWfService::initTestCase()
{
    // The root comes first because WriteSettings writes into it.
    m_root = std::make_unique<TempRoot>();
    WriteSettings();
    QVERIFY2(m_peer.Start(), "the spyne peer did not start");
}

void TestWfService::operations()
{
    using S = TSeen;
    // Angle brackets, an ampersand, quotes and an accent: the text reaches the peer unchanged only
    // if the client escapes and encodes it properly.
    const QString obs = QStringLiteral("Revisión <urgente> & \"completa\"");
    // Employee codes are sent as floating point, so 2002.5 must keep its fraction, while case,
    // flow and process are integers. The empty observation of setTransicion must arrive as an
    // empty element and not be left out.
    const QList<TOperationCase> cases = {
        {"genNumeroDocumento", [](ServiceSoap &s) { return QVariant(s.genNumeroDocumento(41)); },
         {{"CasCont", S{"int", 41}}}, true},
        {"genDocumento", [](ServiceSoap &s) { return QVariant(s.genDocumento(1, 2)); },
         {{"CodFluj", S{"int", 1}}, {"CodProc", S{"int", 2}}}, true},
        {"generarDocumento", [](ServiceSoap &s) { s.generarDocumento(5, 1, 1001, 2002.5); return QVariant(); },
         {{"CasCont", S{"int", 5}}, {"CodEmpr", S{"int", 1}}, {"CodEmplLogin", S{"float", 1001.0}},
          {"CodEmplSolicitante", S{"float", 2002.5}}}, {}},
        {"existsDocumento", [](ServiceSoap &s) { return QVariant(s.existsDocumento(5)); },
         {{"CasCont", S{"int", 5}}}, false},
        {"firmarDocumentoXML",
         [](ServiceSoap &s) { s.firmarDocumentoXML("/certs/firma.epf", 5, 7, "clave ñ"); return QVariant(); },
         {{"rutaEPF", S{"str", "/certs/firma.epf"}}, {"CasCont", S{"int", 5}}, {"CodEmplLogin", S{"float", 7.0}},
          {"SegundaClave", S{"str", "clave ñ"}}}, {}},
        {"firmarDocumento", [](ServiceSoap &s) { s.firmarDocumento(5, 7, "otra"); return QVariant(); },
         {{"CasCont", S{"int", 5}}, {"CodEmplLogin", S{"float", 7.0}}, {"SegundaClave", S{"str", "otra"}}}, {}},
        {"newDocumento", [](ServiceSoap &s) { s.newDocumento(5, 7); return QVariant(); },
         {{"CasCont", S{"int", 5}}, {"CodEmplLogin", S{"float", 7.0}}}, {}},
        {"newTarea",
         [obs](ServiceSoap &s) { return QVariant(s.newTarea(9, 345, 1, 2, 1, obs, 1, 1500, "NC-77")); },
         {{"CasCont", S{"int", 9}}, {"CodEmplTransicion", S{"float", 345.0}}, {"CodFluj", S{"int", 1}},
          {"CodProd", S{"int", 2}}, {"CodEsta", S{"int", 1}}, {"Observaciones", S{"str", obs}},
          {"CodEmpr", S{"int", 1}}, {"CodEmpl", S{"float", 1500.0}}, {"NroCont", S{"str", "NC-77"}}}, true},
        {"setTransicion", [](ServiceSoap &s) { return QVariant(s.setTransicion(9, 345, 0, 0, "")); },
         {{"CasCont", S{"int", 9}}, {"CodEmplTransicion", S{"float", 345.0}}, {"CodProd", S{"int", 0}},
          {"CodEsta", S{"int", 0}}, {"Observaciones", S{"str", ""}}}, false},
        {"validarFuncion",
         [](ServiceSoap &s) { return QVariant(s.validarFuncion(3, ArrayOfAnyType{{1, QStringLiteral("x")}})); },
         {{"CodigoFuncion", S{"int", 3}}}, true},
        {"getMisTareasPendientes",
         [](ServiceSoap &s) { return QVariant(s.getMisTareasPendientes(345, 1)->schema()); },
         {{"CodEmplTransicion", S{"float", 345.0}}, {"pCodFluj", S{"int", 1}}}, "Tareas"},
        {"getMisSolicitudesPendientes",
         [](ServiceSoap &s) { return QVariant(s.getMisSolicitudesPendientes(345, 0)->schema()); },
         {{"CodEmplTransicion", S{"float", 345.0}}, {"pCodFluj", S{"int", 0}}}, "Solicitudes"},
        {"getValidacionesProceso",
         [](ServiceSoap &s) { return QVariant(s.getValidacionesProceso(1, 2, "B")->schema()); },
         {{"CodFluj", S{"int", 1}}, {"CodProc", S{"int", 2}}, {"pEvento", S{"str", "B"}}}, "Validaciones"},
        {"getSiguientesProcesosTarea",
         [](ServiceSoap &s) { return QVariant(s.getSiguientesProcesosTarea(1, 345, 9, 1, 0)); },
         {{"CodEmpr", S{"int", 1}}, {"CodEmplUsuario", S{"float", 345.0}}, {"CasCont", S{"int", 9}},
          {"CodFluj", S{"int", 1}}, {"CodProc", S{"int", 0}}},
         QStringLiteral("2|1|1|Enviar a revisión,A|0|0|Archivar")},
        {"CalcularDatos", [](ServiceSoap &s) { return QVariant(s.CalcularDatos(4, ArrayOfAnyType{})); },
         {{"CodigoCalculo", S{"int", 4}}}, QStringLiteral("cálculo <4> & listo")},
        {"getValidacionesQuenda", [](ServiceSoap &s) { return QVariant(s.getValidacionesQuenda(1, 2, "A")); },
         {{"CodFluj", S{"int", 1}}, {"CodProc", S{"int", 2}}, {"pEvento", S{"str", "A"}}},
         QStringLiteral("7;NOM_SIND,FEC_CONS|8;RES_CREA")},
        {"validarFuncionString",
         [](ServiceSoap &s) {
             // The empty third string has to arrive as an item of its own: dropping it would shift
             // the position of any parameter after it.
             return QVariant(s.validarFuncionString(1500, 7, ArrayOfString{{"S|Sindicato 'Uno'", "D|01022020", ""}}));
         },
         {{"CodEmplTransicion", S{"float", 1500.0}}, {"CodigoFuncion", S{"int", 7}},
          {"ParametrosEntrada", S{"list", QStringList{"S|Sindicato 'Uno'", "D|01022020", ""}}}}, true},
    };
    // Fixes the size of the table, so a row lost in an edit fails here and does not quietly leave
    // its operation untested.
    QCOMPARE(cases.size(), 17);

    for (const TOperationCase &c : cases) {
        // Counted around each call to show that it sends exactly one request; Last() is then
        // surely the request of this call.
        const int before = m_peer.Count();
        auto service = CrearServiceSoap(false, m_peer.Url());
        const QVariant result = c.Call(*service);
        QCOMPARE(m_peer.Count(), before + 1);
        const QJsonObject seen = m_peer.Last();
        QCOMPARE(seen.value("op").toString(), c.Op);
        // The quotes are part of the header's value, as SOAP 1.1 asks. For genDocumento it is
        // "urn:zelta:wswf/genDocumento", quotes included.
        QCOMPARE(seen.value("action").toString(), QStringLiteral("\"urn:zelta:wswf/%1\"").arg(c.Op));
        QVERIFY2(seen.value("content_type").toString().startsWith("text/xml"), qPrintable(c.Op));
        // Compared as a list, so the order of the elements counts as well as their names; the
        // peer's schema describes them as a sequence.
        QStringList names;
        for (const auto &p : c.Params)
            names << p.first;
        // validarFuncion and CalcularDatos carry their array after the code.
        if (c.Op == "validarFuncion" || c.Op == "CalcularDatos")
            names << "ParametrosEntrada";
        QCOMPARE(seen.value("names").toVariant().toStringList(), names);
        const QJsonObject values = seen.value("values").toObject();
        for (const auto &[name, expected] : c.Params) {
            // For each parameter the peer reports a pair, its type and its value. The size is
            // checked before the two are read, so a missing parameter fails under its own name.
            const QJsonArray v = values.value(name).toArray();
            QVERIFY2(v.size() == 2, qPrintable(c.Op + "." + name));
            QCOMPARE(v.at(0).toString(), expected.Type);
            // A list has no useful text form as a QVariant, so it is compared item by item; the
            // other values are compared as text, after the type has been checked.
            if (expected.Type == "list")
                QCOMPARE(v.at(1).toVariant().toStringList(), expected.Value.toStringList());
            else
                QCOMPARE(v.at(1).toVariant().toString(), expected.Value.toString());
        }
        // For the data set operations Result is only a name to look for in the returned schema,
        // such as name="Tareas". The other results must be equal, type included, and a call
        // without a result must give an invalid QVariant.
        if (c.Result.typeId() == QMetaType::QString && c.Op.startsWith("getMis"))
            QVERIFY2(result.toString().contains(QStringLiteral("name=\"%1\"").arg(c.Result.toString())),
                     qPrintable(result.toString()));
        else if (c.Result.typeId() == QMetaType::QString && c.Op == "getValidacionesProceso")
            QVERIFY2(result.toString().contains("schema") && result.toString().contains("Validaciones"),
                     qPrintable(result.toString()));
        else
            QCOMPARE(result, c.Result);
    }
}

void TestWfService::anyTypeItems()
{
    auto service = CrearServiceSoap(false, m_peer.Url());
    // The type sent is chosen from each QVariant: 15 fits an int, while 1 shifted left by 40 is
    // 1099511627776, beyond 32 bits, and has to go as a long. The invalid QVariant in fourth place
    // stands for null.
    QVERIFY(service->validarFuncion(
        2, ArrayOfAnyType{{QVariant(15), QVariant(2.5), QVariant(QStringLiteral("Año")), QVariant(),
                           QVariant(true), QVariant(QDate(2024, 2, 29)), QVariant(qlonglong(1) << 40)}}));
    const QJsonArray items = m_peer.Last().value("items").toArray();
    const QList<std::tuple<QString, QString>> expected = {
        {"xsd:int", "15"}, {"xsd:double", "2.5"}, {"xsd:string", "Año"}, {"", ""},
        {"xsd:boolean", "true"}, {"xsd:date", "2024-02-29"}, {"xsd:long", "1099511627776"}};
    // The count is checked before the loop, which indexes both lists with the same i.
    QCOMPARE(items.size(), expected.size());
    for (int i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        QCOMPARE(item.value("name").toString(), QStringLiteral("anyType"));
        QCOMPARE(item.value("type").toString(), std::get<0>(expected[i]));
        QCOMPARE(item.value("text").toString(), std::get<1>(expected[i]));
    }
    // Empty type and text alone would also fit an empty element; the nil mark is what makes the
    // fourth item a null.
    QCOMPARE(items.at(3).toObject().value("nil").toString(), QStringLiteral("true"));
}

// These rows go straight to the envelope parser, without the peer, so they can hold answers that a
// correct SOAP stack would not send.
void TestWfService::envelopeAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");     // the Result's text
    QTest::addColumn<QString>("error");    // a part of the raised text, empty: no error
    // The prefixes s and i are arbitrary, so the parser cannot rely on the usual soap and xsi.
    const QByteArray head = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                            "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body>";
    const QByteArray tail = "</s:Body></s:Envelope>";
    // The escaped &amp; has to come back as a plain ampersand.
    QTest::newRow("result") << head + "<opResponse xmlns=\"n\"><opResult>a&amp;b</opResult></opResponse>" + tail
                            << "a&b" << "";
    QTest::newRow("nil result reads empty")
        << head + "<opResponse xmlns=\"n\"><opResult i:nil=\"true\"/></opResponse>" + tail << "" << "";
    QTest::newRow("missing result reads empty") << head + "<opResponse xmlns=\"n\"/>" + tail << "" << "";
    // An answer to another operation is refused with both names in the message; it must not be
    // read as a missing result, which is allowed.
    QTest::newRow("another operation's answer")
        << head + "<otherResponse xmlns=\"n\"/>" + tail << "" << "se esperaba <opResponse> y llegó <otherResponse>";
    QTest::newRow("fault") << head + "<s:Fault><faultcode>s:Client</faultcode><faultstring>Sin permiso</faultstring>"
                                     "</s:Fault>" + tail
                           << "" << "Sin permiso";
    // The code stands in when there is no text, so the user does not get an empty message.
    QTest::newRow("fault without text gives its code")
        << head + "<s:Fault><faultcode>s:Server</faultcode></s:Fault>" + tail << "" << "s:Server";
    // Markup that is never closed is a reading error, while the next row is well-formed XML that
    // simply has no SOAP body: two different messages.
    QTest::newRow("not xml") << QByteArray("<html>Bad gateway") << "" << "no se pudo leer";
    QTest::newRow("no body") << QByteArray("<a/>") << "" << "no trae cuerpo SOAP";
}

void TestWfService::envelopeAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QFETCH(QString, error);
    try {
        // Given "op", the parser looks for opResponse and, inside it, opResult.
        const auto r = SoapEnvelope::Response(body, QStringLiteral("op"));
        QVERIFY2(error.isEmpty(), "no error raised");
        QCOMPARE(r.Text, text);
    } catch (const ESoapError &e) {
        // Both halves are needed: every text contains an empty string, so without the first one an
        // unexpected error would pass in the rows that expect none.
        QVERIFY2(!error.isEmpty() && e.message().contains(error), qPrintable(e.message()));
    }
}

void TestWfService::faultRaisesItsText()
{
    auto service = CrearServiceSoap(false, m_peer.Url());
    try {
        // The peer answers case 666 with a fault. Its text has to reach the user as it is, without
        // the introduction that transport errors get.
        service->genNumeroDocumento(666);
        QFAIL("no error raised");
    } catch (const ESoapError &e) {
        QCOMPARE(e.message(), QStringLiteral("El caso 666 está cerrado"));
    }
    // A boolean answer that is missing is an error, not false.
    QVERIFY_THROWS_EXCEPTION(ESoapError,
                             SoapEnvelope::AsBoolean(SoapEnvelope::TResult{}, QStringLiteral("existsDocumento")));
}

void TestWfService::transportErrorsRaise()
{
    // Listening and closing at once yields a port number where nobody answers, so the connection
    // is refused at once and no deadline has to pass.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    auto service = CrearServiceSoap(false, QStringLiteral("http://127.0.0.1:%1/WSWF/Service.asmx").arg(closed));
    try {
        service->existsDocumento(1);
        QFAIL("no error raised");
    } catch (const ESoapError &e) {
        QVERIFY2(e.message().startsWith("No se pudo comunicar con el servicio de flujo de trabajo en http://127.0.0.1:"),
                 qPrintable(e.message()));
        // The reason comes in the language of the system, so the English and the Spanish word are
        // both accepted.
        QVERIFY2(e.message().contains("refused", Qt::CaseInsensitive) || e.message().contains("rechaz"),
                 qPrintable(e.message()));
    }
    // The factory takes an address that is no URL without complaint; the error appears with the
    // first call. If the factory threw, the exception would escape the check below.
    auto bad = CrearServiceSoap(false, QStringLiteral("no es una dirección"));
    QVERIFY_THROWS_EXCEPTION(ESoapError, bad->existsDocumento(1));
}

void TestWfService::deadlineRaises()
{
    // Written before the client is made, so that the short deadline already applies to it.
    WriteSettings(QStringLiteral("TimeoutMs=400\n"));
    QTcpServer silent;  // accepts and never answers
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    auto service = CrearServiceSoap(false, QStringLiteral("http://127.0.0.1:%1/WSWF/Service.asmx").arg(silent.serverPort()));
    QElapsedTimer clock;
    clock.start();
    try {
        service->genDocumento(1, 2);
        QFAIL("no error raised");
    } catch (const ESoapError &e) {
        QVERIFY2(e.message().contains("no respondió en 400 milisegundos"), qPrintable(e.message()));
    }
    // 5000 leaves a slow machine ample room over the 400 milliseconds and still lies below the
    // default of 10000, so a client that ignored the setting would fail here.
    QVERIFY(clock.elapsed() < 5000);
    WriteSettings();
}

void TestWfService::httpsVerifiesTheCertificate()
{
    // Key and certificate go to m_tls and not to a local directory, as the settings below refer to
    // them by path.
    const QString cert = m_tls.filePath("cert.pem"), key = m_tls.filePath("key.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=localhost",
                              "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", key, "-out", cert});
    QVERIFY(openssl.waitForFinished(60000));
    QCOMPARE(openssl.exitCode(), 0);
    // A second peer, so that m_peer goes on serving plain http and the count below starts at zero.
    TWfPeer tlsPeer;
    QVERIFY2(tlsPeer.Start(cert, key), "the https peer did not start");

    // Without the authority the peer's certificate is refused.
    try {
        CrearServiceSoap(false, tlsPeer.Url("https"))->existsDocumento(3);
        QFAIL("an unknown certificate was accepted");
    } catch (const ESoapError &e) {
        QVERIFY2(e.message().contains("No se pudo comunicar"), qPrintable(e.message()));
    }
    // The peer has seen no request: the connection was dropped during the handshake, before any of
    // the envelope was sent.
    QCOMPARE(tlsPeer.Count(), 0);

    // The certificate signed itself, so naming it as the authority is enough for the same call to
    // go through.
    WriteSettings(QStringLiteral("CaFile=%1\n").arg(cert));
    QCOMPARE(CrearServiceSoap(false, tlsPeer.Url("https"))->existsDocumento(3), false);
    QCOMPARE(tlsPeer.Last().value("values").toObject().value("CasCont").toArray().at(1).toInt(), 3);
    // The name in the certificate must match the address.
    WriteSettings(QStringLiteral("CaFile=%1\n").arg(cert));
    QVERIFY_THROWS_EXCEPTION(ESoapError, CrearServiceSoap(false, tlsPeer.Url("https", "127.0.0.2"))->existsDocumento(3));

    // An authority file that cannot be read has to stop the call. Going on without it would hide a
    // mistake in the settings, so the message names the key to correct.
    WriteSettings(QStringLiteral("CaFile=%1\n").arg(m_tls.filePath("missing.pem")));
    try {
        CrearServiceSoap(false, tlsPeer.Url("https"))->existsDocumento(3);
        QFAIL("a missing authority file was ignored");
    } catch (const ESoapError &e) {
        QVERIFY2(e.message().contains("CaFile"), qPrintable(e.message()));
    }
    WriteSettings();
}

void TestWfService::factoryAddresses()
{
    // Empty address: the default server's WSWF/Service.asmx.
    WriteSettings(QStringLiteral("DefaultServer=http://127.0.0.1:%1\n").arg(m_peer.Port()));
    // The first argument says whether the description document is wanted; it adds ?WSDL to the
    // same address.
    QCOMPARE(DefaultServiceAddress(false, TWfServiceSettings::Read()),
             QStringLiteral("http://127.0.0.1:%1/WSWF/Service.asmx").arg(m_peer.Port()));
    QCOMPARE(DefaultServiceAddress(true, TWfServiceSettings::Read()),
             QStringLiteral("http://127.0.0.1:%1/WSWF/Service.asmx?WSDL").arg(m_peer.Port()));
    // An address of blanks counts as empty, so the call goes to the default server, as the path
    // seen by the peer confirms.
    QCOMPARE(CrearServiceSoap(false, QStringLiteral("  "))->genDocumento(1, 2), true);
    QCOMPARE(m_peer.Last().value("path").toString(), QStringLiteral("/WSWF/Service.asmx"));

    // With the description document: the endpoint is the one it gives for
    // service Service, port ServiceSoap.
    TSoapClient client;
    // The empty address now leads to the default description document. The client object is
    // declared before the service, which works with it, and so is destroyed after it.
    auto viaWsdl = CrearServiceSoap(true, QString(), &client);
    QCOMPARE(client.WSDLLocation.toString(), QStringLiteral("http://127.0.0.1:%1/WSWF/Service.asmx?WSDL").arg(m_peer.Port()));
    // The peer answers false for process 3 and true for process 2, so this false is a real answer
    // that came through the endpoint found in the document.
    QCOMPARE(viaWsdl->genDocumento(1, 3), false);
    QCOMPARE(client.Endpoint().port(), m_peer.Port());
    QCOMPARE(m_peer.Last().value("op").toString(), QStringLiteral("genDocumento"));

    TSoapClient other;
    other.Service = QStringLiteral("x");
    auto wrongPort = CrearServiceSoap(true, m_peer.Url() + "?WSDL", &other);
    // Changed after the factory has returned, and still in force at the call: the service uses the
    // caller's object and not a copy, and looks up the port only when it needs it.
    other.Port = QStringLiteral("OtroPuerto");
    try {
        wrongPort->genDocumento(1, 3);
        QFAIL("a port the document does not declare was used");
    } catch (const ESoapError &e) {
        QVERIFY2(e.message().contains("OtroPuerto"), qPrintable(e.message()));
    }

    // The namespace is a setting: the peer refuses elements of another one.
    WriteSettings(QStringLiteral("Namespace=urn:otro/\n"));
    // The same call succeeds under the default namespace, so the namespace is the only reason for
    // this error.
    QVERIFY_THROWS_EXCEPTION(ESoapError, CrearServiceSoap(false, m_peer.Url())->genDocumento(1, 2));
    WriteSettings();
}

void TestWfService::sessionTokenTravelsInTheHeader()
{
    // The token is shared by the whole process, not held by a client: the two clients below are
    // made in the same way and differ only in what was set before them.
    SetWfSessionToken(QStringLiteral("tok-123"));
    CrearServiceSoap(false, m_peer.Url())->existsDocumento(8);
    QCOMPARE(m_peer.Last().value("token").toString(), QStringLiteral("tok-123"));
    SetWfSessionToken(QString());
    CrearServiceSoap(false, m_peer.Url())->existsDocumento(8);
    // Clearing the session must leave the token out altogether. The peer would report an empty
    // element as an empty text and not as null.
    QVERIFY(m_peer.Last().value("token").isNull());
}

// The test needs an event loop but no windows, so it can run on a machine without a display.
QTEST_GUILESS_MAIN(TestWfService)
#include "tst_wfservice.moc"
