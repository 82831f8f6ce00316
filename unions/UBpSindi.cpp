/*
 * Builds and runs the screen that keeps a company's unions: the union record on top and tabs for
 * its objectives and logo, regionals, positions, associates and periods with their directors. The
 * constructor binds data sources to the data module's datasets, builds the controls on them and
 * configures the lookup buttons, in that order; FormCreate later adds the connection, the user and
 * the hooks. An ellipsis click in a grid is routed by a table to a hidden lookup or date button,
 * whose handler behaves as if the user had clicked it. Lookup handlers write a fresh query for the
 * current company and union, then start the pick. The data module is shared and outlives the form,
 * so the destructor takes back what the form hung on it.
 */
#include "unions/UBpSindi.h"

#include "controls/KeyboardAccess.h"
#include "controls/UZNavegador.h"
#include "controls/UZeltaDBgrid.h"
#include "controls/ZPField.h"
#include "controls/Zdbcmcod.h"
#include "controls/ZsFecha.h"
#include "framework/FormPictures.h"
#include "notes/ZNotas.h"
#include "framework/SessionValues.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/Prompt.h"
#include "platform/SessionParams.h"
#include "platform/SysUtils.h"
#include "qbe/ZDBQBE.h"
#include "controls/DBEditControls.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

// --- the lookup lines ------------------------------------------------------------

const QStringList kTitulosEmpleados{QStringLiteral("Identificación"), QStringLiteral("Nombres"),
                                    QStringLiteral("Apellidos"), QStringLiteral("Nro. Contrato"),
                                    QStringLiteral("Cod. Interno")};
// Follows the column order of the NodosArbol query: COD_ARBO, IDE_ARBO, RMT_ANIV, NOM_NIVE. Change
// one together with the other.
const QStringList kTitulosNodos{QStringLiteral("Arbol"), QStringLiteral("Ide. Arbol"), QStringLiteral("Dependencia"),
                                QStringLiteral("Nombre Dependencia")};
// Shared by the Regionales and Cargos queries, which both select a number followed by a name.
const QStringList kTitulosCodigoNombre{QStringLiteral("Código"), QStringLiteral("Nombre")};
// Matches the three columns of the Asociados query, which is narrower than the employees' list: no
// contract number and no internal code.
const QStringList kTitulosAsociados{QStringLiteral("Código"), QStringLiteral("Nombres"), QStringLiteral("Apellidos")};

// --- the routing of the grids' ellipsis buttons --------------------------------------

struct TRuta {
    // The objectName that Grilla gives the grid, compared with exact case. Renaming a grid without
    // changing this table leaves its ellipsis buttons without effect.
    const char *grid;
    const char *field;   // "*": any other field of the grid
    // The objectName of a TZPField or a TZsFecha; the click handler finds out which by searching
    // for one type and then the other.
    const char *button;
};
// A row that names the field wins over the grid's "*" row wherever either stands. In DBGrid1,
// RMT_NIVE goes to ZPField8, while RMT_REGI has no row of its own and falls to "*", ZPField2. A
// grid without a "*" row, such as DBGrid3, gives no button for a field it does not list.
const TRuta kRutas[] = {
    {"DBGrid1", "COD_EMPL", "ZPField1"},  {"DBGrid1", "RMT_NIVE", "ZPField8"},  {"DBGrid1", "FFI_FUEF", "ZsFecha8"},
    {"DBGrid1", "*", "ZPField2"},         {"DBGrid2", "COD_EMPL", "ZPField10"}, {"DBGrid2", "*", "ZPField11"},
    {"DBGrid3", "COD_EMPL", "ZPField3"},  {"DBGrid3", "RMT_CARG", "ZPField4"},  {"DBGrid3", "FEC_NOMB", "ZsFecha4"},
    {"DBGrid3", "FEC_POSE", "ZsFecha5"},  {"DBGrid5", "COD_EMPL", "ZPField5"},  {"DBGrid5", "RMT_CARG", "ZPField6"},
    {"DBGrid5", "RMT_REGI", "ZPField7"},  {"DBGrid5", "FEC_NOMB", "ZsFecha6"},  {"DBGrid5", "FEC_POSE", "ZsFecha7"},
    {"DBGrid6", "*", "ZPField9"},
    // The periods grid's date columns open the period's own date buttons.
    {"DBGrid7", "FEC_INIC", "ZsFecha1"},  {"DBGrid7", "FEC_FINA", "ZsFecha3"},
};

// --- building blocks ------------------------------------------------------------------

struct TColumna {
    // Dataset field name; it is read as Latin-1, unlike the title, so it has to stay plain ASCII.
    const char *field;
    const char *title = nullptr;   // UTF-8; null: the field's label
    bool button = false;
    bool readOnly = false;
    // Words offered in the cell; when empty, the column keeps its ordinary editor.
    QStringList pickList = {};
};

// Offered for EST_VIGE in the grids and in DBCEST_VIGE, where the same words are also the codes.
// Changing a word here therefore changes what is entered in the field, not just what is shown.
const QStringList kActivoInactivo{QStringLiteral("Activo"), QStringLiteral("Inactivo")};
// Offered for MAN_FUEF on the associates and for MAN_FUER on both directors' grids.
const QStringList kSiNo{QStringLiteral("Si"), QStringLiteral("No")};

// Creates a grid with its columns in the order given. The source must already have its dataset,
// since field labels are completed here; without one the grid is still built but the labels stay
// as they are.
TZeltaDBgrid *Grilla(QWidget *parent, const char *name, TDataSource *source, std::initializer_list<TColumna> columnas)
{
    auto *g = new TZeltaDBgrid(parent);
    // This name is the key by which EllipsisDestino finds the grid's routes.
    g->setObjectName(QLatin1String(name));
    g->setAccessibleName(QLatin1String(name));
    g->SetDataSource(source);
    for (const TColumna &c : columnas) {
        TColumn &col = g->Columns().Add(QLatin1String(c.field));
        // A null title leaves the caption alone, as for COD_EMPL in the regionals grid. Titles are
        // decoded as UTF-8 because they carry accents.
        if (c.title) {
            const QString title = QString::fromUtf8(c.title);
            col.SetTitleCaption(title);
            // A detail field has no label of its own: its messages name it by
            // the title the user reads over its column.
            TDataSet *ds = source ? source->DataSet() : nullptr;
            // A label equal to the field name means that none was assigned, so a label set
            // elsewhere is kept. The title is trimmed for messages: "Estado " over the associates'
            // column gives EST_VIGE the label "Estado".
            if (TField *f = ds ? ds->FindField(QLatin1String(c.field)) : nullptr; f && f->DisplayLabel() == f->FieldName())
                f->SetDisplayLabel(title.trimmed());
        }
        // The ellipsis does something only in grids that also get OnEditButtonClick, which
        // BuildVigencias assigns at its end. A first ellipsis column in another grid needs an
        // entry there and one in kRutas.
        if (c.button)
            col.SetButtonStyle(cbsEllipsis);
        // The column is also coloured, so that the user sees it cannot be typed in.
        if (c.readOnly) {
            col.SetReadOnly(true);
            col.SetColor(clGrisSoloLectura);
        }
        if (!c.pickList.isEmpty())
            col.SetPickList(c.pickList);
    }
    return g;
}

// The button set decides what the user may do with the rows: the full set on the lists, and a
// reduced one on the objectives and the logo.
TZNavegador *Navegador(QWidget *parent, const char *name, TDataSource *source, TNavButtonSet buttons)
{
    auto *n = new TZNavegador(parent);
    n->setObjectName(QLatin1String(name));
    n->SetDataSource(source);
    n->SetVisibleButtons(buttons);
    n->SetFlat(true);
    return n;
}

// Creates an edit bound to one field. Read-only edits serve for numbers the user does not type and
// for names shown beside a code.
TDBEdit *Edit(QWidget *parent, const QString &name, TDataSource *source, const char *field, bool upper = false,
              bool readOnly = false)
{
    auto *e = new TDBEdit(parent);
    e->setObjectName(name);
    e->SetDataSource(source);
    e->SetDataField(QLatin1String(field));
    e->SetUpperCase(upper);
    if (readOnly) {
        e->SetReadOnly(true);
        // Takes the control out of the Tab order and out of reach of a click, so the keyboard
        // moves straight between the fields that can be filled in.
        e->setFocusPolicy(Qt::NoFocus);
    }
    return e;
}

// Creates a label tied to its control: Qt moves the focus to the buddy when the user presses the
// label's "&" shortcut.
QLabel *Etiqueta(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    // A name given earlier is kept. The label "Entidad" names DBETIP_ENTI, while DBECOD_ENTI,
    // which shares that label on screen, is given its own name by the caller.
    if (buddy && buddy->accessibleName().isEmpty())
        buddy->setAccessibleName(text);
    return l;
}

// Creates a date button that works on the field itself, not on an edit. That is why one can serve
// a grid column: it needs the data source and the field name, and no edit beside it.
TZsFecha *BotonFecha(QWidget *parent, const char *name, TDataSource *source, const char *field)
{
    auto *f = new TZsFecha(parent);
    f->setObjectName(QLatin1String(name));
    f->SetDataSource(source);
    f->SetDatField(QLatin1String(field));
    return f;
}

// Text of a numeric field, ready to be joined to a query. With the dataset closed or the field
// null it gives "0", so a condition reads "RMT_SIND = 0" instead of ending at the equals sign,
// which would be a syntax error.
QString numeroComoTexto(TDataSet &ds, const char *field)
{
    // Checked before the field is touched, because a lookup can be clicked while no union is open.
    if (!ds.Active())
        return QStringLiteral("0");
    TField &f = ds.FieldByName(QLatin1String(field));
    return f.IsNull() ? QStringLiteral("0") : f.AsString();
}

} // namespace

// ---------------------------------------------------------------------------
// The lookup lines.
// ---------------------------------------------------------------------------
namespace BpSindiSql {

// Entities of type SIN for the company, as one single line of SQL. The company is joined unquoted
// and so must be a number; the blank after it keeps the digits apart from the AND that follows.
QStringList Entidades(const QString &empresa)
{
    return {QStringLiteral("SELECT TIP_ENTI, COD_ENTI, NOM_ENTI, OBS_ERVA FROM NM_ENTID WHERE COD_EMPR = ") + empresa +
            QStringLiteral(" ") + QStringLiteral("  AND TIP_ENTI IN ('SIN') ") + QStringLiteral("  AND COD_SUCU = 0")};
}

// Employees of the company joined to their contracts with IND_ACTI 'A'. The result has a row for
// each such contract, so an employee with two of them is listed twice, told apart by NRO_CONT. The
// columns follow kTitulosEmpleados.
QStringList EmpleadosActivos(const QString &empresa)
{
    return {QStringLiteral("SELECT A.COD_EMPL, A.NOM_EMPL, A.APE_EMPL, B.NRO_CONT, A.COD_INTE"),
            QStringLiteral("FROM BI_EMPLE A, NM_CONTR B "),
            QStringLiteral("WHERE A.COD_EMPR = B.COD_EMPR"),
            QStringLiteral("  AND A.COD_EMPL = B.COD_EMPL"),
            QStringLiteral("  AND A.COD_EMPR = ") + empresa,
            QStringLiteral("  AND B.IND_ACTI = ") + QStringLiteral("'A'")};
}

// Active contracts that have an NM_CUENT row for the given entity. NM_CUENT adds no column and
// only filters. BI_CARGO is outer joined, so a contract whose position is not found still appears,
// with an empty NOM_CARG.
QStringList Miembros(const QString &empresa, const QString &entidad)
{
    // NM_CONTR B has to stay last in the comma list: an explicit JOIN binds tighter than the comma
    // in standard SQL, so the ON clause can refer to B but not to A or D.
    return {QStringLiteral("SELECT A.COD_EMPL, A.NOM_EMPL, A.APE_EMPL, B.NRO_CONT, C.NOM_CARG, B.FEC_INGR"),
            QStringLiteral("FROM BI_EMPLE A, NM_CUENT D, NM_CONTR B "),
            QStringLiteral("  LEFT OUTER JOIN BI_CARGO C"),
            QStringLiteral("    ON (B.COD_EMPR = C.COD_EMPR"),
            QStringLiteral("    AND B.COD_CARG = C.COD_CARG)"),
            QStringLiteral("WHERE A.COD_EMPR = B.COD_EMPR"),
            QStringLiteral("  AND A.COD_EMPL = B.COD_EMPL"),
            QStringLiteral("  AND B.COD_EMPR = D.COD_EMPR "),
            QStringLiteral("  AND B.COD_EMPL = D.COD_EMPL "),
            QStringLiteral("  AND B.NRO_CONT = D.NRO_CONT "),
            QStringLiteral("  AND A.COD_EMPR = ") + empresa,
            QStringLiteral("  AND B.IND_ACTI = ") + QStringLiteral("'A'"),
            QStringLiteral("  AND D.TIP_ENTI IN ('SIN', 'COR', 'CPS', 'CPP', 'INT') "),
            QStringLiteral("  AND D.COD_ENTI = ") + entidad};
}

// Nodes of the company's trees with their names. GN_NIVEL gives the name and is joined on all six
// key columns, because a node code alone does not identify a node. GN_INFSC gives no column; its
// join leaves out the nodes that have no row there.
QStringList NodosArbol(const QString &empresa)
{
    return {QStringLiteral("SELECT A.COD_ARBO, A.IDE_ARBO, A.RMT_ANIV, B.NOM_NIVE"),
            QStringLiteral("FROM GN_ANIVE A, GN_NIVEL B, GN_INFSC C"),
            QStringLiteral("WHERE A.COD_EMPR = B.COD_EMPR"),
            QStringLiteral("  AND A.COD_ARBO = B.COD_ARBO"),
            QStringLiteral("  AND A.IDE_ARBO = B.IDE_ARBO"),
            QStringLiteral("  AND A.NUM_NIVE = B.NUM_NIVE"),
            QStringLiteral("  AND A.COD_NIVE = B.COD_NIVE"),
            QStringLiteral("  AND A.IDE_NIVE = B.IDE_NIVE"),
            QStringLiteral("  AND B.COD_EMPR = C.COD_EMPR"),
            QStringLiteral("  AND B.COD_ARBO = C.COD_ARBO"),
            QStringLiteral("  AND B.IDE_ARBO = C.IDE_ARBO"),
            QStringLiteral("  AND B.NUM_NIVE = C.NUM_NIVE"),
            QStringLiteral("  AND B.COD_NIVE = C.COD_NIVE"),
            QStringLiteral("  AND A.COD_EMPR = ") + empresa};
}

// Employees of the company who have a BP_SINDA row, one result row for each match. The rows come
// from the server's tables, so an associate not yet saved there cannot be picked.
QStringList Asociados(const QString &empresa)
{
    return {QStringLiteral("SELECT A.COD_EMPL, A.NOM_EMPL, A.APE_EMPL"),
            QStringLiteral("FROM BI_EMPLE A, BP_SINDA B"),
            QStringLiteral("WHERE A.COD_EMPR = B.COD_EMPR"),
            QStringLiteral("  AND A.COD_EMPL = B.COD_EMPL"),
            QStringLiteral("  AND A.COD_EMPR = ") + empresa};
}

// Regionals of one union. Both arguments are joined unquoted; with no union open the caller passes
// "0", and the query stays well formed.
QStringList Regionales(const QString &empresa, const QString &sindicato)
{
    return {QStringLiteral("SELECT RMT_REGI, NOM_REGI"), QStringLiteral("FROM BP_SINDR"),
            QStringLiteral("WHERE COD_EMPR = ") + empresa, QStringLiteral("  AND RMT_SIND = ") + sindicato};
}

// Positions of one union, with the same shape and the same rule for its arguments as Regionales.
QStringList Cargos(const QString &empresa, const QString &sindicato)
{
    return {QStringLiteral("SELECT RMT_CARG, NOM_CARG"), QStringLiteral("FROM BP_SINDC"),
            QStringLiteral("WHERE COD_EMPR = ") + empresa, QStringLiteral("  AND RMT_SIND = ") + sindicato};
}

} // namespace BpSindiSql

// ---------------------------------------------------------------------------
// Construction: the form description.
// ---------------------------------------------------------------------------
TFrmBpSindi::TFrmBpSindi(TDtmBpSindi &dtm, QWidget *parent) : TfrmFormaMaestro(parent), Dtm(dtm)
{
    // Set before the panel is built, because BuildRecordPanel hands objectName() to ZNotas1 as the
    // name of its form.
    setObjectName(QStringLiteral("FrmBpSindi"));
    setWindowTitle(Caption());
    NotasZelta->TituloForma = Caption();
    // The order of the three calls matters. Grilla looks up fields through the sources' datasets,
    // so these must be bound first; the lookup buttons use the tabs as parents and point at
    // buttons the panel creates, so they come last.
    BuildDataSources();
    BuildRecordPanel(ScBFrm->widget());
    BuildLookupButtons();
    // The screen opens on its record panel: the union's fields and details.
    ScBFrm->show();
    // The union's history takes in the rows it owns; owners before their rows,
    // and the rows that name others (associates, directors) after those.
    for (const auto &[ds, field, label] : {std::tuple{&Dtm.QryBpSindo, "SIN_OBJE", "Objetivos"},
                                           std::tuple{&Dtm.QryBpSindl, "SIN_LOGO", "Logo"}})
        if (TField &f = ds->FieldByName(QLatin1String(field)); f.DisplayLabel() == f.FieldName())
            f.SetDisplayLabel(QString::fromUtf8(label));
    // The last value is the dataset that owns the rows when they hang from another detail:
    // sections from the regionals, both kinds of directors from the periods. It is null for the
    // union itself and for the tables directly under it.
    TablasHistorial = {{QStringLiteral("BP_SINDI"), &Dtm.QryBpSindi, QStringLiteral("Sindicato"), nullptr},
                       {QStringLiteral("BP_SINDO"), &Dtm.QryBpSindo, QStringLiteral("Objetivos"), nullptr},
                       {QStringLiteral("BP_SINDL"), &Dtm.QryBpSindl, QStringLiteral("Logo"), nullptr},
                       {QStringLiteral("BP_SINDC"), &Dtm.QryBpSindc, QStringLiteral("Cargos"), nullptr},
                       {QStringLiteral("BP_SINDR"), &Dtm.QryBpSindr, QStringLiteral("Regionales"), nullptr},
                       {QStringLiteral("BP_SINDS"), &Dtm.QryBpSinds, QStringLiteral("Seccionales"), &Dtm.QryBpSindr},
                       {QStringLiteral("BP_SINDA"), &Dtm.QryBpSinda, QStringLiteral("Asociados"), nullptr},
                       {QStringLiteral("BP_SINDV"), &Dtm.QryBpSindv, QStringLiteral("Vigencias"), nullptr},
                       {QStringLiteral("BP_SINDN"), &Dtm.QryBpSindn, QStringLiteral("Directivos Nacionales"),
                        &Dtm.QryBpSindv},
                       {QStringLiteral("BP_SINDE"), &Dtm.QryBpSinde, QStringLiteral("Directivos Regionales"),
                        &Dtm.QryBpSindv}};
}

// Undoes what the constructor and FormCreate attached to the data module, then frees the controls.
// It also has to work when FormCreate never ran.
TFrmBpSindi::~TFrmBpSindi()
{
    // The data module outlives the form: it keeps no reference to it.
    Dtm.EnlaceFlujo = nullptr;
    // The handler installed by FormCreate captures this form, so leaving it in place would make a
    // later post of a regional call into a destroyed object. The flag tells whether there is an
    // earlier handler to put back; without it an empty one would overwrite the module's own.
    if (m_seccionesTrasGrabar)
        Dtm.QryBpSindr.AfterPost = m_afterPostRegional;
    // Closed while its server is still assigned; the link to this form's connection is dropped
    // only afterwards.
    Dtm.QryBpSindi.Close();
    Dtm.SetRemoteServer(nullptr);
    // The controls link to this form's data sources: free them first.
    const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // The data source members die when this body ends, but Qt would delete the child widgets
    // later, in the base destructor, when their links already dangle. Taking direct children only
    // means that no pointer in the list is freed through its parent before its turn.
    for (QWidget *w : children)
        delete w;
}

// One text for the window title, for NotasZelta and for ZNotas1, so the three agree.
QString TFrmBpSindi::Caption()
{
    return QStringLiteral("GESTION ADMON. REC. HUMANOS - Bienestar de Personal - Sindicatos");
}

// FormCreate stores this in gStCodModulo before it calls the base class's FormCreate.
QString TFrmBpSindi::CodigoModulo()
{
    return QStringLiteral("ZAzOredo");
}

// Binds the nine detail datasets to their sources; the unions dataset goes to dtsFrm, which the
// record panel shares with the master form.
void TFrmBpSindi::BuildDataSources()
{
    const std::pair<TDataSource *, SClientDataSet *> pares[] = {
        {&DtsBpSindo, &Dtm.QryBpSindo}, {&DtsBpSindl, &Dtm.QryBpSindl}, {&DtsBpSindr, &Dtm.QryBpSindr},
        {&DtsBpSinda, &Dtm.QryBpSinda}, {&DtsBpSindv, &Dtm.QryBpSindv}, {&DtsBpSindn, &Dtm.QryBpSindn},
        {&DtsBpSindc, &Dtm.QryBpSindc}, {&DtsBpSinde, &Dtm.QryBpSinde}, {&DtsBpSinds, &Dtm.QryBpSinds}};
    for (const auto &[source, ds] : pares) {
        // The first three letters are replaced: a dataset named QryBpSindo gives a source named
        // DtsBpSindo. The datasets must already have their names.
        source->SetName(QStringLiteral("Dts") + ds->Name().mid(3));
        source->SetDataSet(ds);
    }
    // The record panel's controls follow the unions dataset from the start.
    dtsFrm.SetDataSet(&Dtm.QryBpSindi);
}

// Fills the scroll area with the union's header line and the tabs. The header stays in view
// whichever tab is open, so the user can see which union the details belong to.
void TFrmBpSindi::BuildRecordPanel(QWidget *area)
{
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    PnlSindicato = new QFrame(area);
    PnlSindicato->setObjectName(QStringLiteral("PnlSindicato"));
    auto *h = new QGridLayout(PnlSindicato);
    h->setContentsMargins(0, 0, 0, 0);
    h->setHorizontalSpacing(4);
    DBERMT_SIND = Edit(PnlSindicato, QStringLiteral("DBERMT_SIND"), &dtsFrm, "RMT_SIND", false, true);
    DBERMT_SIND->setMaximumWidth(70);
    DBETIP_ENTI = Edit(PnlSindicato, QStringLiteral("DBETIP_ENTI"), &dtsFrm, "TIP_ENTI", true);
    DBETIP_ENTI->setMaximumWidth(50);
    DBECOD_ENTI = Edit(PnlSindicato, QStringLiteral("DBECOD_ENTI"), &dtsFrm, "COD_ENTI", true);
    DBECOD_ENTI->setMaximumWidth(60);
    DBECOD_ENTI->setAccessibleName(QStringLiteral("Código Entidad"));
    // Only created and placed here; its dataset, titles and click handler come from the table in
    // BuildLookupButtons.
    ZPFNmTmarc = new TZPField(PnlSindicato);
    ZPFNmTmarc->setObjectName(QStringLiteral("ZPFNmTmarc"));
    DtfNmbEntid = Edit(PnlSindicato, QStringLiteral("DtfNmbEntid"), &dtsFrm, "DtfNmbEntid", false, true);
    DtfNmbEntid->setAccessibleName(QStringLiteral("Nombre Entidad"));
    DBEFEC_CONS = Edit(PnlSindicato, QStringLiteral("DBEFEC_CONS"), &dtsFrm, "FEC_CONS");
    DBEFEC_CONS->setMaximumWidth(110);
    // Works on the same field as DBEFEC_CONS, so a date chosen with the button shows in the edit
    // through the dataset.
    ZsFecha2 = BotonFecha(PnlSindicato, "ZsFecha2", &dtsFrm, "FEC_CONS");
    ZNotas1 = new TZNotas(PnlSindicato);
    ZNotas1->setObjectName(QStringLiteral("ZNotas1"));
    ZNotas1->setAccessibleName(QStringLiteral("Notas"));
    ZNotas1->setToolTip(QStringLiteral("Notas"));
    // The notes button uses the form's own connection. Its user is missing here on purpose of
    // order: FormCreate fills it in from the session.
    ZNotas1->Servidor = &DCOMCnction;
    ZNotas1->Forma = objectName();
    ZNotas1->TituloForma = Caption();
    ZNotas1->Campo = QStringLiteral("RMT_SIND");
    ZNotas1->SetDataSet(&Dtm.QryBpSindi);

    // Running grid column, so a control can be inserted without renumbering the rest.
    int c = 0;
    h->addWidget(Etiqueta(PnlSindicato, QStringLiteral("Código"), DBERMT_SIND), 0, c++);
    h->addWidget(DBERMT_SIND, 0, c++);
    h->addItem(new QSpacerItem(12, 1), 0, c++);
    h->addWidget(Etiqueta(PnlSindicato, QStringLiteral("Entidad"), DBETIP_ENTI), 0, c++);
    h->addWidget(DBETIP_ENTI, 0, c++);
    h->addWidget(DBECOD_ENTI, 0, c++);
    h->addWidget(ZPFNmTmarc, 0, c++);
    // The counter is not advanced here because the stretch on the next line is for this same
    // column: the name goes in column 7, column 7 takes the spare width, and the spacer after it
    // goes in column 8.
    h->addWidget(DtfNmbEntid, 0, c);
    h->setColumnStretch(c++, 1);
    h->addItem(new QSpacerItem(12, 1), 0, c++);
    h->addWidget(Etiqueta(PnlSindicato, QStringLiteral("Fecha Constitución"), DBEFEC_CONS), 0, c++);
    h->addWidget(DBEFEC_CONS, 0, c++);
    h->addWidget(ZsFecha2, 0, c++);
    h->addWidget(ZNotas1, 0, c++);
    layout->addWidget(PnlSindicato);

    PageControl1 = new QTabWidget(area);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The tabs are created without a parent; addTab below makes them children of the tab widget,
    // which then owns them. The members are kept because the hidden lookup buttons are placed on
    // these tabs.
    TSObjetivo = BuildObjetivos();
    TabSheet4 = BuildRegionales();
    TabSheet6 = BuildCargos();
    TabSheet1 = BuildAsociados();
    // Built after the other tabs because it ends by assigning the ellipsis handler to grids of
    // theirs: DBGrid1, DBGrid2 and DBGrid6 must exist by then.
    TabSheet2 = BuildVigencias();
    PageControl1->addTab(TSObjetivo, QStringLiteral("&Objetivos y Logo"));
    PageControl1->addTab(TabSheet4, QStringLiteral("&Regionales"));
    PageControl1->addTab(TabSheet6, QStringLiteral("&Cargos"));
    PageControl1->addTab(TabSheet1, QStringLiteral("&Asociados"));
    PageControl1->addTab(TabSheet2, QStringLiteral("&Vigencias"));
    layout->addWidget(PageControl1, 1);
}

// Two details and part of the union record share this tab. The objectives and the logo have their
// own datasets and navigators, so each is posted or cancelled on its own; the fields below them
// belong to the union and go through dtsFrm.
QWidget *TFrmBpSindi::BuildObjetivos()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TSObjetivo"));
    auto *v = new QVBoxLayout(tab);
    v->setContentsMargins(4, 4, 4, 4);

    auto *arriba = new QHBoxLayout;
    auto *objetivos = new QVBoxLayout;
    DBMSIN_OBJE = new TDBMemo(tab);
    DBMSIN_OBJE->setObjectName(QStringLiteral("DBMSIN_OBJE"));
    DBMSIN_OBJE->SetDataSource(&DtsBpSindo);
    DBMSIN_OBJE->SetDataField(QStringLiteral("SIN_OBJE"));
    // No insert or delete button here: the user types in the memo and then posts or cancels.
    ZNvgObjetivos = Navegador(tab, "ZNvgObjetivos", &DtsBpSindo, NavButton(nbPost) | NavButton(nbCancel));
    objetivos->addWidget(Etiqueta(tab, QStringLiteral("Objeti&vos"), DBMSIN_OBJE));
    objetivos->addWidget(DBMSIN_OBJE, 1);
    objetivos->addWidget(ZNvgObjetivos, 0, Qt::AlignLeft);
    auto *logo = new QVBoxLayout;
    DBISIN_LOGO = new TDBImage(tab);
    DBISIN_LOGO->setObjectName(QStringLiteral("DBISIN_LOGO"));
    DBISIN_LOGO->setAccessibleName(QStringLiteral("Logo"));
    DBISIN_LOGO->setToolTip(QStringLiteral("Doble clic: cargar el logo desde un archivo"));
    DBISIN_LOGO->SetDataSource(&DtsBpSindl);
    DBISIN_LOGO->SetDataField(QStringLiteral("SIN_LOGO"));
    DBISIN_LOGO->setFixedSize(150, 120);
    // Unlike the objectives, the logo can be removed, so its navigator adds the delete button.
    ZNvgLogo = Navegador(tab, "ZNvgLogo", &DtsBpSindl, NavButton(nbDelete) | NavButton(nbPost) | NavButton(nbCancel));
    logo->addWidget(new QLabel(QStringLiteral("Logo"), tab));
    logo->addWidget(DBISIN_LOGO);
    logo->addWidget(ZNvgLogo, 0, Qt::AlignLeft);
    logo->addStretch(1);
    arriba->addLayout(objetivos, 1);
    arriba->addLayout(logo);
    v->addLayout(arriba, 1);

    auto *campos = new QGridLayout;
    campos->setHorizontalSpacing(4);
    DBERES_CREA = Edit(tab, QStringLiteral("DBERES_CREA"), &dtsFrm, "RES_CREA", true);
    DBEAUT_FUNC = Edit(tab, QStringLiteral("DBEAUT_FUNC"), &dtsFrm, "AUT_FUNC", true);
    DBECOD_EMPL = Edit(tab, QStringLiteral("DBECOD_EMPL"), &dtsFrm, "COD_EMPL", true);
    DBECOD_EMPL->setMaximumWidth(120);
    ZPFldCOD_EMPL = new TZPField(tab);
    ZPFldCOD_EMPL->setObjectName(QStringLiteral("ZPFldCOD_EMPL"));
    DtfNmbEmple = Edit(tab, QStringLiteral("DtfNmbEmple"), &dtsFrm, "DtfNmbEmple", false, true);
    DtfNmbEmple->setAccessibleName(QStringLiteral("Nombre Empleado que Valida"));
    DBEAUT_EMPL = Edit(tab, QStringLiteral("DBEAUT_EMPL"), &dtsFrm, "AUT_EMPL", true);
    DBEAUT_EMPL->setMaximumWidth(120);
    ZPFldAUT_EMPL = new TZPField(tab);
    ZPFldAUT_EMPL->setObjectName(QStringLiteral("ZPFldAUT_EMPL"));
    DtfNmbAutor = Edit(tab, QStringLiteral("DtfNmbAutor"), &dtsFrm, "DtfNmbAutor", false, true);
    DtfNmbAutor->setAccessibleName(QStringLiteral("Nombre Empleado que Autoriza"));
    campos->addWidget(Etiqueta(tab, QStringLiteral("Resolución de Creación"), DBERES_CREA), 0, 0);
    // Spans columns 1 to 3, so the long texts take the same width as the code, button and name of
    // the employee rows below.
    campos->addWidget(DBERES_CREA, 0, 1, 1, 3);
    campos->addWidget(Etiqueta(tab, QStringLiteral("Autorización de Funcionamiento"), DBEAUT_FUNC), 1, 0);
    campos->addWidget(DBEAUT_FUNC, 1, 1, 1, 3);
    campos->addWidget(Etiqueta(tab, QStringLiteral("Empleado que Valida Nacional"), DBECOD_EMPL), 2, 0);
    campos->addWidget(DBECOD_EMPL, 2, 1);
    campos->addWidget(ZPFldCOD_EMPL, 2, 2);
    campos->addWidget(DtfNmbEmple, 2, 3);
    campos->addWidget(Etiqueta(tab, QStringLiteral("Empleado que Autoriza Nacional"), DBEAUT_EMPL), 3, 0);
    campos->addWidget(DBEAUT_EMPL, 3, 1);
    campos->addWidget(ZPFldAUT_EMPL, 3, 2);
    campos->addWidget(DtfNmbAutor, 3, 3);
    // The spare width goes to the employee names; the codes and their buttons keep their size.
    campos->setColumnStretch(3, 1);
    v->addLayout(campos);
    return tab;
}

// Regionals above and the sections of the current regional below, in a splitter so that the user
// can share out the height. The sections depend on the regional's number, which is why FormCreate
// loads them again after a regional is posted.
QWidget *TFrmBpSindi::BuildRegionales()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheet4"));
    auto *v = new QVBoxLayout(tab);
    v->setContentsMargins(4, 4, 4, 4);
    auto *split = new QSplitter(Qt::Vertical, tab);
    auto *arriba = new QWidget(split);
    auto *va = new QVBoxLayout(arriba);
    va->setContentsMargins(0, 0, 0, 0);
    DBGrid2 = Grilla(arriba, "DBGrid2", &DtsBpSindr,
                     {{"RMT_REGI", "Sec.", false, true}, {"NOM_REGI", "Nombre Regional"}, {"COD_EMPL", nullptr, true},
                      {"DtfNmbEmple"}, {"AUT_EMPL", nullptr, true}, {"DtfNmbAutor"}});
    ZNvgRegionales = Navegador(arriba, "ZNvgRegionales", &DtsBpSindr, nbsFull);
    va->addWidget(new QLabel(QStringLiteral("Regionales"), arriba));
    va->addWidget(DBGrid2, 1);
    va->addWidget(ZNvgRegionales, 0, Qt::AlignLeft);
    auto *abajo = new QWidget(split);
    auto *vb = new QVBoxLayout(abajo);
    vb->setContentsMargins(0, 0, 0, 0);
    // The tree columns are read-only because the user does not type them: a pick on RMT_NIVE
    // through ZPField9 fills COD_ARBO, IDE_ARBO and RMT_NIVE together, and the three must stay
    // consistent.
    DBGrid6 = Grilla(abajo, "DBGrid6", &DtsBpSinds,
                     {{"COD_ARBO", "Arbol", false, true}, {"IDE_ARBO", "Ide. Arbol", false, true},
                      {"RMT_NIVE", "Seccional", true}, {"DtfNmbSecci", "Nombre Seccional"}});
    ZNvgSeccionales = Navegador(abajo, "ZNvgSeccionales", &DtsBpSinds, nbsFull);
    vb->addWidget(new QLabel(QStringLiteral("Seccionales de la regional"), abajo));
    vb->addWidget(DBGrid6, 1);
    vb->addWidget(ZNvgSeccionales, 0, Qt::AlignLeft);
    v->addWidget(split);
    return tab;
}

// The union's own positions. The directors' lookups read them from BP_SINDC on the server, so a
// new position can be picked there once it has been saved.
QWidget *TFrmBpSindi::BuildCargos()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheet6"));
    auto *v = new QVBoxLayout(tab);
    v->setContentsMargins(4, 4, 4, 4);
    DBGrid4 = Grilla(tab, "DBGrid4", &DtsBpSindc, {{"RMT_CARG", "Sec.", false, true}, {"NOM_CARG", "Nombre Cargo"}});
    ZNvgCargos = Navegador(tab, "ZNvgCargos", &DtsBpSindc, nbsFull);
    v->addWidget(DBGrid4, 1);
    v->addWidget(ZNvgCargos, 0, Qt::AlignLeft);
    return tab;
}

// The associates' grid, with a button above it that has the server load them in bulk.
QWidget *TFrmBpSindi::BuildAsociados()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheet1"));
    auto *v = new QVBoxLayout(tab);
    v->setContentsMargins(4, 4, 4, 4);
    auto *fila = new QHBoxLayout;
    BtnCargarAsociados = new QPushButton(QStringLiteral("Cargar Asociados"), tab);
    BtnCargarAsociados->setObjectName(QStringLiteral("BtnCargarAsociados"));
    // Qt does not support exceptions that leave a slot, so the handler runs inside
    // Application().guard instead of being connected directly.
    connect(BtnCargarAsociados, &QPushButton::clicked, this,
            [this] { Application().guard([this] { BtnCargarAsociadosClick(BtnCargarAsociados); }, this); });
    PnlProgres = new QFrame(tab);
    PnlProgres->setObjectName(QStringLiteral("PnlProgres"));
    PnlProgres->setFrameShape(QFrame::StyledPanel);
    auto *pl = new QHBoxLayout(PnlProgres);
    pl->setContentsMargins(4, 2, 4, 2);
    PrgCarga = new QProgressBar(PnlProgres);
    PrgCarga->setObjectName(QStringLiteral("PrgCarga"));
    PrgCarga->setRange(0, 100);
    PrgCarga->setValue(0);
    PrgCarga->setTextVisible(false);
    PrgCarga->setMinimumWidth(200);
    pl->addWidget(new QLabel(QStringLiteral("Cargando asociados ..."), PnlProgres));
    pl->addWidget(PrgCarga);
    // Stays hidden until BtnCargarAsociadosClick shows it for the length of a load.
    PnlProgres->hide();
    fila->addWidget(BtnCargarAsociados);
    fila->addWidget(PnlProgres);
    fila->addStretch(1);
    v->addLayout(fila);
    // NRO_CONT has no ellipsis of its own because the pick on COD_EMPL fills both fields. RMT_NIVE
    // and RMT_REGI open different lookups, ZPField8 and ZPField2.
    DBGrid1 = Grilla(tab, "DBGrid1", &DtsBpSinda,
                     {{"COD_EMPL", "Código Empleado", true},
                      {"DtfNmbEmple", "Nombres"},
                      {"DtfApeEmple", "Apellidos"},
                      {"DtfFecInic", "Ingreso a la Entidad"},
                      {"NRO_CONT", "Nro. Contrato"},
                      {"DtfNmbCargo", "Cargo"},
                      {"RMT_NIVE", "Seccional", true},
                      {"DtfNmbDepen", "Nombre Seccional"},
                      {"RMT_REGI", "Código Regional", true},
                      {"DtfNmbRegio", "Regional"},
                      {"EST_VIGE", "Estado ", false, false, kActivoInactivo},
                      {"MAN_FUEF", nullptr, false, false, kSiNo},
                      {"FFI_FUEF", nullptr, true}});
    ZNvgAsociados = Navegador(tab, "ZNvgAsociados", &DtsBpSinda, nbsFull);
    v->addWidget(DBGrid1, 1);
    v->addWidget(ZNvgAsociados, 0, Qt::AlignLeft);
    // Never shown to the user; the ellipsis of FFI_FUEF clicks it by code, and being bound to the
    // same field it writes into the grid's current row.
    ZsFecha8 = BotonFecha(tab, "ZsFecha8", &DtsBpSinda, "FFI_FUEF");
    ZsFecha8->hide();
    return tab;
}

// The union's periods, with the directors of the current period below. A period can be edited as a
// form or as a table; both views use DtsBpSindv, so switching keeps the current row and any edit
// in progress.
QWidget *TFrmBpSindi::BuildVigencias()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheet2"));
    auto *v = new QVBoxLayout(tab);
    v->setContentsMargins(4, 4, 4, 4);

    auto *periodo = new QGridLayout;
    periodo->setHorizontalSpacing(4);
    PnlVigencia = new QFrame(tab);
    PnlVigencia->setObjectName(QStringLiteral("PnlVigencia"));
    auto *campos = new QHBoxLayout(PnlVigencia);
    campos->setContentsMargins(0, 0, 0, 0);
    campos->setSpacing(4);
    DBERMT_VIGE = Edit(PnlVigencia, QStringLiteral("DBERMT_VIGE"), &DtsBpSindv, "RMT_VIGE", false, true);
    DBERMT_VIGE->setMaximumWidth(60);
    DBEFEC_INIC = Edit(PnlVigencia, QStringLiteral("DBEFEC_INIC"), &DtsBpSindv, "FEC_INIC");
    DBEFEC_INIC->setMaximumWidth(110);
    ZsFecha1 = BotonFecha(PnlVigencia, "ZsFecha1", &DtsBpSindv, "FEC_INIC");
    DBEFEC_FINA = Edit(PnlVigencia, QStringLiteral("DBEFEC_FINA"), &DtsBpSindv, "FEC_FINA");
    DBEFEC_FINA->setMaximumWidth(110);
    ZsFecha3 = BotonFecha(PnlVigencia, "ZsFecha3", &DtsBpSindv, "FEC_FINA");
    DBCEST_VIGE = new TDBCmbCodigoBox(PnlVigencia);
    DBCEST_VIGE->setObjectName(QStringLiteral("DBCEST_VIGE"));
    DBCEST_VIGE->SetStyle(csDropDownList);
    // Each word is at once item and code, so the two lists must have the same words in the same
    // order.
    DBCEST_VIGE->SetItems(kActivoInactivo);
    // The field is entered as a word ("Activo" stores "A"): the codes are the words.
    DBCEST_VIGE->SetCodigos(kActivoInactivo);
    DBCEST_VIGE->SetDataSource(&DtsBpSindv);
    DBCEST_VIGE->SetDataField(QStringLiteral("EST_VIGE"));
    DBCEST_VIGE->setMinimumWidth(100);
    campos->addWidget(Etiqueta(PnlVigencia, QStringLiteral("Secuencial"), DBERMT_VIGE));
    campos->addWidget(DBERMT_VIGE);
    campos->addSpacing(8);
    campos->addWidget(Etiqueta(PnlVigencia, QStringLiteral("Fecha Inicial"), DBEFEC_INIC));
    campos->addWidget(DBEFEC_INIC);
    campos->addWidget(ZsFecha1);
    campos->addSpacing(8);
    campos->addWidget(Etiqueta(PnlVigencia, QStringLiteral("Fecha Final"), DBEFEC_FINA));
    campos->addWidget(DBEFEC_FINA);
    campos->addWidget(ZsFecha3);
    campos->addSpacing(8);
    campos->addWidget(Etiqueta(PnlVigencia, QStringLiteral("Estado"), DBCEST_VIGE));
    campos->addWidget(DBCEST_VIGE);
    campos->addStretch(1);

    SpdFormaTabla = new QToolButton(tab);
    SpdFormaTabla->setObjectName(QStringLiteral("SpdFormaTabla"));
    SpdFormaTabla->setToolTip(QStringLiteral("Forma / Tabla"));
    SpdFormaTabla->setAccessibleName(QStringLiteral("Forma / Tabla"));
    SpdFormaTabla->setAutoRaise(true);
    SpdFormaTabla->setFixedSize(28, 28);
    SpdFormaTabla->setIconSize(QSize(22, 22));
    SpdFormaTabla->setIcon(FormPicture(QStringLiteral("forma")));
    // Without its picture the button would be blank, so it falls back to a short text.
    if (SpdFormaTabla->icon().isNull())
        SpdFormaTabla->setText(QStringLiteral("F/T"));
    connect(SpdFormaTabla, &QToolButton::clicked, this,
            [this] { Application().guard([this] { SpdFormaTablaClick(SpdFormaTabla); }, this); });

    DBGrid7 = Grilla(tab, "DBGrid7", &DtsBpSindv,
                     {{"RMT_VIGE", "Secuencial", true},
                      {"FEC_INIC", "Fecha Inicial", true},
                      {"FEC_FINA", "Fecha Final", true},
                      {"EST_VIGE", "Estado", false, false, kActivoInactivo}});
    // The screen starts in form view. SpdFormaTablaClick takes this hidden state as the current
    // view, so grid and panel must start as opposites.
    DBGrid7->hide();
    // A double click on a period returns to the form view, which then shows that same period.
    DBGrid7->OnDblClick = [this](QObject *sender) { SpdFormaTablaClick(sender); };
    ZNvgVigencias = Navegador(tab, "ZNvgVigencias", &DtsBpSindv, nbsFull);

    periodo->addWidget(SpdFormaTabla, 0, 0, Qt::AlignTop);
    periodo->addWidget(PnlVigencia, 0, 1);
    // Placed in the same cell as PnlVigencia; this works because one of the two is hidden at any
    // time.
    periodo->addWidget(DBGrid7, 0, 1);
    periodo->addWidget(ZNvgVigencias, 1, 1, Qt::AlignLeft);
    periodo->setColumnStretch(1, 1);
    v->addLayout(periodo);

    PageControl2 = new QTabWidget(tab);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    TSNacionales = new QWidget;
    TSNacionales->setObjectName(QStringLiteral("TSNacionales"));
    auto *vn = new QVBoxLayout(TSNacionales);
    vn->setContentsMargins(4, 4, 4, 4);
    DBGrid3 = Grilla(TSNacionales, "DBGrid3", &DtsBpSindn,
                     {{"COD_EMPL", "Código Empleado", true},
                      {"DtfNmbEmple", "Nombres"},
                      {"DtfApeEmple", "Apellidos"},
                      {"RMT_CARG", "Código Cargo", true},
                      {"DtfNmbCargo", "Cargo"},
                      {"MAN_FUER", "Maneja Fuero", false, false, kSiNo},
                      {"FEC_NOMB", "Fecha Nombramiento", true},
                      {"RES_NOMB", "Nro. Resol. Nombramiento"},
                      {"FEC_POSE", "Fecha Posesión", true},
                      {"RES_POSE", "Nro. Resol. Posesión"}});
    ZNvgNacionales = Navegador(TSNacionales, "ZNvgNacionales", &DtsBpSindn, nbsFull);
    vn->addWidget(DBGrid3, 1);
    vn->addWidget(ZNvgNacionales, 0, Qt::AlignLeft);
    TSRegionales = new QWidget;
    TSRegionales->setObjectName(QStringLiteral("TSRegionales"));
    auto *vr = new QVBoxLayout(TSRegionales);
    vr->setContentsMargins(4, 4, 4, 4);
    // The same columns as the national directors plus the regional, which has its own lookup,
    // ZPField7.
    DBGrid5 = Grilla(TSRegionales, "DBGrid5", &DtsBpSinde,
                     {{"COD_EMPL", "Código Empleado", true},
                      {"DtfNmbEmple", "Nombres"},
                      {"DtfApeEmple", "Apellidos"},
                      {"RMT_REGI", "Sec. Regional", true},
                      {"DtfNmbRegio", "Nombre Regional"},
                      {"RMT_CARG", "Código Cargo", true},
                      {"DtfNmbCargo", "Cargo"},
                      {"MAN_FUER", "Maneja Fuero", false, false, kSiNo},
                      {"FEC_NOMB", "Fecha Nombramiento", true},
                      {"RES_NOMB", "Nro. Resol. Nombramiento"},
                      {"FEC_POSE", "Fecha Posesión", true},
                      {"RES_POSE", "Nro. Resol. Posesión"}});
    ZNvgDirRegionales = Navegador(TSRegionales, "ZNvgDirRegionales", &DtsBpSinde, nbsFull);
    vr->addWidget(DBGrid5, 1);
    vr->addWidget(ZNvgDirRegionales, 0, Qt::AlignLeft);
    PageControl2->addTab(TSNacionales, QStringLiteral("Directivos &Nacionales"));
    PageControl2->addTab(TSRegionales, QStringLiteral("Directivos &Regionales"));
    v->addWidget(PageControl2, 1);

    // Each directors' grid has its own pair, since a date button is bound to one dataset: 4 and 5
    // write to the national directors, 6 and 7 to the regional ones.
    ZsFecha4 = BotonFecha(tab, "ZsFecha4", &DtsBpSindn, "FEC_NOMB");
    ZsFecha5 = BotonFecha(tab, "ZsFecha5", &DtsBpSindn, "FEC_POSE");
    ZsFecha6 = BotonFecha(tab, "ZsFecha6", &DtsBpSinde, "FEC_NOMB");
    ZsFecha7 = BotonFecha(tab, "ZsFecha7", &DtsBpSinde, "FEC_POSE");
    for (TZsFecha *f : {ZsFecha4, ZsFecha5, ZsFecha6, ZsFecha7})
        f->hide();

    // DBGrid4 is left out because the positions grid has no ellipsis column.
    for (TZeltaDBgrid *g : {DBGrid1, DBGrid2, DBGrid3, DBGrid5, DBGrid6, DBGrid7})
        g->OnEditButtonClick = [this](QObject *sender) { DBGridEditButtonClick(sender); };
    return tab;
}

// Creates the hidden lookup buttons, then sets up all fourteen from one table. A new lookup needs
// a row in that table, an entry in LookupButtons and, when a grid opens it, a route in kRutas.
void TFrmBpSindi::BuildLookupButtons()
{
    struct TLupa {
        // A reference to the form's member, not a copy of the pointer. The button must exist
        // before the loop reads it: the visible ones come from the panel, the hidden ones from the
        // lines below.
        TZPField *&button;
        const char *name;
        TDataSet *dataSet;
        // Fields taken from the picked row; they pair by position with the fields in destino that
        // receive them. For ZPFldAUT_EMPL the row's COD_EMPL is stored in AUT_EMPL.
        QStringList variables;
        QStringList destino;
        const char *titulo;
        QStringList titulos;
        void (TFrmBpSindi::*click)(QObject *);
    };
    // The hidden ones live on the tab of the grid whose ellipsis clicks them.
    const auto hidden = [](QWidget *parent, const char *name) {
        // The parent also matters for the search: findChild looks through the form's whole tree,
        // so a button on a tab is found by its name even while hidden.
        auto *b = new TZPField(parent);
        b->setObjectName(QLatin1String(name));
        b->hide();
        return b;
    };
    ZPField1 = hidden(TabSheet1, "ZPField1");
    ZPField2 = hidden(TabSheet1, "ZPField2");
    ZPField8 = hidden(TabSheet1, "ZPField8");
    ZPField9 = hidden(TabSheet4, "ZPField9");
    ZPField10 = hidden(TabSheet4, "ZPField10");
    ZPField11 = hidden(TabSheet4, "ZPField11");
    ZPField3 = hidden(TabSheet2, "ZPField3");
    ZPField4 = hidden(TabSheet2, "ZPField4");
    ZPField5 = hidden(TabSheet2, "ZPField5");
    ZPField6 = hidden(TabSheet2, "ZPField6");
    ZPField7 = hidden(TabSheet2, "ZPField7");

    const QStringList codEmpl{QStringLiteral("COD_EMPL")};
    const QStringList autEmpl{QStringLiteral("AUT_EMPL")};
    const QStringList nodo{QStringLiteral("COD_ARBO"), QStringLiteral("IDE_ARBO"), QStringLiteral("RMT_ANIV")};
    // Differs from nodo in the third name: the query returns the node as RMT_ANIV, and the
    // sections and associates keep it as RMT_NIVE.
    const QStringList nodoDestino{QStringLiteral("COD_ARBO"), QStringLiteral("IDE_ARBO"), QStringLiteral("RMT_NIVE")};
    const QStringList regi{QStringLiteral("RMT_REGI")};
    const QStringList carg{QStringLiteral("RMT_CARG")};
    // Buttons that run the same query share a handler, which tells them apart by its sender.
    // ZPFldCOD_EMPLClick serves four of them, two on the union and two on the regionals; what
    // differs is the dataset and the destination given here.
    const TLupa lupas[] = {
        {ZPFNmTmarc, "ZPFNmTmarc", &Dtm.QryBpSindi, {QStringLiteral("TIP_ENTI"), QStringLiteral("COD_ENTI")},
         {QStringLiteral("TIP_ENTI"), QStringLiteral("COD_ENTI")}, "Entidades",
         {QStringLiteral("Tipo"), QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("Observaciones")},
         &TFrmBpSindi::ZPFNmTmarcClick},
        {ZPFldCOD_EMPL, "ZPFldCOD_EMPL", &Dtm.QryBpSindi, codEmpl, codEmpl, "Empleados Activos", kTitulosEmpleados,
         &TFrmBpSindi::ZPFldCOD_EMPLClick},
        {ZPFldAUT_EMPL, "ZPFldAUT_EMPL", &Dtm.QryBpSindi, codEmpl, autEmpl, "Empleados Activos", kTitulosEmpleados,
         &TFrmBpSindi::ZPFldCOD_EMPLClick},
        {ZPField10, "ZPField10", &Dtm.QryBpSindr, codEmpl, codEmpl, "Empleados Activos", kTitulosEmpleados,
         &TFrmBpSindi::ZPFldCOD_EMPLClick},
        {ZPField11, "ZPField11", &Dtm.QryBpSindr, codEmpl, autEmpl, "Empleados Activos", kTitulosEmpleados,
         &TFrmBpSindi::ZPFldCOD_EMPLClick},
        {ZPField9, "ZPField9", &Dtm.QryBpSinds, nodo, nodoDestino, "Empleados Activos", kTitulosNodos,
         &TFrmBpSindi::ZPField9Click},
        {ZPField1, "ZPField1", &Dtm.QryBpSinda, {QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")},
         {QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")}, "Empleados Activos",
         {QStringLiteral("Código"), QStringLiteral("Nombres"), QStringLiteral("Apellidos"),
          QStringLiteral("Nro. Contrato"), QStringLiteral("Cargo"), QStringLiteral("Fecha de Ingreso")},
         &TFrmBpSindi::ZPField1Click},
        {ZPField2, "ZPField2", &Dtm.QryBpSinda, regi, regi, "Regional o Seccional", kTitulosCodigoNombre,
         &TFrmBpSindi::ZPField2Click},
        {ZPField8, "ZPField8", &Dtm.QryBpSinda, nodo, nodoDestino, "Empleados Activos", kTitulosNodos,
         &TFrmBpSindi::ZPField9Click},
        {ZPField3, "ZPField3", &Dtm.QryBpSindn, codEmpl, codEmpl, "Asociados", kTitulosAsociados,
         &TFrmBpSindi::ZPField3Click},
        {ZPField4, "ZPField4", &Dtm.QryBpSindn, carg, carg, "Cargos", kTitulosCodigoNombre,
         &TFrmBpSindi::ZPField4Click},
        {ZPField5, "ZPField5", &Dtm.QryBpSinde, codEmpl, codEmpl, "Asociados", kTitulosAsociados,
         &TFrmBpSindi::ZPField3Click},
        {ZPField6, "ZPField6", &Dtm.QryBpSinde, carg, carg, "Cargos", kTitulosCodigoNombre,
         &TFrmBpSindi::ZPField4Click},
        {ZPField7, "ZPField7", &Dtm.QryBpSinde, regi, regi, "Regionales", kTitulosCodigoNombre,
         &TFrmBpSindi::ZPField2Click},
    };
    for (const TLupa &l : lupas) {
        TZPField *b = l.button;
        b->setObjectName(QLatin1String(l.name));
        b->setAccessibleName(QString::fromUtf8(l.titulo));
        b->setToolTip(QString::fromUtf8(l.titulo));
        b->SetDataSet(l.dataSet);
        b->SetServidor(&DCOMCnction);
        b->SetVariables(l.variables);
        b->SetDestino(l.destino);
        b->SetTitulo(QString::fromUtf8(l.titulo));
        b->SetTitulos(l.titulos);
        // Starting content, the same for all the buttons; accepting a pick replaces it with the
        // values of the chosen row.
        b->SetValores({QStringLiteral("COD_ENTI"), QStringLiteral("NOM_ENTI")});
        b->SetDataBaseName(QStringLiteral("DBZelta"));
        b->Tag = 0;
        // Copied into a local so that the lambda can hold it by value. The table is local to this
        // function, and a captured reference to its row would dangle by the time of the first
        // click.
        const auto click = l.click;
        b->OnClick = [this, click](QObject *sender) { (this->*click)(sender); };
    }
    // The members' list opens the query by example first.
    ZPField1->Tag = 1;

    // The visible buttons open from the fields they fill.
    KeyboardAccess::OpenFromField(DBETIP_ENTI, ZPFNmTmarc);
    // Both halves of the entity open the same lookup because a pick fills TIP_ENTI and COD_ENTI
    // together.
    KeyboardAccess::OpenFromField(DBECOD_ENTI, ZPFNmTmarc);
    KeyboardAccess::OpenFromField(DBECOD_EMPL, ZPFldCOD_EMPL);
    KeyboardAccess::OpenFromField(DBEAUT_EMPL, ZPFldAUT_EMPL);
    KeyboardAccess::OpenFromField(DBEFEC_CONS, ZsFecha2);
    KeyboardAccess::OpenFromField(DBEFEC_INIC, ZsFecha1);
    KeyboardAccess::OpenFromField(DBEFEC_FINA, ZsFecha3);
}

// Lists the buttons in the order of the table in BuildLookupButtons. It is kept by hand, so a
// button added there must be added here too.
QList<TZPField *> TFrmBpSindi::LookupButtons() const
{
    return {ZPFNmTmarc, ZPFldCOD_EMPL, ZPFldAUT_EMPL, ZPField10, ZPField11, ZPField9, ZPField1,
            ZPField2,   ZPField8,      ZPField3,      ZPField4,  ZPField5,  ZPField6, ZPField7};
}

// Name of the button that serves a column, or an empty string when there is none. For DBGrid2, "
// aut_empl " is normalised to AUT_EMPL, matches no named row and gives the "*" button, ZPField11;
// DBGrid4 has no rows at all and gives an empty string.
QString TFrmBpSindi::EllipsisDestino(const QString &grid, const QString &field)
{
    const QString campo = field.trimmed().toUpper();
    QString otro;
    for (const TRuta &r : kRutas) {
        if (grid != QLatin1String(r.grid))
            continue;
        if (campo == QLatin1String(r.field))
            return QLatin1String(r.button);
        // Remembered but not returned, since a row naming the field may still follow.
        if (qstrcmp(r.field, "*") == 0)
            otro = QLatin1String(r.button);
    }
    return otro;
}

// ---------------------------------------------------------------------------
// Start-up.
// ---------------------------------------------------------------------------
void TFrmBpSindi::FormCreate(QObject *Sender)
{
    // 1. The master form works on the unions dataset, over this form's connection.
    dtsFrm.SetDataSet(&Dtm.QryBpSindi);
    // Query by example works on the unions dataset too, so a search there decides which unions the
    // screen shows.
    DBQbe1->SetDataset(&Dtm.QryBpSindi);
    Dtm.SetRemoteServer(&DCOMCnction);
    Dtm.SetCodUsua(gStUsuario);
    Dtm.EnlaceFlujo = [this](const Variant &casCont) { SetCasCont(casCont); };
    // A branch just added has its number only once posted: load its (empty)
    // sections then, so that they can be added without leaving the branch.
    if (!m_seccionesTrasGrabar) {
        // The flag keeps a second FormCreate from saving this form's own handler as the earlier
        // one; that handler would then call itself without end on the next post.
        m_seccionesTrasGrabar = true;
        m_afterPostRegional = Dtm.QryBpSindr.AfterPost;
        Dtm.QryBpSindr.AfterPost = [this](TDataSet &ds) {
            // The module's own handler runs first, so the sections are loaded after it has
            // finished its work on the posted regional.
            if (m_afterPostRegional)
                m_afterPostRegional(ds);
            Dtm.CargarDetalleRegional();
        };
    }
    // 2.
    gStCodModulo = CodigoModulo();
    // 3.
    TfrmFormaMaestro::FormCreate(Sender);
    // 4.
    gStCodUsua = gStUsuario;
    // Assigned again after the base FormCreate, so the data module and gStCodUsua both end with
    // the same user.
    Dtm.SetCodUsua(gStCodUsua);
    ZNotas1->Usuario = gStUsuario;
}

// ---------------------------------------------------------------------------
// Lookup buttons.
// ---------------------------------------------------------------------------
QString TFrmBpSindi::Empresa() const
{
    // Company number from the application's Tag. Being converted from an integer it is digits
    // only, which the unquoted conditions in BpSindiSql rely on.
    return QString::number(Application().Tag);
}

QString TFrmBpSindi::Sindicato() const
{
    // Number of the current union, or "0" when none is open or a new one has no number yet.
    return numeroComoTexto(Dtm.QryBpSindi, "RMT_SIND");
}

// Common path of the lookup handlers. The SQL is written again on each click because it holds the
// company and the union as literal text, and a query kept from before would still name the
// previous union.
void TFrmBpSindi::Capturar(TZPField &button, const QStringList &lines)
{
    // Without this the new lines would be appended to the query of the last click.
    button.SQL().clear();
    button.SQL() << lines;
    button.Capturar();
}

void TFrmBpSindi::ZPFNmTmarcClick(QObject *)
{
    Capturar(*ZPFNmTmarc, BpSindiSql::Entidades(Empresa()));
}

// Serves the union's two employee fields and the regionals' two; a sender that is not a lookup
// button is ignored.
void TFrmBpSindi::ZPFldCOD_EMPLClick(QObject *Sender)
{
    if (auto *b = qobject_cast<TZPField *>(Sender))
        Capturar(*b, BpSindiSql::EmpleadosActivos(Empresa()));
}

// Members of the current union's entity, so it depends on COD_ENTI of the union record and not on
// RMT_SIND. An entity still empty is searched as 0.
void TFrmBpSindi::ZPField1Click(QObject *)
{
    Capturar(*ZPField1, BpSindiSql::Miembros(Empresa(), numeroComoTexto(Dtm.QryBpSindi, "COD_ENTI")));
}

// Shared by ZPField2 for the associates and ZPField7 for the regional directors; both list the
// regionals of the current union.
void TFrmBpSindi::ZPField2Click(QObject *Sender)
{
    if (auto *b = qobject_cast<TZPField *>(Sender))
        Capturar(*b, BpSindiSql::Regionales(Empresa(), Sindicato()));
}

// Shared by ZPField3 and ZPField5, the national and the regional directors' employee columns.
void TFrmBpSindi::ZPField3Click(QObject *Sender)
{
    if (auto *b = qobject_cast<TZPField *>(Sender))
        Capturar(*b, BpSindiSql::Asociados(Empresa()));
}

// Shared by ZPField4 and ZPField6, the position columns of both directors' grids.
void TFrmBpSindi::ZPField4Click(QObject *Sender)
{
    if (auto *b = qobject_cast<TZPField *>(Sender))
        Capturar(*b, BpSindiSql::Cargos(Empresa(), Sindicato()));
}

// Shared by ZPField9 for the sections and ZPField8 for the associates.
void TFrmBpSindi::ZPField9Click(QObject *Sender)
{
    if (auto *b = qobject_cast<TZPField *>(Sender))
        Capturar(*b, BpSindiSql::NodosArbol(Empresa()));
}

// ---------------------------------------------------------------------------
// The grids' ellipsis buttons, the periods' form/table toggle.
// ---------------------------------------------------------------------------
void TFrmBpSindi::DBGridEditButtonClick(QObject *Sender)
{
    auto *grid = qobject_cast<TZeltaDBgrid *>(Sender);
    if (!grid)
        return;
    // Checked against the column count before it is used as an index, because a grid may have no
    // column selected.
    const int column = grid->SelectedIndex();
    if (column < 0 || column >= grid->Columns().Count())
        return;
    const QString destino = EllipsisDestino(grid->objectName(), grid->Columns()[column].FieldName());
    if (destino.isEmpty())
        return;
    // The type of the control found decides the action. In DBGrid3 the column FEC_POSE gives
    // "ZsFecha5": no TZPField has that name, so the second search finds the date button and clicks
    // it.
    if (auto *lupa = findChild<TZPField *>(destino))
        lupa->Click();
    else if (auto *fecha = findChild<TZsFecha *>(destino))
        fecha->Click();
}

void TFrmBpSindi::SpdFormaTablaClick(QObject *)
{
    // isHidden reports the grid's own flag. Using isVisible would also give false while another
    // tab is in front, and the toggle would then misread the current view.
    const bool tabla = DBGrid7->isHidden();
    DBGrid7->setVisible(tabla);
    PnlVigencia->setVisible(!tabla);
    if (tabla)
        DBGrid7->setFocus();
}

// ---------------------------------------------------------------------------
// Loading the associates from the server.
// ---------------------------------------------------------------------------
void TFrmBpSindi::BtnCargarAsociadosClick(QObject *)
{
    // Shown and painted at once: the server call below blocks the event loop, so an ordinary
    // update would not reach the screen until the load was over.
    PnlProgres->show();
    PnlProgres->repaint();
    // Hides the panel on any way out of the method, exceptions included. Its destructor runs at
    // the end of the method, so the panel is still visible behind the closing message.
    struct Ocultar {
        QWidget *panel;
        ~Ocultar() { panel->hide(); }
    } ocultar{PnlProgres};
    try {
        TDataSet &sindi = Dtm.QryBpSindi;
        // The server reads these by position: company, entity, union, user. The order must not
        // change on one side alone.
        const VariantArray solicitud{StrToInt(gStEmpresa), sindi.FieldByName(QStringLiteral("COD_ENTI")).AsInteger(),
                                     sindi.FieldByName(QStringLiteral("RMT_SIND")).AsInteger(), gStUsuario};
        // The second argument starts as an empty array and is where the server leaves its answer;
        // on failure its first element is read as the error text.
        VariantArray args{Variant(solicitud), Variant(VariantArray{})};
        const bool ok = DCOMCnction.AppServer().Call(QStringLiteral("CargarAsociados"), args).toBool();
        if (!ok) {
            // An answer without elements gives an exception with an empty text instead of reading
            // past the end of the array.
            const VariantArray &resultado = args[1].toArray();
            throw Exception(resultado.empty() ? QString() : resultado[0].toString());
        }
        // The server wrote the associates directly to its tables, so the details are read again
        // before the user is told that the load has finished.
        Dtm.CargarDetalle();
        Prompt::message(QString(), QStringLiteral("Carga Terminada"), TMsgDlgType::Information, mbOK);
    } catch (const Exception &e) {
        // Both a refusal by the server, thrown above, and a failure of the call itself arrive here
        // and are shown with the same prefix. Exceptions that do not derive from Exception pass on
        // to the guard around the click.
        Prompt::message(QString(), QStringLiteral("Cli: ") + e.message(), TMsgDlgType::Error, mbOK);
    }
}
