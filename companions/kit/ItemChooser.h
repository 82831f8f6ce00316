#pragma once
// The list a user picks one stored item from (to edit or remove it).

#include "companions/kit/StoredItems.h"

#include <QList>
#include <QString>

class QWidget;

namespace ItemChooser {

// "12 Resumen": how an item is listed.
QString Rotulo(const TStoredItem &item);

// The number of the item picked, 0 when the user cancels. With no items it
// says there are none and gives 0. The dialog is "DlgElegirItem", its list
// "LstItems".
int Elegir(QWidget *padre, const QString &titulo, const QList<TStoredItem> &items);

} // namespace ItemChooser
