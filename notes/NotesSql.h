#pragma once
// The statements of the notes form. Every value (form name, user, field,
// record value, numbers) travels as a parameter of the statement, never inside
// its text; the comparisons are LIKE with the values as given, so "%" and "_"
// inside them act as wildcards on purpose. Only the copy handed to the
// note-printing library, whose call carries no parameters, has its values
// written in as literals (ConValores).

#include "data/AppServer.h"

#include <QString>

class TParams;

namespace NotesSql {

// Where the notes are looked for: the screen's form name, the user and, for
// the notes of one record, the field that identifies it and its value.
struct TNotesScope {
    QString forma;
    QString usuario;
    QString campo;   // empty: the notes of the whole screen
    QString valor;
    bool PorRegistro() const { return !campo.isEmpty(); }
};

// The visible notes of a screen (campo empty) or of one record.
QString ListaNotas(bool porRegistro);
// How many of them there are, as EXISTE.
QString ContarNotas(bool porRegistro);
// One note of the user by number (P_RMT_NOTA).
QString NotaUnica();
// One note by its key, whoever wrote it (FOR_NOTA, RMT_NOTA).
QString NotaPorClave();
// The highest note number of a form name, as RMT_NOTA.
QString SiguienteNumero();
// The files and the mail contacts of one note.
QString Archivos();
QString Contactos();
// An employee with a contract, by P_COD_EMPL.
QString EmpleadoConContrato();
// The users to choose the alternate user from.
QString Usuarios();
// The sender's name and mailbox by user code (case ignored), and the
// alternate user's mailbox (exact code).
QString Remitente();
QString Destinatario();

// The number a new note takes after the highest one of its screen (null: none).
int SiguienteNumeroDespuesDe(const Variant &maximo);

// Fills the parameters of a list or count statement for a scope: the form
// name and user, and the field and value for the notes of one record.
void AsignarAlcance(TParams &params, const TNotesScope &scope);

// A parameter's value written as an SQL literal: integers as they are (a
// negative one in parentheses, so that no "--" can come of it), floating
// point with a full stop and the digits that give the same number back, text in single quotes with its
// quotes doubled, date-times as text in the server's date format
// `formatoFecha` ("yyyy-mm-dd"), followed by " hh:mm:ss" when the time of day
// is not midnight, Booleans as TRUE and FALSE, null (and an invalid date-time)
// as NULL. A number whose parameter is of a text type is written as text.
// Raises EConvertError for a value no literal can stand for (bytes, lists,
// a floating point that is not a number).
QString Literal(const Variant &value, TFieldType tipo, const QString &formatoFecha);

// The statement with every parameter (":NAME" outside quoted text, quoted
// names and comments; "::" is a cast) written as the literal of its value in
// `params` (by name, case ignored; a name without a value is NULL). Nothing
// else of the text changes, so the statement selects the rows it selects
// with its parameters bound.
QString ConValores(const QString &sql, const ParamList &params, const QString &formatoFecha);

} // namespace NotesSql
