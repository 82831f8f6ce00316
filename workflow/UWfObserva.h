#pragma once
// TFrmWfObserva: the observations of a workflow step. For input it opens
// empty and editable; in view mode it shows the current task's observations,
// read-only, without its cancel button (it closes through "&Aceptar" or the
// window's close box).

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TFrmWfObserva : public QDialog {
    Q_OBJECT
public:
    explicit TFrmWfObserva(QWidget *parent = nullptr);

    QPlainTextEdit *MmObserva = nullptr;
    QPushButton *BtnAceptar = nullptr;
    QPushButton *BtnCancelar = nullptr;

    // View mode with the given text.
    void MostrarSoloLectura(const QString &observaciones);
    QString Observaciones() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
