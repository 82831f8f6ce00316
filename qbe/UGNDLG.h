#pragma once
// TZQBE: the modal query-by-example dialog. It lists the fields of a dataset,
// one row each, lets the user type a condition for any of them, pick
// operators and dates, choose ordering fields, filter employee-based tables
// by contract, personal data and status, and keeps the screen's saved
// queries. What it computes lives in QbeDialogModel; this class shows it.

#include "qbe/QbeDialogModel.h"

#include <QDialog>
#include <QTableWidget>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TZsCmbCodigo;
class TZsFecha;

// A string grid whose cell editor can be reached: the dialog appends
// operators to the text being edited and reads it on Enter.
class TZQbeGrid : public QTableWidget {
    Q_OBJECT
public:
    using QTableWidget::QTableWidget;
    // The editor open on the current cell, or null.
    QLineEdit *Editor() const;
    // Writes the open editor's text into its cell and closes it.
    void CommitEditor();
};

class TZQBE : public QDialog {
    Q_OBJECT
public:
    // `owner` is the form that owns the dialog; its class names the saved-query folder.
    explicit TZQBE(QWidget *owner = nullptr);
    ~TZQBE() override;

    // Runs the dialog and returns true when the user accepted. The filter
    // flags, the 28 filter values and the status letters travel in
    // `pFiltros`; they are copied back whether accepted or not. The field
    // records get their expressions back and `pStResultado` grows by the
    // fragment only on acceptance.
    bool FboGn_LlamarQBE(bool pBoBiEmple, bool pBoNmContr, bool pBoPermiteFiltro, const QString &pStTabla,
                         qbe::QbeFilters &pFiltros, qbe::QbeFieldRecords &pArCampos, int pSiCantCampos,
                         int pSiWhere, QString &pStResultado, int pSiRestringido, int pSiPregTodo,
                         const QString &pStFormatoFecha);
    // The date format chosen for inserted dates.
    QString FormatoFechaQBE() const { return FModelo.FStFormatoFecha(); }

    // The two halves of FboGn_LlamarQBE around showing the dialog.
    void Preparar(const qbe::QbeDialogInput &input);
    // Copies back what the caller receives; returns the fragment (empty when not accepted).
    QString Terminar(bool accepted, qbe::QbeFilters &filtros, qbe::QbeFieldRecords &campos);

    qbe::QbeDialogModel &Modelo() { return FModelo; }
    const qbe::QbeDialogModel &Modelo() const { return FModelo; }

    // Operations of the saved-query panel.
    void SetupConsultas();
    void GuardarExpresion(const QString &pStFileName);
    void GuardarOrdenamiento(const QString &pStFileName);
    void VisualizaConsulta(const QString &pStFileName);
    bool BorraConsulta(const QString &pStFileName);

    // Closing with acceptance runs the checks; a refused close keeps the dialog open.
    void accept() override;

    // --- components (objectName = member name) --------------------------------
    QTabWidget *PageControl1;
    QWidget *TabGeneral;
    QWidget *TabConsultas;
    TZQbeGrid *StringGrid1;
    QLineEdit *Edit1;
    TZsCmbCodigo *CmbOperadores;
    QPushButton *BtnAceptar;
    QPushButton *BtnCancelar;
    QPushButton *BtnOrdenar;
    QPushButton *BtnLimpiar;
    QPushButton *BtnAyuda;
    QGroupBox *PnlOrdenamiento;
    QListWidget *ListBoxO;
    QGroupBox *RadioGroup1;
    QRadioButton *RdbAsc;
    QRadioButton *RdbDesc;
    QPushButton *BtnAumentar;
    QPushButton *BtnEliminar;
    QPushButton *BtnDisminuir;
    QGroupBox *PnlHistorial;
    QListWidget *LstVwConsulta;
    QPushButton *BtnNuevaConsulta;
    QPushButton *BtnAnteriorConsulta;
    QPushButton *BtnSiguienteConsulta;
    QPushButton *BtnBorrarConsulta;
    QMenu *PopupConsultas;
    QMenu *PopupMenu1;      // the fourteen operators and "Formato Fecha"
    QMenu *MnuFormatoFecha;
    QGroupBox *GrpEstado;
    QCheckBox *ChkActivos;
    QCheckBox *ChkInactivos;
    QCheckBox *ChkPensionados;
    QCheckBox *ChkJubilados;
    QCheckBox *ChkBeneficiarios;
    QTabWidget *PageFiltros;
    QWidget *TabContratos;
    QWidget *TabBiodata;
    QCheckBox *ChkFiltroContratos;
    QCheckBox *ChkFiltroBiodata;
    TZQbeGrid *GrdContratos;
    TZQbeGrid *GrdBiodata;
    QPushButton *BtnAceptar2;
    QPushButton *BtnCancelar2;
    TZsFecha *FechaQBE; // hidden date button

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Construir();
    void ConstruirGeneral();
    void ConstruirConsultas();
    void ConstruirMenu();
    void MostrarModelo();
    void MostrarCriterios();
    void MostrarFiltros();
    void MostrarOrdenamiento(int select = -1);
    void PonerCondicion(int row, const QString &text);
    void CondicionEditada(int row, const QString &text);
    void FiltroEditado(qbe::QbeFilterTable table, int row, const QString &text);
    void Aceptar(bool fromButton);

    // Handlers.
    void Edit1Change(const QString &text);
    void CmbOperadoresChange(int index);
    void MenuOperadorClick(int index);
    void MenuFormatoClick(const QString &caption);
    void StringGrid1DblClick(int row, int column);
    void BtnOrdenarClick();
    void RadioGroup1Click();
    void BtnAumentarClick();
    void BtnDisminuirClick();
    void BtnEliminarClick();
    void BtnLimpiarClick();
    void ChkFiltroClick(qbe::QbeFilterTable table, bool checked);
    void ChkEstadoClick(QChar letter, bool checked);
    void LstVwConsultaClick();
    void BtnNuevaConsultaClick();
    void BtnPasoConsultaClick(int step);
    void BtnBorrarConsultaClick();
    void RenombrarClick();
    void LstVwConsultaEdited(QListWidgetItem *item);
    void MarcarCargada(QListWidgetItem *item);
    TZQbeGrid *GridConFoco() const;

    qbe::QbeDialogModel FModelo;
    TZQbeGrid *FMenuGrid = nullptr; // the grid the context menu was opened on
    QString FRenombrando;           // the query name being renamed
    bool FLlenando = false;         // widgets are being filled from the model
};
