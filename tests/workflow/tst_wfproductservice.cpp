// The product's workflow service (zelta-appserver's WSWF/Service.asmx) on the
// demo database, called by the module's own SOAP client over HTTP on
// 127.0.0.1: the steps of the demo flow from its transitions, tasks and
// transitions in WF_NTARE, validations, case documents, and the faults for
// requests without a session, of another company, or malformed. The case
// documents served to their company's sessions only, never a file out of
// their folder; the service over TLS with a certificate made by openssl.
#include "server/Database.h"
#include "server/ServerSql.h"
#include "server/WfToken.h"
#include "server/workflow/WfHttpService.h"
#include "workflow/SoapTransport.h"
#include "workflow/wfservice.h"

#include "TempRoot.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QtTest>

namespace {

// One GET as a client sends it, byte for byte (no client library tidies the
// path): the status of the answer and its body.
std::pair<int, QByteArray> RawGet(quint16 port, const QByteArray &target, const QString &token)
{
    // A status of -1 means no connection within five seconds and 0 an answer without a complete
    // HTTP/1.1 header, so neither can be mistaken for the 200 or 400 the rows expect.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {-1, {}};
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: Bearer "
                 + token.toLatin1() + "\r\n\r\n");
    QByteArray answer;
    // When the peer has closed, waitForReadyRead returns false although bytes may still be
    // buffered; the second condition reads those before the loop ends. Five seconds of silence
    // also end it.
    while (socket.waitForReadyRead(5000) || socket.bytesAvailable() > 0) {
        answer += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
        // Until the blank line after the headers has come, length stays -1 and reading goes on, so
        // a half-received header is never measured.
        const int end = answer.indexOf("\r\n\r\n");
        const int length = end < 0 ? -1 : answer.indexOf("Content-Length: ");
        if (length >= 0) {
            const int value = answer.indexOf("\r\n", length);
            // "Content-Length: " is 16 characters long. For "Content-Length: 11" the cut gives
            // "11", and the answer is whole once it holds the headers (end bytes), the 4 bytes of
            // the blank line and 11 bytes of body.
            const int size = answer.mid(length + 16, value - length - 16).toInt();
            if (answer.size() >= end + 4 + size)
                break;
        }
    }
    const int end = answer.indexOf("\r\n\r\n");
    if (!answer.startsWith("HTTP/1.1 ") || end < 0)
        return {0, answer};
    // "HTTP/1.1 " takes 9 characters, so the three digits of the status start at index 9; the body
    // starts after the 4 bytes that end the headers.
    return {answer.mid(9, 3).toInt(), answer.mid(end + 4)};
}

}  // namespace

// The tests share one service, one database and one data root, made in initTestCase, and nothing
// is rolled back between them. What a test writes, such as case 40 or the documents of case 1, is
// still there for those that follow, and Qt Test runs them in the order of their declaration.
class TestWfProductService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void pasosDelFlujo();
    void tareaYTransicion();
    void validaciones();
    void documentos();
    void sinSesionOtraEmpresaOMalformado_data();
    void sinSesionOtraEmpresaOMalformado();
    void documentoServido_data();
    void documentoServido();
    void documentoNoSaleDeSuCarpeta_data();
    void documentoNoSaleDeSuCarpeta();
    void servicioConTls();
    void certificadoIlegible();

private:
    // First column of the first row, or an invalid QVariant if there is none; the callers' toInt()
    // and toString() turn that into 0 and an empty string.
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q = ServerSql::run(m_check, sql);
        return q.next() ? q.value(0) : QVariant();
    }
    // The address is given, so no description document is used. The session is not an argument: it
    // is the one last set with SetWfSessionToken, and so a test sets its token before it calls the
    // service.
    std::unique_ptr<ServiceSoap> cliente() { return CrearServiceSoap(false, m_url); }
    // The address names no company. The file Documentos/1/Acto_N_77.pdf is asked for as
    // Documentos/Acto_N_77.pdf, and the folder 1 comes from the company in the session's token.
    QString documento(const QString &name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/WSWF/Documentos/%2").arg(m_port).arg(name);
    }
    // Declared before the service so that it is destroyed after it: the service's document folder
    // lies inside this root.
    std::unique_ptr<TempRoot> m_root;
    std::unique_ptr<TWfHttpService> m_service;
    // The test's own connection, used to read WF_NTARE directly and so check what the service
    // stored and not only what it answered.
    QSqlDatabase m_check;
    QString m_url;
    quint16 m_port = 0;
};

// The root has to exist first, since the service is given a folder inside it. The address is built
// last because its port is known only after Start.
void TestWfProductService::initTestCase()
{
    m_root = std::make_unique<TempRoot>();
    m_check = Database::openEmbedded();
    const QString file = Database::embeddedPath();
    // The service gets a function that opens the database, not m_check: a QSqlDatabase connection
    // may be used only in the thread that created it. The path is captured by value because the
    // function outlives this method.
    m_service = std::make_unique<TWfHttpService>([file] { return Database::openEmbedded(file); },
                                                 m_root->file(QStringLiteral("WSWF/Documentos")));
    // Port 0 lets the system choose a free one, so test runs side by side do not collide. Start
    // returns the port taken, and 0 counts as a failure.
    const quint16 port = m_service->Start(QHostAddress::LocalHost, 0);
    QVERIFY(port > 0);
    m_port = port;
    m_url = QStringLiteral("http://127.0.0.1:%1/WSWF/Service.asmx").arg(port);
}

// The service goes first, so that it no longer answers requests when the check connection is
// closed.
void TestWfProductService::cleanupTestCase()
{
    m_service.reset();
    Database::close(m_check);
}

// Qt Test calls this before every test function and every data row. It puts back a valid session
// of company 1 after rows that set a missing, forged or foreign token.
void TestWfProductService::init()
{
    SetWfSessionToken(WfToken::Issue(QStringLiteral("ADMIN"), 1));
}

// Steps are separated by commas and their fields by bars; the first field is the process the step
// leads to. The first call gives case 0 and flow 1, the second gives case 1 and flow 0, so there
// the service has to find flow and process from the case itself.
void TestWfProductService::pasosDelFlujo()
{
    // The flow's start, then case 1 at "Revisión Jurídica".
    QCOMPARE(cliente()->getSiguientesProcesosTarea(1, 5, 0, 1, 0), QStringLiteral("2|1|1|Enviar a revisión"));
    QCOMPARE(cliente()->getSiguientesProcesosTarea(1, 5, 1, 0, 0), QStringLiteral("1|2|3|Devolver,3|2|2|Aprobar"));
}

// Follows case 40 through its whole life: started at process 2, moved to 3, then closed. Each step
// needs the state left by the one before, so the order of the calls matters.
void TestWfProductService::tareaYTransicion()
{
    auto s = cliente();
    QVERIFY(s->newTarea(40, 4321, 1, 2, 1, QStringLiteral("Radicado"), 1, 1500, QStringLiteral("NC-1")));
    QCOMPARE(scalar("SELECT COD_PROC FROM WF_NTARE WHERE CAS_CONT = 40").toInt(), 2);
    // No argument of newTarea carries the user name: ADMIN can only come from the session token
    // set in init.
    QCOMPARE(scalar("SELECT ACT_USUA FROM WF_NTARE WHERE CAS_CONT = 40").toString(), QStringLiteral("ADMIN"));
    QCOMPARE(scalar("SELECT OBS_ERVA FROM WF_NTARE WHERE CAS_CONT = 40").toString(), QStringLiteral("Radicado"));
    QCOMPARE(scalar("SELECT COD_EMPR FROM WF_NTARE WHERE CAS_CONT = 40").toInt(), 1);
    // A case number that exists, or a process that does not start the flow.
    QVERIFY_THROWS_EXCEPTION(ESoapError, s->newTarea(40, 4321, 1, 2, 1, {}, 1, 0, {}));
    // The text of the fault is checked here, which QVERIFY_THROWS_EXCEPTION cannot do. QFAIL does
    // not raise an ESoapError, so the handler below cannot hide it.
    try {
        s->newTarea(41, 4321, 1, 3, 1, {}, 1, 0, {});
        QFAIL("a task started in the middle of the flow");
    } catch (const ESoapError &e) {
        QCOMPARE(e.message(), QStringLiteral("El proceso 3 no es un inicio del flujo 1."));
    }
    // Transitions follow WF_NTRAN.
    QVERIFY(s->setTransicion(40, 4321, 3, 2, QStringLiteral("Aprobado")));
    // Process 3 with state 2 is the step offered as "3|2|2|Aprobar" for a case at process 2, so
    // the service accepts it and the row moves on.
    QCOMPARE(scalar("SELECT COD_PROC FROM WF_NTARE WHERE CAS_CONT = 40").toInt(), 3);
    QCOMPARE(scalar("SELECT ACT_ESTA FROM WF_NTARE WHERE CAS_CONT = 40").toString(), QStringLiteral("M"));
    QVERIFY_THROWS_EXCEPTION(ESoapError, s->setTransicion(40, 4321, 1, 0, {}));  // 3 leads nowhere
    // The last process can only close the case.
    QCOMPARE(s->getSiguientesProcesosTarea(1, 5, 40, 1, 0), QStringLiteral("A|3|0|Cerrar el caso"));
    // Process 0 with state 0 takes the closing step, the one whose first field is A. The row keeps
    // process 3, where the case ended, and only its state goes to 0.
    QVERIFY(s->setTransicion(40, 4321, 0, 0, QStringLiteral("Cerrado")));
    QCOMPARE(scalar("SELECT COD_PROC FROM WF_NTARE WHERE CAS_CONT = 40").toInt(), 3);
    QCOMPARE(scalar("SELECT COD_ESTA FROM WF_NTARE WHERE CAS_CONT = 40").toInt(), 0);
}

void TestWfProductService::validaciones()
{
    auto s = cliente();
    // The answer pairs a validation's number with the column it reads, here 1 and RES_CREA. A
    // process or event without validations gives an empty text, not a fault.
    QCOMPARE(s->getValidacionesQuenda(1, 2, QStringLiteral("B")), QStringLiteral("1;RES_CREA"));
    QCOMPARE(s->getValidacionesQuenda(1, 2, QStringLiteral("A")), QString());
    QCOMPARE(s->getValidacionesQuenda(1, 1, QStringLiteral("B")), QString());
    // Each parameter is a type letter, a bar and the value. Function 1 wants a value: "S|Res. 12"
    // passes, while "S|" and an empty array both answer false and raise nothing.
    QVERIFY(s->validarFuncionString(5, 1, ArrayOfString{{QStringLiteral("S|Res. 12")}}));
    QVERIFY(!s->validarFuncionString(5, 1, ArrayOfString{{QStringLiteral("S|")}}));
    QVERIFY(!s->validarFuncionString(5, 1, ArrayOfString{}));
    // Dates travel as day, month and year without separators: 14031998 is 14 March 1998. 31022020
    // would be 31 February, which does not exist, so the answer is false.
    QVERIFY(s->validarFuncionString(5, 2, ArrayOfString{{QStringLiteral("D|14031998")}}));
    QVERIFY(!s->validarFuncionString(5, 2, ArrayOfString{{QStringLiteral("D|31022020")}}));
    // A function number that cannot be resolved raises, so a wrong configuration is not confused
    // with a value that fails its validation.
    QVERIFY_THROWS_EXCEPTION(ESoapError, s->validarFuncionString(5, 99, ArrayOfString{}));
}

void TestWfProductService::documentos()
{
    auto s = cliente();
    QVERIFY(s->genDocumento(1, 2));
    QVERIFY(!s->genDocumento(1, 1));
    // This has to come before newDocumento: it shows that the true two lines below is the effect
    // of that call.
    QVERIFY(!s->existsDocumento(1));
    s->newDocumento(1, 4321);
    QVERIFY(s->existsDocumento(1));
    // In the folder of the session's company.
    QFile caso(m_root->file(QStringLiteral("WSWF/Documentos/1/Caso_1.pdf")));
    QVERIFY(caso.open(QIODevice::ReadOnly));
    const QByteArray pdf = caso.readAll();
    QVERIFY(pdf.startsWith("%PDF-1.4"));
    // Trimmed because a PDF may end with a line break after its end mark.
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    // PDF writes text strings in parentheses. Searching the raw bytes works only while the page
    // content is stored uncompressed.
    QVERIFY(pdf.contains("(Caso 1)"));
    // The arguments are case, company, the employee logged in and the one who asks. The last one,
    // 1500, gives the file its name.
    s->generarDocumento(1, 1, 4321, 1500);
    QVERIFY(QFile::exists(m_root->file(QStringLiteral("WSWF/Documentos/1/Acto_N_1500.pdf"))));
}

void TestWfProductService::sinSesionOtraEmpresaOMalformado_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("no token") << QString() << "La sesión no es válida o venció: inicie sesión de nuevo.";
    // Only the last two characters change, so the token keeps its length and nearly all its
    // content; it has to be refused by verification and not by its shape.
    QTest::newRow("forged token") << WfToken::Issue("ADMIN", 1).chopped(2) + "xx"
                                  << "La sesión no es válida o venció: inicie sesión de nuevo.";
    // The negative third argument issues a token whose time has already run out, so the row needs
    // no waiting.
    QTest::newRow("expired token") << WfToken::Issue("ADMIN", 1, -10)
                                   << "La sesión no es válida o venció: inicie sesión de nuevo.";
    // This session is valid; what is refused is the access of company 2 to a case of company 1,
    // hence the different message.
    QTest::newRow("another company's case") << WfToken::Issue("ADMIN", 2) << "El caso 1 no es de la empresa 2.";
}

void TestWfProductService::sinSesionOtraEmpresaOMalformado()
{
    QFETCH(QString, token);
    QFETCH(QString, mensaje);
    SetWfSessionToken(token);
    try {
        cliente()->existsDocumento(1);
        QFAIL("answered");
    } catch (const ESoapError &e) {
        QCOMPARE(e.message(), mensaje);
    }
    // Malformed requests are faults too.
    const TWfServiceSettings settings = TWfServiceSettings::Read();
    // Goes below the typed client, which could not send such bodies. Status and fault are compared
    // together, because a 500 without a SOAP fault in its body would not be a proper answer.
    const auto post = [&](const QByteArray &body) {
        const auto a = SoapTransport::Post(QUrl(m_url), settings.Namespace + "existsDocumento", body, settings);
        return std::make_pair(a.Status, SoapEnvelope::IsFault(a.Body));
    };
    QCOMPARE(post("no es xml"), std::make_pair(500, true));
    // The next two envelopes carry a valid token of their own, whatever session the row has set,
    // so the body is what gets refused: first CasCont is missing, then it holds "uno" where a
    // number is expected.
    const QByteArray sinCaso = SoapEnvelope::Request(settings.Namespace, QStringLiteral("existsDocumento"), {},
                                                     WfToken::Issue("ADMIN", 1));
    QCOMPARE(post(sinCaso), std::make_pair(500, true));
    const QByteArray texto = SoapEnvelope::Request(settings.Namespace, QStringLiteral("existsDocumento"),
                                                   {{QStringLiteral("CasCont"), QStringLiteral("uno")}},
                                                   WfToken::Issue("ADMIN", 1));
    QCOMPARE(post(texto), std::make_pair(500, true));
}

void TestWfProductService::documentoServido_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");   // empty: the document is given
    const QString sinSesion = QStringLiteral("La sesión no es válida o venció: inicie sesión de nuevo.");
    // The act is generated by ADMIN and asked for by OPERADOR: what counts is the session's
    // company, not the user who created it.
    QTest::newRow("the company's session") << WfToken::Issue("OPERADOR", 1) << "Acto_N_77.pdf" << QString();
    QTest::newRow("no token") << QString() << "Acto_N_77.pdf" << sinSesion;
    QTest::newRow("forged token") << WfToken::Issue("ADMIN", 1).chopped(2) + "xx" << "Acto_N_77.pdf" << sinSesion;
    QTest::newRow("expired token") << WfToken::Issue("ADMIN", 1, -10) << "Acto_N_77.pdf" << sinSesion;
    // The refusal speaks only of company 2's own folder and does not reveal that company 1 has a
    // document of that name.
    QTest::newRow("another company's session")
        << WfToken::Issue("ADMIN", 2) << "Acto_N_77.pdf"
        << "La empresa 2 no tiene el documento Acto_N_77.pdf: genérelo de nuevo con «Ver Documento».";
    QTest::newRow("a document never written") << WfToken::Issue("ADMIN", 1) << "Acto_N_78.pdf"
                                              << "La empresa 1 no tiene el documento Acto_N_78.pdf: genérelo de "
                                                 "nuevo con «Ver Documento».";
    // A name with a link out is refused before anything is read.
    QTest::newRow("a link out of the folder")
        << WfToken::Issue("ADMIN", 1) << "Enlace.pdf"
        << "«Enlace.pdf» no es el nombre de un documento: pida un archivo PDF de la carpeta de documentos, sin rutas.";
}

void TestWfProductService::documentoServido()
{
    QFETCH(QString, token);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    // The act of case 1, written by the service for company 1.
    SetWfSessionToken(WfToken::Issue("ADMIN", 1));
    cliente()->generarDocumento(1, 1, 4321, 77);
    // QFile::link fails if the name is taken, and this function runs once per row, so the link of
    // the previous row is removed first.
    QFile::remove(m_root->file("WSWF/Documentos/1/Enlace.pdf"));
    m_root->write("Secreto.pdf", "secreto de la raíz");
    QVERIFY(QFile::link(m_root->file("Secreto.pdf"), m_root->file("WSWF/Documentos/1/Enlace.pdf")));
    QFile written(m_root->file("WSWF/Documentos/1/Acto_N_77.pdf"));
    QVERIFY(written.open(QIODevice::ReadOnly));

    const TWfServiceSettings settings = TWfServiceSettings::Read();
    try {
        // The row's token goes in as an argument; the session set above stays ADMIN's and served
        // only to generate the act.
        const QByteArray pdf = SoapTransport::GetDocument(QUrl(documento(name)), settings, token);
        QVERIFY2(refusal.isEmpty(), "a refused document was given");
        QCOMPARE(pdf, written.readAll());
        QVERIFY(pdf.contains("(Acto del caso 1)"));
    } catch (const ESoapError &e) {
        QVERIFY2(!refusal.isEmpty(), qPrintable(e.message()));
        // The client puts its own sentence before the service's refusal, so the whole text is
        // compared, with the document's name and the row's reason filled in.
        QCOMPARE(e.message(), QStringLiteral("El servicio de flujo de trabajo no entregó el documento %1: %2")
                                  .arg(name, refusal));
    }
}

void TestWfProductService::documentoNoSaleDeSuCarpeta_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    // What the requests try to reach: company 2's folder, the data root's
    // files, the system's.
    QTest::newRow("parent folders") << QByteArray("/WSWF/Documentos/../2/Caso_9.pdf") << 400;
    // %2e is a dot, %2F a slash and %5C a backslash. "..%2F2%2FCaso_9.pdf" therefore becomes
    // "../2/Caso_9.pdf" once decoded, so the name has to be judged in its decoded form.
    QTest::newRow("dots encoded") << QByteArray("/WSWF/Documentos/%2e%2e/2/Caso_9.pdf") << 400;
    QTest::newRow("separator encoded") << QByteArray("/WSWF/Documentos/..%2F2%2FCaso_9.pdf") << 400;
    QTest::newRow("backslashes") << QByteArray("/WSWF/Documentos/..%5C2%5CCaso_9.pdf") << 400;
    QTest::newRow("absolute path") << QByteArray("/WSWF/Documentos/%2Fetc%2Fpasswd") << 400;
    QTest::newRow("another company's folder") << QByteArray("/WSWF/Documentos/2/Caso_9.pdf") << 400;
    QTest::newRow("the data root's file") << QByteArray("/WSWF/Documentos/..%2F..%2FSecreto.pdf") << 400;
    QTest::newRow("the folder itself") << QByteArray("/WSWF/Documentos/") << 400;
    // The one row that succeeds. It shows that the raw request and its token are good, so the 400
    // of the others is due to their paths.
    QTest::newRow("a document of the folder") << QByteArray("/WSWF/Documentos/Caso_5.pdf") << 200;
}

void TestWfProductService::documentoNoSaleDeSuCarpeta()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    // Company 2's document and the root's file really exist, so a path that got out would return
    // their content and not just fail to find a file.
    m_root->write("WSWF/Documentos/1/Caso_5.pdf", "%PDF caso 5");
    m_root->write("WSWF/Documentos/2/Caso_9.pdf", "%PDF de la empresa 2");
    m_root->write("Secreto.pdf", "secreto de la raíz");
    const auto [answered, body] = RawGet(m_port, target, WfToken::Issue("ADMIN", 1));
    QCOMPARE(answered, status);
    if (status == 200) {
        QCOMPARE(body, QByteArray("%PDF caso 5"));
        return;
    }
    QVERIFY2(body.contains("no es el nombre de un documento"), body.constData());
    QVERIFY(!body.contains("empresa 2"));
    // The comparison is case-sensitive: a refusal may quote the name Secreto.pdf, but "secreto" in
    // lower case occurs only in the content of that file.
    QVERIFY(!body.contains("secreto"));
}

void TestWfProductService::servicioConTls()
{
    QTemporaryDir dir;
    const QString cert = dir.filePath("server.pem"), key = dir.filePath("server.key");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=localhost",
                              "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", key, "-out", cert});
    QVERIFY(openssl.waitForFinished(60000));
    QCOMPARE(openssl.exitCode(), 0);
    QFile certFile(cert), keyFile(key);
    QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));

    const QString file = Database::embeddedPath();
    // A second service over the same database and folder; the plain one of initTestCase keeps
    // running. UseTls comes before Start, so the port speaks TLS from its first connection.
    TWfHttpService tls([file] { return Database::openEmbedded(file); }, m_root->file(QStringLiteral("WSWF/Documentos")));
    QString why;
    QVERIFY2(tls.UseTls(certFile.readAll(), keyFile.readAll(), why), qPrintable(why));
    QVERIFY(tls.Tls());
    const quint16 port = tls.Start(QHostAddress::LocalHost, 0);
    QVERIFY(port > 0);
    const QString https = QStringLiteral("https://127.0.0.1:%1/WSWF/").arg(port);
    m_root->write("WSWF/Documentos/1/Caso_6.pdf", "%PDF caso 6");

    // With the authority in appclient.ini the client talks to it.
    m_root->write("appclient.ini", "[Workflow]\nTimeoutMs=10000\nCaFile=" + cert.toUtf8() + "\n");
    QCOMPARE(CrearServiceSoap(false, https + "Service.asmx")->getSiguientesProcesosTarea(1, 5, 0, 1, 0),
             QStringLiteral("2|1|1|Enviar a revisión"));
    // The settings are read again here because appclient.ini has just been rewritten, and
    // documents need the same CaFile as the SOAP calls.
    QCOMPARE(SoapTransport::GetDocument(QUrl(https + "Documentos/Caso_6.pdf"), TWfServiceSettings::Read(),
                                        WfSessionToken()),
             QByteArray("%PDF caso 6"));
    // Plain http to it gets no answer, and the message says what to change.
    const QString http = QStringLiteral("http://127.0.0.1:%1/WSWF/Service.asmx").arg(port);
    try {
        CrearServiceSoap(false, http)->existsDocumento(1);
        QFAIL("plain http was answered by the TLS service");
    } catch (const ESoapError &e) {
        QCOMPARE(e.message(), QStringLiteral("No se pudo comunicar con el servicio de flujo de trabajo en %1: cerró la "
                                             "conexión sin responder en http. Si el servicio usa TLS, la dirección debe "
                                             "empezar por https:// (WES_URLU en GN_WEBSE o DefaultServer en "
                                             "appclient.ini).")
                                  .arg(http));
    }
    // Without the authority the certificate is not trusted.
    m_root->write("appclient.ini", "[Workflow]\nTimeoutMs=10000\n");
    try {
        CrearServiceSoap(false, https + "Service.asmx")->existsDocumento(1);
        QFAIL("an unknown certificate was trusted");
    } catch (const ESoapError &e) {
        // Only two parts of the message are checked: that the secure connection failed, and the
        // name of the setting that would cure it.
        QVERIFY2(e.message().contains(QStringLiteral("por una conexión segura")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("CaFile")), qPrintable(e.message()));
    }
}

void TestWfProductService::certificadoIlegible()
{
    // The service is never started, so its database function can return an empty connection.
    TWfHttpService service([] { return QSqlDatabase(); }, m_root->file(QStringLiteral("WSWF/Documentos")));
    QString why;
    QVERIFY(!service.UseTls("no es un certificado", "no es una clave", why));
    QVERIFY2(why.contains("--cert"), qPrintable(why));
    // After a failed UseTls the service must not claim to use TLS, and the reason has to name the
    // option to correct.
    QVERIFY(!service.Tls());
}

// No GUI is needed, so it runs without a display. The .moc include after it is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestWfProductService)
#include "tst_wfproductservice.moc"
