#pragma once
// The windows of the graphs: the dialog that defines one and the window that
// shows one, which can save it as a PNG picture.

#include "companions/ZOprGrafica/GraphData.h"

class QWidget;

namespace GraphWindow {

// Edits `def`; false when the user cancels. The dialog is "DlgGrafica" with
// "EdtTitulo", "CmbTipo", "CmbCategoria", "CmbValor" and "CmbAgregado".
bool Editar(QWidget *padre, TGraphDefinition &def);

// Opens the graph in a window of its own ("FrmGrafica", its chart
// "ChartView", the button "BtnGuardarPng"), freed when it is closed.
QWidget *Mostrar(const TGraphDefinition &def, const QList<QPair<QString, double>> &serie);

} // namespace GraphWindow
