#pragma once
// TZSDBQbe: the toolbar button that attaches query by example to one client
// dataset. It analyses the dataset's statement once, builds the fields offered
// in the dialog, runs the dialog on each click and reopens the dataset on the
// statement rebuilt with the user's criteria. Owners also call Kquery directly
// to (re)open the dataset with a fixed condition (" WHERE 1=0" opens it empty).

#include "qbe/QbeTypes.h"

#include <QStringList>
#include <QToolButton>

#include <functional>

class TClientDataSet;

class TZSDBQbe : public QToolButton {
    Q_OBJECT
public:
    explicit TZSDBQbe(QWidget *parent = nullptr);
    ~TZSDBQbe() override;

    // --- properties -----------------------------------------------------------
    TClientDataSet *Dataset() const { return FDataset; }
    void SetDataset(TClientDataSet *dataset) { FDataset = dataset; }
    const QString &FormatoFecha() const { return FFormatoFecha; }
    void SetFormatoFecha(const QString &format) { FFormatoFecha = format; }
    bool PermiteFiltro() const { return FPermiteFiltro; }
    void SetPermiteFiltro(bool v) { FPermiteFiltro = v; }
    // Re-analyse the statement on every query, offer COD_EMPR, build the
    // fields after the first open (datasets whose statement changes).
    bool Refrescar() const { return FRefrescar; }
    void SetRefrescar(bool v) { FRefrescar = v; }
    // Restricted mode: the dialog refuses to close without a condition.
    bool Restingir() const { return FRestingir; }
    void SetRestingir(bool v) { FRestingir = v; }
    bool PregTodo() const { return FPregTodo; }
    void SetPregTodo(bool v) { FPregTodo = v; }
    // Carried for the owner form (its own filter and export texts); unused here.
    bool SQLUpperCase() const { return FSQLUpperCase; }
    void SetSQLUpperCase(bool v) { FSQLUpperCase = v; }
    // Field names never offered; setting copies the lines.
    const QStringList &ExcluirCampos() const { return FCamposExcluir; }
    void SetExcluirCampos(const QStringList &names) { FCamposExcluir = names; }
    // The form whose class names the dialog's saved queries (default: this button's window).
    QWidget *Owner() const;
    void SetOwner(QWidget *owner) { FOwner = owner; }

    // After the statement is built and before the dataset opens.
    std::function<void()> OnSetupParametros;
    // The owner's click handler; runs first on every click.
    std::function<void(QObject *sender)> OnClick;

    // Non-zero: the base statement already has a WHERE clause.
    int Tag = 0;
    // Company code from the owner's company selector; empty or "0": no company condition.
    QString FCodEmpr;

    // --- operations -----------------------------------------------------------
    void Inicializar(bool Auditor);
    // The dialog and the query; raises what the dialog or the open raises.
    void Click();
    // Rebuilds the simple statement with `pStConsulta` appended and opens the dataset.
    void Kquery(const QString &pStConsulta);
    // The same with the statement joined to the contracts and employees tables.
    void KqueryJoin(const QString &pStConsulta);

    // --- state ----------------------------------------------------------------
    const QStringList &FSQLOrig() const { return FSQLOrigLines; }
    const qbe::QbeFieldRecords &gArCampos() const { return FCampos; }
    qbe::QbeFieldRecords &gArCampos() { return FCampos; }
    int gSiCantCampos() const { return int(FCampos.size()); }
    const qbe::QbeStatementInfo &Analisis() const { return FInfo; }
    const QString &GStTabEmpr() const { return FInfo.GStTabEmpr; }
    bool FExJoin() const { return FInfo.FExJoin; }
    bool FExAlias() const { return FInfo.FExAlias; }
    bool FBoBiEmple() const { return FInfo.FBoBiEmple; }
    bool FBoNmContr() const { return FInfo.FBoNmContr; }
    const QStringList &FCamposSelect() const { return FInfo.FCampos; }
    bool FAuditor() const { return FAuditorFlag; }
    bool FInicializo() const { return FInicializado; }
    const QString &FStTabla() const { return FTabla; }
    // Status letters (FStValorIndicador), the filter flags and the 28 filter
    // values, kept between clicks.
    qbe::QbeFilters &Filtros() { return FFiltros; }
    const qbe::QbeFilters &Filtros() const { return FFiltros; }
    // The text of the last open failure.
    const QString &FMensajeError() const { return FMensaje; }

private:
    TClientDataSet &DataSetChecked() const;
    void AnalizarSQL(const QString &commandText);
    void ConstruirCampos();
    void Abrir();

    TClientDataSet *FDataset = nullptr;
    QWidget *FOwner = nullptr;
    QString FFormatoFecha;
    bool FPermiteFiltro = false;
    bool FRefrescar = false;
    bool FRestingir = false;
    bool FPregTodo = false;
    bool FSQLUpperCase = false;
    QStringList FCamposExcluir;
    QStringList FSQLOrigLines;
    qbe::QbeFieldRecords FCampos;
    qbe::QbeStatementInfo FInfo;
    bool FAuditorFlag = false;
    bool FInicializado = false;
    QString FTabla;
    qbe::QbeFilters FFiltros;
    QString FMensaje;
};
