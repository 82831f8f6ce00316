/*
 * Sends one mail through libcurl and turns the outcome into a TResultado. Enviar does the whole
 * transfer and blocks until it ends: it checks the recipients, sets up the connection, the
 * envelope, the headers and the MIME parts, and then performs. EnviarSinBloquear runs the same
 * function on a worker thread and waits in a local event loop. What libcurl is given by pointer
 * has to stay alive until the transfer is over.
 */
#include "notes/SmtpTransfer.h"

#include <QFileInfo>

#include <curl/curl.h>

#include <memory>

namespace SmtpTransfer {
namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

struct SListDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
using SList = std::unique_ptr<curl_slist, SListDeleter>;

// curl_slist_append returns the head of the list, which for a list with entries is the pointer
// already owned. Releasing it first keeps reset from freeing the list just extended.
void agregar(SList &list, const QByteArray &line)
{
    curl_slist *l = curl_slist_append(list.get(), line.constData());
    list.release();
    list.reset(l);
}

// An address between angle brackets; nothing in it can end the line it is on.
QByteArray direccion(const QString &a)
{
    // Characters below 32, CR and LF among them, and angle brackets are dropped: "x<y>" becomes
    // "<xy>".
    QString limpia;
    for (QChar c : a.trimmed())
        if (c.unicode() >= 32 && c != QLatin1Char('<') && c != QLatin1Char('>'))
            limpia += c;
    return '<' + limpia.toUtf8() + '>';
}

// Failures of reaching or logging in to the server, against failures of the
// sending itself.
bool esDeConexion(CURLcode code)
{
    // Timeouts, TLS failures and a refused login count as connection failures. A code outside the
    // list, such as CURLE_READ_ERROR, counts as a failure of the sending.
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_USE_SSL_FAILED:
    case CURLE_LOGIN_DENIED:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
        return true;
    default:
        return false;
    }
}

// What went wrong, for the user.
QString descripcion(CURLcode code, const char *detalle)
{
    QString texto;
    switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_HOST:
        texto = QStringLiteral("No se encontró el servidor de correo; revise SERVIDOR en la sección CORREO de Textos.ini.");
        break;
    case CURLE_COULDNT_CONNECT:
        texto = QStringLiteral("El servidor no acepta conexiones en ese puerto; revise SERVIDOR y PORT en la sección CORREO de Textos.ini.");
        break;
    case CURLE_OPERATION_TIMEDOUT:
        texto = QStringLiteral("El servidor de correo no respondió a tiempo.");
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_USE_SSL_FAILED:
        texto = QStringLiteral("No se pudo establecer la conexión segura; revise USEASSL y USETLS en la sección CORREO de Textos.ini.");
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        texto = QStringLiteral("El certificado del servidor de correo no es de confianza.");
        break;
    case CURLE_LOGIN_DENIED:
        texto = QStringLiteral("El servidor rechazó el usuario o la contraseña del buzón.");
        break;
    default:
        texto = QString::fromUtf8(curl_easy_strerror(code));
        break;
    }
    // The buffer's detail is added in parentheses when libcurl wrote one; an empty buffer adds
    // nothing.
    if (detalle && *detalle)
        texto += QStringLiteral(" (") + QString::fromUtf8(detalle).trimmed() + QLatin1Char(')');
    return texto;
}

} // namespace

TResultado Enviar(const AlertMailText::TMailSettings &settings, const QString &usuario, const QString &clave,
                  const TMensaje &mensaje)
{
    // A local static is initialised once even when several threads arrive together, so libcurl's
    // global setup is done before the first handle exists.
    static CurlGlobal global;
    // The state starts as Enviado, so a successful transfer returns it untouched.
    TResultado r;
    // Without a recipient the server would be asked for nothing and the mail
    // would seem sent.
    if (mensaje.destinatarios.isEmpty()) {
        r.estado = TResultado::ErrorEnvio;
        r.tipoError = QStringLiteral("ESmtpError");
        r.error = QStringLiteral("El correo no tiene destinatario: el usuario alterno de la nota no tiene buzón de "
                                 "correo.");
        return r;
    }
    // Declared before the lists and the MIME tree, so it is destroyed after them.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        r.estado = TResultado::SinConexion;
        r.tipoError = QStringLiteral("ESmtpError");
        r.error = QStringLiteral("No se pudo preparar la conexión de correo.");
        return r;
    }
    CURL *c = curl.get();
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);

    const QString esquema = settings.ssl ? QStringLiteral("smtps://") : QStringLiteral("smtp://");
    QString url = esquema + settings.servidor;
    // Without a positive port the URL carries none and libcurl takes the default of the scheme.
    if (settings.port > 0)
        url += QLatin1Char(':') + QString::number(settings.port);
    const QByteArray urlBytes = url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // CURLUSESSL_ALL makes the transfer fail when STARTTLS cannot be had, instead of going on in
    // plain text. With ssl the connection is encrypted from its start and needs no upgrade.
    if (settings.tls && !settings.ssl)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca = settings.caFile.toLocal8Bit();
    if (!ca.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
    // The 120 seconds cover the whole transfer, attachments and connecting included; the 15 above
    // cover connecting alone.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 120L);
    // Keeps libcurl from using signals for its timeouts, which does not go with running on a
    // worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);

    QByteArray user = usuario.toUtf8();
    // A buffer of this function's own, overwritten after the transfer without touching clave.
    QByteArray password = clave.toUtf8();
    if (!settings.sinAutenticar) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }

    const QByteArray from = direccion(mensaje.remitente);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    // libcurl keeps the pointer to this list and does not copy it, so it has to outlive
    // curl_easy_perform; the same goes for headers.
    SList rcpt;
    for (const QString &d : mensaje.destinatarios)
        agregar(rcpt, direccion(d));
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

    // These lines are what the reader of the mail sees. The server delivers by the envelope set
    // above, so both are filled from the same addresses.
    SList headers;
    QByteArray fromHeader = "From: ";
    if (!mensaje.nombreRemitente.isEmpty())
        fromHeader += AlertMailText::EncabezadoCodificado(mensaje.nombreRemitente) + ' ';
    agregar(headers, fromHeader + direccion(mensaje.remitente));
    QByteArray to = "To: ";
    for (int i = 0; i < mensaje.destinatarios.size(); ++i)
        to += (i ? ", " : "") + direccion(mensaje.destinatarios[i]);
    agregar(headers, to);
    agregar(headers, "Subject: " + AlertMailText::EncabezadoCodificado(mensaje.asunto));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime(curl_mime_init(c), curl_mime_free);
    curl_mimepart *texto = curl_mime_addpart(mime.get());
    const QByteArray cuerpo = mensaje.cuerpo.toUtf8();
    curl_mime_data(texto, cuerpo.constData(), size_t(cuerpo.size()));
    curl_mime_type(texto, "text/plain; charset=UTF-8");
    curl_mime_encoder(texto, "quoted-printable");
    for (const QString &ruta : mensaje.adjuntos) {
        curl_mimepart *part = curl_mime_addpart(mime.get());
        const QByteArray path = ruta.toLocal8Bit();
        // The file's contents are read during the transfer, not here.
        curl_mime_filedata(part, path.constData());
        const QByteArray nombre = QFileInfo(ruta).fileName().toUtf8();
        // Has to follow curl_mime_filedata, which sets a name of its own; this one is the file
        // name in UTF-8, without its folders.
        curl_mime_filename(part, nombre.constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    const CURLcode code = curl_easy_perform(c);
    password.fill('\0');
    if (code == CURLE_OK)
        return r;
    r.estado = esDeConexion(code) ? TResultado::SinConexion : TResultado::ErrorEnvio;
    r.tipoError = QStringLiteral("ESmtpError");
    r.error = descripcion(code, errbuf);
    return r;
}

} // namespace SmtpTransfer

#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace SmtpTransfer {

// The worker gets references to the caller's arguments, which stay valid because this function
// does not return before the work is done.
TResultado EnviarSinBloquear(const AlertMailText::TMailSettings &settings, const QString &usuario,
                             const QString &clave, const TMensaje &mensaje)
{
    QFutureWatcher<TResultado> watcher;
    QEventLoop loop;
    // Connected before setFuture, so that a transfer that ends at once is not missed.
    QObject::connect(&watcher, &QFutureWatcher<TResultado>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([&settings, &usuario, &clave, &mensaje] {
        return Enviar(settings, usuario, clave, mensaje);
    }));
    // Once the watcher has finished no further signal would end the loop, so it is not entered
    // then.
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return watcher.result();
}

} // namespace SmtpTransfer
