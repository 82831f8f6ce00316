/*
 * Defines the storage behind the session values and the one routine that empties them; strings
 * start empty and flags false, the same state ClearSessionValues() brings back when the module is
 * unloaded.
 */
#include "framework/SessionValues.h"

QString gStUsuarioWindows;
QString gStIpCliente;
QString gStEmpresa;
QString gStEmpresaInicial;
QString gStTipoUsuario;
bool gBoAuditor = false;
bool gBoVinculo = false;
bool gBoColoresModificados = false;
QString gStPermModificar;
QString gStPermAdicionar;
QString gStPermBorrar;
QString gStPermConsultar;
QString gStPermImprimir;
VariantArray gVrPortapapeles;
QString gStSqlBase;
QString gStMotor;
QString gStBaseDatos;
QString gStServidorBD;

void ClearSessionValues()
{
    // The strings are cleared through this list of pointers: one left out would carry its text
    // over to the next session.
    for (QString *s : {&gStUsuarioWindows, &gStIpCliente, &gStEmpresa, &gStEmpresaInicial, &gStTipoUsuario,
                       &gStPermModificar, &gStPermAdicionar, &gStPermBorrar, &gStPermConsultar, &gStPermImprimir,
                       &gStSqlBase, &gStMotor, &gStBaseDatos, &gStServidorBD})
        s->clear();
    gBoAuditor = false;
    gBoVinculo = false;
    gBoColoresModificados = false;
    gVrPortapapeles.clear();
}
