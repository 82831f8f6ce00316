#pragma once
// What the alert mail of a note says and where it goes, as plain values: the
// settings of the mail server, the body lines, the failure messages.

#include "data/AppServer.h"

#include <QList>
#include <QString>
#include <QStringList>

class TIniFile;

namespace AlertMailText {

// Section "CORREO" of Textos.ini.
struct TMailSettings {
    QString servidor;          // SERVIDOR
    int port = 0;              // PORT
    bool ssl = false;          // USEASSL "S": TLS from the start
    bool sinAutenticar = false;// USEAEXCHANGE "S": no login
    bool tls = false;          // USETLS "S": STARTTLS
    // CAFILE: certificates to verify the server with, in place of the
    // system's (a server with a certificate of a private authority).
    QString caFile;
};
TMailSettings LeerSettings(const TIniFile &textos);

// The note as the mail tells it.
struct TNotaCorreo {
    QString tema;              // TEM_NOTA
    Variant fecAler;           // FEC_ALER
    QString prioridad;         // the priority's item text; empty when none is selected
    Variant lineas[5];         // DES_NOT1 .. DES_NOT5
    Variant texto;             // LIT_NOTA
};

// One file of the note, and whether it could be read to attach it.
struct TArchivoCorreo {
    QString ruta;              // RUT_FILE
    QString descripcion;       // DES_FILE
    bool disponible = true;
};

// The body, line by line: an empty line, the date and priority when there
// are, an empty line, the note's lines, the text, then an empty line and the
// list of files (a file that could not be attached says so).
QStringList Cuerpo(const TNotaCorreo &nota, const QList<TArchivoCorreo> &archivos);

// The item text of a priority code ("0" "Alta", "1" "Media", "2" "Baja").
QString TextoPrioridad(const QString &codigo);

// An address list ("a@x, b@y; c@z") as its addresses.
QStringList Direcciones(const QString &lista);

QString MensajeSinConexion(const QString &servidor, const QString &error);
QString MensajeErrorEnvio(const QString &tipoError, const QString &error);

// A header value in RFC 2047 form when it is not plain ASCII.
QByteArray EncabezadoCodificado(const QString &value);

} // namespace AlertMailText
