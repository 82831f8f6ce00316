/*
 * Turns settings, notes and failures into the values and texts the mail is made of. The body comes
 * out as separate lines, without line ends, for the caller to join. It relies on the caller having
 * set `disponible` on each file beforehand, as nothing here looks at the disk for attachments.
 */
#include "notes/AlertMailText.h"

#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace AlertMailText {

// A flag is true only for "S" after trimming and upper-casing, so " s " counts and a missing key,
// read as "N", does not. A missing port gives 0.
TMailSettings LeerSettings(const TIniFile &textos)
{
    const QString s = QStringLiteral("CORREO");
    auto si = [&](const char *key) {
        return textos.ReadString(s, QLatin1String(key), QStringLiteral("N")).trimmed().toUpper() == QLatin1String("S");
    };
    TMailSettings r;
    r.servidor = textos.ReadString(s, QStringLiteral("SERVIDOR")).trimmed();
    r.port = textos.ReadInteger(s, QStringLiteral("PORT"), 0);
    r.ssl = si("USEASSL");
    r.sinAutenticar = si("USEAEXCHANGE");
    r.tls = si("USETLS");
    r.caFile = textos.ReadString(s, QStringLiteral("CAFILE")).trimmed();
    return r;
}

QStringList Cuerpo(const TNotaCorreo &nota, const QList<TArchivoCorreo> &archivos)
{
    QStringList body;
    body << QString();
    if (!nota.fecAler.isNull())
        body << QStringLiteral("Fecha: ") + DateTimeToStr(nota.fecAler.toDateTime());
    if (!nota.prioridad.isEmpty())
        body << QStringLiteral("Prioridad: ") + nota.prioridad;
    body << QString();
    // The number is the line's place in the note, not a running count: with only the first and
    // third filled in, the body shows "1: " and "3: ". An empty text that is not null still gets
    // its line.
    for (int i = 0; i < 5; ++i)
        if (!nota.lineas[i].isNull())
            body << QString::number(i + 1) + QStringLiteral(": ") + nota.lineas[i].toString();
    // "\r\n" must stay first in the pattern; otherwise "a\r\nb" would split twice and gain an
    // empty line.
    if (!nota.texto.isNull()) {
        body << QStringLiteral("Texto: ");
        body << nota.texto.toString().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    }
    QStringList lista;
    for (const TArchivoCorreo &a : archivos) {
        lista << QStringLiteral("Archivo: ") + QFileInfo(a.ruta).fileName();
        lista << a.descripcion;
        if (!a.disponible)
            lista << QStringLiteral("(No se adjuntó: el archivo \"%1\" no existe o no se puede leer.)").arg(a.ruta);
    }
    body << QString();
    body << lista;
    return body;
}

// " 1 " gives "Media"; "3", "-1", "x" and an empty code give an empty text.
QString TextoPrioridad(const QString &codigo)
{
    static const QStringList items{QStringLiteral("Alta"), QStringLiteral("Media"), QStringLiteral("Baja")};
    bool ok = false;
    const int i = codigo.trimmed().toInt(&ok);
    return ok && i >= 0 && i < items.size() ? items[i] : QString();
}

// Splits at every comma and semicolon and drops blank pieces, so "a@x, ;b@y;" gives two addresses.
// An entry must not contain either separator itself.
QStringList Direcciones(const QString &lista)
{
    QStringList out;
    for (const QString &a : lista.split(QRegularExpression(QStringLiteral("[,;]"))))
        if (!a.trimmed().isEmpty())
            out << a.trimmed();
    return out;
}

QString MensajeSinConexion(const QString &servidor, const QString &error)
{
    return QStringLiteral("Imposible conectar con el servidor \"") + servidor + QStringLiteral("\"\n") + error;
}

QString MensajeErrorEnvio(const QString &tipoError, const QString &error)
{
    return QStringLiteral("Error enviando correo electrónico. \n") + tipoError + QStringLiteral(": ") + error;
}

// Characters outside 32 to 126 cause the whole value to be encoded, so a line break in a subject
// cannot begin a new header line. "Año" becomes "=?UTF-8?B?QcOxbw==?=".
QByteArray EncabezadoCodificado(const QString &value)
{
    bool ascii = true;
    for (QChar c : value)
        if (c.unicode() > 126 || c.unicode() < 32)
            ascii = false;
    if (ascii)
        return value.toLatin1();
    return "=?UTF-8?B?" + value.toUtf8().toBase64() + "?=";
}

} // namespace AlertMailText
