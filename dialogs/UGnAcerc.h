#pragma once
// TFrmGnAcerc: the about box. It tells which screen and module are running,
// the dates and versions of the client and of the application server, and the
// workstation's memory and free disk space. The caller creates it, hands it
// its values with PGn_Acercade, shows it modally and frees it.

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class TFrmGnAcerc : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGnAcerc(QWidget *owner = nullptr);

    // Stores the values the box shows when it opens.
    void PGn_Acercade(const QString &pApplicationName, const QString &pFileName, const QString &pFechaCliente,
                      const QString &pVersionCliente, const QString &pFechaServidor,
                      const QString &pVersionServidor);

    // Fills the value labels; runs when the box is shown.
    void FormShow();

    // What the title shows until a file name is given.
    static QString TituloDiseno();

    QLabel *ImgLogo = nullptr;
    QLabel *LblCaption = nullptr;
    QLabel *lblArchivo = nullptr;
    QLabel *LblFechaCliente = nullptr;
    QLabel *LblFechaServidor = nullptr;
    QLabel *nVersionCliente = nullptr;
    QLabel *nVersionServidor = nullptr;
    QLabel *lblLibre = nullptr;
    QLabel *LblMemoriaTotal = nullptr;
    QLabel *LblMemoriaUsada = nullptr;
    QLabel *LblLegal = nullptr;
    QLabel *LblCreditos = nullptr;
    QPushButton *BtnCerrar = nullptr;

    QString FApplicationName;
    QString FFileName;
    QString FFechaCliente;
    QString FVersionCliente;
    QString FFechaServidor;
    QString FVersionServidor;

protected:
    void showEvent(QShowEvent *event) override;
};
