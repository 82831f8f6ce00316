#pragma once
// TfrmFormaMaestro: the base form of every screen. It carries the toolbar,
// the company selector, the grid and record panel, the audit fields, the
// status bar and the menus every screen shares, and it owns the screen's
// connection to the application server.
//
// Showing the form runs its start-up (FormCreate): the session values, the
// connection and the login, the launch token and the handshake with the host,
// the rights and the company list, and the first opening of the main dataset.
// An error of the start-up leaves the show call and the form stays hidden;
// errors while the user works reach AppException through the application
// object.

#include "companions/CompanionLibraries.h"
#include "controls/UZNavegador.h"
#include "controls/UZeltaDBgrid.h"
#include "data/DataSource.h"
#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "data/ZDatasetLog.h"
#include "dialogs/GroupUpdateText.h"
#include "framework/LoginRequest.h"
#include "framework/ProfileString.h"
#include "framework/RecordHistory.h"
#include "framework/RecordHistoryText.h"
#include "framework/RecordRestoreRules.h"
#include "platform/MasterFormSizing.h"
#include "workflow/UWfInterface.h"

#include <QColor>
#include <QCursor>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QScrollArea;
class QToolBar;
class QToolButton;
class TDBRadioGroup;
class TDBReadOnlyEdit;
class TDBText;
class TZNotas;
class TFrameWorkFlow;
class TZSDBQbe;
class TZsCmbCodigo;

// A dataset whose before-post event a descendant redirected, with the handler
// it had before.
struct TBeforePostEntry {
    TDataSet *DataSet = nullptr;
    TDataSetNotifyEvent Anterior;
};

class TfrmFormaMaestro : public QWidget, public IMasterFormSizing, public IWfServiceImpl {
    Q_OBJECT
public:
    explicit TfrmFormaMaestro(QWidget *parent = nullptr);
    ~TfrmFormaMaestro() override;

    // --- components -----------------------------------------------------------
    QFrame *GridPanel1 = nullptr;
    QFrame *PnlMenu = nullptr;
    QFrame *PnlZelta = nullptr;
    QLabel *ImgZelta = nullptr;
    QToolButton *SpdBttnCorreo = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    QToolButton *spbReporte = nullptr;
    QToolButton *spbPreview = nullptr;
    TZNavegador *ZNvgdrFrm = nullptr;
    TZSDBQbe *DBQbe1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpdBttnGraph = nullptr;
    TZNotas *NotasZelta = nullptr;
    QToolButton *SpdBttnReportes = nullptr;
    QToolButton *SpBAyuda = nullptr;
    QToolButton *SpExportaExcel = nullptr;
    QToolButton *spAccessExport = nullptr;
    QToolButton *SBReglas = nullptr;
    QToolButton *SBReglasInactivo = nullptr;
    QToolButton *SpdBttnHistorial = nullptr;
    TZsCmbCodigo *cmbEmpresa = nullptr;
    QFrame *PnlFiltQbe = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *TBtnFiltro = nullptr;
    QMenu *PpFiltro = nullptr;
    QToolButton *SpFiltroFecha = nullptr;
    QFrame *PnlFecFilt = nullptr;
    QFrame *PnlGrdFrm = nullptr;
    TZeltaDBgrid *DBGFrm = nullptr;
    QScrollArea *ScBFrm = nullptr;
    QFrame *pnlAuditor = nullptr;
    TDBReadOnlyEdit *DBEUsuario = nullptr;
    TDBReadOnlyEdit *DBEFecha = nullptr;
    TDBRadioGroup *dbrgAuditor = nullptr;
    QFrame *PnlStatus = nullptr;
    QLabel *Panel4 = nullptr;
    QLabel *PD = nullptr;
    QFrame *pnlEmpresa = nullptr;
    TDBText *dbtEmpresa = nullptr;
    QLabel *pnlUsuario = nullptr;
    QLabel *pnlPrograma = nullptr;
    QFrame *pnlMotor = nullptr;
    QMenuBar *MMnFrm = nullptr;
    QMenu *PpMGrilla = nullptr;
    QObject *ApplicationEvents = nullptr;

    // Menu items of the form description.
    QMenu *Archivo1 = nullptr;
    QAction *PresentacionPreliminar1 = nullptr;
    QAction *PrepararPagina1 = nullptr;
    QAction *Imprimir1 = nullptr;
    QAction *GenerarReportes1 = nullptr;
    QMenu *Edicion1 = nullptr;
    QAction *SpbCortar = nullptr;
    QAction *spCopiar = nullptr;
    QAction *SpbPegar = nullptr;
    QAction *QBE1 = nullptr;
    QAction *Tabla1 = nullptr;
    QMenu *BorradoenGrupo1 = nullptr;
    QAction *LogRegistro1 = nullptr;
    QAction *LogGeneral1 = nullptr;
    QMenu *ActualizacionenGrupo1 = nullptr;
    QAction *LogRegistro2 = nullptr;
    QAction *LogGeneral2 = nullptr;
    QAction *Historial1 = nullptr;
    QMenu *Exportar1 = nullptr;
    QAction *Texto1 = nullptr;
    QAction *MnuIExportXML = nullptr;
    QMenu *Herramientas1 = nullptr;
    QMenu *Ayuda2 = nullptr;
    QAction *Ayuda1 = nullptr;
    QAction *N5 = nullptr;            // separator before the calculator
    QAction *Calculadora1 = nullptr;
    QAction *AcercadeZelta1 = nullptr;
    QAction *InfoBde = nullptr;
    // Grid popup.
    QAction *ColorFoco1 = nullptr;
    QAction *DesactivarColores1 = nullptr;
    QAction *ColoresDefault1 = nullptr;
    QAction *ColorFilaA1 = nullptr;
    QAction *ColorFilaB1 = nullptr;

    // Menu items added at show time (null before).
    QAction *ExportaraExcel1 = nullptr;
    QAction *ExportaraMSAccess1 = nullptr;
    QAction *Correo2 = nullptr;
    QMenu *Reportes1 = nullptr;
    QMenu *Graficas1 = nullptr;
    QMenu *CombinacionWord1 = nullptr;
    QAction *SumatoriaColumna1 = nullptr;
    QAction *zzz1 = nullptr;

    // Non-visual components.
    TDataSource dtsFrm;
    SDCOMConnection DCOMCnction;
    SClientDataSet CdsGnEmpre;
    TDataSource DtsGnEmpre;
    SClientDataSet CdsTemporal;
    SClientDataSet CdsGnUempr;
    SClientDataSet CdsTmpExpExcel;
    TZDatasetLog ZDtstLgFrm;

    // The text export's save dialog.
    struct TSaveDialogSettings {
        QString DefaultExt;
        QString Title;
    } Exportar;

    // --- fields ---------------------------------------------------------------
    QString gStSvrVersion;
    QString gStSvrDate;
    // Workflow state (null until a record follows a case).
    Variant FWFRegExis, FWFCodEmpl, FCodProc, FCasCont, FCodFluj, FWFNewCasCont;
    bool FWFVerFile = false, FWFLecFile = false, FWFCarFile = false, FWFEliFile = false;
    bool GBoUseWorkFlowW = false;
    // The workflow panel (created on first need) and, when a descendant sets
    // it, the detail data source the panel works on instead of dtsFrm.
    QPointer<TFrameWorkFlow> FrameWorkFlow;
    TDataSource *gDtsDetalle = nullptr;
    // Updatable fields of the main dataset, listed at show time by the
    // group-update dialog.
    TListaCampos Lista;
    std::vector<TBeforePostEntry> ListaBeforePost;
    // True from show time until the first query has built the dynamic submenus.
    bool Bandera = false;
    // Audit-date filter controls, created at show time.
    QLineEdit *EdtFecIfil = nullptr;
    QLineEdit *EdtFecFfil = nullptr;
    QToolButton *SpFecFiltr = nullptr;
    QString gStSqlExcel;
    TClientDataSet *CdsExpExcel = nullptr;
    // The login's answer as the start-up read it.
    const TLoginAnswer &Respuesta() const { return m_respuesta; }

    // The companion libraries this form loaded, kept for the life of the form.
    TCompanionLibraries &Companions() { return m_companions; }
    Libraries::THandle gHZOpError() const { return m_companions.Handle(TCompanion::Error); }
    Libraries::THandle gHZOprGrafica() const { return m_companions.Handle(TCompanion::Grafica); }
    Libraries::THandle gHZOpDReport() const { return m_companions.Handle(TCompanion::DReport); }
    Libraries::THandle gHZOpGnFunci() const { return m_companions.Handle(TCompanion::GnFunci); }
    Libraries::THandle gHZOpCorreo() const { return m_companions.Handle(TCompanion::Correo); }
    Libraries::THandle gHZOpManRepo() const { return m_companions.Handle(TCompanion::ManRepo); }
    // Where the form looks for the companion libraries (tests point it elsewhere).
    void SetCompanionFileNames(TCompanionLibraries::FileNameOf fileNameOf);

    // The screen's main dataset: the one the query-by-example button queries.
    TClientDataSet *MainDataSet() const;

    // Caption of the hint panel when no hint is shown.
    static QString DefaultHintCaption();

    // --- handlers -------------------------------------------------------------
    // Show-time set-up; descendants run their preparations and then call it.
    virtual void FormCreate(QObject *Sender);
    // Offers to save changed grid colours and tells the server the program is left.
    void FormClose(QObject *Sender);
    void FormDestroy(QObject *Sender);
    // Tab moves to the next control (Shift+Tab the previous one) unless the
    // focus is in a grid. True when the key was consumed.
    bool FormKeyPress(QObject *Sender, QKeyEvent *Key);
    void cmbEmpresaChange(QObject *Sender);
    // Reports an error through the error library; E null: no exception object.
    void AppException(QObject *Sender, const Exception *E);
    void MostrarAyuda(QObject *Sender);
    void ObjectMouseEnter(QObject *Sender);
    void ObjectMouseLeave(QObject *Sender);
    void CambiarAltura(int Alto) override;
    void CambiarTamano(int Alto, int Ancho) override;

    // The main dataset's chained events: their own work, then the handler the
    // dataset had before.
    void AfterOpenMaestro(TDataSet &DataSet);
    void BeforeDeleteMaestro(TDataSet &DataSet);

    // Help, about box, calculator and grid colours (HelpAndColours.cpp).
    void Ayuda1Click(QObject *Sender);
    void ImgZeltaClick(QObject *Sender);
    void AcercadeZelta1Click(QObject *Sender);
    void zzz1Click(QObject *Sender);
    void ColorFoco1Click(QObject *Sender);
    void ColorFilaA1Click(QObject *Sender);
    void ColorFilaB1Click(QObject *Sender);
    void DesactivarColores1Click(QObject *Sender);
    void ColoresDefault1Click(QObject *Sender);
    // Asks for the colour of the grid's entry `Sender` and gives it to the grid.
    void CustomColor(QObject *Sender);
    // Writes the grid's three colours to the colour settings.
    void GuardarColoresGrilla();

    // --- record operations (RecordOperations.cpp, ColumnSum.cpp) ----------------
    // Form and table views.
    void SpeedButton1Click(QObject *Sender);
    void DBGFrmDblClick(QObject *Sender);
    void Tabla1Click(QObject *Sender);
    void QBE1Click(QObject *Sender);
    void DBQbe1Click(QObject *Sender);
    // Copy, paste and cut of the main dataset's current record.
    void SpeedButton2Click(QObject *Sender);
    void spCopiarClick(QObject *Sender);
    void SpeedButton4Click(QObject *Sender);
    void SpbPegarClick(QObject *Sender);
    void SpbCortarClick(QObject *Sender);
    void dtsFrmDataChange(TDataSource &Sender, TField *Field);
    // Before-post event for the datasets a descendant lists in ListaBeforePost.
    void BeforePostMaestro(TDataSet &DataSet);
    // Key handling of the table view; Key 0 drops the key.
    void DBGFrmKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void DBGFrmKeyPress(QObject *Sender, QChar &Key);
    // A column entry of the grid popup (the sender) selects its column.
    void SetupColumnaGrilla(QObject *Sender);
    // "Sumatoria Columna": the sum of the current numeric column in the database.
    void SumatoriaColumna1Click(QObject *Sender);
    // Builds the dynamic submenus of "Herramientas" on the first query after
    // the form was shown.
    std::function<void()> ConstruirSubmenusDinamicos;

    // --- group delete and group update (GroupOperations.cpp) -------------------
    void LogRegistro1Click(QObject *Sender);
    void LogGeneral1Click(QObject *Sender);
    void LogRegistro2Click(QObject *Sender);
    void LogGeneral2Click(QObject *Sender);
    // The delete statement for the main dataset's query, as its lines.
    void GenerarSqlBorrado(QStringList &L);

    // --- a record's history (RecordHistory.cpp) -----------------------------------
    // The screen's table first, then those whose rows its record owns (owners
    // before their rows); a descendant fills it. Empty: the main dataset's
    // table alone.
    std::vector<THistoryTable> TablasHistorial;
    // Opens the history window on the current record.
    void Historial1Click(QObject *Sender);
    // The changes of a table (`key` empty) or of a record and its rows
    // (`table` empty), through the history provider.
    QList<RecordHistory::Change> LeerHistorial(const QString &table, const QString &key);
    // Inserts the deleted record back through the datasets, with the owned
    // rows of `tables` among `rows`; the caption of the new record.
    QString RestaurarRegistro(const RecordRestore::DeletedRecord &record, const QList<RecordHistory::Change> &rows,
                              const QStringList &tables);

    // --- reports, graphs, merges and mail (ReportsAndCompanions.cpp) -----------
    void GenerarReportes1Click(QObject *Sender);
    void SpdBttnReportesClick(QObject *Sender);
    void EliminarReportesDinamicos1Click(QObject *Sender);
    void EditarReporteDinamicos1Click(QObject *Sender);
    // A stored report (the sender, a menu item captioned "&12 Resumen").
    void ClickReporteDinamico(QObject *Sender);
    void SpdBttnGraphClick(QObject *Sender);
    void Eliminar2Click(QObject *Sender);
    void EditarGraficaDinamicaClick(QObject *Sender);
    void ClickGraficaDinamica(QObject *Sender);
    void SpBAyudaClick(QObject *Sender);
    void EliminarCombinacionWord1Click(QObject *Sender);
    void EditarCombinacionWord1Click(QObject *Sender);
    void ClickCombinacionWord(QObject *Sender);
    void SpdBttnCorreoClick(QObject *Sender);
    void Correo2Click(QObject *Sender);
    // Rebuilds one submenu of "Herramientas": its three fixed entries, then
    // the items stored for the screen.
    void ConstruirSubmenuReportes();
    void ConstruirSubmenuGraficas();
    void ConstruirSubmenuCombinacion();

    // --- filters (SavedFilters.cpp, AuditDateFilter.cpp) ----------------------------
    void TBtnFiltroClick(QObject *Sender);
    void PpFiltroPopup(QObject *Sender);
    // Runs the saved query of an entry of PpFiltro (the sender).
    void MyPopupHandler(QObject *Sender);
    void SpFiltroFechaClick(QObject *Sender);
    void SpFecFiltrClick(QObject *Sender);
    // Key 0 drops the key.
    void EdtFecFiltKeyPress(QObject *Sender, QChar &Key);
    void EdtFecFiltExit(QObject *Sender);

    // Whether the screen may close: a record being edited in any of its
    // datasets is saved or discarded as the user answers (PendingEdits);
    // false when the user goes back to it. The host asks it through
    // HostMessage::CloseQuery before it unloads the screen.
    bool PuedeCerrar();
    // Exports to Excel, the desktop database, text and XML (Exports.cpp).
    void SpBExcelClick(QObject *Sender);
    void spAccessExportClick(QObject *Sender);
    void Texto1Click(QObject *Sender);
    void MnuIExportXMLClick(QObject *Sender);
    void ExpExcelOnCalcFields(TDataSet &DataSet);
    // Workflow linkage (WorkflowLinkage.cpp): the record's case, flow and
    // process, the panel and the rules of the current process.
    Variant GetCasCont() const override;
    void SetCasCont(const Variant &value) override;
    Variant CodFluj() const { return FCodFluj; }
    void SetCodFluj(const Variant &value) override;
    Variant CodProc() const { return FCodProc; }
    void SetCodProc(const Variant &value) override;
    void ModosCampo(qint64 codFluj, qint64 codProc) override;
    void ValoresFijos() override;
    bool PermisosArchivo(qint64 codFluj, qint64 codProc) override;
    qint64 CasoDependiente(qint64 caso) override;
    QString CondicionRegistro(const QString &c, bool &encontrado) override;
    // The launch condition as the first opening applies it (markers read).
    QString CondicionLanzamiento(const QString &condicion);
    // After the first opening with `aplicada`: starts a record for the flow
    // when the rule says so.
    void IniciarRegistroFlujo(const QString &aplicada);
    void MostrarAdmonTareas(QObject *Sender);

    // Colour of the status panels for the company in use.
    static QColor StatusPanelColor(bool ownCompany);
    // Titles of the grid's columns, in column order.
    QStringList TitulosGrilla() const;

protected:
    // Showing the form runs FormCreate first; its errors leave the call.
    void setVisible(bool visible) override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildLayout();
    void BuildToolbar(QWidget *area);
    void BuildMenus();
    void BuildStatusBar(QWidget *area);
    void BuildDataComponents();
    void WatchHint(QWidget *control);
    void EnlazarAyudaYColores();
    void EnlazarExportaciones();
    TDataSet &DatasetAExportar();
    void CrearPanelFlujo();
    void CargarDestinosFlujo(int codFluj);

    void PrepararControles();
    void LeerSesion();
    void ConfigurarConexion();
    void ConectarEventos();
    int Login();
    QString TomarTokenRegistro();
    bool Handshake();
    void AplicarDerechos();
    void AplicarDerechosNavegador(TZNavegador *navegador, const TRightsEffect &efecto, bool enPanel);
    void LlenarEmpresas();
    void AsignarFormatoFecha();
    void PrimeraApertura();
    void CrearMenusDinamicos();
    void MostrarColumnasAuditor();
    void LlenarPopupGrilla();
    void CrearFiltroFecha();
    void ConectarOperacionesRegistro();
    void ConectarFiltros();
    void ConectarOperacionesGrupo();
    void ConectarHistorial();
    // The keys of the menu items, shown in the menus and in the tooltips of
    // the toolbar buttons that do the same (MenuShortcuts.cpp).
    void AsignarAtajosMenu();
    void ListarCamposActualizables();
    // EjecutarSQL with the statement (and its parameter's value): the status,
    // and the server's error text in `error`.
    int EjecutarSentenciaGrupo(const VariantArray &sentencias, QString &error);
    // The group operation's row in GN_LOGBO; a row that cannot be written is let go.
    void RegistrarOperacionGrupo(const QString &sentencia, const QString &operacion);

    void ConectarReportes();
    void ConstruirSubmenu(QMenu *menu, int kind);
    // Runs a library call; the screen cursor goes back to the default after it.
    void UsarLibreria(const std::function<void()> &llamada);
    void AplicarReglaEdicion(const TDataSet &DataSet);
    // The application server's date and time.
    QDateTime HoraServidor();
    // The field of the active control: a data-aware control's, or the grid's
    // selected one.
    TField *CampoActivo() const;
    void MostrarInfoBase();
    void ColorearPaneles();
    void AsignaEmpresa();
    void ReiniciarCursor();
    quintptr WindowHandle();

    TCompanionLibraries m_companions;
    TLoginAnswer m_respuesta;
    int m_posicionTipo = -1;
    QString m_perfilLanzamiento;
    QSet<QObject *> m_hintControls;
    TDataSetNotifyEvent m_afterOpenAnterior;
    TDataSetNotifyEvent m_beforeDeleteAnterior;
    TDataSet *m_encadenado = nullptr;
    QCursor m_cursorAyuda;
    bool m_startingUp = false;
    bool m_eventosConectados = false;
    bool m_reportesConectados = false;
};
