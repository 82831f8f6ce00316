// The product's workflow service (zelta-appserver's WSWF/Service.asmx) on the
// demo database, called by the module's own SOAP client over HTTP on
// 127.0.0.1: the steps of the demo flow from its transitions, tasks and
// transitions in WF_NTARE, validations, case documents, and the faults for
// requests without a session, of another company, or malformed.
#include "server/Database.h"
#include "server/ServerSql.h"
#include "server/WfToken.h"
#include "server/workflow/WfHttpService.h"
#include "workflow/SoapTransport.h"
#include "workflow/wfservice.h"

#include "TempRoot.h"

#include <QFile>
#include <QSqlQuery>
#include <QtTest>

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

private:
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q = ServerSql::run(m_check, sql);
        return q.next() ? q.value(0) : QVariant();
    }
    std::unique_ptr<ServiceSoap> cliente() { return CrearServiceSoap(false, m_url); }
    std::unique_ptr<TempRoot> m_root;
    std::unique_ptr<TWfHttpService> m_service;
    QSqlDatabase m_check;
    QString m_url;
};

void TestWfProductService::initTestCase()
{
    m_root = std::make_unique<TempRoot>();
    m_check = Database::openEmbedded();
    const QString file = Database::embeddedPath();
    m_service = std::make_unique<TWfHttpService>([file] { return Database::openEmbedded(file); },
                                                 m_root->file(QStringLiteral("WSWF/Documentos")));
    const quint16 port = m_service->Start(QHostAddress::LocalHost, 0);
    QVERIFY(port > 0);
    m_url = QStringLiteral("http://127.0.0.1:%1/WSWF/Service.asmx").arg(port);
}

void TestWfProductService::cleanupTestCase()
{
    m_service.reset();
    Database::close(m_check);
}

void TestWfProductService::init()
{
    SetWfSessionToken(WfToken::Issue(QStringLiteral("ADMIN"), 1));
}

void TestWfProductService::pasosDelFlujo()
{
    // The flow's start, then case 1 at "Revisión Jurídica".
    QCOMPARE(cliente()->getSiguientesProcesosTarea(1, 5, 0, 1, 0), QStringLiteral("2|1|1|Enviar a revisión"));
    QCOMPARE(cliente()->getSiguientesProcesosTarea(1, 5, 1, 0, 0), QStringLiteral("1|2|3|Devolver,3|2|2|Aprobar"));
}

void TestWfProductService::tareaYTransicion()
{
    auto s = cliente();
    QVERIFY(s->newTarea(40, 4321, 1, 2, 1, QStringLiteral("Radicado"), 1, 1500, QStringLiteral("NC-1")));
    QCOMPARE(scalar("SELECT COD_PROC FROM WF_NTARE WHERE CAS_CONT = 40").toInt(), 2);
    QCOMPARE(scalar("SELECT ACT_USUA FROM WF_NTARE WHERE CAS_CONT = 40").toString(), QStringLiteral("ADMIN"));
    QCOMPARE(scalar("SELECT OBS_ERVA FROM WF_NTARE WHERE CAS_CONT = 40").toString(), QStringLiteral("Radicado"));
    QCOMPARE(scalar("SELECT COD_EMPR FROM WF_NTARE WHERE CAS_CONT = 40").toInt(), 1);
    // A case number that exists, or a process that does not start the flow.
    QVERIFY_THROWS_EXCEPTION(ESoapError, s->newTarea(40, 4321, 1, 2, 1, {}, 1, 0, {}));
    try {
        s->newTarea(41, 4321, 1, 3, 1, {}, 1, 0, {});
        QFAIL("a task started in the middle of the flow");
    } catch (const ESoapError &e) {
        QCOMPARE(e.message(), QStringLiteral("El proceso 3 no es un inicio del flujo 1."));
    }
    // Transitions follow WF_NTRAN.
    QVERIFY(s->setTransicion(40, 4321, 3, 2, QStringLiteral("Aprobado")));
    QCOMPARE(scalar("SELECT COD_PROC FROM WF_NTARE WHERE CAS_CONT = 40").toInt(), 3);
    QCOMPARE(scalar("SELECT ACT_ESTA FROM WF_NTARE WHERE CAS_CONT = 40").toString(), QStringLiteral("M"));
    QVERIFY_THROWS_EXCEPTION(ESoapError, s->setTransicion(40, 4321, 1, 0, {}));  // 3 leads nowhere
    // The last process can only close the case.
    QCOMPARE(s->getSiguientesProcesosTarea(1, 5, 40, 1, 0), QStringLiteral("A|3|0|Cerrar el caso"));
    QVERIFY(s->setTransicion(40, 4321, 0, 0, QStringLiteral("Cerrado")));
    QCOMPARE(scalar("SELECT COD_PROC FROM WF_NTARE WHERE CAS_CONT = 40").toInt(), 3);
    QCOMPARE(scalar("SELECT COD_ESTA FROM WF_NTARE WHERE CAS_CONT = 40").toInt(), 0);
}

void TestWfProductService::validaciones()
{
    auto s = cliente();
    QCOMPARE(s->getValidacionesQuenda(1, 2, QStringLiteral("B")), QStringLiteral("1;RES_CREA"));
    QCOMPARE(s->getValidacionesQuenda(1, 2, QStringLiteral("A")), QString());
    QCOMPARE(s->getValidacionesQuenda(1, 1, QStringLiteral("B")), QString());
    QVERIFY(s->validarFuncionString(5, 1, ArrayOfString{{QStringLiteral("S|Res. 12")}}));
    QVERIFY(!s->validarFuncionString(5, 1, ArrayOfString{{QStringLiteral("S|")}}));
    QVERIFY(!s->validarFuncionString(5, 1, ArrayOfString{}));
    QVERIFY(s->validarFuncionString(5, 2, ArrayOfString{{QStringLiteral("D|14031998")}}));
    QVERIFY(!s->validarFuncionString(5, 2, ArrayOfString{{QStringLiteral("D|31022020")}}));
    QVERIFY_THROWS_EXCEPTION(ESoapError, s->validarFuncionString(5, 99, ArrayOfString{}));
}

void TestWfProductService::documentos()
{
    auto s = cliente();
    QVERIFY(s->genDocumento(1, 2));
    QVERIFY(!s->genDocumento(1, 1));
    QVERIFY(!s->existsDocumento(1));
    s->newDocumento(1, 4321);
    QVERIFY(s->existsDocumento(1));
    QFile caso(m_root->file(QStringLiteral("WSWF/Documentos/Caso_1.pdf")));
    QVERIFY(caso.open(QIODevice::ReadOnly));
    const QByteArray pdf = caso.readAll();
    QVERIFY(pdf.startsWith("%PDF-1.4"));
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    QVERIFY(pdf.contains("(Caso 1)"));
    s->generarDocumento(1, 1, 4321, 1500);
    QVERIFY(QFile::exists(m_root->file(QStringLiteral("WSWF/Documentos/Acto_N_1500.pdf"))));
}

void TestWfProductService::sinSesionOtraEmpresaOMalformado_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("no token") << QString() << "La sesión no es válida o venció: inicie sesión de nuevo.";
    QTest::newRow("forged token") << WfToken::Issue("ADMIN", 1).chopped(2) + "xx"
                                  << "La sesión no es válida o venció: inicie sesión de nuevo.";
    QTest::newRow("expired token") << WfToken::Issue("ADMIN", 1, -10)
                                   << "La sesión no es válida o venció: inicie sesión de nuevo.";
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
    const auto post = [&](const QByteArray &body) {
        const auto a = SoapTransport::Post(QUrl(m_url), settings.Namespace + "existsDocumento", body, settings);
        return std::make_pair(a.Status, SoapEnvelope::IsFault(a.Body));
    };
    QCOMPARE(post("no es xml"), std::make_pair(500, true));
    const QByteArray sinCaso = SoapEnvelope::Request(settings.Namespace, QStringLiteral("existsDocumento"), {},
                                                     WfToken::Issue("ADMIN", 1));
    QCOMPARE(post(sinCaso), std::make_pair(500, true));
    const QByteArray texto = SoapEnvelope::Request(settings.Namespace, QStringLiteral("existsDocumento"),
                                                   {{QStringLiteral("CasCont"), QStringLiteral("uno")}},
                                                   WfToken::Issue("ADMIN", 1));
    QCOMPARE(post(texto), std::make_pair(500, true));
}

QTEST_GUILESS_MAIN(TestWfProductService)
#include "tst_wfproductservice.moc"
