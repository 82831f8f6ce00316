#include "workflow/UWfObserva.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

TFrmWfObserva::TFrmWfObserva(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmWfObserva"));
    setWindowTitle(QStringLiteral("Observaciones"));
    setFixedSize(391, 199);
    MmObserva = new QPlainTextEdit(this);
    MmObserva->setObjectName(QStringLiteral("MmObserva"));
    MmObserva->setGeometry(7, 8, 377, 137);
    MmObserva->setAccessibleName(QStringLiteral("Observaciones"));
    // Tab goes on to the buttons: a dialog with one text has no other way out by keys.
    MmObserva->setTabChangesFocus(true);
    BtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BtnAceptar->setObjectName(QStringLiteral("BtnAceptar"));
    BtnAceptar->setGeometry(222, 160, 75, 25);
    BtnAceptar->setDefault(true);
    BtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    BtnCancelar->setGeometry(309, 160, 75, 25);
    connect(BtnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrmWfObserva::MostrarSoloLectura(const QString &observaciones)
{
    MmObserva->setPlainText(observaciones);
    MmObserva->setReadOnly(true);
    BtnCancelar->hide();
}

QString TFrmWfObserva::Observaciones() const
{
    return MmObserva->toPlainText();
}

void TFrmWfObserva::keyPressEvent(QKeyEvent *event)
{
    // Escape stands for the cancel button; without it there is nothing to press.
    if (event->key() == Qt::Key_Escape && BtnCancelar->isHidden()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
