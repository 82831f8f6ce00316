/*
 * Turns the configured help server value into a folder address, joins a screen's document to that
 * folder, and builds the HTML page for a document that was not found. CarpetaAyudas supplies the
 * folder that Documento takes, and both tidy slashes through the same two helpers. They work on
 * text alone and do not check that a folder or document exists.
 */
#include "framework/HelpDocument.h"

#include "platform/DataRoot.h"


namespace HelpDocument {

namespace {

QString ConBarras(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text;
}

QString SinBarraFinal(QString text)
{
    // The size test keeps a lone "/" from being emptied.
    while (text.size() > 1 && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace

QString CarpetaAyudas(const QString &servidorWeb)
{
    const QString valor = servidorWeb.trimmed();
    if (valor.isEmpty() || valor == QLatin1String(kSinServidor))
        return MapWindowsPath(QLatin1String(kCarpetaLocal));
    QString carpeta = ConBarras(valor);
    // "\\server\share": the shared folder of a help server.
    if (carpeta.startsWith(QLatin1String("//")))
        carpeta = QStringLiteral("smb:") + carpeta;
    return SinBarraFinal(carpeta) + QStringLiteral("/Ayudas");
}

QString Documento(const QString &carpeta, const QString &rtfHelp)
{
    QString relativo = ConBarras(rtfHelp.trimmed());
    // Leading slashes would double the separator added below.
    while (relativo.startsWith(QLatin1Char('/')))
        relativo.remove(0, 1);
    return SinBarraFinal(carpeta) + QLatin1Char('/') + relativo;
}

QByteArray PaginaError(const QString &detalle)
{
    const QString crlf = QStringLiteral("\r\n");
    QString page;
    page += QStringLiteral("<html>") + crlf;
    page += QStringLiteral("\t<head>") + crlf;
    page += QStringLiteral("\t\t<title>Norvane </title>") + crlf;
    page += QStringLiteral("\t</head>") + crlf;
    page += QStringLiteral("\t<body BGCOLOR=\"#cbdbea\">") + crlf;
    page += QStringLiteral("\t  <H1><font face=\"Arial\" size=\"3\"><b>No fue posible localizar el archivo de "
                           "ayuda seleccionado</b></font></H1>") + crlf;
    // Escaping makes "<" or "&" in the detail show as text instead of being read as markup.
    page += QStringLiteral("\t  <p><font face=\"Arial\" size=\"2\">") + detalle.toHtmlEscaped() +
            QStringLiteral("</font></p>") + crlf;
    page += QStringLiteral("\t</body>") + crlf;
    page += QStringLiteral("</html>") + crlf;
    return page.toUtf8();
}

} // namespace HelpDocument
