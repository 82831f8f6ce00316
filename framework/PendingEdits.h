#pragma once
// A record being edited when the screen is about to close (the host reopens
// it from its menu, or the host itself closes): the user is asked, as users of
// desktop databases expect, whether to save the changes, discard them or go
// back to the record. The question goes through the prompt service.

#include <QString>
#include <QWidget>
#include <vector>

class TDataSet;

namespace PendingEdits {

// "¿Desea guardar los cambios del registro?"
QString Pregunta();

// The datasets of a screen: `main` (when not null), then the datasets of every
// grid and navigator inside `form`, each once, in that order.
std::vector<TDataSet *> DataSetsOf(QWidget &form, TDataSet *main);

// The datasets of `datasets` in edit or insert state, in order.
std::vector<TDataSet *> Editing(const std::vector<TDataSet *> &datasets);

// Settles the records being edited in `datasets` before the screen closes.
// Nothing being edited: true, nobody is asked. Otherwise the question, with
// Sí / No / Cancelar:
//  - Sí: each dataset still editing is posted, in order. True when all are
//    saved; false when a post failed (the error is reported through the
//    application's exception handling) or the server refused a row (the
//    reconcile handling put it back into editing): the user stays on it.
//  - No: each dataset still editing is cancelled; true.
//  - Cancelar (or the box closed): nothing changes; false.
bool Settle(const std::vector<TDataSet *> &datasets, const QString &caption);

} // namespace PendingEdits
