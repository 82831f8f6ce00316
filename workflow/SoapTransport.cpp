#include "workflow/SoapTransport.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

namespace {

void PrepareTls(QNetworkRequest &request, const TWfServiceSettings &settings)
{
    if (request.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!settings.CaFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(settings.CaFile, QSsl::Pem);
        if (extra.isEmpty())
            throw ESoapError(QStringLiteral("No se pudo leer el certificado de la autoridad del servicio de flujo de "
                                            "trabajo (%1). Revise CaFile en la sección [Workflow] de appclient.ini.")
                                 .arg(settings.CaFile));
        QList<QSslCertificate> all = tls.caCertificates();
        all += extra;
        tls.setCaCertificates(all);
    }
    request.setSslConfiguration(tls);
}

// The exchange's outcome; only the deadline raises here.
struct TOutcome {
    SoapTransport::TAnswer Answer;
    QNetworkReply::NetworkError Error = QNetworkReply::NoError;
    QString ErrorString;
    QByteArray ContentType;
};

TOutcome Exchange(QNetworkReply *raw, const QUrl &url, const TWfServiceSettings &settings)
{
    std::unique_ptr<QNetworkReply> reply(raw);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(settings.TimeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (timedOut) {
        reply->abort();
        const QString plazo = settings.TimeoutMs % 1000 == 0
                                  ? QStringLiteral("%1 segundos").arg(settings.TimeoutMs / 1000)
                                  : QStringLiteral("%1 milisegundos").arg(settings.TimeoutMs);
        throw ESoapError(QStringLiteral("El servicio de flujo de trabajo en %1 no respondió en %2. "
                                        "Intente de nuevo o revise que el servicio esté en marcha.")
                             .arg(url.toDisplayString(QUrl::RemoveUserInfo), plazo));
    }
    TOutcome out;
    out.Answer.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.Answer.Body = reply->readAll();
    out.Error = reply->error();
    out.ErrorString = reply->errorString();
    out.ContentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    return out;
}

SoapTransport::TAnswer Checked(const TOutcome &out, const QUrl &url)
{
    if (out.Error != QNetworkReply::NoError)
        throw ESoapError(SoapTransport::TransportMessage(url, out.Error, out.ErrorString));
    return out.Answer;
}

}  // namespace

namespace SoapTransport {

TAnswer Post(const QUrl &url, const QString &soapAction, const QByteArray &envelope, const TWfServiceSettings &settings)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
    request.setRawHeader("SOAPAction", '"' + soapAction.toUtf8() + '"');
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    PrepareTls(request, settings);
    const TOutcome out = Exchange(nam.post(request, envelope), url, settings);
    // An HTTP error that carries a SOAP fault is the service's answer.
    if (out.Error != QNetworkReply::NoError && out.Answer.Status >= 400 && SoapEnvelope::IsFault(out.Answer.Body))
        return out.Answer;
    return Checked(out, url);
}

QByteArray Get(const QUrl &url, const TWfServiceSettings &settings)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    PrepareTls(request, settings);
    return Checked(Exchange(nam.get(request), url, settings), url).Body;
}

QByteArray GetDocument(const QUrl &url, const TWfServiceSettings &settings, const QString &token)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    PrepareTls(request, settings);
    const TOutcome out = Exchange(nam.get(request), url, settings);
    // A refusal the service explains.
    if (out.Answer.Status >= 400 && out.ContentType.startsWith("text/plain") && !out.Answer.Body.trimmed().isEmpty())
        throw ESoapError(QStringLiteral("El servicio de flujo de trabajo no entregó el documento %1: %2")
                             .arg(url.fileName(), QString::fromUtf8(out.Answer.Body.trimmed())));
    const TAnswer answer = Checked(out, url);
    if (answer.Status != 200)
        throw ESoapError(QStringLiteral("El servicio de flujo de trabajo en %1 no entregó el documento (respuesta "
                                        "HTTP %2). Revise WUE_URLU en GN_WEBSE.")
                             .arg(url.toDisplayString(QUrl::RemoveUserInfo))
                             .arg(answer.Status));
    return answer.Body;
}

QString TransportMessage(const QUrl &url, QNetworkReply::NetworkError error, const QString &errorString)
{
    const QString where = url.toDisplayString(QUrl::RemoveUserInfo);
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (!https && (error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::ProtocolFailure))
        return QStringLiteral("No se pudo comunicar con el servicio de flujo de trabajo en %1: cerró la conexión sin "
                              "responder en http. Si el servicio usa TLS, la dirección debe empezar por https:// "
                              "(WES_URLU en GN_WEBSE o DefaultServer en appclient.ini).")
            .arg(where);
    if (https && error == QNetworkReply::SslHandshakeFailedError)
        return QStringLiteral("No se pudo comunicar con el servicio de flujo de trabajo en %1 por una conexión segura "
                              "(%2). Revise que el servicio atienda https y que CaFile, en la sección [Workflow] de "
                              "appclient.ini, sea la autoridad que firmó su certificado.")
            .arg(where, errorString);
    return QStringLiteral("No se pudo comunicar con el servicio de flujo de trabajo en %1: %2").arg(where, errorString);
}

}  // namespace SoapTransport
