/*
 * Builds a modal form over a merge definition, keeps it open until the name and the template pass
 * a check, and copies the entries back only when the user accepts. The widgets start from the
 * definition's values, and the browse button just fills the template field, so a typed path and a
 * chosen one go through the same check.
 */
#include "companions/ZOpGnFunci/MergeEditor.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace MergeEditor {

// def is left untouched on cancel, and campos is only read. The dialog lives on the stack and is
// the parent of its widgets, so they go with it.
bool Editar(QWidget *padre, TMergeDefinition &def)
{
    QDialog dlg(padre);
    dlg.setObjectName(QStringLiteral("DlgCombinacion"));
    dlg.setWindowTitle(QStringLiteral("Combinación con Word"));
    auto *form = new QFormLayout(&dlg);
    auto *nombre = new QLineEdit(def.nombre, &dlg);
    nombre->setObjectName(QStringLiteral("EdtNombre"));
    form->addRow(QStringLiteral("Nombre"), nombre);
    auto *plantilla = new QLineEdit(def.plantilla, &dlg);
    plantilla->setObjectName(QStringLiteral("EdtPlantilla"));
    auto *buscar = new QPushButton(QStringLiteral("Buscar..."), &dlg);
    QObject::connect(buscar, &QPushButton::clicked, &dlg, [&dlg, plantilla] {
        const QString archivo = QFileDialog::getOpenFileName(&dlg, QStringLiteral("Plantilla"), plantilla->text(),
                                                             QStringLiteral("Documento de texto (*.odt)"));
        // The file dialog returns an empty text when cancelled; the path already typed is then
        // kept.
        if (!archivo.isEmpty())
            plantilla->setText(archivo);
    });
    auto *fila = new QHBoxLayout;
    fila->addWidget(plantilla, 1);
    fila->addWidget(buscar);
    form->addRow(QStringLiteral("Plantilla"), fila);
    auto *alcance = new QComboBox(&dlg);
    alcance->setObjectName(QStringLiteral("CmbAlcance"));
    // The order is a contract with the rest of the function: index 1 stands for all the records,
    // both when the choice is set and when it is read.
    alcance->addItems({QStringLiteral("Registro actual"), QStringLiteral("Todos los registros")});
    alcance->setCurrentIndex(def.todos ? 1 : 0);
    form->addRow(QStringLiteral("Combinar"), alcance);
    // Shows the placeholders ready to copy; fields A and B give "«A», «B»". Without fields the
    // hint is left out.
    if (!def.campos.isEmpty()) {
        QStringList marcadores;
        for (const QString &c : def.campos)
            marcadores << MergeDocument::Marcador(c);
        auto *ayuda = new QLabel(QStringLiteral("Escriba en la plantilla los campos así: ") + marcadores.join(QStringLiteral(", ")), &dlg);
        ayuda->setWordWrap(true);
        form->addRow(ayuda);
    }
    auto *botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Guardar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(botones, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // Accept is connected to this check and not directly to the dialog, so a wrong entry gives a
    // warning and leaves the form open. The locals captured by reference outlive every click, as
    // exec returns before the function ends.
    QObject::connect(botones, &QDialogButtonBox::accepted, &dlg, [&] {
        // A name of blanks counts as empty. For the template only the existence of the file is
        // tested here; whether it is an OpenDocument text is found out by Combinar.
        if (nombre->text().trimmed().isEmpty() || !QFileInfo(plantilla->text().trimmed()).isFile()) {
            QMessageBox::warning(&dlg, dlg.windowTitle(),
                                 QStringLiteral("Escriba el \"Nombre\" y elija en \"Plantilla\" un documento .odt "
                                                "que exista."));
            return;
        }
        dlg.accept();
    });
    form->addRow(botones);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Trimmed as in the check, so the path stored is the one that was tested.
    def.nombre = nombre->text().trimmed();
    def.plantilla = plantilla->text().trimmed();
    def.todos = alcance->currentIndex() == 1;
    return true;
}

} // namespace MergeEditor
