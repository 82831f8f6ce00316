/*
 * Builds the master form in code, starts its session when it is shown and takes it apart again.
 * The constructor only creates and links the parts; going from hidden to shown runs FormCreate(),
 * which reads the session, connects, logs in, checks the launch, applies the rights, fills the
 * companies and opens the main dataset. That order counts, because later steps use the login
 * answer kept in m_respuesta and the session globals set before them. From then on
 * cmbEmpresaChange() rebuilds the query for each company and records the base text that the saved
 * filters start from.
 */
#include "framework/Ugnnorma.h"

#include "controls/ZsCmCod.h"
#include "controls/ZsFecha.h"
#include "framework/DBTextControls.h"
#include "framework/DatabaseInfo.h"
#include "framework/FormPictures.h"
#include "framework/MenuAccessKeys.h"
#include "framework/RecordRules.h"
#include "framework/PendingEdits.h"
#include "framework/ReadingOrder.h"
#include "framework/SessionValues.h"
#include "notes/ZNotas.h"
#include "workflow/UWfPanelInfo.h"
#include "platform/Application.h"
#include "platform/OsInfo.h"
#include "platform/Prompt.h"
#include "platform/Registry.h"
#include "platform/SessionParams.h"
#include "platform/SysUtils.h"
#include "platform/gui/ApplicationHints.h"
#include "platform/gui/HostChannel.h"
#include "qbe/ZDBQBE.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// The protocol that needs no extra step. With another value in gStProtocolo, ConfigurarConexion()
// uses the second set of server identifiers and FormCreate() calls Set_Appserver before the login.
const QString kDCOM = QStringLiteral("DCOM");
const QChar CR = QChar(13);

// The colours of the status panels and the company selector.
const QColor kColorBtnFace(240, 240, 240);
const QColor kColorInfoBk(255, 255, 225);
const QColor kColorNavy(0, 0, 128);

// The table view's look: editing in place with the editor always shown,
// titles that click and light up, and its row colours (rows in a very light
// grey and in the info-tip colour, the current row in a strong blue).
constexpr TDBGridOptions kOpcionesGrilla = dgEditing | dgAlwaysShowEditor | dgTitles | dgIndicator | dgColumnResize
                                          | dgColLines | dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit
                                          | dgTitleClick | dgTitleHotTrack;
constexpr TColor kColorFilaA = 16514043;   // $00FBFBFB
constexpr TColor kColorFilaB = clInfoBk;
constexpr TColor kColorFoco = 16744448;    // $00FF8000: red 0, green 128, blue 255

// The audit columns an auditor sees in the grid.
constexpr std::array<const char *, 3> kColumnasAuditor{"act_usua", "act_hora", "act_esta"};

// A child widget does not paint its own background by default, so the fill has to be switched on
// for the Window colour to show. The palette is copied and changed in one role, which keeps the
// text colours.
void SetPanelColor(QWidget *panel, const QColor &color)
{
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, color);
    panel->setPalette(p);
}

QToolButton *SpeedButton(QWidget *parent, const QString &name, const QString &hint, const QString &picture)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    // The picture alone says nothing to a screen reader: the hint names it.
    b->setAccessibleName(hint);
    b->setAutoRaise(true);
    b->setFixedSize(28, 28);
    b->setIconSize(QSize(22, 22));
    const QIcon icon = FormPicture(picture);
    // Without a picture the first two letters of the hint stand in: "Copiar Registro" shows "Co".
    // An empty hint, as the two rule buttons have, would leave the button blank.
    if (!icon.isNull())
        b->setIcon(icon);
    else
        b->setText(hint.left(2));
    return b;
}

// The menu owns the new action, so nobody has to delete it. No handler is attached here.
QAction *Item(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

// The menu and the action that opens it get the same name, so a search by name finds either one,
// whether it looks for a QMenu or a QAction.
QMenu *SubMenu(QMenu *menu, const QString &name, const QString &caption)
{
    QMenu *m = menu->addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
}

// A width of 0 sets no minimum; the hint panel uses it because it takes whatever room the other
// panels leave.
QLabel *StatusPanel(QWidget *parent, const QString &name, int width)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMargin(2);
    if (width > 0)
        l->setMinimumWidth(width);
    return l;
}

// Translates the flags of the rights into the navigator's own button set, one row per button:
// rbInsert and rbDelete together give the bits of nbInsert and nbDelete. A navigator button
// without a row here cannot be hidden through the rights.
TNavButtonSet NavigatorButtons(TRightsButtons buttons)
{
    TNavButtonSet set = 0;
    const std::pair<TRightsButton, TNavigateBtn> map[] = {
        {rbFirst, nbFirst}, {rbPrior, nbPrior}, {rbNext, nbNext}, {rbLast, nbLast}, {rbInsert, nbInsert},
        {rbDelete, nbDelete}, {rbEdit, nbEdit}, {rbPost, nbPost}, {rbCancel, nbCancel}};
    for (const auto &[r, n] : map)
        if (buttons & r)
            set |= NavButton(n);
    return set;
}

// Every query-by-example button of the application's windows.
QList<TZSDBQbe *> AllQbeButtons()
{
    QList<TZSDBQbe *> found;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *q = qobject_cast<TZSDBQbe *>(w))
            found << q;
    return found;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction: the form description.
// ---------------------------------------------------------------------------
TfrmFormaMaestro::TfrmFormaMaestro(QWidget *parent) : QWidget(parent), m_cursorAyuda(Qt::WhatsThisCursor)
{
    setObjectName(QStringLiteral("frmFormaMaestro"));
    // Only a form without a parent is a window of its own, so only then is there a frame to take
    // off. An embedded form keeps the flags of a child widget.
    if (!parent)
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The order of these calls matters. The layout links controls to the data sources set up
    // first, BuildMenus() hangs its bar on the finished layout, and the steps after it connect
    // controls and actions that must exist by then.
    BuildDataComponents();
    BuildLayout();
    BuildMenus();
    EnlazarAyudaYColores();
    ConectarOperacionesRegistro();
    ConectarFiltros();
    EnlazarExportaciones();
    ConectarOperacionesGrupo();
    ConectarHistorial();
    AsignarAtajosMenu();
    // Installed on the application, the filter sees a Tab press before the focused control does.
    // It also sees the events of other windows, so eventFilter() has to check that a key belongs
    // to this form.
    qApp->installEventFilter(this);
}

TfrmFormaMaestro::~TfrmFormaMaestro()
{
    // Comes first so that no event reaches eventFilter() while the parts it looks at are being
    // freed.
    qApp->removeEventFilter(this);
    // Both handlers capture this form, and the next hint or error would call into a destroyed
    // object if they stayed. When start-up never got as far as ConectarEventos() the flag is
    // false, and handlers set by someone else are left alone.
    if (m_eventosConectados) {
        Application().OnHint = nullptr;
        Application().OnException = nullptr;
    }
    Application().guard([this] { FormDestroy(this); }, this);
    // The main dataset outlives the form: its handlers come off in the reverse
    // order they went on. The audit log chained its own over the form's (at
    // show time, after the form's): it gives back the form's first, then the
    // form gives back the dataset's own.
    ZDtstLgFrm.SetDataSet(nullptr);
    // Null when no main dataset was chained, and then there is nothing to give back.
    if (m_encadenado) {
        m_encadenado->AfterOpen = m_afterOpenAnterior;
        m_encadenado->BeforeDelete = m_beforeDeleteAnterior;
    }
    // The controls link to the data sources held by this object: free them first.
    const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // The list holds direct children only: each takes its own descendants with it, so no widget is
    // deleted twice. It is a copy, which stays valid while the form's own child list shrinks.
    for (QWidget *w : children)
        delete w;
    // Closed after the handlers and the controls are gone, so none of them is left to use the
    // connection.
    DCOMCnction.Close();
}

// Prepares the datasets this object holds as members and ties them to one connection and to their
// providers by name. Nothing is opened here: the connection is made in FormCreate(), after
// ConfigurarConexion() has put in the session's server.
void TfrmFormaMaestro::BuildDataComponents()
{
    dtsFrm.SetName(QStringLiteral("dtsFrm"));
    DCOMCnction.SetLoading(true);
    // Starting values only: ConfigurarConexion() overwrites this identifier and the server name
    // below with those of the session before the connection is made.
    DCOMCnction.SetServerGUID(QString::fromUtf16(ServerIdentity::Guid));
    DCOMCnction.SetServerName(QString::fromUtf16(ServerIdentity::Name));
    DCOMCnction.SetLoading(false);

    CdsGnEmpre.SetName(QStringLiteral("CdsGnEmpre"));
    CdsGnEmpre.SetRemoteServer(&DCOMCnction);
    CdsGnEmpre.SetProviderName(QStringLiteral("DtsGnEmpre"));
    CdsGnEmpre.SetAutoApply(false);
    // Has no value yet. cmbEmpresaChange() sets it while the dataset is closed and then opens the
    // row of the chosen company.
    CdsGnEmpre.Params().CreateParam(QStringLiteral("PSM_COD_EMPR"), TFieldType::ftSmallint);
    CdsGnEmpre.AddField(QStringLiteral("COD_EMPR"), TFieldType::ftSmallint).SetRequired(true);
    CdsGnEmpre.AddField(QStringLiteral("INI_EMPR"), TFieldType::ftFixedChar, 10).SetRequired(true);
    CdsGnEmpre.AddField(QStringLiteral("NOM_EMPR"), TFieldType::ftFixedChar, 80).SetRequired(true);
    CdsGnEmpre.AddField(QStringLiteral("BMP_REPO"), TFieldType::ftBlob);
    CdsGnEmpre.AddField(QStringLiteral("NIT_EMPR"), TFieldType::ftFloat).SetRequired(true);
    CdsGnEmpre.AddField(QStringLiteral("PAI_EMPR"), TFieldType::ftSmallint);
    DtsGnEmpre.SetName(QStringLiteral("DtsGnEmpre"));
    DtsGnEmpre.SetDataSet(&CdsGnEmpre);

    CdsTemporal.SetName(QStringLiteral("CdsTemporal"));
    CdsTemporal.SetRemoteServer(&DCOMCnction);
    CdsTemporal.SetProviderName(QStringLiteral("DtsPTemporal"));

    CdsGnUempr.SetName(QStringLiteral("CdsGnUempr"));
    CdsGnUempr.SetRemoteServer(&DCOMCnction);
    CdsGnUempr.SetProviderName(QStringLiteral("DtsPGnUempr"));
    CdsGnUempr.SetCommandText(QStringLiteral("select * from gn_uempr where cod_usua = :P_COD_USUA"));

    CdsTmpExpExcel.SetName(QStringLiteral("CdsTmpExpExcel"));
    CdsTmpExpExcel.SetRemoteServer(&DCOMCnction);
    CdsTmpExpExcel.SetProviderName(QStringLiteral("DtsPExpExcel"));
    CdsTmpExpExcel.SetCompany(0);
    CdsTmpExpExcel.SetSAuditFields(false);

    ZDtstLgFrm.SetEnabled(true);
    ZDtstLgFrm.SetCloseTime(60000);

    Exportar.DefaultExt = QStringLiteral("txt");
    Exportar.Title = QStringLiteral("Zelta - Exportar ");
}

// Stacks four bands: toolbar with the product picture, grid with record panel, audit fields and
// status bar. Only the grid band has a stretch factor, so it takes the height the others leave.
// The menu bar is added later by BuildMenus().
void TfrmFormaMaestro::BuildLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Top: toolbar area (rest) and product picture (185 px).
    GridPanel1 = new QFrame(this);
    GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
    GridPanel1->setFixedHeight(65);
    auto *grid = new QGridLayout(GridPanel1);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    PnlMenu = new QFrame(GridPanel1);
    PnlMenu->setObjectName(QStringLiteral("PnlMenu"));
    PnlZelta = new QFrame(GridPanel1);
    PnlZelta->setObjectName(QStringLiteral("PnlZelta"));
    PnlZelta->setFixedWidth(185);
    auto *zl = new QHBoxLayout(PnlZelta);
    zl->setContentsMargins(2, 2, 2, 2);
    ImgZelta = new QLabel(PnlZelta);
    ImgZelta->setObjectName(QStringLiteral("ImgZelta"));
    ImgZelta->setToolTip(QStringLiteral("Acerca de Zelta"));
    ImgZelta->setAlignment(Qt::AlignCenter);
    ImgZelta->setText(QStringLiteral("<b><font color='#000080' size='5'>ZELTA</font></b>"));
    zl->addWidget(ImgZelta);
    grid->addWidget(PnlMenu, 0, 0);
    grid->addWidget(PnlZelta, 0, 1);
    grid->setColumnStretch(0, 1);
    BuildToolbar(PnlMenu);
    root->addWidget(GridPanel1);

    // Middle: grid and record panel, the record panel covering the grid when shown.
    PnlGrdFrm = new QFrame(this);
    PnlGrdFrm->setObjectName(QStringLiteral("PnlGrdFrm"));
    PnlGrdFrm->setFrameShape(QFrame::Panel);
    PnlGrdFrm->setFrameShadow(QFrame::Raised);
    PnlGrdFrm->setLineWidth(2);
    auto *gl = new QGridLayout(PnlGrdFrm);
    gl->setContentsMargins(4, 4, 4, 4);
    DBGFrm = new TZeltaDBgrid(PnlGrdFrm);
    DBGFrm->setObjectName(QStringLiteral("DBGFrm"));
    DBGFrm->setAccessibleName(QStringLiteral("Tabla"));
    DBGFrm->SetOptions(kOpcionesGrilla);
    DBGFrm->SetColorFilaA(kColorFilaA);
    DBGFrm->SetColorFilaB(kColorFilaB);
    DBGFrm->SetColorFoco(kColorFoco);
    DBGFrm->SetDataSource(&dtsFrm);
    ScBFrm = new QScrollArea(PnlGrdFrm);
    ScBFrm->setObjectName(QStringLiteral("ScBFrm"));
    ScBFrm->setWidgetResizable(true);
    auto *recordArea = new QWidget;
    recordArea->setObjectName(QStringLiteral("ScBFrmArea"));
    ScBFrm->setWidget(recordArea);
    ScBFrm->hide();
    gl->addWidget(DBGFrm, 0, 0);
    gl->addWidget(ScBFrm, 0, 0);
    root->addWidget(PnlGrdFrm, 1);

    // Audit fields of the current record.
    pnlAuditor = new QFrame(this);
    pnlAuditor->setObjectName(QStringLiteral("pnlAuditor"));
    auto *al = new QHBoxLayout(pnlAuditor);
    al->setContentsMargins(4, 2, 4, 2);
    DBEUsuario = new TDBReadOnlyEdit(pnlAuditor);
    DBEUsuario->setObjectName(QStringLiteral("DBEUsuario"));
    DBEUsuario->setMaxLength(8);
    DBEUsuario->setMaximumWidth(90);
    DBEUsuario->SetDataSource(&dtsFrm);
    DBEUsuario->SetDataField(QStringLiteral("act_usua"));
    DBEUsuario->setAccessibleName(QStringLiteral("Usuario"));
    DBEFecha = new TDBReadOnlyEdit(pnlAuditor);
    DBEFecha->setObjectName(QStringLiteral("DBEFecha"));
    // Wide enough for a whole date and time in the current format.
    DBEFecha->setFixedWidth(DBEFecha->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 24);
    DBEFecha->SetDataSource(&dtsFrm);
    DBEFecha->SetDataField(QStringLiteral("act_hora"));
    DBEFecha->setAccessibleName(QStringLiteral("Fecha y hora"));
    // The two lists run in parallel: the first caption belongs to "A", the second to "M" and the
    // third to "T". An entry added to one needs its partner at the same position in the other.
    dbrgAuditor = new TDBRadioGroup({QStringLiteral("Adicionó"), QStringLiteral("Modificó"), QStringLiteral("Temporal")},
                                    {QStringLiteral("A"), QStringLiteral("M"), QStringLiteral("T")}, pnlAuditor);
    dbrgAuditor->setObjectName(QStringLiteral("dbrgAuditor"));
    dbrgAuditor->SetDataSource(&dtsFrm);
    dbrgAuditor->SetDataField(QStringLiteral("act_esta"));
    al->addWidget(DBEUsuario);
    al->addWidget(DBEFecha);
    al->addWidget(dbrgAuditor);
    al->addStretch(1);
    root->addWidget(pnlAuditor);

    PnlStatus = new QFrame(this);
    PnlStatus->setObjectName(QStringLiteral("PnlStatus"));
    BuildStatusBar(PnlStatus);
    root->addWidget(PnlStatus);

    // A plain object that only carries the name; the application's hint and error events are
    // connected in ConectarEventos().
    ApplicationEvents = new QObject(this);
    ApplicationEvents->setObjectName(QStringLiteral("ApplicationEvents"));

    PpMGrilla = new QMenu(this);
    PpMGrilla->setObjectName(QStringLiteral("PpMGrilla"));
    ColorFoco1 = Item(PpMGrilla, QStringLiteral("ColorFoco1"), QStringLiteral("Color Foco"));
    DesactivarColores1 = Item(PpMGrilla, QStringLiteral("DesactivarColores1"), QStringLiteral("Desactivar Colores"));
    ColoresDefault1 = Item(PpMGrilla, QStringLiteral("ColoresDefault1"), QStringLiteral("Colores Default"));
    ColorFilaA1 = Item(PpMGrilla, QStringLiteral("ColorFilaA1"), QStringLiteral("Color Fila A"));
    ColorFilaB1 = Item(PpMGrilla, QStringLiteral("ColorFilaB1"), QStringLiteral("Color Fila B"));
    // The popup opens over the cells, the titles and the indicator alike. The
    // grid reports a point of its cells' area; each header one of its own.
    const auto popupSobre = [this](QWidget *emisor, QWidget *origen) {
        // The custom policy makes Qt emit the signal with a point instead of opening a menu
        // itself. The point counts from the corner of origen, so that widget must do the mapping;
        // using the whole grid for a click on a cell would shift the menu by the size of the
        // headers.
        emisor->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(emisor, &QWidget::customContextMenuRequested, this,
                [this, origen](const QPoint &at) { PpMGrilla->popup(origen->mapToGlobal(at)); });
    };
    popupSobre(DBGFrm, DBGFrm->viewport());
    popupSobre(DBGFrm->horizontalHeader(), DBGFrm->horizontalHeader());
    popupSobre(DBGFrm->verticalHeader(), DBGFrm->verticalHeader());
}

// Makes two rows: the record, output and query buttons above, the company selector and the filter
// controls below. The selector is connected here, the filter controls in ConectarFiltros(), so
// this must run before that.
void TfrmFormaMaestro::BuildToolbar(QWidget *area)
{
    auto *rows = new QVBoxLayout(area);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);

    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    SpdBttnCorreo = SpeedButton(area, QStringLiteral("SpdBttnCorreo"), QStringLiteral("Correo Electrónico"),
                                QStringLiteral("correo"));
    SpeedButton2 = SpeedButton(area, QStringLiteral("SpeedButton2"), QStringLiteral("Copiar Registro"),
                               QStringLiteral("copiar"));
    SpeedButton4 = SpeedButton(area, QStringLiteral("SpeedButton4"), QStringLiteral("Pegar Registro"),
                               QStringLiteral("pegar"));
    spbReporte = SpeedButton(area, QStringLiteral("spbReporte"), QStringLiteral("Imprimir Reporte"),
                             QStringLiteral("printer"));
    spbPreview = SpeedButton(area, QStringLiteral("spbPreview"), QStringLiteral("Presentación Preliminar"),
                             QStringLiteral("presentacion"));
    ZNvgdrFrm = new TZNavegador(area);
    ZNvgdrFrm->setObjectName(QStringLiteral("ZNvgdrFrm"));
    ZNvgdrFrm->SetDataSource(&dtsFrm);
    // Starts from the full set. AplicarDerechosNavegador() later takes buttons away from it
    // according to the rights.
    ZNvgdrFrm->SetVisibleButtons(nbsFull);
    ZNvgdrFrm->SetFlat(true);
    ZNvgdrFrm->SetConfirmDelete(false);
    ZNvgdrFrm->EnableShortcuts(this);
    DBQbe1 = new TZSDBQbe(area);
    DBQbe1->setObjectName(QStringLiteral("DBQbe1"));
    DBQbe1->setToolTip(QStringLiteral("Query By Example"));
    // Filtering stays off until the login answer has brought the date format;
    // AsignarFormatoFecha() then turns it on.
    DBQbe1->SetPermiteFiltro(false);
    DBQbe1->SetOwner(this);
    SpeedButton1 = SpeedButton(area, QStringLiteral("SpeedButton1"), QStringLiteral("Forma / Tabla"),
                               QStringLiteral("forma"));
    SpdBttnGraph = SpeedButton(area, QStringLiteral("SpdBttnGraph"), QStringLiteral("Cubo / Gráficas"),
                               QStringLiteral("graficas"));
    NotasZelta = new TZNotas(area);
    NotasZelta->setIcon(FormPicture(QStringLiteral("NOTAS")));
    NotasZelta->setIconSize(QSize(22, 22));
    NotasZelta->setToolTip(QStringLiteral("Notas"));
    NotasZelta->setAccessibleName(QStringLiteral("Notas"));
    SpdBttnReportes = SpeedButton(area, QStringLiteral("SpdBttnReportes"), QStringLiteral("Reportes Dinámicos"),
                                  QStringLiteral("reportes"));
    SpBAyuda = SpeedButton(area, QStringLiteral("SpBAyuda"), QStringLiteral("Combinación con Word"),
                           QStringLiteral("word"));
    SpExportaExcel = SpeedButton(area, QStringLiteral("SpExportaExcel"), QStringLiteral("Exportar Excel"),
                                 QStringLiteral("excel"));
    spAccessExport = SpeedButton(area, QStringLiteral("spAccessExport"), QStringLiteral("Exportar MS Access"),
                                 QStringLiteral("TZAccessExport"));
    SBReglas = SpeedButton(area, QStringLiteral("SBReglas"), QString(), QStringLiteral("reglas"));
    SBReglas->hide();
    SBReglasInactivo = SpeedButton(area, QStringLiteral("SBReglasInactivo"), QString(), QStringLiteral("reglas"));
    SBReglasInactivo->hide();
    SpdBttnHistorial = SpeedButton(area, QStringLiteral("SpdBttnHistorial"), QStringLiteral("Historial"),
                                   QStringLiteral("historial"));
    for (QWidget *w : std::initializer_list<QWidget *>{SpdBttnCorreo, SpeedButton2, SpeedButton4, spbReporte,
                                                       spbPreview, ZNvgdrFrm, DBQbe1, SpeedButton1, SpdBttnGraph,
                                                       NotasZelta, SpdBttnReportes, SpBAyuda, SpExportaExcel,
                                                       spAccessExport, SpdBttnHistorial, SBReglas, SBReglasInactivo})
        top->addWidget(w);
    top->addStretch(1);
    rows->addLayout(top);

    auto *second = new QHBoxLayout;
    second->setSpacing(4);
    cmbEmpresa = new TZsCmbCodigo(area);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    cmbEmpresa->setFixedWidth(400);
    {
        QPalette p = cmbEmpresa->palette();
        p.setColor(QPalette::Base, kColorInfoBk);
        p.setColor(QPalette::Button, kColorInfoBk);
        p.setColor(QPalette::Text, kColorNavy);
        p.setColor(QPalette::ButtonText, kColorNavy);
        cmbEmpresa->setPalette(p);
        QFont f = cmbEmpresa->font();
        f.setBold(true);
        cmbEmpresa->setFont(f);
    }
    // The signal also fires when code changes the index, not just the user. LlenarEmpresas()
    // therefore blocks it while filling the list, and PrimeraApertura() calls the handler once
    // itself.
    connect(cmbEmpresa, &QComboBox::currentIndexChanged, this,
            [this](int) { Application().guard([this] { cmbEmpresaChange(cmbEmpresa); }, cmbEmpresa); });
    second->addWidget(cmbEmpresa);

    PnlFiltQbe = new QFrame(area);
    PnlFiltQbe->setObjectName(QStringLiteral("PnlFiltQbe"));
    auto *fl = new QHBoxLayout(PnlFiltQbe);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(0);
    ToolBar1 = new QToolBar(PnlFiltQbe);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(20, 20));
    TBtnFiltro = new QToolButton(ToolBar1);
    TBtnFiltro->setObjectName(QStringLiteral("TBtnFiltro"));
    TBtnFiltro->setToolTip(QStringLiteral("Ejecutar Filtros"));
    TBtnFiltro->setAccessibleName(QStringLiteral("Ejecutar Filtros"));
    TBtnFiltro->setIcon(FormPicture(QStringLiteral("filtro")));
    // Starts empty: TBtnFiltroClick() clears and refills it from the saved-query folder each time
    // it is about to show.
    PpFiltro = new QMenu(TBtnFiltro);
    PpFiltro->setObjectName(QStringLiteral("PpFiltro"));
    TBtnFiltro->setMenu(PpFiltro);
    // ConectarFiltros() changes this to InstantPopup later in the constructor, and that is the
    // mode in effect when the form is used.
    TBtnFiltro->setPopupMode(QToolButton::MenuButtonPopup);
    ToolBar1->addWidget(TBtnFiltro);
    fl->addWidget(ToolBar1);
    second->addWidget(PnlFiltQbe);

    SpFiltroFecha = SpeedButton(area, QStringLiteral("SpFiltroFecha"), QStringLiteral("Seleccionar X Fecha Auditoria"),
                                QStringLiteral("fechaFiltro"));
    second->addWidget(SpFiltroFecha);
    PnlFecFilt = new QFrame(area);
    PnlFecFilt->setObjectName(QStringLiteral("PnlFecFilt"));
    PnlFecFilt->hide();
    second->addWidget(PnlFecFilt);
    second->addStretch(1);
    rows->addLayout(second);

    // The navigator is not in this list because its buttons are separate widgets; FormCreate()
    // watches them one by one. The two rule buttons are left out too: they have no hint to show.
    for (QWidget *w : std::initializer_list<QWidget *>{SpdBttnCorreo, SpeedButton2, SpeedButton4, spbReporte,
                                                       spbPreview, DBQbe1, SpeedButton1, SpdBttnGraph, NotasZelta,
                                                       SpdBttnReportes, SpBAyuda, SpExportaExcel, spAccessExport,
                                                       SpdBttnHistorial, cmbEmpresa, TBtnFiltro, SpFiltroFecha})
        WatchHint(w);
}

// Lays out the panels from left to right. PD, which shows the hints, has the only stretch factor,
// so long hints get the free width.
void TfrmFormaMaestro::BuildStatusBar(QWidget *area)
{
    auto *l = new QHBoxLayout(area);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    Panel4 = StatusPanel(area, QStringLiteral("Panel4"), 90);
    PD = StatusPanel(area, QStringLiteral("PD"), 0);
    PD->setText(DefaultHintCaption());
    pnlEmpresa = new QFrame(area);
    pnlEmpresa->setObjectName(QStringLiteral("pnlEmpresa"));
    pnlEmpresa->setFrameShape(QFrame::Panel);
    pnlEmpresa->setFrameShadow(QFrame::Sunken);
    pnlEmpresa->setMinimumWidth(90);
    auto *el = new QHBoxLayout(pnlEmpresa);
    el->setContentsMargins(2, 2, 2, 2);
    dbtEmpresa = new TDBText(pnlEmpresa);
    dbtEmpresa->setObjectName(QStringLiteral("dbtEmpresa"));
    // The initials come from the company row that cmbEmpresaChange() opens, so this panel follows
    // the selector without code of its own.
    dbtEmpresa->SetDataSource(&DtsGnEmpre);
    dbtEmpresa->SetDataField(QStringLiteral("INI_EMPR"));
    el->addWidget(dbtEmpresa);
    pnlUsuario = StatusPanel(area, QStringLiteral("pnlUsuario"), 160);
    pnlPrograma = StatusPanel(area, QStringLiteral("pnlPrograma"), 90);
    pnlMotor = new QFrame(area);
    pnlMotor->setObjectName(QStringLiteral("pnlMotor"));
    pnlMotor->setFixedWidth(9);
    pnlMotor->setFrameShape(QFrame::Panel);
    pnlMotor->setFrameShadow(QFrame::Sunken);
    l->addWidget(Panel4);
    l->addWidget(PD, 1);
    l->addWidget(pnlEmpresa);
    l->addWidget(pnlUsuario);
    l->addWidget(pnlPrograma);
    l->addWidget(pnlMotor);
    // pnlMotor is missing on purpose from this list and from the one in ColorearPaneles(): its
    // colour tells the database engine and is set by MostrarInfoBase().
    for (QWidget *w : std::initializer_list<QWidget *>{Panel4, PD, pnlEmpresa, pnlUsuario, pnlPrograma})
        SetPanelColor(w, kColorBtnFace);
}

// Creates the fixed menus. CrearMenusDinamicos() adds the export and tool entries at start-up, and
// AplicarDerechos() shows or hides the group delete and update submenus, so the rights are not
// looked at here.
void TfrmFormaMaestro::BuildMenus()
{
    MMnFrm = new QMenuBar(this);
    MMnFrm->setObjectName(QStringLiteral("MMnFrm"));
    // Keeps the bar inside the form even on a platform that moves menus to the top of the screen;
    // the layout below then reserves its height above the toolbar.
    MMnFrm->setNativeMenuBar(false);
    layout()->setMenuBar(MMnFrm);

    Archivo1 = MMnFrm->addMenu(QStringLiteral("&Archivo"));
    Archivo1->setObjectName(QStringLiteral("Archivo1"));
    PresentacionPreliminar1 = Item(Archivo1, QStringLiteral("PresentacionPreliminar1"),
                                   QStringLiteral("Presentacion Preliminar"));
    PrepararPagina1 = Item(Archivo1, QStringLiteral("PrepararPagina1"), QStringLiteral("Preparar Página ..."));
    Imprimir1 = Item(Archivo1, QStringLiteral("Imprimir1"), QStringLiteral("Imprimir ..."));
    GenerarReportes1 = Item(Archivo1, QStringLiteral("GenerarReportes1"), QStringLiteral("Generar Reportes"));

    Edicion1 = MMnFrm->addMenu(QStringLiteral("&Edición"));
    Edicion1->setObjectName(QStringLiteral("Edicion1"));
    SpbCortar = Item(Edicion1, QStringLiteral("SpbCortar"), QStringLiteral("Cortar Registro"));
    SpbCortar->setVisible(false);
    spCopiar = Item(Edicion1, QStringLiteral("spCopiar"), QStringLiteral("Copiar Registro"));
    SpbPegar = Item(Edicion1, QStringLiteral("SpbPegar"), QStringLiteral("Pegar Registro"));
    Edicion1->addSeparator();
    QBE1 = Item(Edicion1, QStringLiteral("QBE1"), QStringLiteral("QBE"));
    Tabla1 = Item(Edicion1, QStringLiteral("Tabla1"), QStringLiteral("Tabla"));
    Edicion1->addSeparator();
    BorradoenGrupo1 = SubMenu(Edicion1, QStringLiteral("BorradoenGrupo1"), QStringLiteral("Borrado en Grupo"));
    LogRegistro1 = Item(BorradoenGrupo1, QStringLiteral("LogRegistro1"), QStringLiteral("Log Registro"));
    LogGeneral1 = Item(BorradoenGrupo1, QStringLiteral("LogGeneral1"), QStringLiteral("Log General"));
    ActualizacionenGrupo1 =
        SubMenu(Edicion1, QStringLiteral("ActualizacionenGrupo1"), QStringLiteral("Actualizacion en Grupo"));
    LogRegistro2 = Item(ActualizacionenGrupo1, QStringLiteral("LogRegistro2"), QStringLiteral("Log Registro"));
    LogGeneral2 = Item(ActualizacionenGrupo1, QStringLiteral("LogGeneral2"), QStringLiteral("Log General"));
    Edicion1->addSeparator();
    Historial1 = Item(Edicion1, QStringLiteral("Historial1"), QStringLiteral("&Historial"));

    Exportar1 = MMnFrm->addMenu(QStringLiteral("E&xportar"));
    Exportar1->setObjectName(QStringLiteral("Exportar1"));
    Texto1 = Item(Exportar1, QStringLiteral("Texto1"), QStringLiteral("Texto"));
    MnuIExportXML = Item(Exportar1, QStringLiteral("MnuIExportXML"), QStringLiteral("XML"));

    Herramientas1 = MMnFrm->addMenu(QStringLiteral("Herramientas"));
    Herramientas1->setObjectName(QStringLiteral("Herramientas1"));

    Ayuda2 = MMnFrm->addMenu(QStringLiteral("?"));
    new TMenuAccessKeys(this, MMnFrm);
    Ayuda2->setObjectName(QStringLiteral("Ayuda2"));
    Ayuda2->menuAction()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
    // The help menu has no letter: its shortcut opens it.
    connect(Ayuda2->menuAction(), &QAction::triggered, this, [this] { MMnFrm->setActiveAction(Ayuda2->menuAction()); });
    Ayuda1 = Item(Ayuda2, QStringLiteral("Ayuda1"), QStringLiteral("Ayuda"));
    Ayuda2->addSeparator();
    Calculadora1 = Item(Ayuda2, QStringLiteral("Calculadora1"), QStringLiteral("Calculadora"));
    // Kept in a member because CrearMenusDinamicos() hides this separator together with the
    // calculator entry above it.
    N5 = Ayuda2->addSeparator();
    N5->setObjectName(QStringLiteral("N5"));
    AcercadeZelta1 = Item(Ayuda2, QStringLiteral("AcercadeZelta1"), QStringLiteral("Acerca de Zelta"));

    // An action directly on the bar, without a menu below it. It has no text until
    // MostrarInfoBase() writes the engine, database and server there.
    InfoBde = MMnFrm->addAction(QString());
    InfoBde->setObjectName(QStringLiteral("InfoBde"));
}

// Enter and Leave events of the control will change the hint panel. A second call for the same
// control, as FormCreate() makes for the navigator buttons at a later show, does not double the
// filter: Qt keeps a filter object once per watched object.
void TfrmFormaMaestro::WatchHint(QWidget *control)
{
    m_hintControls.insert(control);
    control->installEventFilter(this);
}

// The idle text of the hint panel, kept in one place: it is used when the bar is built, when the
// mouse leaves a control and when the application has no hint.
QString TfrmFormaMaestro::DefaultHintCaption()
{
    return QString();
}

QColor TfrmFormaMaestro::StatusPanelColor(bool ownCompany)
{
    // Grey while the user works in the company of the profile, pale yellow in another one. With a
    // profile company "1" and a current company "2", the panels turn yellow.
    return ownCompany ? kColorBtnFace : kColorInfoBk;
}

void TfrmFormaMaestro::SetCompanionFileNames(TCompanionLibraries::FileNameOf fileNameOf)
{
    // Replaces the whole object, so it has to happen before the form is shown: FormCreate() takes
    // the launch token through it, and AppException() later shows errors through it.
    m_companions = TCompanionLibraries(std::move(fileNameOf));
}

TClientDataSet *TfrmFormaMaestro::MainDataSet() const
{
    // The query button owns the choice of the main dataset. The result is null until a dataset is
    // given to it, so callers must test it.
    return DBQbe1->Dataset();
}

quintptr TfrmFormaMaestro::WindowHandle()
{
    return HostChannel::windowIdOf(this);
}

void TfrmFormaMaestro::ReiniciarCursor()
{
    // Qt stacks override cursors, and one restore only undoes the latest. After three nested
    // changes the loop restores three times, which leaves the normal cursor even if an error
    // skipped some of the restores.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------
// Showing and closing.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::setVisible(bool visible)
{
    // Start-up runs each time the form goes from hidden to shown, before it appears. m_startingUp
    // keeps a show caused by FormCreate() itself from starting it again. It is reset on an
    // exception too, so a later show can try once more, and the exception goes on before
    // QWidget::setVisible() is reached.
    if (visible && !isVisible() && !m_startingUp) {
        m_startingUp = true;
        try {
            FormCreate(this);
        } catch (...) {
            m_startingUp = false;
            throw;
        }
        m_startingUp = false;
    }
    QWidget::setVisible(visible);
}

bool TfrmFormaMaestro::event(QEvent *event)
{
    if (THostMessageEvent::messageOf(event) == HostMessage::CloseQuery) {
        // The host is about to close the screen: a record being edited is
        // saved, discarded or kept, as the user answers. When that fails (the
        // error is shown), the record is kept.
        bool puede = false;
        Application().guard([&] { puede = PuedeCerrar(); }, this);
        // The reply travels back in the event itself: 0 lets the host go on closing, CloseRefused
        // keeps the screen open.
        static_cast<THostMessageEvent *>(event)->setReply(puede ? 0 : HostMessage::CloseRefused);
        return true;
    }
    return QWidget::event(event);
}

bool TfrmFormaMaestro::PuedeCerrar()
{
    // Both the datasets found in the form and the one behind dtsFrm are handed over, so a pending
    // edit in a detail dataset also gets its question.
    return PendingEdits::Settle(PendingEdits::DataSetsOf(*this, dtsFrm.DataSet()), NotasZelta->TituloForma);
}

void TfrmFormaMaestro::closeEvent(QCloseEvent *event)
{
    // The close is accepted whatever happens in here. Records being edited are settled earlier,
    // when the host sends CloseQuery and event() answers it.
    Application().guard([this] { FormClose(this); }, this);
    event->accept();
}

// Hover events are noted and passed on, so the control still reacts to them; only a Tab press that
// FormKeyPress() has dealt with is stopped here.
bool TfrmFormaMaestro::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        if (m_hintControls.contains(watched))
            Application().guard([&] { ObjectMouseEnter(watched); }, watched);
        break;
    case QEvent::Leave:
        if (m_hintControls.contains(watched))
            Application().guard([&] { ObjectMouseLeave(watched); }, watched);
        break;
    case QEvent::KeyPress: {
        auto *w = qobject_cast<QWidget *>(watched);
        // A key the focused control ignores is offered to its parents as well, and the
        // application-wide filter sees each offer. Accepting it only for the focus widget makes
        // one press move the focus once, and isAncestorOf() leaves other windows alone.
        if (w && w != this && isAncestorOf(w) && w == QApplication::focusWidget()) {
            bool consumed = false;
            Application().guard([&] { consumed = FormKeyPress(this, static_cast<QKeyEvent *>(event)); }, this);
            if (consumed)
                return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The show-time set-up.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::FormCreate(QObject *)
{
    // 1. Client address.
    gStIpCliente = OsInfo::firstIpv4Address();
    // 2.
    gStSqlExcel.clear();
    // 3. Pictures of the suite's controls.
    PrepararControles();
    // 4. Session values, profile and connection settings.
    LeerSesion();
    ConfigurarConexion();
    // 5. The notes buttons work on the form's connection, for the form's user and name.
    for (TZNotas *notas : findChildren<TZNotas *>()) {
        notas->Servidor = &DCOMCnction;
        notas->Usuario = gStUsuario;
        notas->Forma = objectName();
    }
    // 6.
    GBoUseWorkFlowW = true;
    // 7. Events.
    ConectarEventos();
    // 8. Workflow start state.
    FCodFluj = Variant();
    FCasCont = Variant();
    FWFCodEmpl = Variant();
    // 9. Connect.
    DCOMCnction.SetConnected(true);
    // Must come before Login(), which already calls the server over this connection.
    if (gStProtocolo != kDCOM) {
        VariantArray args{gStProtocolo, gStServidor};
        DCOMCnction.AppServer().Call(QStringLiteral("Set_Appserver"), args);
    }
    // 10. Login.
    const int status = Login();
    // 11.
    pnlPrograma->setText(gStCodModulo);
    // Both lists and the record clipboard start afresh at each show, so nothing copied or noted
    // under an earlier session remains.
    Lista.clear();
    ListaBeforePost.clear();
    gVrPortapapeles = VariantArray(2);
    Bandera = true;
    // 12. Launch token: the library's, then the registry's; each is used once.
    const QString tokenLibreria = m_companions.TomarTokenLanzamiento();
    // Taken even when the library gave a token, so that the registry one does not stay behind for
    // a later start. Either token is enough below: start-up stops only when both are empty and the
    // login answered MenuTokenOnly.
    const QString tokenRegistro = TomarTokenRegistro();
    // 13.
    if (tokenLibreria.isEmpty() && tokenRegistro.isEmpty() && status == LoginStatus::MenuTokenOnly)
        throw Exception(QStringLiteral("No ha ejecutado el programa a través del Menú ZELTA HCM o el tiempo de "
                                       "sesión ha sido superado."));
    // 14. Handshake with the host.
    if (!Handshake()) {
        // The return skips all the steps that follow: no rights are applied, no companies are
        // listed and the main dataset is not opened.
        Application().Terminate();
        return;
    }
    // 15. Rights, from the profile the server keeps.
    gStMotor = m_respuesta.motor;
    // The server's profile takes the place of the launch one before the rights are read.
    // Everything from here on that reads gStPerfil sees the server's text.
    gStPerfil = m_respuesta.perfil;
    AplicarDerechos();
    // 16.
    if (m_respuesta.empresasEncontradas) {
        // 17. Companies.
        LlenarEmpresas();
        // 18.
        gBoColoresModificados = false;
        // 19. Date format.
        AsignarFormatoFecha();
        // 20. First opening of the main dataset.
        PrimeraApertura();
        // 21. The help cursor; the screen cursor back to the default.
        m_cursorAyuda = QCursor(Qt::WhatsThisCursor);
        ReiniciarCursor();
        // 22. Audit log of the main dataset.
        if (dtsFrm.DataSet()) {
            // Comes after ConectarEventos(), so the log puts its handlers over the form's. The
            // destructor relies on this order when it takes them off.
            ZDtstLgFrm.SetDataSet(dtsFrm.DataSet());
            ZDtstLgFrm.SetEnabled(true);
            ZDtstLgFrm.SetUsuario(gStUsuario);
        }
        // 23. Notes picture.
        NotasZelta->PonerGlifo(NotasZelta->ExistenNotas());
        NotasZelta->update();
        // 24. Menu pictures.
        const std::pair<QAction *, const char *> pictures[] = {
            {spCopiar, "copiar"}, {SpbPegar, "pegar"}, {SpbCortar, "cortar"}, {QBE1, "qbe"}, {Tabla1, "lista"},
            {PresentacionPreliminar1, "presentacion"}, {PrepararPagina1, "confprint"}, {Imprimir1, "printer"},
            {Ayuda1, "ayuda"}};
        for (const auto &[action, picture] : pictures)
            action->setIcon(FormPicture(QLatin1String(picture)));
        // 25. Dynamic menu items, and the reports, graphs, merges and mail bound.
        CrearMenusDinamicos();
        ConectarReportes();
        // 26. The fields a group update may change.
        ListarCamposActualizables();
        // 27. Grid popup.
        LlenarPopupGrilla();
        // 28. Audit-date filter controls.
        CrearFiltroFecha();
        // 29. Database information.
        MostrarInfoBase();
        // 30. Server version and date.
        gStSvrVersion = m_respuesta.versionServidor;
        gStSvrDate = m_respuesta.fechaServidor;
    } else {
        // The form stays open in this case, but without companies, opened data, dynamic menus or
        // audit log, since those steps belong to the other branch.
        Prompt::message(QString(), QStringLiteral("No encontró el archivo del sistema de empresas. Verifique!!!"),
                        TMsgDlgType::Error, mbOK);
    }
    // 31. Hints of the navigator buttons.
    for (int b = 0; b < kNavigatorButtonCount; ++b)
        if (QToolButton *button = ZNvgdrFrm->Button(TNavigateBtn(b)))
            WatchHint(button);
}

// Runs at show time rather than in the constructor, so that controls added to the form after it
// was built are found too. The 28 pixels match the toolbar's own buttons.
void TfrmFormaMaestro::PrepararControles()
{
    NotasZelta->setIcon(FormPicture(QStringLiteral("NOTAS")));
    NotasZelta->setFixedSize(28, 28);
    for (TZsFecha *f : findChildren<TZsFecha *>()) {
        f->setIcon(FormPicture(QStringLiteral("Fecha")));
        f->setFixedSize(28, 28);
    }
    for (TZSDBQbe *q : findChildren<TZSDBQbe *>()) {
        // The toolbar's query button keeps the look it got in BuildToolbar(); the picture and size
        // here are for further query buttons in the form.
        if (q == DBQbe1)
            continue;
        q->setIcon(FormPicture(QStringLiteral("QBE")));
        q->setFixedSize(28, 28);
    }
    for (TZNavegador *n : findChildren<TZNavegador *>())
        n->setFixedHeight(28);
}

void TfrmFormaMaestro::LeerSesion()
{
    gStUsuarioWindows = OsInfo::userName();
    gBoVinculo = false;
    const QString condicion = gStCondicion.trimmed().toUpper();
    if (!condicion.isEmpty()) {
        if (TDataSet *ds = MainDataSet()) {
            // A link is recognised by text: the condition must contain the name of a field. With a
            // field COD_EMPL, "cod_empl = 5" is compared in upper case and sets the flag. Without
            // a main dataset, or with a dataset that has no fields yet, the flag stays false. The
            // loop stops at the first match.
            for (int i = 0; i < ds->FieldCount() && !gBoVinculo; ++i)
                if (condicion.contains(ds->Field(i).FieldName().trimmed().toUpper()))
                    gBoVinculo = true;
        }
    }
    if (!gStUsuario.isEmpty()) {
        pnlUsuario->setText(gStUsuarioWindows + QLatin1Char(':') + gStUsuario);
        NotasZelta->Usuario = gStUsuario;
    }
    // Saved because FormCreate() later overwrites gStPerfil with the server's profile, while
    // Handshake() has to derive its number from the text the form was launched with.
    m_perfilLanzamiento = gStPerfil;
    // Every value of the profile is set at each start-up, read or not, so
    // nothing of an earlier session (another user's) stays.
    const TProfile perfil = ReadProfile(gStPerfil);
    // Both start with the company of the profile. cmbEmpresaChange() later changes gStEmpresa
    // only, and the difference between the two decides the colour of the status panels.
    gStEmpresa = perfil.empresa;
    gStEmpresaInicial = perfil.empresa;
    gStTipoUsuario = perfil.tipoUsuario;
    m_posicionTipo = perfil.posicion;
    gBoAuditor = false;
    gBoColoresModificados = false;
}

void TfrmFormaMaestro::ConfigurarConexion()
{
    // The DCOM settings go in first and the block below replaces them for another protocol. The
    // fields of the second set are emptied here, so a form configured before for another protocol
    // does not keep them.
    DCOMCnction.SetComputerName(gStServidor);
    DCOMCnction.SetServerGUID(gStServerGuid);
    DCOMCnction.SetServerName(gStServerName);
    DCOMCnction.SetServerGUIDNet(QString());
    DCOMCnction.SetServerNameNet(QString());
    DCOMCnction.SetPublicKeyToken(QString());
    if (gStProtocolo != kDCOM) {
        // Left empty on purpose: with this kind of connection the server is named by the
        // Set_Appserver call in FormCreate().
        DCOMCnction.SetComputerName(QString());
        DCOMCnction.SetServerGUID(gStServerGuidNet);
        DCOMCnction.SetServerGUIDNet(gStServerGuidNet);
        DCOMCnction.SetServerName(gStServerNameNet);
        DCOMCnction.SetServerNameNet(gStServerNameNet);
        DCOMCnction.SetPublicKeyToken(gStPublicKeyToken);
    }
}

void TfrmFormaMaestro::ConectarEventos()
{
    Application().OnHint = [this](QObject *sender) { MostrarAyuda(sender); };
    // The hint follows the mouse over the widgets, as the platform's application does.
    ApplicationHints::Install();
    // The lambda holds a plain pointer to this form; the flag set below tells the destructor to
    // take it off again.
    Application().OnException = [this](QObject *sender, const Exception &error) { AppException(sender, &error); };
    m_eventosConectados = true;
    TDataSet *ds = MainDataSet();
    // Chains once per dataset. At a second show the dataset already carries the form's handlers,
    // and saving them again as the earlier ones would lose the dataset's own. When the main
    // dataset has been exchanged, the old one first gets its handlers back.
    if (ds && m_encadenado != ds) {
        if (m_encadenado) {
            m_encadenado->AfterOpen = m_afterOpenAnterior;
            m_encadenado->BeforeDelete = m_beforeDeleteAnterior;
        }
        m_afterOpenAnterior = ds->AfterOpen;
        m_beforeDeleteAnterior = ds->BeforeDelete;
        ds->AfterOpen = [this](TDataSet &d) { AfterOpenMaestro(d); };
        ds->BeforeDelete = [this](TDataSet &d) { BeforeDeleteMaestro(d); };
        m_encadenado = ds;
    }
    ZNvgdrFrm->SetConfirmDelete(false);
}

int TfrmFormaMaestro::Login()
{
    TLoginRequest request;
    request.login = gStLogin;
    request.usuario = gStUsuario;
    request.clave = gStClave;
    request.tipoUsuario = gStTipoUsuario;
    request.empresa = gStEmpresa;
    request.modulo = gStCodModulo;
    request.ipCliente = gStIpCliente;
    request.protocolo = gStProtocolo;
    // The second and third places are for the server to fill: the login answer, and the error text
    // used when the login is refused.
    VariantArray args{request.toVariant(), Variant(VariantArray{}), QString()};
    const int status = DCOMCnction.AppServer().Call(QStringLiteral("ProgramLogin"), args).toInt();
    // Only a refusal raises here. Other states go back to the caller, which still has to weigh
    // MenuTokenOnly against the launch tokens.
    if (status == LoginStatus::Refused)
        throw Exception(QStringLiteral("Error al iniciar sesión: ") + args[2].toString());
    // Kept for the rest of start-up: the block, the profile, the companies, the date format and
    // the database names are read from it without asking the server again.
    m_respuesta = TLoginAnswer::fromVariant(args[1]);
    return status;
}

QString TfrmFormaMaestro::TomarTokenRegistro()
{
    TRegistry reg;
    // The key is opened without creating it. When it does not exist there is no token, and nothing
    // is left behind in the registry.
    if (!reg.OpenKey(QStringLiteral("DuRuzOdudAzi"), false))
        return QString();
    const QString token = reg.ReadString(QStringLiteral("CusVerZ"));
    // Emptied as soon as it is read, so the same token cannot start a second session.
    reg.WriteString(QStringLiteral("CusVerZ"), QString());
    return token;
}

bool TfrmFormaMaestro::Handshake()
{
    // 1. No user code.
    if (gStUsuario.isEmpty()) {
        Prompt::message(QStringLiteral("Error"),
                        QStringLiteral("Zelta") + CR + QStringLiteral("No Existe Usuario de Conexión a Zelta!!"),
                        TMsgDlgType::Error, mbOK);
        return false;
    }
    // Derived from the launch profile, not from the server's, because it has to equal the number
    // stored in the registry for this launch.
    const QString numero = HandshakeNumber(m_perfilLanzamiento, m_posicionTipo);
    const QString clave = QStringLiteral("\\SOFTWARE\\ZELTA\\") + gStCodModulo;
    bool resultado = true;
    bool lanzado = false;
    // 2. The host's key for this module: its number says the host launched us.
    {
        TRegistry reg;
        if (reg.OpenKey(clave, false)) {
            // A double word: compared with the profile's number as numbers.
            const quint32 handle = quint32(reg.ReadInteger(QStringLiteral("HANDLE")));
            lanzado = HandshakeMatches(handle, numero);
            TRegistry again;
            // The cast through quint32 matters on 64 bits: a double word above 2147483647 read as
            // a negative integer would be sign-extended into a different handle. The handle
            // becomes 0 when the key cannot be opened again.
            gHAdmon = again.OpenKey(clave, false) ? quintptr(quint32(again.ReadInteger(QStringLiteral("ADMON")))) : 0;
            if (lanzado)
                HostChannel::send(gHAdmon, HostMessage::Launched, WindowHandle(), 0);
        }
    }
    // Looks at the block and the link only when the number did not match. A screen that is neither
    // blocked nor linked also goes on, since resultado is still true.
    if (!lanzado) {
        if (m_respuesta.bloqueado) {
            // 3. Access blocked by the server.
            try {
                Prompt::message(NotasZelta->TituloForma, QStringLiteral("Zelta") + CR + m_respuesta.textoBloqueo,
                                TMsgDlgType::Error, mbOK);
            } catch (const Exception &) {
                // Used when showing the server's own text raised an exception, so the refusal is
                // not silent.
                Prompt::message(NotasZelta->TituloForma,
                                QStringLiteral("Zelta") + CR +
                                    QStringLiteral("Verifique Permisos de Usuarios y Empresas. Bloqueado Acceso!"),
                                TMsgDlgType::Error, mbOK);
            }
            resultado = false;
        } else if (gBoVinculo) {
            // 4. Opened on given records by another screen.
            TRegistry reg;
            // The key is created if needed, because the title written next is what names this
            // screen as the linked one.
            reg.OpenKey(QStringLiteral("\\SOFTWARE\\ZELTA"), true);
            reg.WriteString(QStringLiteral("VINCULOS"), Application().Title);
            // There was no matching launch number, so the host window is looked up by its class
            // and gHAdmon is replaced with what is found.
            gHAdmon = HostChannel::windowIdOf(HostChannel::findWindowByClass(QStringLiteral("TFrmAdmon")));
            HostChannel::send(gHAdmon, HostMessage::Linked, WindowHandle(), 0);
        }
    }
    // 6. The key served its one launch.
    TRegistry reg;
    // Reached after a match, a block or a link alike, so a launch number does not outlive this
    // attempt. Only the early return for a missing user leaves the key in place.
    if (reg.KeyExists(clave))
        reg.DeleteKey(clave);
    return resultado;
}

// ---------------------------------------------------------------------------
// Rights.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::AplicarDerechos()
{
    const TRights r = ReadRights(gStPerfil, m_posicionTipo);
    // Both ways: a session before this one may have been an auditor's.
    gBoAuditor = r.auditor;
    // r holds the rights as "S" or "N", which become session values at the end; e holds what they
    // mean for the controls and is used in between.
    const TRightsEffect e = EffectOf(r);

    // Navigator buttons, toolbar buttons and AutoEdit are only switched off in this method, never
    // on. The group menus further down are set both ways.
    AplicarDerechosNavegador(ZNvgdrFrm, e, false);
    if (!e.queryEnabled)
        DBQbe1->setEnabled(false);
    if (!e.autoEdit)
        dtsFrm.SetAutoEdit(false);
    // The print right covers every way out of the data in this list: reports, preview, graphs and
    // the two exports. The menu entries for the exports copy the state of these buttons later, in
    // CrearMenusDinamicos().
    if (!e.printEnabled) {
        for (QWidget *w : std::initializer_list<QWidget *>{spbReporte, spbPreview, SpdBttnGraph, SpdBttnReportes,
                                                           SpExportaExcel, spAccessExport})
            w->setEnabled(false);
        PresentacionPreliminar1->setEnabled(false);
        Imprimir1->setEnabled(false);
    }
    // findChildren() also returns objects of derived classes. The exact comparison of the class
    // leaves those out, so only plain navigators in the record panel get the rules.
    for (TZNavegador *n : ScBFrm->findChildren<TZNavegador *>())
        if (n->metaObject() == &TZNavegador::staticMetaObject)
            AplicarDerechosNavegador(n, e, true);
    // Set on the dataset as well as on the buttons: hiding Edit and Delete in the navigator would
    // not stop a change made in the grid.
    if (e.readOnly)
        if (TDataSet *ds = MainDataSet())
            ds->SetReadOnly(true);

    BorradoenGrupo1->menuAction()->setVisible(e.borradoGrupo);
    LogRegistro1->setVisible(e.borradoRegistro);
    LogGeneral1->setVisible(e.borradoGeneral);
    ActualizacionenGrupo1->menuAction()->setVisible(e.actualizacionGrupo);
    LogRegistro2->setVisible(e.actualizacionRegistro);
    LogGeneral2->setVisible(e.actualizacionGeneral);

    // Written last, for the other screens that read the rights from the session values instead of
    // the profile.
    gStPermBorrar = r.borrar;
    gStPermModificar = r.modificar;
    gStPermAdicionar = r.adicionar;
    gStPermConsultar = r.consultar;
    gStPermImprimir = r.imprimir;
}

void TfrmFormaMaestro::AplicarDerechosNavegador(TZNavegador *navegador, const TRightsEffect &efecto, bool enPanel)
{
    // The rights are taken out of the set already visible, so a button the screen has hidden for
    // its own reasons does not come back.
    navegador->SetVisibleButtons(navegador->VisibleButtons() & ~NavigatorButtons(efecto.hiddenButtons));
    // For the toolbar's navigator the caller handles dtsFrm and the main dataset itself. One in
    // the record panel may work on another data source, so the limits have to be put on that
    // source too.
    if (!enPanel)
        return;
    TDataSource *source = navegador->DataSource();
    if (!efecto.autoEdit && source)
        source->SetAutoEdit(false);
    if (efecto.readOnly && source && source->DataSet())
        source->DataSet()->SetReadOnly(true);
}

// ---------------------------------------------------------------------------
// Companies.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::LlenarEmpresas()
{
    const QStringList codigos = SplitCommaText(m_respuesta.codigosEmpresa);
    const QStringList nombres = SplitCommaText(m_respuesta.nombresEmpresa);
    // Codes and names are paired by position and cut to the shorter list: three codes and two
    // names give two companies, never a code without a name.
    const qsizetype n = std::min(codigos.size(), nombres.size());
    {
        // Clearing and filling the list would otherwise run cmbEmpresaChange() in the middle of
        // the work, before the date format is set. PrimeraApertura() runs it once when all is
        // ready.
        const QSignalBlocker quiet(cmbEmpresa);
        cmbEmpresa->clear();
        cmbEmpresa->SetCodigos(codigos.mid(0, n));
        cmbEmpresa->SetItems(nombres.mid(0, n));
        // The company of the session is selected if the user has it, else the first of the list.
        // With an empty list the index stays -1, which means no selection.
        int index = int(cmbEmpresa->Codigos().indexOf(gStEmpresa));
        if (index < 0 && n > 0)
            index = 0;
        cmbEmpresa->setCurrentIndex(index);
    }
    // Set by hand because the handler that normally does it was silenced above.
    Application().Tag = StrToInt(cmbEmpresa->CodigoSeleccionado());
}

// Moves the form to the selected company: the company row, the session values, an emptied query,
// the server's own idea of the company and the base text for the filters, in that order. Code 0
// stands apart, as it allows no insertion.
void TfrmFormaMaestro::cmbEmpresaChange(QObject *)
{
    const QString codigo = cmbEmpresa->CodigoSeleccionado();
    DBQbe1->FCodEmpr = codigo;
    CdsGnEmpre.Close();
    // The dataset is closed before its parameter changes and reopened after, which makes it fetch
    // the row of the new company.
    CdsGnEmpre.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(StrToInt(codigo));
    CdsGnEmpre.Open();
    // A screen opened on given records stops here: PrimeraApertura() builds its query from the
    // launch condition and then clears the flag, so later changes of company take the whole path.
    if (gBoVinculo)
        return;
    if (codigo != QLatin1String("0")) {
        gStEmpresa = codigo;
        Application().Tag = StrToInt(codigo);
        // The navigator's Tag remembers whether Insert was visible when company 0 hid it. With 1
        // the button comes back here; if the rights had already removed it, the Tag stayed 0 and
        // it remains hidden.
        if (ZNvgdrFrm->Tag != 0) {
            ZNvgdrFrm->SetButtonVisible(nbInsert, true);
            ZNvgdrFrm->Tag = 0;
        }
        // The added condition matches no row, so a change of company leaves an empty grid until
        // the user runs a query.
        if (MainDataSet())
            DBQbe1->Kquery(QStringLiteral(" AND 1=0"));
        ColorearPaneles();
    } else {
        Application().Tag = 0;
        // Tested so that choosing company 0 twice does not overwrite the remembered 1 with the
        // hidden state.
        if (ZNvgdrFrm->Tag == 0) {
            ZNvgdrFrm->Tag = ZNvgdrFrm->ButtonVisible(nbInsert) ? 1 : 0;
            ZNvgdrFrm->SetButtonVisible(nbInsert, false);
        }
        // A nonzero Tag on the query button continues the statement with AND, and 0 starts a
        // WHERE. PrimeraApertura() makes the same choice when it adds the company.
        if (MainDataSet())
            DBQbe1->Kquery(DBQbe1->Tag != 0 ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));
    }
    AsignaEmpresa();
    // Taken after Kquery() has set the text for this company. MyPopupHandler() composes each saved
    // filter over this copy, so one filter does not pile up on the one before it.
    if (auto *s = dynamic_cast<SClientDataSet *>(MainDataSet()))
        gStSqlBase = s->CommandText();
}

void TfrmFormaMaestro::AsignaEmpresa()
{
    // The server method takes one argument that is itself an array, hence the array within an
    // array: the outer one is the argument list, the inner one holds the company number.
    VariantArray args{Variant(VariantArray{Application().Tag})};
    DCOMCnction.AppServer().Call(QStringLiteral("AsignaEmpresa"), args);
}

void TfrmFormaMaestro::ColorearPaneles()
{
    // Relies on gStEmpresa having been updated by the caller; coloured earlier, the panels would
    // show the state of the company just left.
    const QColor color = StatusPanelColor(gStEmpresa == gStEmpresaInicial);
    for (QWidget *w : std::initializer_list<QWidget *>{Panel4, PD, pnlUsuario, pnlPrograma, pnlEmpresa})
        SetPanelColor(w, color);
}

// ---------------------------------------------------------------------------
// Date format, first opening, menus, database information.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::AsignarFormatoFecha()
{
    const QString formato = m_respuesta.formatoFecha;
    // A copy is changed in one field and put back whole, which leaves the separators and the other
    // formats as they were.
    TFormatSettings fs = FormatSettings();
    fs.ShortDateFormat = formato;
    SetFormatSettings(fs);
    DBQbe1->SetPermiteFiltro(true);
    DBQbe1->SetFormatoFecha(formato);
    // Goes through all windows of the application, since a search below this form would miss query
    // buttons that live in other windows.
    for (TZSDBQbe *q : AllQbeButtons())
        q->SetFormatoFecha(formato);
}

void TfrmFormaMaestro::PrimeraApertura()
{
    if (MainDataSet())
        DBQbe1->Inicializar(gBoAuditor);
    // Called directly because the selector was filled in silence. For a linked screen it only
    // loads the company row and returns; otherwise it also sets the query text.
    cmbEmpresaChange(cmbEmpresa);
    if (!gBoVinculo) {
        TDataSet *ds = dtsFrm.DataSet();
        // Opened only if Kquery() did not already do so.
        if (ds && !ds->Active())
            ds->Open();
        if (gBoAuditor)
            MostrarColumnasAuditor();
        ReiniciarCursor();
        return;
    }
    TClientDataSet *ds = MainDataSet();
    // Markers of a workflow task are read here (WorkflowLinkage.cpp).
    const QString condicion = CondicionLanzamiento(gStCondicion);
    // The launch condition goes behind the company condition. With Tag 0 and company 3, the text
    // gains " WHERE COD_EMPR = 3", a blank and the condition; with another Tag it gains " AND
    // COD_EMPR = 3" instead.
    if (auto *s = dynamic_cast<SClientDataSet *>(ds)) {
        QString texto = s->CommandText();
        texto += (DBQbe1->Tag != 0 ? QStringLiteral(" AND COD_EMPR = ") : QStringLiteral(" WHERE COD_EMPR = ")) +
                 gStEmpresa;
        s->SetCommandText(texto + QLatin1Char(' ') + condicion);
    }
    if (ds)
        ds->Open();
    // Cleared only after the opening: cmbEmpresaChange() above needed it set, and from now on a
    // change of company must rebuild the query in the normal way.
    gBoVinculo = false;
    IniciarRegistroFlujo(condicion);
}

void TfrmFormaMaestro::CrearMenusDinamicos()
{
    // The items are made once. ExportaraExcel1 marks that they exist, so a second show only
    // refreshes the states below and does not repeat the entries.
    if (!ExportaraExcel1) {
        ExportaraExcel1 = Item(Exportar1, QStringLiteral("ExportaraExcel1"), QStringLiteral("&Exportar a Excel"));
        ExportaraExcel1->setIcon(FormPicture(QStringLiteral("excel")));
        ExportaraMSAccess1 =
            Item(Exportar1, QStringLiteral("ExportaraMSAccess1"), QStringLiteral("Exportar a MS Acces&s"));
        ExportaraMSAccess1->setIcon(FormPicture(QStringLiteral("TZAccessExport")));

        Correo2 = Item(Herramientas1, QStringLiteral("Correo2"), QStringLiteral("&Correo"));
        Correo2->setIcon(FormPicture(QStringLiteral("correo")));
        Herramientas1->addSeparator();
        // Adds the same three entries to each submenu. The prefix names only the insert entry; the
        // names of the other two are passed in whole because they follow no common pattern, as
        // "EliminarReportesDinamicos1" and "Eliminar2" show.
        const auto trio = [](QMenu *menu, const QString &prefix, const QString &eliminar, const QString &editar) {
            Item(menu, prefix + QStringLiteral("Insertar"), QStringLiteral("&Insertar"));
            Item(menu, eliminar, QStringLiteral("&Eliminar"));
            Item(menu, editar, QStringLiteral("E&ditar"));
        };
        Reportes1 = SubMenu(Herramientas1, QStringLiteral("Reportes1"), QStringLiteral("&Reportes"));
        Reportes1->menuAction()->setIcon(FormPicture(QStringLiteral("reportes")));
        trio(Reportes1, QStringLiteral("Reportes"), QStringLiteral("EliminarReportesDinamicos1"),
             QStringLiteral("EditarReporteDinamicos1"));
        Graficas1 = SubMenu(Herramientas1, QStringLiteral("Graficas1"), QStringLiteral("&Graficas"));
        Graficas1->menuAction()->setIcon(FormPicture(QStringLiteral("graficas")));
        trio(Graficas1, QStringLiteral("Graficas"), QStringLiteral("Eliminar2"),
             QStringLiteral("EditarGraficaDinamica"));
        CombinacionWord1 =
            SubMenu(Herramientas1, QStringLiteral("CombinacionWord1"), QStringLiteral("Combinacion con &Word"));
        CombinacionWord1->menuAction()->setIcon(FormPicture(QStringLiteral("word")));
        trio(CombinacionWord1, QStringLiteral("Word"), QStringLiteral("EliminarCombinacionWord1"),
             QStringLiteral("EditarCombinacionWord1"));
        Herramientas1->addSeparator();
        SumatoriaColumna1 =
            Item(Herramientas1, QStringLiteral("SumatoriaColumna1"), QStringLiteral("&Sumatoria Columna"));
        SumatoriaColumna1->setIcon(FormPicture(QStringLiteral("sumatoria")));
        connect(SumatoriaColumna1, &QAction::triggered, this,
                [this] { Application().guard([this] { SumatoriaColumna1Click(SumatoriaColumna1); }, this); });
        zzz1 = Item(Herramientas1, QStringLiteral("zzz1"), QStringLiteral("Calculadora"));
        zzz1->setIcon(FormPicture(QStringLiteral("calculadora")));
    }
    // The entries copy the state of the toolbar buttons, so AplicarDerechos() must have run
    // before: without the print right they come out disabled. This stands outside the block above
    // so that it is repeated at each show.
    ExportaraExcel1->setEnabled(SpExportaExcel->isEnabled());
    ExportaraMSAccess1->setEnabled(spAccessExport->isEnabled());
    Reportes1->menuAction()->setEnabled(SpdBttnGraph->isEnabled());
    Graficas1->menuAction()->setEnabled(SpdBttnGraph->isEnabled());
    // The calculator is now offered by zzz1 under Herramientas, so the fixed entry in the help
    // menu and the separator after it are hidden.
    Calculadora1->setVisible(false);
    N5->setVisible(false);
}

// Called for an auditor once the main dataset is open, because the fields are looked up in the
// dataset by name.
void TfrmFormaMaestro::MostrarColumnasAuditor()
{
    // The columns made from the fields stay in front; a field the grid shows
    // already keeps its one column, and a dataset without the field gets none.
    TDataSet *ds = DBGFrm->DataSet();
    if (!ds)
        return;
    bool agregadas = false;
    for (const char *nombre : kColumnasAuditor) {
        const QString campo = QLatin1String(nombre);
        TField *field = ds->FindField(campo);
        if (!field || DBGFrm->Columns().FindColumn(campo))
            continue;
        DBGFrm->Columns().Add(campo);
        // The grid's table carries the dataset's visible fields only.
        field->SetVisible(true);
        agregadas = true;
    }
    // The grid reads the dataset's fields again, so the new columns show their values.
    if (agregadas)
        DBGFrm->SetDataSource(DBGFrm->DataSource());
}

QStringList TfrmFormaMaestro::TitulosGrilla() const
{
    QStringList titulos;
    const TDBGridColumns &columnas = DBGFrm->Columns();
    for (int i = 0; i < columnas.Count(); ++i)
        titulos << columnas[i].TitleCaption();
    return titulos;
}

void TfrmFormaMaestro::LlenarPopupGrilla()
{
    QStringList titulos = TitulosGrilla();
    // Sorts a copy of the titles: the menu is in reading order while the columns of the grid keep
    // theirs.
    SortForReading(titulos);
    PpMGrilla->addSeparator();
    for (const QString &t : titulos) {
        // The caption goes through PopupCaption(), while the object name keeps the title exactly
        // as the grid gives it.
        QAction *entrada = PpMGrilla->addAction(RecordRules::PopupCaption(t));
        entrada->setObjectName(QStringLiteral("Columna_") + t);
        connect(entrada, &QAction::triggered, this,
                [this, entrada] { Application().guard([&] { SetupColumnaGrilla(entrada); }, this); });
    }
}

void TfrmFormaMaestro::MostrarInfoBase()
{
    InfoBde->setText(DatabaseInfoCaption(m_respuesta.motor, m_respuesta.baseDatos, m_respuesta.servidorBD,
                                         gStProtocolo));
    gStBaseDatos = m_respuesta.baseDatos;
    gStServidorBD = m_respuesta.servidorBD;
    const QColor color = EngineColor(m_respuesta.motor);
    // An engine without a colour of its own gives an invalid colour, and the narrow panel then
    // stays as it was.
    if (color.isValid())
        SetPanelColor(pnlMotor, color);
}

// ---------------------------------------------------------------------------
// Errors, hints, keys, sizes, closing.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::AppException(QObject *, const Exception *E)
{
    // The destructor of this small object resets the cursor on each way out, including the throw
    // below, so an error during a long task does not leave the wait cursor on.
    struct CursorBack {
        TfrmFormaMaestro *form;
        ~CursorBack() { form->ReiniciarCursor(); }
    } back{this};
    // Lack of memory is raised again as EOutOfMemory for the caller to deal with, without loading
    // a library to show it. Other errors go to the companion library with their kind.
    if (E && E->kind() == 'M')
        throw EOutOfMemory(E->message());
    m_companions.MostrarError(WindowHandle(), NotasZelta->TituloForma, CompanionErrorKind(E), E);
}

void TfrmFormaMaestro::MostrarAyuda(QObject *)
{
    const QString hint = Application().Hint();
    PD->setText(hint.isEmpty() ? DefaultHintCaption() : hint);
}

void TfrmFormaMaestro::ObjectMouseEnter(QObject *Sender)
{
    auto *w = qobject_cast<QWidget *>(Sender);
    // A control without a tooltip leaves the panel as it is. The text is read at this moment, so a
    // hint changed after WatchHint() is still shown correctly.
    if (w && !w->toolTip().isEmpty())
        PD->setText(w->toolTip());
}

void TfrmFormaMaestro::ObjectMouseLeave(QObject *)
{
    PD->setText(DefaultHintCaption());
}

// Moves the focus in place of Qt and returns true when the key is used up, which makes
// eventFilter() stop it. Other keys return false and go their normal way.
bool TfrmFormaMaestro::FormKeyPress(QObject *, QKeyEvent *Key)
{
    if (Key->key() != Qt::Key_Tab && Key->key() != Qt::Key_Backtab)
        return false;
    // Ctrl+Tab turns the pages of a tab widget: it is not the next control.
    if (Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    QWidget *active = QApplication::focusWidget();
    // Climbs from the focused control to the form. Inside a grid or list, even in the editor of
    // one of its cells, Tab moves between cells and must stay with the view.
    for (QWidget *w = active; w && w != this; w = w->parentWidget())
        if (qobject_cast<QAbstractItemView *>(w))
            return false;
    // Shift+Tab usually arrives as Key_Backtab, but may also come as Tab with the Shift modifier;
    // both mean backwards.
    const bool back = Key->key() == Qt::Key_Backtab || (Key->modifiers() & Qt::ShiftModifier);
    // The focus chain is a ring through the whole window, so coming back to the starting control
    // means that no other one qualifies. The test with isAncestorOf() skips controls of the window
    // that lie outside this form.
    QWidget *next = active;
    // The next control in tab order that can take the focus.
    do {
        next = back ? next->previousInFocusChain() : next->nextInFocusChain();
    } while (next && next != active &&
             !(next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) && isAncestorOf(next)));
    if (next && next != active)
        next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    // The key counts as used even when no other control could take the focus, so Qt does not then
    // move it out of the form.
    return true;
}

// Sets a limit, not a size: the form can still be smaller, and HostSize works the limit out from
// the height the host passes.
void TfrmFormaMaestro::CambiarAltura(int Alto)
{
    setMaximumHeight(HostSize::AltoMaximo(Alto));
}

void TfrmFormaMaestro::CambiarTamano(int Alto, int Ancho)
{
    setMaximumHeight(HostSize::AltoMaximo(Alto));
    setMaximumWidth(HostSize::AnchoMaximo(Ancho));
}

void TfrmFormaMaestro::FormClose(QObject *)
{
    // The question appears only when a colour was changed, because the second operand is not
    // evaluated otherwise. The flag is set back to false at each start-up.
    if (gBoColoresModificados &&
        Prompt::yesNo(QString(), QStringLiteral("Desea Guardar La Nueva Configuración de Colores de La Grilla"))) {
        // A file that cannot be written is reported; the form closes all the same.
        Application().guard([this] { GuardarColoresGrilla(); }, this);
    }
    try {
        VariantArray args{gStCodModulo};
        DCOMCnction.AppServer().Call(QStringLiteral("ActualizarSalidas"), args);
    } catch (...) {
        // Leaving is told to the server as a courtesy: the form closes anyway.
    }
}

void TfrmFormaMaestro::FormDestroy(QObject *)
{
    // The workflow panel points to objects held by this form, so its three links are cut before it
    // is deleted. This happens ahead of the destructor's loop over the child widgets, while those
    // objects still exist.
    if (FrameWorkFlow) {
        FrameWorkFlow->Datasource = nullptr;
        FrameWorkFlow->Connection = nullptr;
        FrameWorkFlow->Temporal = nullptr;
        delete FrameWorkFlow.data();
    }
    Lista.clear();
    ListaBeforePost.clear();
}
