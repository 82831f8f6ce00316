#pragma once
// The login request the master form sends to the application server
// (ProgramLogin) and the answer it reads back.

#include "data/AppServer.h"

#include <QString>
#include <QStringList>

// The eight values of the request, in the order the server reads them.
struct TLoginRequest {
    QString login;          // the host's login datum
    QString usuario;
    QString clave;
    QString tipoUsuario;
    QString empresa;        // decimal digits; converted to an integer
    QString modulo;
    QString ipCliente;
    QString protocolo;

    // The request array. EConvertError when `empresa` is not a whole number.
    Variant toVariant() const;
};

// Login statuses.
namespace LoginStatus {
inline constexpr int Refused = 1;       // the message says why
inline constexpr int MenuTokenOnly = 2; // accepted only with the menu's launch token
} // namespace LoginStatus

// The fourteen values of the answer.
struct TLoginAnswer {
    QString motor;              // 0 database engine
    QString baseDatos;          // 1 database
    QString servidorBD;         // 2 database server
    QString textoBloqueo;       // 3 shown when access is blocked
    bool bloqueado = false;     // 4
    Variant valor5;             // 5 not used
    bool empresasEncontradas = false;  // 6 the company system was found
    QString codigosEmpresa;     // 7 comma text
    QString nombresEmpresa;     // 8 comma text
    QString versionServidor;    // 9
    QString fechaServidor;      // 10
    QString perfil;             // 11 the profile string the server keeps for the user
    Variant valor12;            // 12 stored, not used
    QString formatoFecha;       // 13 the short date format

    static constexpr int kSize = 14;
    // Reads the answer array; missing values stay empty (an answer that is
    // not an array gives an empty answer).
    static TLoginAnswer fromVariant(const Variant &answer);
};

// A comma text as the server writes its lists: items separated by commas,
// an item holding blanks, commas or quotes enclosed in double quotes (inner
// quotes doubled). Blanks outside quotes also separate items, as in the
// suite's string lists.
QStringList SplitCommaText(const QString &text);
