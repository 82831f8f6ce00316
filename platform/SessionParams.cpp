/*
 * Defines the storage for the session parameters, all empty or zero until written, and a function
 * that copies the fixed server constants into five of them, so those five stay empty until it
 * runs.
 */
#include "platform/SessionParams.h"

quintptr gHAdmon = 0;
QString gStProtocolo;
QString gStLogin;
QString gStServidor;
QString gStUsuario;
QString gStClave;
QString gStPerfil;
QString gStCondicion;
QString gStVersionCliente;
QString gStFechaCliente;

QString gStServerGuid;
QString gStServerName;
QString gStServerGuidNet;
QString gStServerNameNet;
QString gStPublicKeyToken;

QString gStCodModulo;

namespace ServerIdentity {
void Assign()
{
    gStServerGuid = QString::fromUtf16(Guid);
    gStServerName = QString::fromUtf16(Name);
    gStServerGuidNet = QString::fromUtf16(GuidNet);
    gStServerNameNet = QString::fromUtf16(NameNet);
    gStPublicKeyToken = QString::fromUtf16(PublicKeyToken);
}
} // namespace ServerIdentity
