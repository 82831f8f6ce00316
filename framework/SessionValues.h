#pragma once
// The values the master form derives from the session and keeps for the whole
// module while it is loaded: who works, from where, in which company, with
// which rights, on which database. The master form writes them at show time
// and on every change of company; the other screens and libraries read them.

#include "data/AppServer.h"

#include <QString>

// Operating-system name of the logged-on user.
extern QString gStUsuarioWindows;
// First IPv4 address of the local host name, dotted.
extern QString gStIpCliente;
// Current company code (decimal digits); the same code as an integer is the
// application object's Tag.
extern QString gStEmpresa;
// The company of the profile string (the user's own company).
extern QString gStEmpresaInicial;
// "C", "D" or "A".
extern QString gStTipoUsuario;
// True for the auditor user type "A".
extern bool gBoAuditor;
// The launch condition names a field of the main dataset: the screen was
// opened on given records by another screen.
extern bool gBoVinculo;
// The user changed the grid colours.
extern bool gBoColoresModificados;
// Rights in effect, "S" or "N".
extern QString gStPermModificar;
extern QString gStPermAdicionar;
extern QString gStPermBorrar;
extern QString gStPermConsultar;
extern QString gStPermImprimir;
// Record clipboard: one value per field of the copied record.
extern VariantArray gVrPortapapeles;
// The main dataset's query text right after the last change of company.
extern QString gStSqlBase;
// Database engine ("ORA", "MSSQL", "PG", "SQLITE"), database and database
// server reported by the login.
extern QString gStMotor;
extern QString gStBaseDatos;
extern QString gStServidorBD;

// Empties every value above (the module's unload calls it).
void ClearSessionValues();
