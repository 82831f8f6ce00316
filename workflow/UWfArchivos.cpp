#include "workflow/UWfArchivos.h"

#include "workflow/WfTextRules.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

TFrmWfArchivos::TFrmWfArchivos(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmWfArchivos"));
    setWindowTitle(QStringLiteral("Archivos Adjuntos del Flujo de Trabajo"));
    setFixedSize(375, 208);
    LVFile = new QTreeWidget(this);
    LVFile->setObjectName(QStringLiteral("LVFile"));
    LVFile->setGeometry(8, 8, 359, 157);
    LVFile->setColumnCount(1);
    LVFile->setHeaderLabels({QStringLiteral("Archivos")});
    LVFile->setAccessibleName(QStringLiteral("Archivos Adjuntos"));
    LVFile->setRootIsDecorated(false);
    LVFile->header()->setStretchLastSection(true);
    const auto boton = [this](const QString &text, const char *name, int x) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 174, 75, 25);
        b->setAutoDefault(false);
        return b;
    };
    BtnVer = boton(QStringLiteral("&Ver"), "BtnVer", 130);
    BtnEliminar = boton(QStringLiteral("&Eliminar"), "BtnEliminar", 211);
    BtnCargar = boton(QStringLiteral("&Cargar"), "BtnCargar", 292);
    connect(BtnVer, &QPushButton::clicked, this, [this] { Seleccionado(); });
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrmWfArchivos::CargarDatos(const QString &pData)
{
    LVFile->clear();
    for (const WfText::TAdjunto &a : WfText::LeerAdjuntos(pData)) {
        auto *item = new QTreeWidgetItem(LVFile, QStringList{a.Nombre});
        item->setData(0, Qt::UserRole, a.Archivo);
        item->setData(0, Qt::UserRole + 1, a.Numero);
    }
}

QStringList TFrmWfArchivos::SubItems(int row) const
{
    const QTreeWidgetItem *item = LVFile->topLevelItem(row);
    if (!item)
        return {};
    return {item->data(0, Qt::UserRole).toString(), item->data(0, Qt::UserRole + 1).toString()};
}

int TFrmWfArchivos::Seleccionado() const
{
    const QTreeWidgetItem *item = LVFile->currentItem();
    return item ? LVFile->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) : -1;
}
