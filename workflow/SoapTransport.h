#pragma once
// One HTTP exchange with the workflow service, waited for in a local event
// loop with a deadline. http and https (the peer's certificate is verified,
// against the system's authorities and the configured one).

#include "workflow/SoapEnvelope.h"
#include "workflow/WfServiceSettings.h"

#include <QByteArray>
#include <QUrl>

namespace SoapTransport {

struct TAnswer {
    int Status = 0;
    QByteArray Body;
};

// POSTs a SOAP 1.1 request with the given SOAPAction. Transport errors and the
// deadline raise ESoapError with their text; an HTTP error status that carries
// no SOAP fault raises as well, one that carries a fault is returned.
TAnswer Post(const QUrl &url, const QString &soapAction, const QByteArray &envelope,
             const TWfServiceSettings &settings);

// GETs a document (the service description). Errors raise as for Post.
QByteArray Get(const QUrl &url, const TWfServiceSettings &settings);

}  // namespace SoapTransport
