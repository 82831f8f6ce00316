#include "server/workflow/WfHttpService.h"

#include "platform/Exceptions.h"
#include "server/Database.h"
#include "server/WfToken.h"
#include "server/workflow/WfServiceCore.h"
#include "server/workflow/WfSoapMessages.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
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
