#pragma once
// TCaptura: the module's pick-list dialog, one instance for the whole module,
// reused by every lookup button. It runs the button's query on the
// application server through the scratch provider, shows the rows, lets the
// user narrow them with query by example, find a row by typing, and accept
// one; accepting copies the chosen row's values into the button's values and
// into the destination dataset when that is being edited.
//
// The dialog registers itself as the lookup buttons' capture service while it
// exists. A pick runs in three steps around the modal loop: Preparar (the
// query opened without rows), the show steps of Mostrar (run when the dialog
// is shown), and Terminar (the values handed back); tests drive the steps
// directly or close the dialog from a queued call.

#include "controls/CaptureService.h"
#include "controls/ZPField.h"
#include "data/DataSource.h"
#include "data/USClientDataSet.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TZNavegador;
class TZSDBQbe;
class TZeltaDBgrid;
class TZsCmbCodigo;

// Whether a pick may start an insertion or an edit of a destination dataset
// that is browsing ("S": allowed). Nothing in the module sets them.
extern QString gStCapturaInserta;
extern QString gStCapturaModifica;

class TCaptura : public QDialog, public ICaptureService {
    Q_OBJECT
public:
    explicit TCaptura(QWidget *parent = nullptr);
    ~TCaptura() override;

    // The instance of the module (the last one created), or null.
    static TCaptura *Instancia();

    // --- picks ------------------------------------------------------------------
    // The entry of every lookup button: Tag 0 fetches the rows at once, any
    // other Tag opens the query by example first.
    bool CapturarZPField(TZPField &button) override;
    // Runs a pick; true when the user accepted a row. `valores` is replaced
    // by the accepted row's values when there are any.
    bool EjecutarCaptura(TCustomRemoteServer *servidor, TDataSet *destino, const QStringList &sql,
                         const QString &titulo, const QStringList &titulos, QStringList &valores,
                         const QStringList &destinos, const QStringList &variables);

    // The steps of a pick around the modal loop.
    void Preparar(TCustomRemoteServer *servidor, TDataSet *destino, const QStringList &sql, const QString &titulo,
                  const QStringList &titulos, const QStringList &destinos, const QStringList &variables);
    // The show steps: version label, the rows (or the query by example), the column combo.
    void Mostrar();
    // Whether the pick was accepted for a modal result; hands the values back
    // and closes the query.
    bool Terminar(int resultado, QStringList &valores);

    // --- what the user does --------------------------------------------------
    // "Aceptar": the values of the current row into FValores and the destination.
    void Aceptar();
    // A double click on the grid: accepts and closes when there are rows.
    void DobleClickGrid();
    // After each change of edtBusqueda.
    void BusquedaIncremental();
    // SpeedButton1: searches for the text of edtValor.
    void BuscarPorValor();
    // "Versión yy.0 yyyy" for a date.
    static QString TextoVersion(const QDate &fecha);

    // --- state ----------------------------------------------------------------
    bool FBoAbrir() const { return m_abrir; }
    const QStringList &FValores() const { return m_valores; }
    const QStringList &FVariables() const { return m_variables; }
    const QStringList &FDestino() const { return m_destino; }
    TDataSet *FDataSet() const { return m_dataSet; }
    // The button being served, the titles of the pick, the double-click flag
    // and the search text before the last key.
    TZPField *ZPFieldActual() const { return m_lupa; }
    const QStringList &Titulos() const { return m_titulos; }
    bool DobleClick() const { return m_dobleClick; }
    const QString &TextoAnterior() const { return m_textoAnterior; }

    // --- components (objectName = member name) ---------------------------------
    SClientDataSet CdsTmp;
    TDataSource Datos1;
    TZeltaDBgrid *DBGrid1;
    TZNavegador *ZNavegador1;
    TZSDBQbe *ZSDBQbe1;
    QLabel *LblCampo;
    TZsCmbCodigo *CmbCampos;
    QLabel *LblBusqueda;
    QLineEdit *edtBusqueda;
    QLabel *LblValor;
    QLineEdit *edtValor;
    QToolButton *SpeedButton1;
    QPushButton *BtnAceptar;
    QPushButton *BtnCancelar;
    QPushButton *BtnAyuda;
    QLabel *LblVersion;
    QLabel *ImgZelta;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Construir();
    void CdsTmpAfterOpen();
    void ActualizarAceptar();
    void LlenarCampos();
    void CmbCamposChange();
    void EscribirDestino(int i, const QString &valor);
    void LimpiarBusquedas();

    bool m_abrir = true;
    QStringList m_valores;
    QStringList m_variables;
    QStringList m_destino;
    TDataSet *m_dataSet = nullptr;

    QPointer<TZPField> m_lupa;
    QStringList m_titulos;
    bool m_dobleClick = false;
    QString m_textoAnterior;
    bool m_restaurando = false;
    bool m_llenando = false;
};
