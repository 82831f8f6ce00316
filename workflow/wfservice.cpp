#include "workflow/wfservice.h"

#include "workflow/SoapTransport.h"

#include <QXmlStreamReader>

namespace {

QString g_sessionToken;

const QString kWsdlNs = QStringLiteral("http://schemas.xmlsoap.org/wsdl/");

// The soap:address of the given service and port in a description document.
QString AddressInWsdl(const QByteArray &wsdl, const QString &service, const QString &port)
{
    QXmlStreamReader r(wsdl);
    bool inService = false, inPort = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.namespaceUri() == kWsdlNs && r.name() == QLatin1String("service"))
                inService = r.attributes().value(QStringLiteral("name")) == service;
            else if (inService && r.namespaceUri() == kWsdlNs && r.name() == QLatin1String("port"))
                inPort = r.attributes().value(QStringLiteral("name")) == port;
            else if (inPort && r.name() == QLatin1String("address"))
                return r.attributes().value(QStringLiteral("location")).toString();
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("service"))
                inService = false;
            else if (r.name() == QLatin1String("port"))
                inPort = false;
        }
    }
    return {};
}

class TServiceSoapClient final : public ServiceSoap {
public:
    TServiceSoapClient(std::unique_ptr<TSoapClient> own, TSoapClient *client)
        : m_own(std::move(own)), m_client(client ? client : m_own.get())
    {
    }

    bool genNumeroDocumento(qint32 CasCont) override
    {
        return Boolean(QStringLiteral("genNumeroDocumento"), {{QStringLiteral("CasCont"), CasCont}});
    }
    bool genDocumento(qint32 CodFluj, qint32 CodProc) override
    {
        return Boolean(QStringLiteral("genDocumento"),
                       {{QStringLiteral("CodFluj"), CodFluj}, {QStringLiteral("CodProc"), CodProc}});
    }
    void generarDocumento(qint32 CasCont, qint32 CodEmpr, double CodEmplLogin, double CodEmplSolicitante) override
    {
        m_client->Call(QStringLiteral("generarDocumento"),
                       {{QStringLiteral("CasCont"), CasCont},
                        {QStringLiteral("CodEmpr"), CodEmpr},
                        {QStringLiteral("CodEmplLogin"), CodEmplLogin},
                        {QStringLiteral("CodEmplSolicitante"), CodEmplSolicitante}});
    }
    bool existsDocumento(qint32 CasCont) override
    {
        return Boolean(QStringLiteral("existsDocumento"), {{QStringLiteral("CasCont"), CasCont}});
    }
    void firmarDocumentoXML(const QString &rutaEPF, qint32 CasCont, double CodEmplLogin,
                            const QString &SegundaClave) override
    {
        m_client->Call(QStringLiteral("firmarDocumentoXML"),
                       {{QStringLiteral("rutaEPF"), rutaEPF},
                        {QStringLiteral("CasCont"), CasCont},
                        {QStringLiteral("CodEmplLogin"), CodEmplLogin},
                        {QStringLiteral("SegundaClave"), SegundaClave}});
    }
    void firmarDocumento(qint32 CasCont, double CodEmplLogin, const QString &SegundaClave) override
    {
        m_client->Call(QStringLiteral("firmarDocumento"), {{QStringLiteral("CasCont"), CasCont},
                                                           {QStringLiteral("CodEmplLogin"), CodEmplLogin},
                                                           {QStringLiteral("SegundaClave"), SegundaClave}});
    }
    void newDocumento(qint32 CasCont, double CodEmplLogin) override
    {
        m_client->Call(QStringLiteral("newDocumento"),
                       {{QStringLiteral("CasCont"), CasCont}, {QStringLiteral("CodEmplLogin"), CodEmplLogin}});
    }
    bool newTarea(qint32 CasCont, double CodEmplTransicion, qint32 CodFluj, qint32 CodProd, qint32 CodEsta,
                  const QString &Observaciones, qint32 CodEmpr, double CodEmpl, const QString &NroCont) override
    {
        return Boolean(QStringLiteral("newTarea"), {{QStringLiteral("CasCont"), CasCont},
                                                    {QStringLiteral("CodEmplTransicion"), CodEmplTransicion},
                                                    {QStringLiteral("CodFluj"), CodFluj},
                                                    {QStringLiteral("CodProd"), CodProd},
                                                    {QStringLiteral("CodEsta"), CodEsta},
                                                    {QStringLiteral("Observaciones"), Observaciones},
                                                    {QStringLiteral("CodEmpr"), CodEmpr},
                                                    {QStringLiteral("CodEmpl"), CodEmpl},
                                                    {QStringLiteral("NroCont"), NroCont}});
    }
    bool setTransicion(qint32 CasCont, double CodEmplTransicion, qint32 CodProd, qint32 CodEsta,
                       const QString &Observaciones) override
    {
        return Boolean(QStringLiteral("setTransicion"), {{QStringLiteral("CasCont"), CasCont},
                                                         {QStringLiteral("CodEmplTransicion"), CodEmplTransicion},
                                                         {QStringLiteral("CodProd"), CodProd},
                                                         {QStringLiteral("CodEsta"), CodEsta},
                                                         {QStringLiteral("Observaciones"), Observaciones}});
    }
    bool validarFuncion(qint32 CodigoFuncion, const ArrayOfAnyType &ParametrosEntrada) override
    {
        return Boolean(QStringLiteral("validarFuncion"), {{QStringLiteral("CodigoFuncion"), CodigoFuncion},
                                                          {QStringLiteral("ParametrosEntrada"), ParametrosEntrada}});
    }
    std::unique_ptr<getMisTareasPendientesResult> getMisTareasPendientes(double CodEmplTransicion,
                                                                          qint32 pCodFluj) override
    {
        return Schema<getMisTareasPendientesResult>(
            QStringLiteral("getMisTareasPendientes"),
            {{QStringLiteral("CodEmplTransicion"), CodEmplTransicion}, {QStringLiteral("pCodFluj"), pCodFluj}});
    }
    std::unique_ptr<getMisSolicitudesPendientesResult> getMisSolicitudesPendientes(double CodEmplTransicion,
                                                                                    qint32 pCodFluj) override
    {
        return Schema<getMisSolicitudesPendientesResult>(
            QStringLiteral("getMisSolicitudesPendientes"),
            {{QStringLiteral("CodEmplTransicion"), CodEmplTransicion}, {QStringLiteral("pCodFluj"), pCodFluj}});
    }
    std::unique_ptr<getValidacionesProcesoResult> getValidacionesProceso(qint32 CodFluj, qint32 CodProc,
                                                                          const QString &pEvento) override
    {
        return Schema<getValidacionesProcesoResult>(QStringLiteral("getValidacionesProceso"),
                                                    {{QStringLiteral("CodFluj"), CodFluj},
                                                     {QStringLiteral("CodProc"), CodProc},
                                                     {QStringLiteral("pEvento"), pEvento}});
    }
    QString getSiguientesProcesosTarea(qint32 CodEmpr, double CodEmplUsuario, qint32 CasCont, qint32 CodFluj,
                                       qint32 CodProc) override
    {
        return Text(QStringLiteral("getSiguientesProcesosTarea"), {{QStringLiteral("CodEmpr"), CodEmpr},
                                                                   {QStringLiteral("CodEmplUsuario"), CodEmplUsuario},
                                                                   {QStringLiteral("CasCont"), CasCont},
                                                                   {QStringLiteral("CodFluj"), CodFluj},
                                                                   {QStringLiteral("CodProc"), CodProc}});
    }
    QString CalcularDatos(qint32 CodigoCalculo, const ArrayOfAnyType &ParametrosEntrada) override
    {
        return Text(QStringLiteral("CalcularDatos"), {{QStringLiteral("CodigoCalculo"), CodigoCalculo},
                                                      {QStringLiteral("ParametrosEntrada"), ParametrosEntrada}});
    }
    QString getValidacionesQuenda(qint32 CodFluj, qint32 CodProc, const QString &pEvento) override
    {
        return Text(QStringLiteral("getValidacionesQuenda"), {{QStringLiteral("CodFluj"), CodFluj},
                                                              {QStringLiteral("CodProc"), CodProc},
                                                              {QStringLiteral("pEvento"), pEvento}});
    }
    bool validarFuncionString(double CodEmplTransicion, qint32 CodigoFuncion,
                              const ArrayOfString &ParametrosEntrada) override
    {
        return Boolean(QStringLiteral("validarFuncionString"),
                       {{QStringLiteral("CodEmplTransicion"), CodEmplTransicion},
                        {QStringLiteral("CodigoFuncion"), CodigoFuncion},
                        {QStringLiteral("ParametrosEntrada"), ParametrosEntrada}});
    }

private:
    bool Boolean(const QString &op, const std::vector<TSoapParam> &params)
    {
        return SoapEnvelope::AsBoolean(m_client->Call(op, params), op);
    }
    QString Text(const QString &op, const std::vector<TSoapParam> &params)
    {
        return m_client->Call(op, params).Text;
    }
    template <class R>
    std::unique_ptr<R> Schema(const QString &op, const std::vector<TSoapParam> &params)
    {
        return std::make_unique<R>(m_client->Call(op, params).InnerXml);
    }

    std::unique_ptr<TSoapClient> m_own;
    TSoapClient *m_client;
};

}  // namespace

TSoapClient::TSoapClient() : Settings(TWfServiceSettings::Read()), SessionToken(g_sessionToken) {}

QUrl TSoapClient::Endpoint()
{
    if (WSDLLocation.isEmpty())
        return URL;
    if (m_resolved.isEmpty()) {
        const QString location = AddressInWsdl(SoapTransport::Get(WSDLLocation, Settings), Service, Port);
        if (location.isEmpty())
            throw ESoapError(QStringLiteral("La descripción del servicio de flujo de trabajo en %1 no declara el "
                                            "servicio %2 con el puerto %3. Revise la dirección del servicio.")
                                 .arg(WSDLLocation.toDisplayString(QUrl::RemoveUserInfo), Service, Port));
        m_resolved = WSDLLocation.resolved(QUrl(location));
    }
    return m_resolved;
}

SoapEnvelope::TResult TSoapClient::Call(const QString &operation, const std::vector<TSoapParam> &params)
{
    const QUrl url = Endpoint();
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw ESoapError(QStringLiteral("La dirección del servicio de flujo de trabajo «%1» no es válida. Revise "
                                        "WES_URLU en GN_WEBSE o DefaultServer en appclient.ini.")
                             .arg(url.toString()));
    const SoapTransport::TAnswer answer = SoapTransport::Post(
        url, Settings.Namespace + operation, SoapEnvelope::Request(Settings.Namespace, operation, params, SessionToken),
        Settings);
    return SoapEnvelope::Response(answer.Body, operation);
}

QString DefaultServiceAddress(bool useWsdl, const TWfServiceSettings &settings)
{
    QString server = settings.DefaultServer;
    if (!server.endsWith(QLatin1Char('/')))
        server += QLatin1Char('/');
    return server + QStringLiteral("WSWF/Service.asmx") + (useWsdl ? QStringLiteral("?WSDL") : QString());
}

void SetWfSessionToken(const QString &token)
{
    g_sessionToken = token;
}

QString WfSessionToken()
{
    return g_sessionToken;
}

std::unique_ptr<ServiceSoap> CrearServiceSoap(bool useWsdl, const QString &address, TSoapClient *client)
{
    std::unique_ptr<TSoapClient> own;
    if (!client) {
        own = std::make_unique<TSoapClient>();
        client = own.get();
    }
    const QString addr = address.trimmed().isEmpty() ? DefaultServiceAddress(useWsdl, client->Settings) : address;
    if (useWsdl) {
        client->WSDLLocation = QUrl(addr);
        client->Service = QStringLiteral("Service");
        client->Port = QStringLiteral("ServiceSoap");
    } else {
        client->URL = QUrl(addr);
        client->WSDLLocation.clear();
    }
    return std::make_unique<TServiceSoapClient>(std::move(own), client);
}
