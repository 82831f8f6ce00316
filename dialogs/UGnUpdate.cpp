/*
 * Runs a modal grid in which the user types new values for dataset fields, and turns them into
 * assignments or an UPDATE statement. PLsGn_GenerarEstructura builds the field list; both FboGn_
 * methods hand such a list to Mostrar, which fills the grid and blocks in exec() until BtnSiClick
 * accepts or BtnNoClick rejects. The typed values stay in the grid's cells, from where Campos()
 * reads them back. FCAmposBloqueo carries the checked assignments from BtnSiClick to
 * FboGn_EstructurarCambios, while FboGn_EstructurarUpdate reads the grid again after the dialog
 * closes.
 */
#include "dialogs/UGnUpdate.h"

#include "data/DBClient.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/Prompt.h"

#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order here is the order on screen, and kAnchos and the header labels follow it by position;
// kColumnas must stay last because it is the column count.
enum Columna { cDescripcion, cCampo, cTipo, cValor, kColumnas };
constexpr int kAnchos[kColumnas] = {226, 127, 42, 178};

// The caller passes the new item to setItem, which makes the grid its owner. Read-only cells stay
// enabled, so they are not greyed, but can be neither selected nor edited.
QTableWidgetItem *Celda(const QString &text, bool editable)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(editable ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable) : Qt::ItemIsEnabled);
    return item;
}

} // namespace

TFrmGnUpdate::TFrmGnUpdate(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                                                | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FrmGnUpdate"));
    setModal(true);

    StrngGrdUpdate = new QTableWidget(0, kColumnas, this);
    StrngGrdUpdate->setObjectName(QStringLiteral("StrngGrdUpdate"));
    StrngGrdUpdate->setAccessibleName(QStringLiteral("Campos a actualizar"));
    StrngGrdUpdate->setHorizontalHeaderLabels(
        {QStringLiteral("DESCRIPCION"), QStringLiteral("CAMPO"), QStringLiteral("TIPO"), QStringLiteral("VALOR")});
    StrngGrdUpdate->verticalHeader()->hide();
    StrngGrdUpdate->verticalHeader()->setDefaultSectionSize(20);
    for (int c = 0; c < kColumnas; ++c)
        StrngGrdUpdate->setColumnWidth(c, kAnchos[c]);
    StrngGrdUpdate->horizontalHeader()->setStretchLastSection(true);
    StrngGrdUpdate->setSelectionMode(QAbstractItemView::SingleSelection);
    StrngGrdUpdate->setEditTriggers(QAbstractItemView::AllEditTriggers);

    EdtCampos = new QLineEdit(this);
    EdtCampos->setObjectName(QStringLiteral("EdtCampos"));
    EdtCampos->setAccessibleName(QStringLiteral("Buscar campo"));
    EdtCampos->setPlaceholderText(QStringLiteral("Buscar campo por su descripción"));
    connect(EdtCampos, &QLineEdit::textChanged, this,
            [this] { Application().guard([this] { EdtCamposChange(); }, EdtCampos); });

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    Label1 = new QLabel(QStringLiteral("Desea Continuar con La Actualización en  Grupo"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    BtnSi = new QPushButton(QStringLiteral("&Si"), this);
    BtnSi->setObjectName(QStringLiteral("BtnSi"));
    // Enter outside a cell being edited answers "Si" (which checks the
    // values); Escape closes the dialog as "No".
    BtnSi->setDefault(true);
    BtnSi->setAutoDefault(false);
    BtnNo = new QPushButton(QStringLiteral("&No"), this);
    BtnNo->setObjectName(QStringLiteral("BtnNo"));
    // An auto-default button becomes the default when it gets the focus; with that off, BtnSi
    // stays the default even while the focus is here.
    BtnNo->setAutoDefault(false);
    connect(BtnSi, &QPushButton::clicked, this, [this] { Application().guard([this] { BtnSiClick(); }, BtnSi); });
    connect(BtnNo, &QPushButton::clicked, this, [this] { Application().guard([this] { BtnNoClick(); }, BtnNo); });

    auto *abajo = new QHBoxLayout;
    abajo->addWidget(EdtCampos, 1);
    abajo->addSpacing(8);
    abajo->addWidget(Image1);
    abajo->addWidget(Label1);
    abajo->addSpacing(8);
    abajo->addWidget(BtnSi);
    abajo->addWidget(BtnNo);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(StrngGrdUpdate, 1);
    l->addLayout(abajo);
    setFixedSize(602, 220);
    setTabOrder(StrngGrdUpdate, EdtCampos);
    setTabOrder(EdtCampos, BtnSi);
    setTabOrder(BtnSi, BtnNo);
}

// Adds to whatever the list already holds, so a caller that wants a fresh list empties it first.
// Each new entry starts without a value.
void TFrmGnUpdate::PLsGn_GenerarEstructura(const TDataSet &pQuery, TListaCampos &pLstCampos, bool)
{
    for (int i = 0; i < pQuery.FieldCount(); ++i) {
        const TField &f = pQuery.Field(i);
        if (f.FieldKind() != fkData || GroupUpdateText::CampoExcluido(f.FieldName()))
            continue;
        pLstCampos.push_back({f.FieldName(), f.DisplayLabel(), GroupUpdateText::TipoDeCampo(f.DataType()), QString()});
    }
}

void TFrmGnUpdate::PLsGn_LiberarEstructura(TListaCampos &pLstCampos)
{
    pLstCampos.clear();
}

// Row r shows campos[r], so the row that ValorRechazado reports for the list from Campos() is also
// the grid row.
void TFrmGnUpdate::LlenarGrilla(const TListaCampos &campos)
{
    StrngGrdUpdate->clearContents();
    StrngGrdUpdate->setRowCount(int(campos.size()));
    const QColor fija = palette().color(QPalette::Button);
    for (int r = 0; r < int(campos.size()); ++r) {
        const TArregloCampos &c = campos[std::size_t(r)];
        QTableWidgetItem *descripcion = Celda(c.Etiqueta, false);
        descripcion->setBackground(fija);
        StrngGrdUpdate->setItem(r, cDescripcion, descripcion);
        StrngGrdUpdate->setItem(r, cCampo, Celda(c.Campo, false));
        StrngGrdUpdate->setItem(r, cTipo, Celda(c.Tipo, false));
        StrngGrdUpdate->setItem(r, cValor, Celda(c.Valor, true));
    }
    if (!campos.empty())
        StrngGrdUpdate->setCurrentCell(0, cValor);
}

TListaCampos TFrmGnUpdate::Campos() const
{
    TListaCampos campos;
    for (int r = 0; r < StrngGrdUpdate->rowCount(); ++r) {
        const auto texto = [&](int c) {
            const QTableWidgetItem *item = StrngGrdUpdate->item(r, c);
            return item ? item->text() : QString();
        };
        // The entry takes the field name before the label, while the grid shows the description
        // first, hence cCampo ahead of cDescripcion.
        campos.push_back({texto(cCampo), texto(cDescripcion), texto(cTipo), texto(cValor)});
    }
    return campos;
}

// Goes to the first row from the top whose description holds the typed text anywhere, ignoring
// case: with rows Nombre and Dirección, typing direc selects row 1. With no match the current cell
// stays where it is.
void TFrmGnUpdate::EdtCamposChange()
{
    const QString buscado = EdtCampos->text();
    // Every string contains the empty one, so clearing the box would otherwise jump to row 0.
    if (buscado.isEmpty())
        return;
    for (int r = 0; r < StrngGrdUpdate->rowCount(); ++r) {
        const QTableWidgetItem *d = StrngGrdUpdate->item(r, cDescripcion);
        if (d && d->text().contains(buscado, Qt::CaseInsensitive)) {
            StrngGrdUpdate->scrollToItem(StrngGrdUpdate->item(r, cValor), QAbstractItemView::PositionAtTop);
            StrngGrdUpdate->setCurrentCell(r, cValor);
            return;
        }
    }
}

// Reaches accept() only with a non-empty assignment text and no refused value; otherwise the
// dialog stays open with the typed text in place.
void TFrmGnUpdate::BtnSiClick()
{
    // Leaving the grid ends the cell being edited, so its text counts.
    EdtCampos->setFocus();
    if (const QModelIndex actual = StrngGrdUpdate->currentIndex(); actual.isValid()) {
        // Moving off the cell hands an open editor's text to the grid; coming
        // back opens no new editor.
        const QAbstractItemView::EditTriggers triggers = StrngGrdUpdate->editTriggers();
        StrngGrdUpdate->setEditTriggers(QAbstractItemView::NoEditTriggers);
        StrngGrdUpdate->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        StrngGrdUpdate->selectionModel()->setCurrentIndex(actual, QItemSelectionModel::NoUpdate);
        // The triggers come back because a refused value leaves the dialog open for more editing.
        StrngGrdUpdate->setEditTriggers(triggers);
    }
    // Has to follow the move off the cell above, because Campos() reads the grid's items and not
    // an open editor.
    const TListaCampos campos = Campos();
    const QString cambios = GroupUpdateText::TextoCambios(campos);
    if (cambios.isEmpty())
        throw Exception(GroupUpdateText::SinModificaciones());
    int fila = -1;
    const QString rechazo = GroupUpdateText::ValorRechazado(campos, &fila);
    if (!rechazo.isEmpty()) {
        Prompt::message(windowTitle(), rechazo, TMsgDlgType::Warning, mbOK);
        StrngGrdUpdate->setFocus();
        StrngGrdUpdate->setCurrentCell(fila, cValor);
        return;
    }
    FCAmposBloqueo = cambios;
    accept();
}

void TFrmGnUpdate::BtnNoClick()
{
    reject();
}

void TFrmGnUpdate::showEvent(QShowEvent *event)
{
    setWindowTitle(GroupUpdateText::Titulo(QDate::currentDate().year()));
    QDialog::showEvent(event);
}

// Clearing first keeps the assignments of an earlier accepted run from surviving a "No".
bool TFrmGnUpdate::Mostrar(const TListaCampos &campos)
{
    FCAmposBloqueo.clear();
    LlenarGrilla(campos);
    return exec() == QDialog::Accepted;
}

// pArCamposUpdate is only read: the typed values come back through pArCamposCambio, not through
// the list.
bool TFrmGnUpdate::FboGn_EstructurarCambios(TListaCampos &pArCamposUpdate, QString &pArCamposCambio, bool)
{
    pArCamposCambio.clear();
    if (!Mostrar(pArCamposUpdate))
        return false;
    pArCamposCambio = FCAmposBloqueo;
    return true;
}

// Builds the SET part from the grid rather than from FCAmposBloqueo; the cells can still be read
// after exec() because closing the dialog only hides it. An empty statement returns false even
// after "Si".
bool TFrmGnUpdate::FboGn_EstructurarUpdate(TListaCampos &pArCamposUpdate, const QStringList &,
                                           const TClientDataSet &pQuery, QString &pSQL, const QString &PStUsuario, bool)
{
    pSQL.clear();
    if (!Mostrar(pArCamposUpdate))
        return false;
    const QString set = GroupUpdateText::ClausulaSet(Campos());
    // The query goes in as separate lines: SELECT * on one line and FROM T on the next become two
    // entries.
    pSQL = GroupUpdateText::SentenciaUpdate(pQuery.CommandText().split(QLatin1Char('\n')), set, PStUsuario);
    return !pSQL.isEmpty();
}
