/*
 * Translates by position between the selected row and its code; items and codes are set
 * separately, so both must be filled in the same order before a code is read or selected.
 */
#include "controls/ZsCmCod.h"

#include "controls/CodeList.h"

TZsCmbCodigo::TZsCmbCodigo(QWidget *parent) : QComboBox(parent)
{
    setAccessibleName(tr("Lista de códigos"));
}

QStringList TZsCmbCodigo::Items() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

void TZsCmbCodigo::SetItems(const QStringList &items)
{
    clear();
    addItems(items);
}

QString TZsCmbCodigo::CodigoSeleccionado() const
{
    return CodeAt(FCodigos, currentIndex());
}

void TZsCmbCodigo::SeleccionarCodigo(const QString &code)
{
    setCurrentIndex(IndexOfCode(FCodigos, code));
}
