#pragma once
// TFrmBpSindi: the unions screen. It derives from the master form and adds
// the union's own fields to the record panel, the page control with the
// union's details (objectives and logo, regional branches and their
// sections, positions, associates, validity periods with their national and
// regional directors), the fourteen lookup buttons whose lists it builds, the
// routing of the detail grids' ellipsis buttons to hidden lookup and date
// buttons, and the loading of associates from the server.
//
// Its data lives in the union data module it is created on. Showing the form
// binds the master form to the unions dataset, sets the module code and runs
// the master form's start-up.

#include "framework/Ugnnorma.h"
#include "unions/DBpSindi.h"

#include <QString>
#include <QStringList>

class QLabel;
class QFrame;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TDBCmbCodigoBox;
class TDBEdit;
class TDBImage;
class TDBMemo;
class TZNotas;
class TZeltaDBgrid;
class TZNavegador;
class TZPField;
class TZsFecha;

class TFrmBpSindi : public TfrmFormaMaestro {
    Q_OBJECT
public:
    explicit TFrmBpSindi(TDtmBpSindi &dtm, QWidget *parent = nullptr);
    ~TFrmBpSindi() override;

    static QString Caption();
    // The module code the screen logs in with.
    static QString CodigoModulo();

    TDtmBpSindi &Dtm;
    // The user code the data module stamps into the audit columns.
    QString gStCodUsua;

    // --- data sources -----------------------------------------------------------
    TDataSource DtsBpSindo, DtsBpSindl, DtsBpSindr, DtsBpSinda, DtsBpSindv, DtsBpSindn, DtsBpSindc, DtsBpSinde,
        DtsBpSinds;

    // --- record panel (the union's header) -----------------------------------------
    QWidget *PnlSindicato = nullptr;
    TDBEdit *DBERMT_SIND = nullptr;
    TDBEdit *DBETIP_ENTI = nullptr;
    TDBEdit *DBECOD_ENTI = nullptr;
    TZPField *ZPFNmTmarc = nullptr;
    TDBEdit *DtfNmbEntid = nullptr;
    TDBEdit *DBEFEC_CONS = nullptr;
    TZsFecha *ZsFecha2 = nullptr;
    TZNotas *ZNotas1 = nullptr;

    QTabWidget *PageControl1 = nullptr;
    QWidget *TSObjetivo = nullptr;
    QWidget *TabSheet4 = nullptr;
    QWidget *TabSheet6 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;

    // Objectives and logo.
    TDBMemo *DBMSIN_OBJE = nullptr;
    TZNavegador *ZNvgObjetivos = nullptr;
    TDBImage *DBISIN_LOGO = nullptr;
    TZNavegador *ZNvgLogo = nullptr;
    TDBEdit *DBERES_CREA = nullptr;
    TDBEdit *DBEAUT_FUNC = nullptr;
    TDBEdit *DBECOD_EMPL = nullptr;
    TZPField *ZPFldCOD_EMPL = nullptr;
    TDBEdit *DtfNmbEmple = nullptr;
    TDBEdit *DBEAUT_EMPL = nullptr;
    TZPField *ZPFldAUT_EMPL = nullptr;
    TDBEdit *DtfNmbAutor = nullptr;

    // Regional branches and their sections.
    TZeltaDBgrid *DBGrid2 = nullptr;
    TZNavegador *ZNvgRegionales = nullptr;
    TZeltaDBgrid *DBGrid6 = nullptr;
    TZNavegador *ZNvgSeccionales = nullptr;

    // Positions.
    TZeltaDBgrid *DBGrid4 = nullptr;
    TZNavegador *ZNvgCargos = nullptr;

    // Associates.
    QPushButton *BtnCargarAsociados = nullptr;
    TZeltaDBgrid *DBGrid1 = nullptr;
    TZNavegador *ZNvgAsociados = nullptr;
    QFrame *PnlProgres = nullptr;
    QProgressBar *PrgCarga = nullptr;

    // Validity periods and their directors.
    QWidget *PnlVigencia = nullptr;
    TDBEdit *DBERMT_VIGE = nullptr;
    TDBEdit *DBEFEC_INIC = nullptr;
    TZsFecha *ZsFecha1 = nullptr;
    TDBEdit *DBEFEC_FINA = nullptr;
    TZsFecha *ZsFecha3 = nullptr;
    TDBCmbCodigoBox *DBCEST_VIGE = nullptr;
    QToolButton *SpdFormaTabla = nullptr;
    TZeltaDBgrid *DBGrid7 = nullptr;
    TZNavegador *ZNvgVigencias = nullptr;
    QTabWidget *PageControl2 = nullptr;
    QWidget *TSNacionales = nullptr;
    QWidget *TSRegionales = nullptr;
    TZeltaDBgrid *DBGrid3 = nullptr;
    TZNavegador *ZNvgNacionales = nullptr;
    TZeltaDBgrid *DBGrid5 = nullptr;
    TZNavegador *ZNvgDirRegionales = nullptr;

    // Lookup buttons the detail grids' ellipses click (hidden).
    TZPField *ZPField1 = nullptr, *ZPField2 = nullptr, *ZPField3 = nullptr, *ZPField4 = nullptr,
             *ZPField5 = nullptr, *ZPField6 = nullptr, *ZPField7 = nullptr, *ZPField8 = nullptr,
             *ZPField9 = nullptr, *ZPField10 = nullptr, *ZPField11 = nullptr;
    // Date buttons the detail grids' ellipses click (hidden).
    TZsFecha *ZsFecha4 = nullptr, *ZsFecha5 = nullptr, *ZsFecha6 = nullptr, *ZsFecha7 = nullptr,
             *ZsFecha8 = nullptr;

    // The fourteen lookup buttons, in the order of the screen's description.
    QList<TZPField *> LookupButtons() const;

    // The name of the hidden button the ellipsis of `field` in `grid` clicks;
    // empty when that column's ellipsis clicks nothing.
    static QString EllipsisDestino(const QString &grid, const QString &field);

    // --- handlers -------------------------------------------------------------------
    void FormCreate(QObject *Sender) override;
    void ZPFNmTmarcClick(QObject *Sender);
    // Shared by ZPFldCOD_EMPL, ZPFldAUT_EMPL, ZPField10 and ZPField11.
    void ZPFldCOD_EMPLClick(QObject *Sender);
    void ZPField1Click(QObject *Sender);
    void ZPField2Click(QObject *Sender);   // also ZPField7
    void ZPField3Click(QObject *Sender);   // also ZPField5
    void ZPField4Click(QObject *Sender);   // also ZPField6
    void ZPField9Click(QObject *Sender);   // also ZPField8
    // The ellipsis of any detail grid (the sender is the grid).
    void DBGridEditButtonClick(QObject *Sender);
    // Shows or hides the periods grid.
    void SpdFormaTablaClick(QObject *Sender);
    void BtnCargarAsociadosClick(QObject *Sender);

private:
    void BuildRecordPanel(QWidget *area);
    QWidget *BuildObjetivos();
    QWidget *BuildRegionales();
    QWidget *BuildCargos();
    QWidget *BuildAsociados();
    QWidget *BuildVigencias();
    void BuildLookupButtons();
    void BuildDataSources();

    // Company code and current union number as the lookup lines append them.
    QString Empresa() const;
    QString Sindicato() const;
    // Clears the button's SQL, adds the lines and hands it to the capture dialog.
    void Capturar(TZPField &button, const QStringList &lines);

    bool m_seccionesTrasGrabar = false;
    TDataSetNotifyEvent m_afterPostRegional;
};

// The union's header and the details of the current union, as the lookup
// lines of the screen read them.
namespace BpSindiSql {
QStringList Entidades(const QString &empresa);
QStringList EmpleadosActivos(const QString &empresa);
QStringList Miembros(const QString &empresa, const QString &entidad);
QStringList NodosArbol(const QString &empresa);
QStringList Asociados(const QString &empresa);
QStringList Regionales(const QString &empresa, const QString &sindicato);
QStringList Cargos(const QString &empresa, const QString &sindicato);
} // namespace BpSindiSql
