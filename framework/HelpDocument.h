#pragma once
// Where a screen's help document is, and the page written when it has none.

#include <QByteArray>
#include <QString>

namespace HelpDocument {

// Settings file of the help documents, its section and key, and the value
// read when the key is missing.
inline constexpr char kArchivoAyudas[] = "c:\\Zelta\\Version\\help.ini";
inline constexpr char kSeccion[] = "AYUDAS";
inline constexpr char kClave[] = "ServidorWeb";
inline constexpr char kSinServidor[] = "ERROR";
// Folder of the help documents on the workstation when no help server is set.
inline constexpr char kCarpetaLocal[] = "C:\\Zelta\\Ayuda";
// The page left when a screen has no help document.
inline constexpr char kPaginaError[] = "c:\\zelta\\zdblocal\\errayuda.html";

// The folder of the help documents for the value of ServidorWeb: the local
// folder (as a path under the data root) when the key is missing, otherwise the
// value followed by "/Ayudas". A shared folder written the Windows way
// ("\\server\share") is reached as an smb address; a folder or an address
// ("http://...") is used as it is. Backslashes become slashes.
QString CarpetaAyudas(const QString &servidorWeb);

// The document `rtfHelp` (relative to the folder, either slash) in `carpeta`.
QString Documento(const QString &carpeta, const QString &rtfHelp);

// The page that says the help document could not be found, with a detail line
// (empty when the user asked from the help menu). Lines end with CR LF.
QByteArray PaginaError(const QString &detalle = QString());

} // namespace HelpDocument
