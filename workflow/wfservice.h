#pragma once
// The workflow service's port type `ServiceSoap` (service "Service", port
// "ServiceSoap", endpoint path "WSWF/Service.asmx"), called in document/literal
// wrapped style: every operation sends one element named after it, holding its
// parameters in order, with the SOAP action namespace + operation name, and
// reads the "<operation>Result" element of the answer.
//
// Codes travel as 32-bit integers, employee numbers as doubles. Transport
// errors, the deadline and SOAP faults raise ESoapError with their text.

#include "workflow/SoapEnvelope.h"
#include "workflow/WfServiceSettings.h"

#include <QString>
#include <QUrl>

#include <memory>

// The document answers: an XML fragment (a data set description and its rows).
class TWfSchemaResult {
public:
    explicit TWfSchemaResult(QString schema = {}) : m_schema(std::move(schema)) {}
    virtual ~TWfSchemaResult() = default;
    const QString &schema() const { return m_schema; }

private:
    QString m_schema;
};
class getMisTareasPendientesResult : public TWfSchemaResult {
    using TWfSchemaResult::TWfSchemaResult;
};
class getMisSolicitudesPendientesResult : public TWfSchemaResult {
    using TWfSchemaResult::TWfSchemaResult;
};
class getValidacionesProcesoResult : public TWfSchemaResult {
    using TWfSchemaResult::TWfSchemaResult;
};

class ServiceSoap {
public:
    virtual ~ServiceSoap() = default;
    virtual bool genNumeroDocumento(qint32 CasCont) = 0;
    virtual bool genDocumento(qint32 CodFluj, qint32 CodProc) = 0;
    virtual void generarDocumento(qint32 CasCont, qint32 CodEmpr, double CodEmplLogin, double CodEmplSolicitante) = 0;
    virtual bool existsDocumento(qint32 CasCont) = 0;
    virtual void firmarDocumentoXML(const QString &rutaEPF, qint32 CasCont, double CodEmplLogin,
                                    const QString &SegundaClave) = 0;
    virtual void firmarDocumento(qint32 CasCont, double CodEmplLogin, const QString &SegundaClave) = 0;
    virtual void newDocumento(qint32 CasCont, double CodEmplLogin) = 0;
    virtual bool newTarea(qint32 CasCont, double CodEmplTransicion, qint32 CodFluj, qint32 CodProd, qint32 CodEsta,
                          const QString &Observaciones, qint32 CodEmpr, double CodEmpl, const QString &NroCont) = 0;
    virtual bool setTransicion(qint32 CasCont, double CodEmplTransicion, qint32 CodProd, qint32 CodEsta,
                               const QString &Observaciones) = 0;
    virtual bool validarFuncion(qint32 CodigoFuncion, const ArrayOfAnyType &ParametrosEntrada) = 0;
    virtual std::unique_ptr<getMisTareasPendientesResult> getMisTareasPendientes(double CodEmplTransicion,
                                                                                  qint32 pCodFluj) = 0;
    virtual std::unique_ptr<getMisSolicitudesPendientesResult> getMisSolicitudesPendientes(double CodEmplTransicion,
                                                                                            qint32 pCodFluj) = 0;
    virtual std::unique_ptr<getValidacionesProcesoResult> getValidacionesProceso(qint32 CodFluj, qint32 CodProc,
                                                                                  const QString &pEvento) = 0;
    virtual QString getSiguientesProcesosTarea(qint32 CodEmpr, double CodEmplUsuario, qint32 CasCont, qint32 CodFluj,
                                               qint32 CodProc) = 0;
    virtual QString CalcularDatos(qint32 CodigoCalculo, const ArrayOfAnyType &ParametrosEntrada) = 0;
    virtual QString getValidacionesQuenda(qint32 CodFluj, qint32 CodProc, const QString &pEvento) = 0;
    virtual bool validarFuncionString(double CodEmplTransicion, qint32 CodigoFuncion,
                                      const ArrayOfString &ParametrosEntrada) = 0;
};

// The SOAP client object: where to send, and how. With a description document
// (WSDLLocation) the endpoint is the address that the document gives for
// Service/Port, read at the first call.
class TSoapClient {
public:
    TSoapClient();
    QUrl URL;
    QUrl WSDLLocation;
    QString Service;
    QString Port;
    TWfServiceSettings Settings;
    // Sent as the SOAP header <SessionToken> when not empty: the application
    // server's session that the call works for.
    QString SessionToken;

    // The address calls go to (reads the description document when set).
    QUrl Endpoint();
    // One call: the envelope, the exchange, the answer's Result element.
    SoapEnvelope::TResult Call(const QString &operation, const std::vector<TSoapParam> &params);

private:
    QUrl m_resolved;
};

// The service's default address: the default server's "WSWF/Service.asmx",
// with "?WSDL" when `useWsdl`.
QString DefaultServiceAddress(bool useWsdl, const TWfServiceSettings &settings);

// The session token the factory gives every new client (the module sets it
// after the login); empty by default.
void SetWfSessionToken(const QString &token);
QString WfSessionToken();

// A ready client for `address` (empty: the default address). With `client`
// given, calls go through it (the caller keeps it alive); otherwise the
// returned interface owns its own.
std::unique_ptr<ServiceSoap> CrearServiceSoap(bool useWsdl, const QString &address = {},
                                              TSoapClient *client = nullptr);
