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

SoapTransport::TAnswer Exchange(QNetworkReply *raw, const QUrl &url, const TWfServiceSettings &settings)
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
    SoapTransport::TAnswer answer;
    answer.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.Body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError) {
        // An HTTP error that carries a SOAP fault is the service's answer.
        if (answer.Status >= 400 && SoapEnvelope::IsFault(answer.Body))
            return answer;
        throw ESoapError(QStringLiteral("No se pudo comunicar con el servicio de flujo de trabajo en %1: %2")
                             .arg(url.toDisplayString(QUrl::RemoveUserInfo), reply->errorString()));
    }
    return answer;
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
    return Exchange(nam.post(request, envelope), url, settings);
}

QByteArray Get(const QUrl &url, const TWfServiceSettings &settings)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    PrepareTls(request, settings);
    return Exchange(nam.get(request), url, settings).Body;
}

}  // namespace SoapTransport
