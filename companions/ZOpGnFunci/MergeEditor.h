#pragma once
// The dialog that defines a merge: its name, the template and whether it
// merges the current record or all of them.

#include "companions/ZOpGnFunci/MergeDocument.h"

class QWidget;

namespace MergeEditor {

// Edits `def`; false when the user cancels. The dialog is
// "DlgCombinacion" with "EdtNombre", "EdtPlantilla" and "CmbAlcance".
bool Editar(QWidget *padre, TMergeDefinition &def);

} // namespace MergeEditor
