/*
 * Runs a modal query-by-example dialog in which the user types a condition per field, sets filters
 * and ordering, and saves or reloads queries. FboGn_LlamarQBE loads FModelo through Preparar,
 * blocks in exec() and collects the outcome with Terminar. FModelo holds the state: handlers pass
 * changes to it and the Mostrar methods copy it back into the controls. FLlenando is raised while
 * code fills cells and check boxes, so their change signals are not taken for user input. The
 * Aceptar buttons and the Enter key both go through Aceptar() and then accept(), where the model
 * can refuse to close.
 */
#include "qbe/UGNDLG.h"

#include "controls/DateText.h"
#include "controls/ZsCmCod.h"
#include "controls/ZsFecha.h"
#include "platform/Application.h"
#include "platform/SysUtils.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

using namespace qbe;

namespace {

// Column order of StringGrid1. The header list and the width table in ConstruirGeneral follow the
// same order by position, so a new column has to be added in all three places.
enum CriteriaColumn { ColDescripcion = 0, ColExpresion = 1, ColTipo = 2, ColCampo = 3 };

const char *const kCaption = "ZELTA QBE - Query by Example Ver 17.0.1.1";

// The cell editor of the grids: reports every keystroke (the model always
// holds what is typed) and opens the operator menu on a right click.
class QbeCellDelegate : public QStyledItemDelegate {
public:
    // Called with the cell and the full editor text on each user edit; may be left empty, in which
    // case typing just stays in the editor until it is committed.
    std::function<void(const QModelIndex &, const QString &)> onEdited;
    // Receives the editor and the click position already converted to global coordinates, ready
    // for QMenu::popup.
    std::function<void(QLineEdit *, const QPoint &)> onMenu;

    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        // CustomContextMenu replaces the standard cut and paste menu of QLineEdit with the signal
        // that is connected below.
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        // A persistent index follows its cell when rows are inserted or removed and turns invalid
        // when the cell goes away; a plain QModelIndex kept in the lambda could point at the wrong
        // row.
        const QPersistentModelIndex at(index);
        // textEdited fires for typing but not for setText, so text that PonerCondicion or
        // MenuOperadorClick puts into an open editor does not come back through onEdited. The
        // editor is also the context object, which ends the connection when the editor is
        // destroyed.
        QObject::connect(editor, &QLineEdit::textEdited, editor, [this, at](const QString &text) {
            if (onEdited && at.isValid())
                onEdited(at, text);
        });
        QObject::connect(editor, &QWidget::customContextMenuRequested, editor, [this, editor](const QPoint &pos) {
            if (onMenu)
                onMenu(editor, editor->mapToGlobal(pos));
        });
        return editor;
    }
};

// Leaves out ItemIsEditable, so the cell can be selected and made current but none of the grid's
// edit triggers opens an editor on it.
QTableWidgetItem *fixedItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// Counterpart of fixedItem for the expression columns; the added ItemIsEditable flag is what lets
// the QbeCellDelegate editor open.
QTableWidgetItem *editableItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    return item;
}

// Shared set-up of the three grids. It starts with no rows, takes the column count from the
// headers and installs a QbeCellDelegate, which delegateOf relies on.
TZQbeGrid *makeGrid(QWidget *parent, const QString &name, const QStringList &headers)
{
    auto *grid = new TZQbeGrid(0, int(headers.size()), parent);
    grid->setObjectName(name);
    grid->setAccessibleName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    // Row height comes from the font, so rows grow with it: a font 15 pixels high gives rows of
    // 21.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Typing on a selected cell starts the edit at once, as do a double click, a click on the
    // already selected cell and the platform's edit key.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A view does not take ownership of its delegate; the grid is passed as parent so that the
    // delegate is destroyed with it.
    grid->setItemDelegate(new QbeCellDelegate(grid));
    return grid;
}

// The static cast holds only for grids created by makeGrid. QbeCellDelegate has no Q_OBJECT macro,
// so qobject_cast cannot be used to check the type.
QbeCellDelegate *delegateOf(TZQbeGrid *grid)
{
    return static_cast<QbeCellDelegate *>(grid->itemDelegate());
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint = {})
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and would take over
    // the default role on receiving focus. Turning it off leaves that role to the button that gets
    // setDefault.
    button->setAutoDefault(false);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

// Two standard icons of the current style tell the loaded query from the others: the apply mark
// for the loaded one, a plain file for the rest.
QIcon historyIcon(bool loaded)
{
    return QApplication::style()->standardIcon(loaded ? QStyle::SP_DialogApplyButton : QStyle::SP_FileIcon);
}

// The filters of both tables lie in one sequence, contracts first. A grid row becomes an index by
// adding this offset: contracts row 2 is index 2, employees row 2 is index kContractFilterCount +
// 2.
int filterOffset(QbeFilterTable table)
{
    return table == QbeFilterTable::Contracts ? 0 : kContractFilterCount;
}

// Number of filters, and therefore of grid rows, for one table. Together with filterOffset it
// marks out that table's slice of the shared sequence.
int filterCount(QbeFilterTable table)
{
    return table == QbeFilterTable::Contracts ? kContractFilterCount : kEmployeeFilterCount;
}

} // namespace

// ---------------------------------------------------------------------------
// TZQbeGrid
// ---------------------------------------------------------------------------
QLineEdit *TZQbeGrid::Editor() const
{
    // state() is protected in QAbstractItemView, which is why this check lives in the grid class.
    // Outside an edit the result is null, and callers use that to choose between the editor text
    // and the stored text.
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    return qobject_cast<QLineEdit *>(indexWidget(currentIndex()));
}

// Ends an edit in progress and keeps its text; does nothing when no editor is open.
void TZQbeGrid::CommitEditor()
{
    if (QLineEdit *editor = Editor()) {
        // Commit comes before close: once the editor is closed, its text can no longer be written
        // to the cell. NoHint keeps the view from opening an editor on a neighbouring cell.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// ---------------------------------------------------------------------------
// TZQBE
// ---------------------------------------------------------------------------
TZQBE::TZQBE(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ZQBE"));
    Construir();
}

TZQBE::~TZQBE() = default;

// Builds the window in a fixed order. ConstruirConsultas attaches the operator menu to StringGrid1
// as well as to its own grids, so ConstruirGeneral has to run before it.
void TZQBE::Construir()
{
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    setFont(f);
    setToolTip(QStringLiteral("Escriba las letras del Campo que esta buscando "));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The pages are created without a parent; addTab reparents them to the tab widget, which then
    // owns them.
    TabGeneral = new QWidget;
    TabGeneral->setObjectName(QStringLiteral("TabGeneral"));
    TabConsultas = new QWidget;
    TabConsultas->setObjectName(QStringLiteral("TabConsultas"));
    PageControl1->addTab(TabGeneral, QStringLiteral("&General"));
    PageControl1->addTab(TabConsultas, QStringLiteral("&Consultas"));
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    main->addWidget(PageControl1);

    ConstruirMenu();
    ConstruirGeneral();
    ConstruirConsultas();

    // The date control stays hidden and is driven from code: StringGrid1DblClick calls its Click()
    // and then reads Fecha().
    FechaQBE = new TZsFecha(this);
    FechaQBE->setObjectName(QStringLiteral("FechaQBE"));
    FechaQBE->hide();

    resize(636, 366);
    setMinimumSize(636, 366);
}

void TZQBE::ConstruirMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The operator index i is the common key of OperatorMenuText, OperatorListText and
    // OperatorCode, so menu entry and combo entry i mean the same operator. The lambda captures it
    // by value because the loop variable is gone when the action fires.
    for (int i = 0; i < kOperatorCount; ++i) {
        QAction *action = PopupMenu1->addAction(OperatorMenuText(i));
        action->setObjectName(QStringLiteral("MnuOperador%1").arg(i));
        connect(action, &QAction::triggered, this,
                [this, i] { Application().guard([this, i] { MenuOperadorClick(i); }, this); });
    }
    MnuFormatoFecha = PopupMenu1->addMenu(QStringLiteral("Formato Fecha"));
    MnuFormatoFecha->setObjectName(QStringLiteral("MnuFormatoFecha"));
    for (const QString &format : QbeDateFormats()) {
        QAction *action = MnuFormatoFecha->addAction(format);
        // The caption of the entry is itself the format handed to the model, so changing the text
        // shown here changes the date format as well.
        connect(action, &QAction::triggered, this, [this, action] { MenuFormatoClick(action->text()); });
    }
}

void TZQBE::ConstruirGeneral()
{
    StringGrid1 = makeGrid(TabGeneral, QStringLiteral("StringGrid1"),
                           {QStringLiteral("DESCRIPCION"), QStringLiteral("EXPRESION QBE"), QStringLiteral("TIPO"),
                            QStringLiteral("CAMPO")});
    StringGrid1->setToolTip(QString::fromUtf8("Indique aquí las condiciones o filtros para realizar la consulta"));
    const int widths[] = {180, 200, 29, 97};
    for (int c = 0; c < 4; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    // The last column takes whatever width is left, so its entry in the width table is just a
    // starting value.
    StringGrid1->horizontalHeader()->setStretchLastSection(true);

    Edit1 = new QLineEdit(TabGeneral);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(QStringLiteral("Buscar campo"));
    Edit1->setPlaceholderText(QStringLiteral("Buscar campo"));
    CmbOperadores = new TZsCmbCodigo(TabGeneral);
    CmbOperadores->setObjectName(QStringLiteral("CmbOperadores"));
    CmbOperadores->setToolTip(QStringLiteral("Condiciones posibles para filtro"));
    // Two parallel lists: position i of the items and position i of the codes must belong to the
    // same operator, hence the single loop that fills both.
    QStringList items, codes;
    for (int i = 0; i < kOperatorCount; ++i) {
        items << OperatorListText(i);
        codes << OperatorCode(i);
    }
    CmbOperadores->SetItems(items);
    CmbOperadores->SetCodigos(codes);
    // With no entry selected the combo shows its placeholder text. The activated signal connected
    // below reacts to user choices, so setting the index from code does not alter a condition.
    CmbOperadores->setCurrentIndex(-1);
    CmbOperadores->setPlaceholderText(QStringLiteral("Condiciones posibles para filtro"));
    CmbOperadores->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 8));

    BtnAceptar = makeButton(TabGeneral, QStringLiteral("BtnAceptar"), QStringLiteral("Aceptar"),
                            QString::fromUtf8("Aceptar Selección"));
    // The button Enter stands for (the dialog takes Enter from any field).
    BtnAceptar->setDefault(true);
    BtnCancelar = makeButton(TabGeneral, QStringLiteral("BtnCancelar"), QStringLiteral("Cancelar"));
    BtnOrdenar = makeButton(TabGeneral, QStringLiteral("BtnOrdenar"), QStringLiteral("Ordenar"),
                            QStringLiteral("Digitar Criterios de Orden"));
    BtnLimpiar = makeButton(TabGeneral, QStringLiteral("BtnLimpiar"), QStringLiteral("Limpiar"));
    BtnAyuda = makeButton(TabGeneral, QStringLiteral("BtnAyuda"), QStringLiteral("Ayuda"),
                          QStringLiteral("Ayuda Acerca de QBE"));

    PnlOrdenamiento = new QGroupBox(QStringLiteral("Campos Ordenamiento"), TabGeneral);
    PnlOrdenamiento->setObjectName(QStringLiteral("PnlOrdenamiento"));
    ListBoxO = new QListWidget(PnlOrdenamiento);
    ListBoxO->setObjectName(QStringLiteral("ListBoxO"));
    ListBoxO->setToolTip(QStringLiteral("Campos sobre los cuales se va a ordenar"));
    ListBoxO->setAccessibleName(QStringLiteral("Campos Ordenamiento"));
    RadioGroup1 = new QGroupBox(PnlOrdenamiento);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setToolTip(QStringLiteral("Seleccione el(los) campos de ordenamiento"));
    RdbAsc = new QRadioButton(QStringLiteral("Asc"), RadioGroup1);
    RdbAsc->setObjectName(QStringLiteral("RdbAsc"));
    RdbDesc = new QRadioButton(QStringLiteral("Desc"), RadioGroup1);
    RdbDesc->setObjectName(QStringLiteral("RdbDesc"));
    // Ascending is the initial direction. BtnOrdenarClick and RadioGroup1Click read just RdbDesc,
    // taking an unchecked RdbDesc as ascending.
    RdbAsc->setChecked(true);
    auto *radios = new QHBoxLayout(RadioGroup1);
    radios->setContentsMargins(4, 2, 4, 2);
    radios->addWidget(RdbAsc);
    radios->addWidget(RdbDesc);
    BtnAumentar = makeButton(PnlOrdenamiento, QStringLiteral("BtnAumentar"), QStringLiteral("Aumentar Prioridad"));
    BtnEliminar = makeButton(PnlOrdenamiento, QStringLiteral("BtnEliminar"), QStringLiteral("Eliminar Elemento"));
    BtnDisminuir =
        makeButton(PnlOrdenamiento, QStringLiteral("BtnDisminuir"), QStringLiteral("Disminuir Prioridad"));
    auto *orderButtons = new QVBoxLayout;
    orderButtons->setSpacing(2);
    orderButtons->addWidget(RadioGroup1);
    orderButtons->addWidget(BtnAumentar);
    orderButtons->addWidget(BtnEliminar);
    orderButtons->addWidget(BtnDisminuir);
    auto *order = new QHBoxLayout(PnlOrdenamiento);
    order->setContentsMargins(4, 4, 4, 4);
    order->addWidget(ListBoxO, 1);
    order->addLayout(orderButtons);

    PnlHistorial = new QGroupBox(QStringLiteral("Historial Consultas"), TabGeneral);
    PnlHistorial->setObjectName(QStringLiteral("PnlHistorial"));
    LstVwConsulta = new QListWidget(PnlHistorial);
    LstVwConsulta->setObjectName(QStringLiteral("LstVwConsulta"));
    LstVwConsulta->setViewMode(QListView::ListMode);
    LstVwConsulta->setIconSize(QSize(16, 16));
    // The items carry the editable flag, yet no click or key starts an edit. Renaming begins with
    // editItem in RenombrarClick, which first stores the old name that LstVwConsultaEdited needs.
    LstVwConsulta->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LstVwConsulta->setContextMenuPolicy(Qt::CustomContextMenu);
    LstVwConsulta->setAccessibleName(QStringLiteral("Historial Consultas"));
    BtnNuevaConsulta = makeButton(PnlHistorial, QStringLiteral("BtnNuevaConsulta"), QStringLiteral("Nueva"),
                                  QStringLiteral("Nueva Consulta"));
    BtnAnteriorConsulta = makeButton(PnlHistorial, QStringLiteral("BtnAnteriorConsulta"), QStringLiteral("Anterior"),
                                     QStringLiteral("Anterior Consulta"));
    BtnSiguienteConsulta = makeButton(PnlHistorial, QStringLiteral("BtnSiguienteConsulta"), QStringLiteral("Siguiente"),
                                      QStringLiteral("Siguiente Consulta"));
    BtnBorrarConsulta = makeButton(PnlHistorial, QStringLiteral("BtnBorrarConsulta"), QStringLiteral("Borrar"),
                                   QStringLiteral("Borrar Consulta"));
    // The short captions lean on the group title for their meaning; the accessible name uses the
    // longer hint, so "Anterior" is announced as "Anterior Consulta".
    for (QPushButton *b : {BtnNuevaConsulta, BtnAnteriorConsulta, BtnSiguienteConsulta, BtnBorrarConsulta})
        b->setAccessibleName(b->toolTip());
    PopupConsultas = new QMenu(this);
    PopupConsultas->setObjectName(QStringLiteral("PopupConsultas"));
    QAction *renombrar = PopupConsultas->addAction(QStringLiteral("Renombrar"));
    QAction *borrar = PopupConsultas->addAction(QStringLiteral("Borrar"));
    auto *historyButtons = new QGridLayout;
    historyButtons->setSpacing(2);
    historyButtons->addWidget(BtnNuevaConsulta, 0, 0);
    historyButtons->addWidget(BtnBorrarConsulta, 0, 1);
    historyButtons->addWidget(BtnAnteriorConsulta, 1, 0);
    historyButtons->addWidget(BtnSiguienteConsulta, 1, 1);
    // Tab reads the buttons row by row.
    setTabOrder(BtnNuevaConsulta, BtnBorrarConsulta);
    setTabOrder(BtnBorrarConsulta, BtnAnteriorConsulta);
    setTabOrder(BtnAnteriorConsulta, BtnSiguienteConsulta);
    auto *history = new QVBoxLayout(PnlHistorial);
    history->setContentsMargins(4, 4, 4, 4);
    history->addWidget(LstVwConsulta, 1);
    history->addLayout(historyButtons);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {BtnAceptar, BtnCancelar, BtnOrdenar, BtnLimpiar, BtnAyuda})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *search = new QHBoxLayout;
    search->addWidget(Edit1, 1);
    search->addWidget(CmbOperadores, 1);
    auto *left = new QVBoxLayout;
    left->addWidget(StringGrid1, 1);
    left->addLayout(search);
    auto *top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(buttons);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(PnlOrdenamiento, 3);
    bottom->addWidget(PnlHistorial, 2);
    auto *page = new QVBoxLayout(TabGeneral);
    page->setContentsMargins(4, 4, 4, 4);
    page->addLayout(top, 1);
    page->addLayout(bottom);
    PnlOrdenamiento->setMaximumHeight(128);
    PnlHistorial->setMaximumHeight(128);

    // Handlers.
    auto guarded = [this](auto f) { return [this, f](auto &&...) { Application().guard(f, this); }; };
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString &t) { Edit1Change(t); });
    connect(CmbOperadores, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { Application().guard([this, i] { CmbOperadoresChange(i); }, this); });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        Application().guard([this, r, c] { StringGrid1DblClick(r, c); }, this);
    });
    // Two routes lead to CondicionEditada. This one passes on each keystroke, so the model is
    // current while the editor is still open; itemChanged below covers the text being committed to
    // the cell.
    delegateOf(StringGrid1)->onEdited = [this](const QModelIndex &at, const QString &text) {
        if (at.column() == ColExpresion)
            CondicionEditada(at.row(), text);
    };
    connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Without the FLlenando check, filling the grid from the model would send the same texts
        // straight back into the model. Changes in the other columns are ignored.
        if (!FLlenando && item->column() == ColExpresion)
            CondicionEditada(item->row(), item->text());
    });
    connect(BtnAceptar, &QPushButton::clicked, this, guarded([this] { Aceptar(true); }));
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnOrdenar, &QPushButton::clicked, this, guarded([this] { BtnOrdenarClick(); }));
    connect(BtnLimpiar, &QPushButton::clicked, this, guarded([this] { BtnLimpiarClick(); }));
    // clicked is raised by the user's action and not by setChecked, so changing the radio state
    // from code leaves the stored directions alone.
    connect(RdbAsc, &QRadioButton::clicked, this, guarded([this] { RadioGroup1Click(); }));
    connect(RdbDesc, &QRadioButton::clicked, this, guarded([this] { RadioGroup1Click(); }));
    connect(BtnAumentar, &QPushButton::clicked, this, guarded([this] { BtnAumentarClick(); }));
    connect(BtnDisminuir, &QPushButton::clicked, this, guarded([this] { BtnDisminuirClick(); }));
    connect(BtnEliminar, &QPushButton::clicked, this, guarded([this] { BtnEliminarClick(); }));
    connect(LstVwConsulta, &QListWidget::itemClicked, this, guarded([this] { LstVwConsultaClick(); }));
    connect(LstVwConsulta, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        Application().guard([this, item] { LstVwConsultaEdited(item); }, this);
    });
    // For a scroll area the signal gives the position relative to the viewport, so it is the
    // viewport and not the list that maps it to the screen.
    connect(LstVwConsulta, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupConsultas->popup(LstVwConsulta->viewport()->mapToGlobal(pos)); });
    connect(renombrar, &QAction::triggered, this, guarded([this] { RenombrarClick(); }));
    connect(borrar, &QAction::triggered, this, guarded([this] { BtnBorrarConsultaClick(); }));
    connect(BtnNuevaConsulta, &QPushButton::clicked, this, guarded([this] { BtnNuevaConsultaClick(); }));
    connect(BtnAnteriorConsulta, &QPushButton::clicked, this, guarded([this] { BtnPasoConsultaClick(-1); }));
    connect(BtnSiguienteConsulta, &QPushButton::clicked, this, guarded([this] { BtnPasoConsultaClick(+1); }));
    connect(BtnBorrarConsulta, &QPushButton::clicked, this, guarded([this] { BtnBorrarConsultaClick(); }));
}

void TZQBE::ConstruirConsultas()
{
    auto *notice1 = new QLabel(
        QStringLiteral("Al realizar este tipo de filtros no es posible realizar modificaciones a los datos "
                       "seleccionados."),
        TabConsultas);
    auto *notice2 = new QLabel(
        QStringLiteral("Para realizar modificaciones a los datos por favor realice nuevamente QBE sin "
                       "seleccionar algun filtro o utilice el boton de Seleccionar Dato que se encuentra en la "
                       "forma principal."),
        TabConsultas);
    notice1->setObjectName(QStringLiteral("LblAviso1"));
    notice2->setObjectName(QStringLiteral("LblAviso2"));
    // Both labels get the same 610 by 30 box at the top of the page; the second is then moved to y
    // = 34, right below the first one, which covers y = 4 to 33.
    for (QLabel *l : {notice1, notice2}) {
        l->setWordWrap(true);
        l->setGeometry(7, 4, 610, 30);
    }
    notice2->move(7, 34);

    GrpEstado = new QGroupBox(QStringLiteral("  Realizar Filtro por  "), TabConsultas);
    GrpEstado->setObjectName(QStringLiteral("GrpEstado"));
    GrpEstado->setGeometry(7, 72, 150, 150);
    auto *status = new QVBoxLayout(GrpEstado);
    // Each entry holds the address of a member pointer, so the loop can both create the check box
    // and store it. The letters must match those in the status table of MostrarFiltros, which sets
    // the same boxes from the model.
    const struct {
        QCheckBox **box;
        const char *name;
        const char *caption;
        char letter;
    } boxes[] = {
        {&ChkActivos, "ChkActivos", "Activos", 'A'},
        {&ChkInactivos, "ChkInactivos", "Inactivos", 'I'},
        {&ChkPensionados, "ChkPensionados", "Pensionados", 'P'},
        {&ChkJubilados, "ChkJubilados", "Jubilados", 'J'},
        {&ChkBeneficiarios, "ChkBeneficiarios", "Beneficiarios", 'B'},
    };
    for (const auto &b : boxes) {
        auto *box = new QCheckBox(QString::fromLatin1(b.caption), GrpEstado);
        box->setObjectName(QString::fromLatin1(b.name));
        status->addWidget(box);
        *b.box = box;
        // The letter is copied into the lambda, since the table is local to this method and does
        // not outlive it.
        const QChar letter = QLatin1Char(b.letter);
        connect(box, &QCheckBox::toggled, this, [this, letter](bool on) {
            if (!FLlenando)
                ChkEstadoClick(letter, on);
        });
    }

    PageFiltros = new QTabWidget(TabConsultas);
    PageFiltros->setObjectName(QStringLiteral("PageFiltros"));
    TabContratos = new QWidget;
    TabContratos->setObjectName(QStringLiteral("TabContratos"));
    TabBiodata = new QWidget;
    TabBiodata->setObjectName(QStringLiteral("TabBiodata"));
    PageFiltros->addTab(TabContratos, QStringLiteral("Contratos"));
    PageFiltros->addTab(TabBiodata, QStringLiteral("Biodata"));

    const QStringList headers = {QStringLiteral("DESCRIPCION"), QStringLiteral("EXPRESION QBE")};
    ChkFiltroContratos = new QCheckBox(QStringLiteral("Realizar Filtros"), TabContratos);
    ChkFiltroContratos->setObjectName(QStringLiteral("ChkFiltroContratos"));
    GrdContratos = makeGrid(TabContratos, QStringLiteral("GrdContratos"), headers);
    ChkFiltroBiodata = new QCheckBox(QStringLiteral("Realizar Filtros"), TabBiodata);
    ChkFiltroBiodata->setObjectName(QStringLiteral("ChkFiltroBiodata"));
    GrdBiodata = makeGrid(TabBiodata, QStringLiteral("GrdBiodata"), headers);
    // This table copies the pointer values, unlike the one for the status boxes, so pages, check
    // boxes and grids have to exist before it is initialised.
    const struct {
        QWidget *page;
        QCheckBox *box;
        TZQbeGrid *grid;
        QbeFilterTable table;
    } pages[] = {{TabContratos, ChkFiltroContratos, GrdContratos, QbeFilterTable::Contracts},
                 {TabBiodata, ChkFiltroBiodata, GrdBiodata, QbeFilterTable::Employees}};
    for (const auto &p : pages) {
        // The rows are fixed here, one for each filter of the table, and later redraws just
        // replace cell texts. MostrarFiltros and MenuOperadorClick dereference item(r, ...) on the
        // strength of these cells being present. They are also filled before itemChanged is
        // connected, so the blank texts do not reach FiltroEditado.
        p.grid->setRowCount(filterCount(p.table));
        for (int r = 0; r < filterCount(p.table); ++r) {
            p.grid->setItem(r, 0, fixedItem(QString()));
            p.grid->setItem(r, 1, editableItem(QString()));
        }
        p.grid->setColumnWidth(0, 160);
        p.grid->horizontalHeader()->setStretchLastSection(true);
        auto *layout = new QVBoxLayout(p.page);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(p.box);
        layout->addWidget(p.grid, 1);
        const QbeFilterTable table = p.table;
        TZQbeGrid *grid = p.grid;
        // The FLlenando check separates the user's click from the setChecked in MostrarFiltros.
        // Without it a click would lead to MostrarFiltros, whose own changes could re-enter
        // ChkFiltroClick.
        connect(p.box, &QCheckBox::toggled, this, [this, table](bool on) {
            if (!FLlenando)
                ChkFiltroClick(table, on);
        });
        // Same double route as in the criteria grid: keystrokes arrive through the delegate and
        // committed text through itemChanged. Column 1 is the editable expression column.
        delegateOf(grid)->onEdited = [this, table](const QModelIndex &at, const QString &text) {
            if (at.column() == 1)
                FiltroEditado(table, at.row(), text);
        };
        connect(grid, &QTableWidget::itemChanged, this, [this, table](QTableWidgetItem *item) {
            if (!FLlenando && item->column() == 1)
                FiltroEditado(table, item->row(), item->text());
        });
    }

    BtnAceptar2 = makeButton(TabConsultas, QStringLiteral("BtnAceptar2"), QStringLiteral("Aceptar"),
                             QString::fromUtf8("Aceptar Selección"));
    BtnCancelar2 = makeButton(TabConsultas, QStringLiteral("BtnCancelar2"), QStringLiteral("Cancelar"));
    BtnAceptar2->setGeometry(7, 240, 75, 25);
    BtnCancelar2->setGeometry(7, 270, 75, 25);
    connect(BtnAceptar2, &QPushButton::clicked, this, [this] { Application().guard([this] { Aceptar(true); }, this); });
    connect(BtnCancelar2, &QPushButton::clicked, this, &QDialog::reject);

    // The operator menu on every grid and on every cell editor.
    for (TZQbeGrid *grid : {StringGrid1, GrdContratos, GrdBiodata}) {
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &pos) {
            // The grid is remembered because the menu entry fires later, when keyboard focus may
            // lie outside the grids; GridConFoco falls back on this pointer.
            FMenuGrid = grid;
            PopupMenu1->popup(grid->viewport()->mapToGlobal(pos));
        });
        delegateOf(grid)->onMenu = [this, grid](QLineEdit *, const QPoint &global) {
            FMenuGrid = grid;
            PopupMenu1->popup(global);
        };
    }
}

// ---------------------------------------------------------------------------
// Entry
// ---------------------------------------------------------------------------
bool TZQBE::FboGn_LlamarQBE(bool pBoBiEmple, bool pBoNmContr, bool pBoPermiteFiltro, const QString &pStTabla,
                            QbeFilters &pFiltros, QbeFieldRecords &pArCampos, int pSiCantCampos, int pSiWhere,
                            QString &pStResultado, int pSiRestringido, int /*pSiPregTodo*/,
                            const QString &pStFormatoFecha)
{
    QbeDialogInput input;
    input.biEmple = pBoBiEmple;
    input.nmContr = pBoNmContr;
    input.permiteFiltro = pBoPermiteFiltro;
    input.tabla = pStTabla;
    input.filters = pFiltros;
    // Clamps the requested count to the records present: with 3 records, a count of 5 yields 3 and
    // a count of -1 yields none.
    input.campos = pArCampos.mid(0, qMax(0, qMin(pSiCantCampos, int(pArCampos.size()))));
    input.whereFlag = pSiWhere;
    // Only the value 1 switches the restriction on; other non-zero numbers count as off.
    input.restringido = pSiRestringido == 1;
    input.formatoFecha = pStFormatoFecha;
    Preparar(input);

    const bool accepted = exec() == QDialog::Accepted;

    // Terminar works on a copy of the full list. Records beyond the requested count were not given
    // to the model and go back to the caller unchanged.
    QbeFieldRecords campos = pArCampos;
    const QString fragment = Terminar(accepted, pFiltros, campos);
    if (accepted) {
        pArCampos = campos;
        pStResultado += fragment;
    }
    return accepted;
}

// Loads the model and brings the window in line with it. Iniciar has to come first, since the
// fills, the saved query list and the layout below are all read from FModelo.
void TZQBE::Preparar(const QbeDialogInput &input)
{
    const QWidget *owner = parentWidget();
    // The model also receives the run-time class name of the owner widget, or an empty string when
    // the dialog has no parent.
    FModelo.Iniciar(input, owner ? QString::fromLatin1(owner->metaObject()->className()) : QString());
    MostrarModelo();
    SetupConsultas();

    const QbeFilterLayout &layout = FModelo.Layout();
    // Pages are hidden rather than removed, so the indexOf lookups keep working and a later call
    // to Preparar can show them again.
    PageControl1->setTabVisible(PageControl1->indexOf(TabConsultas), layout.consultasPage);
    PageFiltros->setTabVisible(PageFiltros->indexOf(TabContratos), layout.contratosPage);
    PageFiltros->setTabVisible(PageFiltros->indexOf(TabBiodata), layout.biodataPage);
    GrpEstado->setVisible(layout.statusGroup);
    PageFiltros->setGeometry(layout.pagesLeft, 72, layout.pagesWidth, 230);
    GrdBiodata->setFixedWidth(layout.biodataWidth);
    GrdBiodata->setColumnWidth(1, layout.biodataValueWidth);
    // The description column gets what the value column leaves, less 4 pixels: a grid width of 300
    // with a value width of 120 gives 176.
    GrdBiodata->setColumnWidth(0, layout.biodataWidth - layout.biodataValueWidth - 4);
    PageControl1->setCurrentWidget(TabGeneral);
}

// Collects the outcome once the dialog has closed. It returns the fragment from the model, or an
// empty string if the dialog was not accepted.
QString TZQBE::Terminar(bool accepted, QbeFilters &filtros, QbeFieldRecords &campos)
{
    QString fragment;
    if (accepted) {
        fragment = FModelo.Aceptar();
        const QbeFieldRecords &done = FModelo.Campos();
        // Results are matched by position, so the model must keep its records in the order it
        // received them. The loop stops at the shorter list, and just the expression is copied,
        // leaving the other members of each record alone.
        for (int i = 0; i < done.size() && i < campos.size(); ++i)
            campos[i].expression = done[i].expression;
    }
    const QbeFilters &state = FModelo.Filtros();
    // This part runs for cancelled dialogs too, so the caller sees the filter state of the model
    // as it was left. The status letters are cut to kMaxText characters.
    filtros.statusLetters = state.statusLetters.left(kMaxText);
    filtros.contractFilters = state.contractFilters;
    filtros.employeeFilters = state.employeeFilters;
    filtros.values = state.values;
    return fragment;
}

// ---------------------------------------------------------------------------
// Showing the model
// ---------------------------------------------------------------------------
void TZQBE::MostrarModelo()
{
    MostrarCriterios();
    MostrarFiltros();
    MostrarOrdenamiento();
}

// Rebuilds the criteria grid with new items. setItem deletes the item it replaces, so an item
// pointer taken before this call must not be used afterwards.
void TZQBE::MostrarCriterios()
{
    // FLlenando is a plain flag and not a counter: a method that lowers it also ends the
    // protection of its caller. Do not call one filling method from within another one's filling
    // section.
    FLlenando = true;
    StringGrid1->setRowCount(FModelo.RowCount());
    // The description cell shows its own full text as hint, which helps when the column is too
    // narrow; the other cells repeat the hint of the grid.
    const QString hint = StringGrid1->toolTip();
    for (int r = 0; r < FModelo.RowCount(); ++r) {
        const QbeCriteriaRow &row = FModelo.Row(r);
        QTableWidgetItem *description = fixedItem(FModelo.Description(r));
        description->setToolTip(FModelo.Description(r));
        StringGrid1->setItem(r, ColDescripcion, description);
        QTableWidgetItem *condition = editableItem(row.condition);
        condition->setToolTip(hint);
        StringGrid1->setItem(r, ColExpresion, condition);
        QTableWidgetItem *type = fixedItem(row.type);
        type->setToolTip(hint);
        StringGrid1->setItem(r, ColTipo, type);
        QTableWidgetItem *field = fixedItem(row.fieldName);
        field->setToolTip(hint);
        StringGrid1->setItem(r, ColCampo, field);
    }
    FLlenando = false;
}

// Copies filter switches, filter values and status letters from the model to the second page. It
// reuses the cells made in ConstruirConsultas and is called again after a filter switch or a
// clear.
void TZQBE::MostrarFiltros()
{
    FLlenando = true;
    const struct {
        TZQbeGrid *grid;
        QCheckBox *box;
        QbeFilterTable table;
    } kinds[] = {{GrdContratos, ChkFiltroContratos, QbeFilterTable::Contracts},
                 {GrdBiodata, ChkFiltroBiodata, QbeFilterTable::Employees}};
    for (const auto &k : kinds) {
        const bool on = FModelo.FiltroActivo(k.table);
        k.box->setChecked(on);
        // A table whose filter is off stays visible but takes no input, and its background changes
        // to the button colour to show it.
        k.grid->setEnabled(on);
        QPalette pal = k.grid->palette();
        pal.setColor(QPalette::Base, on ? palette().color(QPalette::ToolTipBase) : palette().color(QPalette::Button));
        k.grid->setPalette(pal);
        for (int r = 0; r < filterCount(k.table); ++r) {
            // Index into the shared filter sequence; description and value are both looked up with
            // it, so they stay on the same row.
            const int index = filterOffset(k.table) + r;
            k.grid->item(r, 0)->setText(QString::fromUtf8(kQbeFilters[std::size_t(index)].description));
            k.grid->item(r, 1)->setText(FModelo.FilterValue(index));
        }
    }
    const struct {
        QCheckBox *box;
        char letter;
    } status[] = {{ChkActivos, 'A'}, {ChkInactivos, 'I'}, {ChkPensionados, 'P'}, {ChkJubilados, 'J'},
                  {ChkBeneficiarios, 'B'}};
    for (const auto &s : status)
        s.box->setChecked(FModelo.Status(QLatin1Char(s.letter)));
    FLlenando = false;
}

// Rebuilds the order list and selects one entry. An index outside the list, such as -1 or one
// equal to the count, selects nothing, so callers can pass on a position without checking it.
void TZQBE::MostrarOrdenamiento(int select)
{
    ListBoxO->clear();
    ListBoxO->addItems(FModelo.Ordenamiento());
    if (select >= 0 && select < ListBoxO->count())
        ListBoxO->setCurrentRow(select);
}

// Sets a condition from code in the three places that can hold it: the model, the cell and an open
// editor. The row must be valid, since the cell is dereferenced unchecked.
void TZQBE::PonerCondicion(int row, const QString &text)
{
    FModelo.SetCondition(row, text);
    FLlenando = true;
    StringGrid1->item(row, ColExpresion)->setText(text);
    FLlenando = false;
    // When this very cell is being edited, its editor gets the new text too, with the cursor at
    // the end so that typing continues after the inserted part. An editor on another cell is left
    // alone.
    if (QLineEdit *editor = StringGrid1->Editor();
        editor && StringGrid1->currentRow() == row && StringGrid1->currentColumn() == ColExpresion) {
        editor->setText(text);
        editor->setCursorPosition(int(text.size()));
    }
}

// End point of user edits in the criteria grid. Rows the model does not have are ignored.
void TZQBE::CondicionEditada(int row, const QString &text)
{
    if (row >= 0 && row < FModelo.RowCount())
        FModelo.SetCondition(row, text);
}

// Checks the row against its own table before adding the offset; without that, a row past the end
// of the contract filters would land on an employee filter.
void TZQBE::FiltroEditado(QbeFilterTable table, int row, const QString &text)
{
    if (row >= 0 && row < filterCount(table))
        FModelo.SetFilterValue(filterOffset(table) + row, text);
}

// ---------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------
void TZQBE::Edit1Change(const QString &text)
{
    // A negative row means no match; the selection then stays where it was while the user goes on
    // typing.
    const int row = FModelo.Buscar(text);
    if (row < 0)
        return;
    StringGrid1->setCurrentCell(row, ColExpresion);
    StringGrid1->scrollToItem(StringGrid1->item(row, ColExpresion), QAbstractItemView::PositionAtTop);
}

// Applies the chosen operator to the condition of the current row. It needs a current row, and an
// index of -1, meaning no entry, is ignored.
void TZQBE::CmbOperadoresChange(int index)
{
    const int row = StringGrid1->currentRow();
    if (index < 0 || row < 0)
        return;
    // The model works out the new condition; it is then read back and passed to PonerCondicion,
    // which updates the cell and an open editor.
    FModelo.ReemplazarOperador(row, index);
    PonerCondicion(row, FModelo.Row(row).condition);
}

// Finds the grid a menu command is meant for. Focus counts whether it is on the grid itself or on
// a child such as the cell editor; if it is elsewhere, the grid whose menu was opened last is
// used. The caller has to allow for a null result.
TZQbeGrid *TZQBE::GridConFoco() const
{
    for (TZQbeGrid *grid : {StringGrid1, GrdContratos, GrdBiodata}) {
        const QWidget *focus = QApplication::focusWidget();
        if (focus && (focus == grid || grid->isAncestorOf(focus)))
            return grid;
    }
    return FMenuGrid;
}

// Appends the operator's code to the current cell of the target grid: a cell holding 10 becomes 10
// followed by the code. CmbOperadoresChange, by contrast, lets the model replace the operator.
void TZQBE::MenuOperadorClick(int index)
{
    TZQbeGrid *grid = GridConFoco();
    if (!grid || grid->currentRow() < 0)
        return;
    const int row = grid->currentRow();
    const QString code = OperatorCode(index);
    if (grid == StringGrid1) {
        QLineEdit *editor = grid->Editor();
        // Text in an open editor takes precedence over the stored condition, so the code is added
        // to what the user sees at that moment.
        const QString cell = editor ? editor->text() : FModelo.Row(row).condition;
        PonerCondicion(row, cell + code);
        return;
    }
    // StringGrid1 was dealt with above, so a grid that is not GrdContratos can only be GrdBiodata.
    const QbeFilterTable table = grid == GrdContratos ? QbeFilterTable::Contracts : QbeFilterTable::Employees;
    QLineEdit *editor = grid->Editor();
    const QString text = (editor ? editor->text() : grid->item(row, 1)->text()) + code;
    // Does for the filter grids what PonerCondicion does for the criteria: model first, then the
    // cell under FLlenando, then the open editor if there is one.
    FiltroEditado(table, row, text);
    FLlenando = true;
    grid->item(row, 1)->setText(text);
    FLlenando = false;
    if (editor) {
        editor->setText(text);
        editor->setCursorPosition(int(text.size()));
    }
}

void TZQBE::MenuFormatoClick(const QString &caption)
{
    FModelo.SetFormatoFecha(caption);
}

// A double click acts by column: on the expression it adds the field name through the model, on
// the type of a date row it asks for a date. Other cells do nothing here.
void TZQBE::StringGrid1DblClick(int row, int column)
{
    if (row < 0 || row >= FModelo.RowCount())
        return;
    if (column == ColExpresion) {
        FModelo.AgregarNombreCampo(row);
        PonerCondicion(row, FModelo.Row(row).condition);
    } else if (column == ColTipo && FModelo.IsDateRow(row)) {
        FechaQBE->Click();
        const QString picked = FechaQBE->Fecha();
        // FechaDesconocida() is the value that stands for no date; the condition then stays
        // untouched.
        if (picked == FechaDesconocida())
            return;
        const QDate date = StrToDate(picked);
        PonerCondicion(row, FModelo.ConFecha(FModelo.Row(row).condition, date));
    }
}

void TZQBE::BtnOrdenarClick()
{
    // After a successful Ordenar the last entry is selected, so with three entries row 2 becomes
    // current. The radio buttons and priority buttons then act on that entry.
    if (FModelo.Ordenar(StringGrid1->currentRow(), RdbDesc->isChecked()))
        MostrarOrdenamiento(int(FModelo.Ordenamiento().size()) - 1);
}

// Applies the direction to the selected order entry, then rebuilds the list with the same row
// selected, since clearing it drops the selection. With nothing selected the index is -1 and no
// row gets selected.
void TZQBE::RadioGroup1Click()
{
    const int index = ListBoxO->currentRow();
    FModelo.SetDireccion(index, RdbDesc->isChecked());
    MostrarOrdenamiento(index);
}

void TZQBE::BtnAumentarClick()
{
    // Subir returns the row to select after the move, so repeated clicks keep working on the same
    // selection. Bajar is used the same way below.
    MostrarOrdenamiento(FModelo.Subir(ListBoxO->currentRow()));
}

void TZQBE::BtnDisminuirClick()
{
    MostrarOrdenamiento(FModelo.Bajar(ListBoxO->currentRow()));
}

void TZQBE::BtnEliminarClick()
{
    FModelo.Eliminar(ListBoxO->currentRow());
    MostrarOrdenamiento();
}

// Redraws the criteria and the filter page from the cleared model. ListBoxO is not rebuilt here,
// so a change to Limpiar that affects the ordering would also need MostrarOrdenamiento.
void TZQBE::BtnLimpiarClick()
{
    FModelo.Limpiar();
    MostrarCriterios();
    MostrarFiltros();
}

void TZQBE::ChkFiltroClick(QbeFilterTable table, bool checked)
{
    FModelo.SetFiltroActivo(table, checked);
    // The full redraw is what enables or greys out the grid to match its new state.
    MostrarFiltros();
}

void TZQBE::ChkEstadoClick(QChar letter, bool checked)
{
    FModelo.SetStatus(letter, checked);
}

// Common path of the two accept buttons and the Enter key. Open editors are committed first, so
// the cells and the model agree before the model decides whether the dialog can close.
void TZQBE::Aceptar(bool fromButton)
{
    StringGrid1->CommitEditor();
    GrdContratos->CommitEditor();
    GrdBiodata->CommitEditor();
    // PrepararAceptar runs for the buttons and is skipped for Enter, which arrives from
    // eventFilter with false.
    if (fromButton)
        FModelo.PrepararAceptar();
    accept();
}

// Overrides the QDialog slot, so the model's check also applies to an accept() that does not come
// through Aceptar. When PuedeCerrar returns false the dialog stays open and exec() keeps running.
void TZQBE::accept()
{
    if (!FModelo.PuedeCerrar())
        return;
    QDialog::accept();
}

// ---------------------------------------------------------------------------
// Saved queries
// ---------------------------------------------------------------------------
void TZQBE::SetupConsultas()
{
    LstVwConsulta->clear();
    for (const QString &name : FModelo.Consultas().names()) {
        auto *item = new QListWidgetItem(historyIcon(false), name, LstVwConsulta);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

void TZQBE::GuardarExpresion(const QString &pStFileName)
{
    FModelo.Consultas().GuardarExpresion(pStFileName, FModelo.Rows());
}

void TZQBE::GuardarOrdenamiento(const QString &pStFileName)
{
    FModelo.Consultas().GuardarOrdenamiento(pStFileName, FModelo.Ordenamiento());
}

// Loads a saved query into the model and redraws the criteria and the ordering, the two parts that
// GuardarExpresion and GuardarOrdenamiento hand to the store. The filter page is not redrawn.
void TZQBE::VisualizaConsulta(const QString &pStFileName)
{
    FModelo.VisualizaConsulta(pStFileName);
    MostrarCriterios();
    MostrarOrdenamiento();
}

bool TZQBE::BorraConsulta(const QString &pStFileName)
{
    return FModelo.Consultas().BorraConsulta(pStFileName);
}

// Marks one item as loaded and resets the icons of the others. A null item matches no entry, so
// passing null clears all the marks.
void TZQBE::MarcarCargada(QListWidgetItem *item)
{
    // Changing an icon raises itemChanged just as a rename does; blocking the signals keeps it
    // away from LstVwConsultaEdited.
    const QSignalBlocker block(LstVwConsulta);
    for (int i = 0; i < LstVwConsulta->count(); ++i)
        LstVwConsulta->item(i)->setIcon(historyIcon(LstVwConsulta->item(i) == item));
}

// Loads the current item, using its text as the name of the saved query. It is called by a mouse
// click and directly by BtnPasoConsultaClick.
void TZQBE::LstVwConsultaClick()
{
    QListWidgetItem *item = LstVwConsulta->currentItem();
    if (!item)
        return;
    MarcarCargada(item);
    VisualizaConsulta(item->text());
}

void TZQBE::BtnNuevaConsultaClick()
{
    // A condition still being edited is committed before the model creates the new query.
    StringGrid1->CommitEditor();
    const QString name = FModelo.NuevaConsulta();
    // setFlags on an item already in the list raises itemChanged, which would look like a finished
    // rename, so signals stay blocked until the method ends.
    const QSignalBlocker block(LstVwConsulta);
    auto *item = new QListWidgetItem(historyIcon(false), name, LstVwConsulta);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

void TZQBE::BtnPasoConsultaClick(int step)
{
    LstVwConsulta->setFocus();
    // Destino works out the row from the current one and the step, -1 for previous and +1 for
    // next. A result outside the list leaves selection and criteria as they are.
    const int target = FModelo.Consultas().Destino(LstVwConsulta->currentRow(), step);
    if (target < 0 || target >= LstVwConsulta->count())
        return;
    LstVwConsulta->setCurrentRow(target);
    // setCurrentRow does not raise itemClicked, so the query has to be loaded by an explicit call.
    LstVwConsultaClick();
}

void TZQBE::BtnBorrarConsultaClick()
{
    QListWidgetItem *item = LstVwConsulta->currentItem();
    // The entry leaves the list only after BorraConsulta has returned true; otherwise it stays
    // visible.
    if (!item || !BorraConsulta(item->text()))
        return;
    // Deleting a QListWidgetItem also takes it out of its list, so no separate removal is needed.
    delete item;
}

void TZQBE::RenombrarClick()
{
    QListWidgetItem *item = LstVwConsulta->currentItem();
    if (!item)
        return;
    // The old name has to be saved before the edit starts: by the time itemChanged arrives, the
    // item already holds the new text.
    FRenombrando = item->text();
    LstVwConsulta->editItem(item);
}

// Finishes a rename. itemChanged also reports changes other than the user's edit, so a filled
// FRenombrando is the sign that a rename is under way.
void TZQBE::LstVwConsultaEdited(QListWidgetItem *item)
{
    if (FRenombrando.isEmpty())
        return;
    const QString previous = FRenombrando;
    // Cleared before anything else can fail or change the item, so further itemChanged signals
    // return at the check above.
    FRenombrando.clear();
    MarcarCargada(nullptr);
    // Surrounding blanks are not part of a name: " Ventas " is stored as "Ventas". If that equals
    // the old name, the store is not touched.
    const QString wanted = item->text().trimmed();
    if (wanted == previous)
        return;
    try {
        FModelo.Consultas().Renombrar(previous, wanted);
    } catch (...) {
        // When the store rejects the name, the list goes back to the old one so that it still
        // matches what is saved. The exception is then passed on to the Application().guard call
        // around this handler.
        const QSignalBlocker block(LstVwConsulta);
        item->setText(previous);
        throw;
    }
    const QSignalBlocker block(LstVwConsulta);
    // Shows the trimmed name, because later loads and deletes use the item text as the key.
    item->setText(wanted);
}

// ---------------------------------------------------------------------------
// Keys: Enter anywhere in the dialog accepts it.
// ---------------------------------------------------------------------------
void TZQBE::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Installed on the application, the filter sees a key before the focused widget does. A cell
    // editor would otherwise use Enter to end its own edit.
    qApp->installEventFilter(this);
    if (PageControl1->currentWidget() == TabGeneral)
        Edit1->setFocus();
}

void TZQBE::hideEvent(QHideEvent *event)
{
    // Pairs with showEvent: the filter is active just while the dialog is visible, and a hidden
    // dialog does not examine the application's events.
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

// Turns Enter on either key into Aceptar(false) and reports the event as handled, so the focused
// widget does not act on it; this includes a focused button such as BtnCancelar. Other events
// continue as usual.
bool TZQBE::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Events sent to objects that are not widgets fail the cast and pass through. Menus and other
    // popups are windows of their own, so Enter still picks an entry there instead of closing the
    // dialog.
    if (!widget || widget->window() != this || (key != Qt::Key_Return && key != Qt::Key_Enter))
        return QDialog::eventFilter(watched, event);
    // Renaming a saved query: Enter ends the edit.
    if (LstVwConsulta->isAncestorOf(widget))
        return QDialog::eventFilter(watched, event);
    // Returning true after this call matters even when the model refuses to close: the Enter key
    // has been used up and must not go on to the widget.
    Application().guard([this] { Aceptar(false); }, this);
    return true;
}
