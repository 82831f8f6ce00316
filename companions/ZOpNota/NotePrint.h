#pragma once
// The printable page of a screen's notes: which values the statement's
// parameters take, the notes with their contacts and files as read through
// the form's connection, the page as HTML, and the PDF file it becomes.

#include "data/AppServer.h"

#include <QString>
#include <vector>

class IAppServer;

namespace NotePrint {

struct TSolicitud {
    QString usuario;
    QString forma;
    QString campo;
    QString valor;
    QString sql;
};

// The statement's parameters, for a statement that still names some: form
// name, user, field and value by their names; any other parameter has no
// value to take. A statement with its values written in names none.
ParamList Parametros(const TSolicitud &s);

// One note as it is printed: its row, and the rows of its mail contacts
// (COD_EMPL, APE_EMPL, NOM_EMPL) and of its files (DES_FILE, RUT_FILE).
struct TNotaImpresa {
    Row nota;
    DataPacket contactos;
    DataPacket archivos;
};

struct TPagina {
    TSolicitud solicitud;
    std::vector<FieldDef> campos;   // the fields of the notes' rows
    std::vector<TNotaImpresa> notas;
};

// Reads the notes of the request's statement and, for each one, its contacts
// and files.
TPagina Leer(IAppServer &servidor, const TSolicitud &s);

// How a column of a note is shown: the type and the flags by their captions
// ("G" "Genérica", "S" "Sí"), the priority by its name, anything else as it is.
QString TextoDeCampo(const QString &columna, const QString &valor);

// An employee's name as the contacts show it: the surname and the first
// name, each trimmed, joined by one blank.
QString NombreEmpleado(const QString &apellido, const QString &nombre);

// The page: a title, then one block per note with its fields and their
// labels, its lines, its text, its contacts and its files.
QString Html(const TPagina &pagina);

// Writes the page as a PDF under the data root's local folder and returns
// its path. Exception when it cannot be written.
QString EscribirPdf(const TPagina &pagina);

} // namespace NotePrint
