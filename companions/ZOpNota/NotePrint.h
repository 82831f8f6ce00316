#pragma once
// The printable page of a screen's notes: which values the statement's
// parameters take, the page as HTML, and the PDF file it becomes.

#include "data/AppServer.h"

#include <QString>

namespace NotePrint {

struct TSolicitud {
    QString usuario;
    QString forma;
    QString campo;
    QString valor;
    QString sql;
};

// The statement's parameters: form name, user, field and value by their
// names; any other parameter (a note's number) has no value to take.
ParamList Parametros(const TSolicitud &s);

// The page, one block per note.
QString Html(const TSolicitud &s, const DataPacket &notas);

// Writes the page as a PDF under the data root's local folder and returns
// its path. Exception when it cannot be written.
QString EscribirPdf(const TSolicitud &s, const DataPacket &notas);

} // namespace NotePrint
