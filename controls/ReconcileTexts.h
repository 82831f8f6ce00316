#pragma once
// The texts of the dialog that shows a row the server refused: what kind of
// change it was, the captions, the choices and what the user can do. Plain
// functions, so the wording is checked without the dialog.

#include "data/AppServer.h"
#include "data/DBClient.h"

#include <QString>
#include <QStringList>

namespace ReconcileTexts {

// "Nuevo registro", "Modificación", "Eliminación".
QString UpdateKind(TUpdateKind kind);
// "Tipo de cambio: Modificación".
QString UpdateTypeLine(TUpdateKind kind);
// What the user can do about the refused row, by the kind of change.
QString Instruction(TUpdateKind kind);

QString ReasonCaption();          // "Motivo"
QString FieldCaption();           // "Campo"
QString NewValueCaption();        // "Valor nuevo"
QString OriginalValueCaption();   // "Valor original"
QString ValuesAccessibleName();   // the table of the row's values
QString ActionsCaption();         // "¿Qué desea hacer?"
QString OkButton();               // "Aceptar"
QString CancelButton();           // "Cancelar"

// A choice of the dialog, with its access key ("&Omitir"), and what it does.
QString ActionText(TReconcileAction action);
QString ActionHint(TReconcileAction action);

// How the dialog names a field: its display label; for a field without a
// label of its own (the dataset gives it none, or only its name), the label
// of the audit convention ("Usuario", "Fecha", "Estado", "Empresa") or else
// its name.
QString FieldLabel(const QString &name, const QString &label);

// `message` with every column of `names` it mentions as a whole word (as
// the server names a column it cannot tell the user about) replaced by the
// field's label of the same position in `labels`; names without a label of
// their own are left as they are.
QString WithLabels(const QString &message, const QStringList &names, const QStringList &labels);
// The first of `names` that `message` mentions as a whole word (the field
// the reason is about), or -1.
int FirstMentioned(const QString &message, const QStringList &names);

} // namespace ReconcileTexts
