#pragma once
// TFrmWfArchivos: the files attached to a workflow case, one list item each,
// with the stored file name and the file number kept beside its caption.
// Viewing, loading and deleting attachments is done elsewhere in the suite:
// "&Ver" only looks at the selected item.

#include <QDialog>

class QPushButton;
class QTreeWidget;

class TFrmWfArchivos : public QDialog {
    Q_OBJECT
public:
    explicit TFrmWfArchivos(QWidget *parent = nullptr);

    QTreeWidget *LVFile = nullptr;
    QPushButton *BtnVer = nullptr;
    QPushButton *BtnEliminar = nullptr;
    QPushButton *BtnCargar = nullptr;

    // Fills the list from attachment data "name;;file;;number||...".
    void CargarDatos(const QString &pData);
    // The stored file name and the file number of an item.
    QStringList SubItems(int row) const;
    // The selected item's row, -1 without one (what "&Ver" looks at).
    int Seleccionado() const;
};
