/*
 * Shows the stored items in a modal list and gives back the number of the one accepted. The list
 * widget holds only labels: the chosen row is used as an index into the items passed in, so the
 * two must keep the same order. Zero can stand for no choice because StoredItems::Guardar hands
 * out numbers from 1.
 */
#include "companions/kit/ItemChooser.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QMessageBox>
#include <QVBoxLayout>

namespace ItemChooser {

QString Rotulo(const TStoredItem &item)
{
    return QString::number(item.numero) + QLatin1Char(' ') + item.nombre;
}

int Elegir(QWidget *padre, const QString &titulo, const QList<TStoredItem> &items)
{
    if (items.isEmpty()) {
        auto *box = new QMessageBox(QMessageBox::Information, titulo,
                                    QStringLiteral("Esta pantalla no tiene ninguno guardado. Cree uno con \"Insertar\"."),
                                    QMessageBox::Ok, padre);
        // The message is not waited for: 0 is returned while it is still on screen, so it lives on
        // the heap and frees itself when closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return 0;
    }
    QDialog dlg(padre);
    dlg.setObjectName(QStringLiteral("DlgElegirItem"));
    dlg.setWindowTitle(titulo);
    auto *l = new QVBoxLayout(&dlg);
    l->addWidget(new QLabel(QStringLiteral("Seleccione uno y pulse Aceptar:"), &dlg));
    auto *lista = new QListWidget(&dlg);
    lista->setObjectName(QStringLiteral("LstItems"));
    for (const TStoredItem &item : items)
        lista->addItem(Rotulo(item));
    // Starts with a row selected, so that Aceptar works without a click on the list first.
    lista->setCurrentRow(0);
    l->addWidget(lista);
    auto *botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(botones, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    QObject::connect(lista, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    l->addWidget(botones);
    // The row is checked as well as the button, since -1 would be no valid index below.
    if (dlg.exec() != QDialog::Accepted || lista->currentRow() < 0)
        return 0;
    return items[lista->currentRow()].numero;
}

} // namespace ItemChooser
