#pragma once
// One HTTP exchange with the workflow service, waited for in a local event
// loop with a deadline. http and https (the peer's certificate is verified,
// against the system's authorities and the configured one).

#include "workflow/SoapEnvelope.h"
#include "workflow/WfServiceSettings.h"

#include <QByteArray>
#include <QNetworkReply>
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

// GETs a case document for the session of `token`, sent in the header
// "Authorization: Bearer". A refusal raises ESoapError with the service's
// reason; other errors as for Post.
QByteArray GetDocument(const QUrl &url, const TWfServiceSettings &settings, const QString &token);

// The message of a failed exchange with `url`: a connection closed without an
// answer to http (a service that speaks only https), a failed TLS handshake on
// https (the service's certificate or its authority), or the error's text.
QString TransportMessage(const QUrl &url, QNetworkReply::NetworkError error, const QString &errorString);

}  // namespace SoapTransport
