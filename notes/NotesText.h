#pragma once
// Texts of the notes that follow from values: the text value of a record's
// key field, the notes form's caption.

#include "data/AppServer.h"

#include <QString>

namespace NotesText {

// The text a record's field value is known by in the notes: integers in
// decimal, floating point and date-times in the locale's default format,
// text as it is, any other type empty.
QString ValorComoTexto(const Variant &value, TFieldType type);

enum class TOperacion { GenerarNotas, NotaUnica, VerNota };
// The caption of the notes form: the screen's title (the form name for one
// note by number), then "-" field title "-" value for the notes of a record;
// "Nota" for one note by key.
QString Titulo(TOperacion operacion, const QString &tituloForma, const QString &nombreForma,
               const QString &nombreCampo, const QString &tituloCampo, const QString &valor);

// The subject a new record note starts with: the record's value, as much of
// it as the subject takes.
QString TemaInicial(const QString &valor);

} // namespace NotesText
