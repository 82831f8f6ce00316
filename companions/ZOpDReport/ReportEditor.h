#pragma once
// The dialog in which a dynamic report is defined: its title, the columns
// shown and their order, the grouping field and the totals.

#include "companions/ZOpDReport/ReportLayout.h"

class QWidget;

namespace ReportEditor {

// Edits `def` (its fields and titles say what can be chosen); false when the
// user cancels. The dialog is "DlgReporteDinamico" with "EdtTitulo",
// "LstColumnas" (checked: shown, in list order), "CmbGrupo" and "LstTotales".
bool Editar(QWidget *padre, TReportDefinition &def);

} // namespace ReportEditor
