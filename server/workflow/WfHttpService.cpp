#include "server/workflow/WfHttpService.h"

#include "platform/Exceptions.h"
#include "server/ConnectionLoss.h"
#include "server/Database.h"
#include "server/WfToken.h"
#include "server/workflow/WfDocuments.h"
#include "server/workflow/WfServiceCore.h"
#include "server/workflow/WfSoapMessages.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QFile>
#include <QHttpServerResponse>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>

#include <cmath>

namespace {

// A request whose parameters do not read as the operation's.
class EMalformed : public Exception {
public:
    using Exception::Exception;
};

struct TParams {
    const TWfRequest &r;
    int Int(const char *name) const
    {
        bool ok = false;
        const int v = Text(name).trimmed().toInt(&ok);
        if (!ok)
            throw EMalformed(QStringLiteral("El parámetro %1 no es un entero.").arg(QLatin1String(name)));
        return v;
    }
    double Double(const char *name) const
    {
        bool ok = false;
        const double v = Text(name).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            throw EMalformed(QStringLiteral("El parámetro %1 no es un número.").arg(QLatin1String(name)));
        return v;
    }
    QString Text(const char *name) const
    {
        const QString n = QLatin1String(name);
        if (!r.Values.contains(n))
            throw EMalformed(QStringLiteral("Falta el parámetro %1.").arg(n));
        return r.Values.value(n);
    }
    QStringList Array(const char *name) const
    {
        const QString n = QLatin1String(name);
        if (r.Arrays.contains(n))
            return r.Arrays.value(n);
        if (r.Values.contains(n) && r.Values.value(n).trimmed().isEmpty())
            return {};
        throw EMalformed(QStringLiteral("Falta el parámetro %1.").arg(n));
    }
};

QString Bool(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

TWfHttpService::TReply Text(int status, const QString &message)
{
    return {status, QByteArrayLiteral("text/plain; charset=utf-8"), message.toUtf8()};
}

// A private key in PEM of any of the algorithms TLS certificates use.
QSslKey ReadKey(const QByteArray &pem)
{
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return {};
}

}  // namespace

struct TWfHttpService::TServer {
    QThread thread;
    QObject *worker = nullptr;   // lives in the thread; runs its set-up and tear-down
    QHttpServer *http = nullptr;
};

TWfHttpService::TWfHttpService(DatabaseFactory database, QString documents, QString ns)
    : m_factory(std::move(database)), m_documents(std::move(documents)), m_ns(std::move(ns))
{
}

TWfHttpService::~TWfHttpService()
{
    Stop();
}

QByteArray TWfHttpService::Handle(const QByteArray &body, int &status)
{
    status = 500;
    TWfRequest r;
    QString why;
    if (!WfSoapMessages::Read(body, m_ns, r, why))
        return WfSoapMessages::Fault(true, why);
    const auto claims = WfToken::Check(r.SessionToken);
    if (!claims)
        return WfSoapMessages::Fault(true, QStringLiteral("La sesión no es válida o venció: inicie sesión de nuevo."));
    try {
        // A connection the database ended (a restart) is opened again.
        if (m_db.isValid() && ConnectionLoss::broken(m_db))
            Database::close(m_db);
        if (!m_db.isValid() || !m_db.isOpen())
            m_db = m_factory();
        TWfServiceCore core(m_db, m_documents, claims->user, claims->company);
        const TParams p{r};
        const QString &op = r.Operation;
        QString result;
        bool withResult = true;
        if (op == QLatin1String("getSiguientesProcesosTarea"))
            result = core.getSiguientesProcesosTarea(p.Int("CodEmpr"), p.Double("CodEmplUsuario"), p.Int("CasCont"),
                                                     p.Int("CodFluj"), p.Int("CodProc"));
        else if (op == QLatin1String("newTarea"))
            result = Bool(core.newTarea(p.Int("CasCont"), p.Double("CodEmplTransicion"), p.Int("CodFluj"),
                                        p.Int("CodProd"), p.Int("CodEsta"), p.Text("Observaciones"), p.Int("CodEmpr"),
                                        p.Double("CodEmpl"), p.Text("NroCont")));
        else if (op == QLatin1String("setTransicion"))
            result = Bool(core.setTransicion(p.Int("CasCont"), p.Double("CodEmplTransicion"), p.Int("CodProd"),
                                             p.Int("CodEsta"), p.Text("Observaciones")));
        else if (op == QLatin1String("getValidacionesQuenda"))
            result = core.getValidacionesQuenda(p.Int("CodFluj"), p.Int("CodProc"), p.Text("pEvento"));
        else if (op == QLatin1String("validarFuncionString"))
            result = Bool(core.validarFuncionString(p.Double("CodEmplTransicion"), p.Int("CodigoFuncion"),
                                                    p.Array("ParametrosEntrada")));
        else if (op == QLatin1String("genDocumento"))
            result = Bool(core.genDocumento(p.Int("CodFluj"), p.Int("CodProc")));
        else if (op == QLatin1String("existsDocumento"))
            result = Bool(core.existsDocumento(p.Int("CasCont")));
        else if (op == QLatin1String("newDocumento")) {
            core.newDocumento(p.Int("CasCont"), p.Double("CodEmplLogin"));
            withResult = false;
        } else if (op == QLatin1String("generarDocumento")) {
            core.generarDocumento(p.Int("CasCont"), p.Int("CodEmpr"), p.Double("CodEmplLogin"),
                                  p.Double("CodEmplSolicitante"));
            withResult = false;
        } else {
            return WfSoapMessages::Fault(true, QStringLiteral("Este servicio no atiende la operación %1.").arg(op));
        }
        status = 200;
        return WfSoapMessages::Answer(m_ns, op, withResult ? &result : nullptr);
    } catch (const EMalformed &e) {
        return WfSoapMessages::Fault(true, e.message());
    } catch (const EWfRefused &e) {
        return WfSoapMessages::Fault(true, e.message());
    } catch (const Exception &e) {
        return WfSoapMessages::Fault(false, e.message());
    } catch (const std::exception &e) {
        return WfSoapMessages::Fault(false, QString::fromUtf8(e.what()));
    }
}

TWfHttpService::TReply TWfHttpService::Document(const QString &path, const QByteArray &authorization) const
{
    // Nothing is told, not even whether a name is valid, before the session.
    const auto claims = WfToken::Check(WfToken::FromAuthorization(authorization));
    if (!claims)
        return Text(401, QStringLiteral("La sesión no es válida o venció: inicie sesión de nuevo."));
    const QString name = WfDocuments::NameInPath(path);
    const WfDocuments::TLocated found = WfDocuments::Locate(m_documents, claims->company, name);
    switch (found.Result) {
    case WfDocuments::TLookup::BadName:
        return Text(400, QStringLiteral("«%1» no es el nombre de un documento: pida un archivo PDF de la carpeta de "
                                        "documentos, sin rutas.")
                             .arg(name.left(120)));
    case WfDocuments::TLookup::Missing:
        return Text(404, QStringLiteral("La empresa %1 no tiene el documento %2: genérelo de nuevo con «Ver "
                                        "Documento».")
                             .arg(claims->company)
                             .arg(name));
    case WfDocuments::TLookup::Found:
        break;
    }
    QFile file(found.File);
    if (!file.open(QIODevice::ReadOnly))
        return Text(500, QStringLiteral("No se pudo leer el documento %1: %2. Intente de nuevo.")
                             .arg(name, file.errorString()));
    return {200, QByteArrayLiteral("application/pdf"), file.readAll()};
}

bool TWfHttpService::UseTls(const QByteArray &certificatePem, const QByteArray &privateKeyPem, QString &why)
{
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificatePem, QSsl::Pem);
    if (chain.isEmpty() || chain.first().isNull()) {
        why = QStringLiteral("El certificado del servicio de flujo de trabajo no se pudo leer: dé en --cert un "
                             "certificado en formato PEM.");
        return false;
    }
    const QSslKey key = ReadKey(privateKeyPem);
    if (key.isNull()) {
        why = QStringLiteral("La clave privada del servicio de flujo de trabajo no se pudo leer: dé en --key una clave "
                             "PEM sin contraseña.");
        return false;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);   // clients show a session token, not a certificate
    m_tlsConfiguration = tls;
    m_tls = true;
    return true;
}

quint16 TWfHttpService::Start(const QHostAddress &address, quint16 port)
{
    Stop();
    m_server = std::make_unique<TServer>();
    m_server->worker = new QObject;
    m_server->worker->moveToThread(&m_server->thread);
    m_server->thread.start();
    quint16 bound = 0;
    QMetaObject::invokeMethod(
        m_server->worker,
        [&] {
            m_server->http = new QHttpServer;
            m_server->http->route(QStringLiteral("/WSWF/Service.asmx"), QHttpServerRequest::Method::Post,
                                  [this](const QHttpServerRequest &request) {
                                      int status = 500;
                                      const QByteArray answer = Handle(request.body(), status);
                                      return QHttpServerResponse(QByteArrayLiteral("text/xml; charset=utf-8"), answer,
                                                                 QHttpServerResponse::StatusCode(status));
                                  });
            m_server->http->route(QStringLiteral("/WSWF/Documentos/<arg>"), QHttpServerRequest::Method::Get,
                                  [this](const QUrl &, const QHttpServerRequest &request) {
                                      const TReply r = Document(request.url().path(), request.value("Authorization"));
                                      QHttpServerResponse response(r.ContentType, r.Body,
                                                                   QHttpServerResponse::StatusCode(r.Status));
                                      response.addHeader(QByteArrayLiteral("Cache-Control"),
                                                         QByteArrayLiteral("no-store"));
                                      if (r.Status == 401)
                                          response.addHeader(QByteArrayLiteral("WWW-Authenticate"),
                                                             QByteArrayLiteral("Bearer"));
                                      return response;
                                  });
            if (m_tls)
                m_server->http->sslSetup(m_tlsConfiguration);
            bound = m_server->http->listen(address, port);
        },
        Qt::BlockingQueuedConnection);
    if (bound == 0)
        Stop();
    return bound;
}

void TWfHttpService::Stop()
{
    if (!m_server)
        return;
    QMetaObject::invokeMethod(
        m_server->worker,
        [this] {
            delete m_server->http;
            m_server->http = nullptr;
            if (m_db.isValid())
                Database::close(m_db);
            m_server->worker->deleteLater();
        },
        Qt::BlockingQueuedConnection);
    m_server->thread.quit();
    m_server->thread.wait();
    m_server.reset();
}
