#pragma once
// TFrmExcelex: the export field chooser. The user picks, from the fields of
// the dataset being exported, which go out and in which order; on Accept the
// choice goes to the Excel writer or to the desktop-database export. The
// caller creates it for one export and frees it afterwards.

#include "dialogs/ExportFieldChoice.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QToolButton;
class TDataSet;
class TZsListCodigo;
class TxlExcelExport;
class TZAccessExport;

class TFrmExcelex : public QDialog {
    Q_OBJECT
public:
    explicit TFrmExcelex(QWidget *owner = nullptr);

    // The Excel export of the chosen fields of `FDataset`.
    void PStGn_CamposExp(TDataSet *FDataset, const QString &pStTipoUsuario);
    // The desktop-database export of the chosen fields of `FDataset`.
    void AccessExport(TDataSet *FDataset, const QString &pStTipoUsuario);

    // The four move buttons and the lists' double click.
    void SpbDerechaClick();
    void SpbTodosDerechaClick();
    void SpbIzquierdaClick();
    void SpbTodosIzquierdaClick();

    QLabel *ImgLogo = nullptr;
    QLabel *LblTitulo = nullptr;
    QLabel *LblSubtitulo = nullptr;
    QLabel *LblDisponibles = nullptr;
    QLabel *LblSeleccionados = nullptr;
    TZsListCodigo *LstDisponibles = nullptr;
    TZsListCodigo *LstSeleccionados = nullptr;
    QToolButton *SpbDerecha = nullptr;
    QToolButton *SpbTodosDerecha = nullptr;
    QToolButton *SpbIzquierda = nullptr;
    QToolButton *SpbTodosIzquierda = nullptr;
    QPushButton *BtnAceptar = nullptr;
    QPushButton *BtnCerrar = nullptr;

    TxlExcelExport *xlExcelExport1 = nullptr;
    TZAccessExport *ZAccessExport1 = nullptr;

    // The session's user type ("A", "C" or "D").
    QString FUsuario;

private:
    // Fills the available list; true when the user accepted the choice.
    bool Elegir(TDataSet &ds, const QString &tipoUsuario, TDestinoExportacion destino, const QString &titulo);
    static TListaExportable Lista(const TZsListCodigo *lista);
    static void Poner(TZsListCodigo *lista, const TListaExportable &campos);
    void Mover(TZsListCodigo *origen, TZsListCodigo *destino, bool todos);
};
