/*
 * Presents a dataset in a Qt table view with its own columns, row colours, cell editors, keys and
 * title links. The grid model maps each grid column to a column of the dataset model, and the
 * delegate paints the cells and sends edited text back through that model into the fields. The
 * dataset decides which row is current: clicks and cursor keys ask it to move through irAFila,
 * then syncCurrent brings the view to the row it reached. m_syncing marks the moves the grid makes
 * itself, so that currentChanged does not send them back to the dataset. Text still in an open
 * editor goes into its field before the dataset scrolls or posts.
 */
#include "controls/UZeltaDBgrid.h"

#include "controls/KeyboardAccess.h"

#include "platform/Exceptions.h"
#include "platform/Prompt.h"
#include "platform/gui/Shell.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <array>

// ===========================================================================
// Colours
// ===========================================================================
namespace {

// The table is searched in both directions, by value in ColorToString and by name in
// StringToColor, so values and names should both stay unique.
struct NamedColor {
    TColor color;
    const char *name;
};

// Plain colours keep red in the lowest byte, so 0x000080 is a dark red and 0x800000 a dark blue.
// The array size must match the entries: a larger size would leave a null name at the end, which
// compares equal to an empty text in StringToColor.
constexpr std::array<NamedColor, 41> kNamedColors{{
    {0x000000, "clBlack"},        {0x000080, "clMaroon"},        {0x008000, "clGreen"},
    {0x008080, "clOlive"},        {0x800000, "clNavy"},          {0x800080, "clPurple"},
    {0x808000, "clTeal"},         {0x808080, "clGray"},          {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},          {0x00FF00, "clLime"},          {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},         {0xFF00FF, "clFuchsia"},       {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},        {0xFF000000, "clScrollBar"},   {0xFF000001, "clBackground"},
    {0xFF000002, "clActiveCaption"}, {0xFF000003, "clInactiveCaption"}, {0xFF000004, "clMenu"},
    {0xFF000005, "clWindow"},     {0xFF000006, "clWindowFrame"}, {0xFF000007, "clMenuText"},
    {0xFF000008, "clWindowText"}, {0xFF000009, "clCaptionText"}, {0xFF00000A, "clActiveBorder"},
    {0xFF00000B, "clInactiveBorder"}, {0xFF00000C, "clAppWorkSpace"}, {0xFF00000D, "clHighlight"},
    {0xFF00000E, "clHighlightText"}, {0xFF00000F, "clBtnFace"},  {0xFF000010, "clBtnShadow"},
    {0xFF000011, "clGrayText"},   {0xFF000012, "clBtnText"},     {0xFF000013, "clInactiveCaptionText"},
    {0xFF000014, "clBtnHighlight"}, {0xFF000015, "cl3DDkShadow"}, {0xFF000016, "cl3DLight"},
    {0xFF000017, "clInfoText"},   {0xFF000018, "clInfoBk"},
}};

// A top byte of 0xFF marks a system colour, whose low byte is then an index and not an amount of
// red.
constexpr TColor kSystemColor = 0xFF000000;

} // namespace

// Gives the colour Qt should paint. System colours are looked up in the palette at each call, so
// the grid follows a changed palette without its stored colours being touched.
QColor ColorToQColor(TColor color, const QPalette &palette)
{
    // Unpacks red, green and blue from the low end: 0x0080FF gives red 255, green 128, blue 0. A
    // top byte other than 0xFF is ignored.
    if ((color & 0xFF000000u) != kSystemColor)
        return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    switch (color & 0xFFu) {
    case 0x00: return palette.color(QPalette::Button);             // scroll bar
    case 0x01: return palette.color(QPalette::Window);             // desktop
    case 0x02: return palette.color(QPalette::Highlight);          // active caption
    case 0x03: return QColor(191, 205, 219);                       // inactive caption
    case 0x04: return palette.color(QPalette::Window);             // menu
    case 0x05: return palette.color(QPalette::Base);               // window
    case 0x06: return palette.color(QPalette::Shadow);             // window frame
    case 0x07: return palette.color(QPalette::WindowText);         // menu text
    case 0x08: return palette.color(QPalette::Text);               // window text
    case 0x09: return palette.color(QPalette::HighlightedText);    // caption text
    case 0x0C: return palette.color(QPalette::Dark);               // application workspace
    case 0x0D: return palette.color(QPalette::Highlight);
    case 0x0E: return palette.color(QPalette::HighlightedText);
    case 0x0F: return palette.color(QPalette::Button);             // button face
    case 0x10: return palette.color(QPalette::Dark);               // button shadow
    case 0x11: return palette.color(QPalette::Disabled, QPalette::Text);
    case 0x12: return palette.color(QPalette::ButtonText);
    case 0x13: return palette.color(QPalette::Disabled, QPalette::WindowText);
    case 0x14: return palette.color(QPalette::Light);
    case 0x15: return palette.color(QPalette::Shadow);
    case 0x16: return palette.color(QPalette::Midlight);
    case 0x17: return palette.color(QPalette::ToolTipText);
    case 0x18: return palette.color(QPalette::ToolTipBase);
    // Takes the indexes without a case of their own, 0x0A and 0x0B as well as those above 0x18.
    default: return palette.color(QPalette::Mid);                  // borders
    }
}

// The reverse of the plain branch of ColorToQColor: red 255, green 128, blue 0 become 0x0080FF.
// Alpha is dropped, and since the top byte stays zero a system colour does not survive the way
// through QColor and back.
TColor QColorToColor(const QColor &color)
{
    const QColor c = color.toRgb();
    return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

QString ColorToString(TColor color)
{
    for (const NamedColor &n : kNamedColors)
        if (n.color == color)
            return QLatin1String(n.name);
    // Colours without a name become eight upper-case hex digits after a dollar sign, which
    // StringToColor reads back: 0x0080FF is written as $000080FF.
    return QStringLiteral("$%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

// Names are tried first, without regard to case; then a leading $ means hexadecimal and anything
// else decimal, so "255" is red. Text that fits none of these, an empty or a negative one
// included, raises EConvertError.
TColor StringToColor(const QString &text)
{
    const QString t = text.trimmed();
    for (const NamedColor &n : kNamedColors)
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.color;
    bool ok = false;
    const TColor c = t.startsWith(QLatin1Char('$')) ? t.mid(1).toUInt(&ok, 16) : t.toUInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' no es un color válido").arg(text));
    return c;
}

// Accepts a QColor, a text in the forms StringToColor knows, or a number. A value that converts to
// none of them raises EConvertError.
TColor VariantToColor(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QColor)
        return QColorToColor(value.value<QColor>());
    if (value.metaType().id() == QMetaType::QString)
        return StringToColor(value.toString());
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("El valor no es un color"));
    // System colours held as signed 32-bit numbers arrive negative; keeping the low 32 bits
    // restores them. For example -16777211 becomes 0xFF000005, clWindow.
    return TColor(quint64(n) & 0xFFFFFFFFu);
}

// Column colours in this set replace the row colours in ColoresCelda; other column colours have no
// effect on the cell.
bool EsColorReservado(TColor color)
{
    return color == clGrisSoloLectura || color == clInactiveCaption || color == clScrollBar || color == clGray;
}

// Picks background and text for one cell. A reserved column colour wins even on the current row;
// otherwise the current row takes the focus colour, and the rest alternate by record number. The
// last member is true just where the focus colour is used.
TColoresCelda ColoresCelda(bool actual, int recNo, TColor colorColumna, TColor colorFilaA, TColor colorFilaB,
                           TColor colorFoco)
{
    const bool reservado = EsColorReservado(colorColumna);
    if (actual)
        return reservado ? TColoresCelda{colorColumna, clWindowText, false} : TColoresCelda{colorFoco, clHighlightText, true};
    // Record 1 takes colour A, record 2 colour B. Testing against zero also covers the -1 of a row
    // being inserted, because -1 % 2 is -1 in C++, so that row counts as odd.
    const TColor fila = (recNo % 2 != 0) ? colorFilaA : colorFilaB;
    return TColoresCelda{reservado ? colorColumna : fila, clWindowText, false};
}

// ===========================================================================
// Columns
// ===========================================================================
void TColumn::changed()
{
    // A column without an owner belongs to no grid, so its setters only store the value.
    if (m_owner)
        m_owner->m_grid.columnsChanged();
}

void TColumn::SetFieldName(const QString &name)
{
    m_fieldName = name;
    changed();
}

// Looks the field up at each call and keeps no pointer, as fields may come and go with the
// dataset. The result is null without a grid, with a closed dataset or when no field has this
// name, so callers have to test it.
TField *TColumn::Field() const
{
    TDataSet *ds = m_owner ? m_owner->m_grid.DataSet() : nullptr;
    return ds && ds->Active() ? ds->FindField(m_fieldName) : nullptr;
}

// A caption set by hand comes first, then the field's label, then the bare field name, which is
// what remains while the dataset is closed.
QString TColumn::TitleCaption() const
{
    if (!m_caption.isEmpty())
        return m_caption;
    if (TField *f = Field())
        return f->DisplayLabel();
    return m_fieldName;
}

// An empty caption brings back the title taken from the field. Only the header is told; an
// automatic width is measured again at the next applyWidths.
void TColumn::SetTitleCaption(const QString &caption)
{
    m_caption = caption;
    if (m_owner)
        m_owner->m_grid.GridModel().titlesChanged();
}

void TColumn::SetTitleFont(const TTitleFont &font)
{
    // Moving the pointer over the titles sets the font of every column again, so an unchanged font
    // stops here without a header repaint.
    if (m_titleFont == font)
        return;
    m_titleFont = font;
    if (m_owner)
        m_owner->m_grid.GridModel().titlesChanged();
}

// Zero or less asks for the automatic width that applyWidths works out.
void TColumn::SetWidth(int width)
{
    m_width = width;
    if (m_owner)
        m_owner->m_grid.applyWidths();
}

void TColumn::SetReadOnly(bool v)
{
    // Nothing is notified: the model reads this value whenever the flags of a cell are asked for.
    m_readOnly = v;
}

// The list is read when an editor is created, so an editor that is already open keeps its old
// items. A list that is not empty also takes precedence over the ellipsis button.
void TColumn::SetPickList(const QStringList &items)
{
    m_pickList = items;
}

void TColumn::SetButtonStyle(TColumnButtonStyle style)
{
    m_buttonStyle = style;
}

// Applies to typed keys in FiltrarTecla and to the whole text in the model's setData; values
// already in the records are shown as they are.
void TColumn::SetUpperCase(bool v)
{
    m_upperCase = v;
}

void TColumn::SetColor(TColor color)
{
    m_color = color;
    if (m_owner)
        m_owner->m_grid.viewport()->update();
}

// Appends after the columns already there, including those made from the fields. The returned
// reference survives later additions, because the list holds pointers, but it ends with Clear or
// RestoreDefaults.
TColumn &TDBGridColumns::Add(const QString &fieldName)
{
    // The columns made from the fields become the screen's own.
    m_persistent = true;
    auto column = std::make_unique<TColumn>();
    column->m_owner = this;
    column->m_fieldName = fieldName;
    m_items.push_back(std::move(column));
    renumber();
    // m_persistent has to be true by now: this call reaches rebuildDefault, which would otherwise
    // replace the list, new column included, with one made from the fields.
    m_grid.columnsChanged();
    return *m_items.back();
}

// Leaves the grid with no columns at all: the list counts as the screen's own, so the fields do
// not fill it again until RestoreDefaults.
void TDBGridColumns::Clear()
{
    m_items.clear();
    m_persistent = true;
    m_grid.columnsChanged();
}

void TDBGridColumns::RestoreDefaults()
{
    m_items.clear();
    // Must be cleared before columnsChanged, whose remap then fills the empty list from the
    // fields.
    m_persistent = false;
    m_grid.columnsChanged();
}

// Ignores case and gives the first match when two columns show the same field, or null when there
// is none.
TColumn *TDBGridColumns::FindColumn(const QString &fieldName) const
{
    for (const auto &c : m_items)
        if (c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

// Makes one column per field, in field order, unless the screen has set its own. It runs inside
// the model's remap, which does the notifying, so it sends no signal itself.
void TDBGridColumns::rebuildDefault(const QStringList &fieldNames)
{
    if (m_persistent)
        return;
    // The same fields keep their columns (and what was set on them).
    bool same = int(m_items.size()) == fieldNames.size();
    // Order and case count here: fields A, B after A, B keep their columns, while B, A get new
    // ones.
    for (std::size_t i = 0; same && i < m_items.size(); ++i)
        same = m_items[i]->m_fieldName == fieldNames.at(qsizetype(i));
    if (same)
        return;
    // Pointers and references to the former columns end here.
    m_items.clear();
    for (const QString &name : fieldNames) {
        auto column = std::make_unique<TColumn>();
        column->m_owner = this;
        column->m_fieldName = name;
        m_items.push_back(std::move(column));
    }
    renumber();
}

// Keeps each column's m_index equal to its place in the list; needed after every change of the
// list's order or length.
void TDBGridColumns::renumber()
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->m_index = int(i);
}

// ===========================================================================
// Model
// ===========================================================================
TZeltaGridModel::TZeltaGridModel(TZeltaDBgrid &grid, TDataSetModel &source)
    : QAbstractTableModel(nullptr), m_grid(grid), m_source(source)
{
    // The first two signals work as a pair: the row count noted before the reset is compared after
    // it to tell a mere state change from a real change of rows.
    connect(&m_source, &QAbstractItemModel::modelAboutToBeReset, this, &TZeltaGridModel::sourceAboutToBeReset);
    connect(&m_source, &QAbstractItemModel::modelReset, this, &TZeltaGridModel::sourceReset);
    connect(&m_source, &QAbstractItemModel::dataChanged, this, &TZeltaGridModel::sourceDataChanged);
    // The signals only cover later changes, so the first map is made by hand. It reads the grid's
    // columns, which is why the grid creates this model in its constructor body, when its members
    // exist.
    remap();
}

void TZeltaGridModel::sourceAboutToBeReset()
{
    // The old count has to be taken now; by the time of the reset signal the source already
    // answers with the new one.
    m_rowsBefore = m_source.rowCount();
}

void TZeltaGridModel::sourceReset()
{
    // The source starts over on every change of the dataset's state. When the
    // rows and the columns stay, the grid only repaints: editors stay open and
    // the current cell stays where it is.
    std::vector<int> previous = m_map;
    // Copied before remap overwrites them.
    const std::vector<QString> names = m_names;
    remap();
    // The map alone is not enough to compare: default columns for fields A, B and then for C, D
    // both give 0, 1, and only the names show the difference.
    if (m_source.rowCount() == m_rowsBefore && m_map == previous && m_names == names) {
        // An empty table has no last cell to name in the signal.
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        // Titles may come from the field's label, which can differ once the dataset is open.
        titlesChanged();
        // After a cancel or a post the editor shows the field again.
        TDataSet *ds = m_grid.DataSet();
        // In the edit and insert states the editor is left alone, since reloading it would wipe
        // out what the user is typing.
        if (ds && ds->State() == dsBrowse)
            m_grid.refreshEditor();
        return;
    }
    beginResetModel();
    endResetModel();
    // Header sections added by the reset start at Qt's default width.
    m_grid.applyWidths();
}

// For changes on the grid's side. The map is replaced between the two reset calls, so views do not
// ask for cells while columns and map disagree.
void TZeltaGridModel::columnsChanged()
{
    beginResetModel();
    remap();
    endResetModel();
}

// Builds the list that gives, for each grid column, the source column of its field or -1. With
// fields ID, NAME and columns name, X the map is 1, -1: case is ignored, and a column without a
// field stays in the grid with empty cells.
void TZeltaGridModel::remap()
{
    QStringList names;
    for (int c = 0; c < m_source.columnCount(); ++c)
        names << m_source.fieldAt(c)->FieldName();
    // Default columns must be up to date before the loop, because the map gets one entry for each
    // of them.
    m_grid.m_columns.rebuildDefault(names);
    m_names.assign(names.begin(), names.end());
    m_map.clear();
    const TDBGridColumns &columns = m_grid.m_columns;
    for (int i = 0; i < columns.Count(); ++i) {
        int at = -1;
        for (qsizetype n = 0; n < names.size() && at < 0; ++n)
            if (names.at(n).compare(columns[i].FieldName(), Qt::CaseInsensitive) == 0)
                at = int(n);
        m_map.push_back(at);
    }
}

void TZeltaGridModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (m_map.empty())
        return;
    // Grid columns may stand in another order than the fields, so the changed rows are announced
    // over their full width instead of translating the column range.
    emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), int(m_map.size()) - 1));
}

void TZeltaGridModel::titlesChanged()
{
    // Without columns the last section would be -1, which is not a valid range.
    if (!m_map.empty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_map.size()) - 1);
}

// Repaints the row mark where it was and where it is now. Either row may lie outside the table,
// for instance when the old one was beyond the end of a list that has become shorter, and is then
// skipped.
void TZeltaGridModel::indicatorChanged(int previousRow, int row)
{
    const int rows = rowCount();
    for (int r : {previousRow, row})
        if (r >= 0 && r < rows)
            emit headerDataChanged(Qt::Vertical, r, r);
}

// Gives -1 both for a column outside the map and for one without a field. An invalid index has
// column -1, so callers may pass its column unchecked.
int TZeltaGridModel::sourceColumn(int column) const
{
    return column >= 0 && std::size_t(column) < m_map.size() ? m_map[std::size_t(column)] : -1;
}

int TZeltaGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_source.rowCount();
}

// Counts grid columns, also those whose field does not exist.
int TZeltaGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_map.size());
}

QVariant TZeltaGridModel::data(const QModelIndex &index, int role) const
{
    const int source = sourceColumn(index.column());
    // Only the two text roles go through to the source; colours are the delegate's work.
    if (source < 0 || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return m_source.data(m_source.index(index.row(), source), role);
}

bool TZeltaGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int source = sourceColumn(index.column());
    // False can mean a cell that takes no edits or a value the source refused. setModelData tells
    // them apart by the source's stored failure.
    if (source < 0 || !(flags(index) & Qt::ItemIsEditable))
        return false;
    QString text = value.toString();
    // Pasted text and pick list entries do not pass the key filter, so the upper-case rule is
    // applied again to the whole text.
    if (m_grid.m_columns[index.column()].UpperCase())
        text = text.toUpper();
    return m_source.setData(m_source.index(index.row(), source), text, role);
}

// Vertical sections carry the state mark of the current row, horizontal ones the title with its
// font and colour.
QVariant TZeltaGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role != Qt::DisplayRole || section != m_source.currentRow())
            return QVariant();
        TDataSet *ds = m_grid.DataSet();
        const TDataSetState state = ds ? ds->State() : dsInactive;
        return state == dsInsert ? QStringLiteral("*") : state == dsEdit ? QStringLiteral("I") : QStringLiteral("\u25B6");
    }
    if (section < 0 || section >= m_grid.m_columns.Count())
        return QVariant();
    const TColumn &column = m_grid.m_columns[section];
    switch (role) {
    case Qt::DisplayRole:
        return column.TitleCaption();
    case Qt::FontRole: {
        QFont font = m_grid.font();
        font.setBold(column.TitleFont().bold);
        font.setUnderline(column.TitleFont().underline);
        return font;
    }
    case Qt::ForegroundRole:
        return QBrush(m_grid.QColorDe(column.TitleFont().color));
    default:
        return QVariant();
    }
}

// The source decides first whether a cell can be edited; the grid and the column can only take
// that right away, not grant it. A column without a field can be selected but not edited.
Qt::ItemFlags TZeltaGridModel::flags(const QModelIndex &index) const
{
    const int source = sourceColumn(index.column());
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (source < 0)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    Qt::ItemFlags f = m_source.flags(m_source.index(index.row(), source));
    if (!m_grid.editable() || m_grid.m_columns[index.column()].ReadOnly())
        f &= ~Qt::ItemIsEditable;
    return f;
}

// ===========================================================================
// Delegate
// ===========================================================================
namespace {

// The editor of a column with an ellipsis button: a line edit and the button.
class TEditorBoton : public QWidget {
public:
    TEditorBoton(QWidget *parent, TZeltaDBgrid &grid) : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        edit = new QLineEdit(this);
        edit->setFrame(false);
        // The text gives way to the button: a line edit asks for room for a
        // character of the font's widest glyph, which in a narrow cell would
        // push the button past the cell's right edge.
        edit->setSizePolicy(QSizePolicy::Ignored, edit->sizePolicy().verticalPolicy());
        button = new QToolButton(this);
        button->setObjectName(QStringLiteral("BotonElipsis"));
        button->setText(QStringLiteral("..."));
        button->setAccessibleName(QStringLiteral("Buscar"));
        // Clicking the button must not move the focus out of the line edit, because a loss of
        // focus makes the delegate commit and close the editor.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedWidth(20);
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        // Focus given to the editor by the view lands in the line edit, so typing works at once.
        setFocusProxy(edit);
        // The grid is the context object, so the connection, which holds a reference to the grid,
        // ends when the grid is destroyed.
        QObject::connect(button, &QToolButton::clicked, &grid, [&grid] { grid.EditButtonClick(); });
        // F4 or Alt+Down in the cell presses the button.
        edit->installEventFilter(new TOpenerKeyFilter(edit, button));
    }
    QLineEdit *edit;
    QToolButton *button;
};

// Finds the line edit inside any of the three editors that createEditor makes, or null for another
// widget.
QLineEdit *lineEditOf(QWidget *editor)
{
    if (auto *e = qobject_cast<QLineEdit *>(editor))
        return e;
    if (auto *box = qobject_cast<QComboBox *>(editor))
        return box->lineEdit();
    // TEditorBoton lacks the Q_OBJECT macro, so qobject_cast cannot tell it from a plain QWidget.
    if (auto *b = dynamic_cast<TEditorBoton *>(editor))
        return b->edit;
    return nullptr;
}

QString editorText(QWidget *editor)
{
    if (auto *box = qobject_cast<QComboBox *>(editor))
        return box->currentText();
    QLineEdit *e = lineEditOf(editor);
    return e ? e->text() : QString();
}

// The editor widget that holds a line edit (itself, a combo or the button editor).
QWidget *editorOf(QObject *object)
{
    // Climbs from the object to the widget that createEditor marked. Starting at the line edit
    // inside a combo, it ends at the combo; for objects outside an editor it gives null.
    for (QObject *o = object; o; o = o->parent()) {
        if (o->property("zeltaGridEditor").toBool())
            return qobject_cast<QWidget *>(o);
    }
    return nullptr;
}

} // namespace

TZeltaGridDelegate::TZeltaGridDelegate(TZeltaDBgrid &grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

// Takes the grid's own colours for background and text and leaves the drawing of the text to the
// widget's style.
void TZeltaGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const TColoresCelda colores = m_grid.ColoresDe(index.row(), index.column());
    const QColor fondo = m_grid.QColorDe(colores.fondo);
    painter->fillRect(opt.rect, fondo);
    opt.backgroundBrush = fondo;
    const QColor texto = m_grid.QColorDe(colores.texto);
    // Both text roles get the same colour, so the text stays right whichever of them the style
    // uses.
    opt.palette.setColor(QPalette::Text, texto);
    opt.palette.setColor(QPalette::HighlightedText, texto);
    // Without these states the style does not paint its own selection, focus frame or hover shade
    // over the colour just filled in.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

// A pick list wins over the ellipsis style, and a plain line edit serves the rest. The parent
// given by the view owns the editor.
QWidget *TZeltaGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const TColumn &column = m_grid.Columns()[index.column()];
    QWidget *editor = nullptr;
    if (!column.PickList().isEmpty()) {
        auto *box = new QComboBox(parent);
        // An editable combo accepts text that is not in the list, and NoInsert keeps such text
        // from being added to it.
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(column.PickList());
        editor = box;
    } else if (column.ButtonStyle() == cbsEllipsis) {
        editor = new TEditorBoton(parent, m_grid);
    } else {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        editor = edit;
    }
    // editorOf recognises editors by this property; without it the key handling in eventFilter
    // would pass them by.
    editor->setProperty("zeltaGridEditor", true);
    editor->setObjectName(QStringLiteral("EditorGrilla"));
    // Keeps the cell's painted text from showing through behind the editor.
    editor->setAutoFillBackground(true);
    if (QLineEdit *edit = lineEditOf(editor)) {
        // A field that translates its text (OnSetText) takes texts longer than its size.
        if (TField *field = column.Field(); field && field->Size() > 0 && !field->OnSetText
                                            && column.PickList().isEmpty()
                                            && (field->DataType() == TFieldType::ftString
                                                || field->DataType() == TFieldType::ftFixedChar
                                                || field->DataType() == TFieldType::ftWideString))
            edit->setMaxLength(field->Size());
        // The view installs the delegate as event filter on the editor alone, so a line edit
        // inside it needs its own. The cast is needed because createEditor is const.
        if (edit != editor)
            edit->installEventFilter(const_cast<TZeltaGridDelegate *>(this));
    }
    return editor;
}

void TZeltaGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        // The order matters: choosing the index changes the combo's text, and findText gives -1
        // for a value outside the list. Setting the text last shows such a value as well.
        box->setCurrentIndex(box->findText(text));
        box->setEditText(text);
    } else if (QLineEdit *edit = lineEditOf(editor)) {
        edit->setText(text);
    }
    if (QLineEdit *edit = lineEditOf(editor))
        edit->setModified(false);
}

// Writes the editor's text to the model without closing the editor, so it can also run in the
// middle of a dataset scroll or post.
void TZeltaGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QString text = editorText(editor);
    // An editor that only showed the value writes nothing: the record stays unmodified.
    if (text == index.data(Qt::EditRole).toString())
        return;
    if (QLineEdit *edit = lineEditOf(editor))
        edit->setModified(false);
    auto *grid = &m_grid;
    // A false result without a stored failure, as from a cell that takes no edits, raises nothing.
    Application().guard(
        [&] {
            // The field's refusal goes on as raised: a bad date is the same
            // conversion error in a cell as in an edit box.
            if (!model->setData(index, text, Qt::EditRole) && grid->DataModel().lastFailure())
                std::rethrow_exception(grid->DataModel().lastFailure());
        },
        grid);
}

// Filters the events of both the editor and the line edit inside it. Returning true swallows the
// event, false lets it go on to its widget.
bool TZeltaGridDelegate::eventFilter(QObject *object, QEvent *event)
{
    QWidget *editor = editorOf(object);
    if (editor && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The page keys of a tab widget go past the cell to it.
        if (TZeltaDBgrid::IsPageKey(key->key(), key->modifiers()))
            return false;
        const QString text = key->text();
        QLineEdit *edit = lineEditOf(editor);
        if (edit && text.size() == 1 && text.at(0).isPrint()) {
            // FiltrarTecla has three outcomes: a null character drops the key, a changed one is
            // inserted here in its place, and an unchanged one takes the normal way. In an
            // upper-case column a typed a is swallowed and A inserted.
            const QChar typed = m_grid.FiltrarTecla(text.at(0));
            if (typed.isNull())
                return true;
            if (typed != text.at(0)) {
                edit->insert(QString(typed));
                return true;
            }
        }
        // The grid hears Tab before the editor ends with it: the editor never
        // lets the key reach the grid's own key handling.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && m_grid.OnKeyDown) {
            int k = key->key();
            auto *grid = &m_grid;
            Application().guard([&] { grid->OnKeyDown(grid, k, key->modifiers()); }, grid);
            // The handler gets the key by reference and sets it to zero to say that it has dealt
            // with it.
            if (k == 0)
                return true;
        }
        // Tab ends the editing of the whole editor; Return, Enter and Escape
        // reach it anyway, since the line edit leaves them to its parent.
        if (object != editor && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab))
            return QStyledItemDelegate::eventFilter(editor, event);
    }
    if (editor && object != editor) {
        // Leaving the inner line edit counts as leaving the whole editor, so the base class is
        // asked with the editor as the object. Other events of the inner edit take their usual
        // course.
        if (event->type() == QEvent::FocusOut)
            return QStyledItemDelegate::eventFilter(editor, event);
        return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// ===========================================================================
// Grid
// ===========================================================================
namespace {

// Follows the dataset for the grid: before a scroll or a post the text being
// typed in the grid's editor goes into the field.
class TGridLink : public TDataLink {
public:
    explicit TGridLink(std::function<void()> commit) : m_commit(std::move(commit)) {}

protected:
    // Both notices only write the text and leave the editor open. With no open editor, or with
    // text equal to the field's, nothing is written.
    void UpdateData() override { m_commit(); }
    void CheckBrowseMode() override { m_commit(); }

private:
    std::function<void()> m_commit;
};

// dgTitleClick and dgRowSelect are not among the defaults: OnTitleClick stays silent and cells are
// selected singly until a screen sets them.
constexpr TDBGridOptions kDefaultOptions = dgEditing | dgAlwaysShowEditor | dgTitles | dgIndicator | dgColumnResize
                                           | dgColLines | dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit;

} // namespace

TZeltaDBgrid::TZeltaDBgrid(QWidget *parent) : QTableView(parent), m_options(kDefaultOptions)
{
    m_gridModel = std::make_unique<TZeltaGridModel>(*this, m_dataModel);
    setModel(m_gridModel.get());
    // The grid is the delegate's Qt parent and deletes it, unlike the model, which a unique_ptr
    // holds.
    m_delegate = new TZeltaGridDelegate(*this);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    QHeaderView *rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Row height follows the font the grid has at construction: a font 15 pixels high gives rows
    // of 21, with a minimum of 17.
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->setMinimumSectionSize(fontMetrics().height() + 2);
    rows->setFixedWidth(16);
    rows->setDefaultAlignment(Qt::AlignCenter);

    QHeaderView *titles = horizontalHeader();
    titles->setHighlightSections(false);
    titles->setSectionsClickable(true);
    // Without tracking, move events come only while a button is held, and the link titles could
    // not react to the pointer.
    titles->setMouseTracking(true);
    titles->viewport()->setMouseTracking(true);
    // Mouse events of a header go to its viewport, so the filter sits there and not on the header
    // itself.
    titles->viewport()->installEventFilter(this);
    connect(titles, &QHeaderView::sectionClicked, this, [this](int) {
        if (OnTitleClick && (m_options & dgTitleClick))
            Application().guard([this] { OnTitleClick(this); }, this);
    });
    setMouseTracking(true);
    viewport()->setMouseTracking(true);

    connect(&m_dataModel, &TDataSetModel::currentRowChanged, this, &TZeltaDBgrid::datasetScrolled);
    m_editLink = std::make_unique<TGridLink>([this] { commitEditor(); });
    // Comes last because it sets up the headers and needs the options already stored.
    applyOptions();
}

TZeltaDBgrid::~TZeltaDBgrid()
{
    // The view must let go of the model before the model goes.
    setModel(nullptr);
}

// The source gets two followers, one that saves typed text in time and one that supplies the rows.
// Both must be given the same source.
void TZeltaDBgrid::SetDataSource(TDataSource *source)
{
    m_editLink->SetDataSource(source);
    m_dataModel.SetDataSource(source);
}

// Reloads the open editor of the current cell from the model, replacing what is in it. Callers
// must be sure that no typing is lost.
void TZeltaDBgrid::refreshEditor()
{
    const QModelIndex current = currentIndex();
    if (QWidget *editor = current.isValid() ? indexWidget(current) : nullptr)
        m_delegate->setEditorData(editor, current);
}

// Writes the text but keeps the editor open, for calls that come from the dataset itself;
// endEditor is the variant that also closes.
void TZeltaDBgrid::commitEditor()
{
    const QModelIndex current = currentIndex();
    if (QWidget *editor = current.isValid() ? indexWidget(current) : nullptr)
        m_delegate->setModelData(editor, model(), current);
}

void TZeltaDBgrid::endEditor()
{
    const QModelIndex current = currentIndex();
    QWidget *editor = current.isValid() ? indexWidget(current) : nullptr;
    if (!editor)
        return;
    m_delegate->setModelData(editor, model(), current);
    // Calls the base version with NoHint, so that the current cell stays where it is and the
    // leave-the-grid logic of closeEditor is not involved.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TZeltaDBgrid::SetOptions(TDBGridOptions options)
{
    m_options = options;
    applyOptions();
}

void TZeltaDBgrid::SetReadOnly(bool v)
{
    m_readOnly = v;
    applyOptions();
}

bool TZeltaDBgrid::editable() const
{
    return (m_options & dgEditing) && !m_readOnly;
}

// Derives the view's settings from m_options and m_readOnly, and so has to run after a change of
// either.
void TZeltaDBgrid::applyOptions()
{
    setEditTriggers(editable() ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                     | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                               : QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setVisible(m_options & dgTitles);
    verticalHeader()->setVisible(m_options & dgIndicator);
    horizontalHeader()->setSectionResizeMode((m_options & dgColumnResize) ? QHeaderView::Interactive
                                                                          : QHeaderView::Fixed);
    // Qt has a single switch for the grid lines, so either of the two options turns on both kinds.
    setShowGrid(m_options & (dgColLines | dgRowLines));
    // A grid that takes no edits has no cell to go to with Tab: it leaves
    // the grid, as from any list.
    setTabKeyNavigation((m_options & dgTabs) && editable());
    setSelectionBehavior((m_options & dgRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

// The model reset loses the current cell and may make new header sections, so the widths are set
// again and then the cell is put back on the dataset's row.
void TZeltaDBgrid::columnsChanged()
{
    m_gridModel->columnsChanged();
    applyWidths();
    syncCurrent();
}

// A width above zero is used as given. Otherwise it is the larger of the field's characters,
// limited to 4 to 40, and the bold title, plus 12. With characters 7 wide, a field of 60 counts as
// 40 and gives 280; a title of 100 is smaller, so the column becomes 292.
void TZeltaDBgrid::applyWidths()
{
    const int charWidth = fontMetrics().averageCharWidth();
    QFont titleFont = font();
    titleFont.setBold(true);   // titles turn bold once the pointer passes over them
    const QFontMetrics titleMetrics(titleFont);
    for (int i = 0; i < m_columns.Count(); ++i) {
        const TColumn &c = m_columns[i];
        int width = c.Width();
        if (width <= 0) {
            TField *f = c.Field();
            const int chars = std::clamp(f ? f->DisplayWidth() : 10, 4, 40);
            width = std::max(chars * charWidth, titleMetrics.horizontalAdvance(c.TitleCaption())) + 12;
        }
        horizontalHeader()->resizeSection(i, width);
    }
}

// Without a current cell the first column counts as selected; -1 means there are no columns.
int TZeltaDBgrid::SelectedIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : (m_columns.Count() > 0 ? 0 : -1);
}

void TZeltaDBgrid::SetSelectedIndex(int column)
{
    // A dataset without a current row gives a negative number; row 0 is tried instead, and the row
    // test below rejects it if the grid is empty.
    const int row = std::max(m_dataModel.currentRow(), 0);
    if (column >= 0 && column < m_columns.Count() && row < model()->rowCount())
        setCurrentIndex(model()->index(row, column));
}

TField *TZeltaDBgrid::SelectedField() const
{
    const int column = SelectedIndex();
    return column >= 0 && column < m_columns.Count() ? m_columns[column].Field() : nullptr;
}

// --- colours ---------------------------------------------------------------
void TZeltaDBgrid::SetColorFilaA(TColor color)
{
    FColorA = color;
    viewport()->update();
}

void TZeltaDBgrid::SetColorFilaB(TColor color)
{
    FColorB = color;
    viewport()->update();
}

void TZeltaDBgrid::SetColorFoco(TColor color)
{
    FColorF = color;
    viewport()->update();
}

// The letters A, B and F set one colour from pColor. G ignores pColor and sets a whole scheme,
// where the default form gives both rows the same colour and leaves the focus colour as it was.
// Other letters change no colour. A value that is no colour raises before anything is assigned.
void TZeltaDBgrid::EstablecerColores(bool pBoDefault, QChar pChItem, const QVariant &pColor)
{
    switch (pChItem.unicode()) {
    case 'A':
        FColorA = VariantToColor(pColor);
        break;
    case 'B':
        FColorB = VariantToColor(pColor);
        break;
    case 'F':
        FColorF = VariantToColor(pColor);
        break;
    case 'G':
        if (pBoDefault) {
            FColorA = clInfoBk;
            FColorB = clInfoBk;
        } else {
            FColorA = clWhite;
            FColorB = clInfoBk;
            FColorF = clHighlight;
        }
        break;
    default:
        break;
    }
    viewport()->update();
}

// Turns a view row into a zero-based record position. A row being inserted is on screen but not
// yet a record: with it at row 2, rows 0 and 1 keep their numbers, row 2 gives -1 and row 3 gives
// 2.
int TZeltaDBgrid::RegistroDeFila(int row) const
{
    TDataSet *ds = DataSet();
    if (!ds || ds->State() != dsInsert)
        return row;
    const int pos = ds->InsertPosition();
    return row == pos ? -1 : row > pos ? row - 1 : row;
}

// The one-based record number. Since it skips the row being inserted, the other rows keep their
// colours while a new one is open.
int TZeltaDBgrid::RecNoDeFila(int row) const
{
    const int record = RegistroDeFila(row);
    return record < 0 ? -1 : record + 1;
}

TColoresCelda TZeltaDBgrid::ColoresDe(int row, int column) const
{
    const TColor colorColumna = column >= 0 && column < m_columns.Count() ? m_columns[column].Color() : clWindow;
    return ColoresCelda(row == m_dataModel.currentRow(), RecNoDeFila(row), colorColumna, FColorA, FColorB, FColorF);
}

// --- the dataset and the current cell ----------------------------------------
void TZeltaDBgrid::datasetScrolled(int row)
{
    syncCurrent();
    // Needs the previous row to wipe its mark, so m_indicatorRow is updated only afterwards.
    m_gridModel->indicatorChanged(m_indicatorRow, row);
    m_indicatorRow = row;
    // Row colours follow record numbers: the whole grid is painted again.
    viewport()->update();
    verticalHeader()->viewport()->update();
}

// Moves the view's current cell to the dataset's row and keeps the column. It does nothing when
// that row is not in the table or is already current, so it can be called freely after any change.
void TZeltaDBgrid::syncCurrent()
{
    const int row = m_dataModel.currentRow();
    if (row < 0 || row >= model()->rowCount() || model()->columnCount() == 0)
        return;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    const int column = current.isValid() ? current.column() : 0;
    // Tells currentChanged that the dataset is already there and need not be moved.
    m_syncing = true;
    selectionModel()->setCurrentIndex(model()->index(row, column), QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    scrollTo(currentIndex());
}

// Asks the dataset to go to a view row, ending a pending edit first. False means that no move was
// needed or possible, or that the guarded step failed; callers read currentRow afterwards to see
// where it ended.
bool TZeltaDBgrid::irAFila(int row)
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || row < 0 || row == m_dataModel.currentRow())
        return false;
    // State, record and count are taken before CheckBrowseMode, which may post or drop the insert
    // and so change all three.
    const bool inserting = ds->State() == dsInsert;
    int record = RegistroDeFila(row);
    const int before = ds->RecordCount();
    const bool ok = Application().guard(
        [&] {
            ds->CheckBrowseMode();
            // A posted insert takes its place in the records, so the row the
            // user pointed at now holds the record of the same number.
            if (inserting && ds->RecordCount() > before)
                record = row;
            if (record >= 0)
                ds->SetRecNo(record + 1);
        },
        this);
    // Runs after a failure too, and brings the view back to the row the dataset is still on.
    syncCurrent();
    return ok;
}

void TZeltaDBgrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Catches moves that Qt makes on its own, outside the mouse and cursor key handling here.
    if (!m_syncing && current.isValid() && current.row() != m_dataModel.currentRow())
        irAFila(current.row());
}

// Moves the dataset before giving Qt the target, so the returned cell is on the row the dataset
// really reached, even if it refused to leave the old one.
QModelIndex TZeltaDBgrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    TDataSet *ds = DataSet();
    const int row = m_dataModel.currentRow();
    // In an empty table with a current row of -1 the row test holds as well, as -1 equals 0 - 1,
    // so Down also starts the first record.
    if (ds && ds->Active() && cursorAction == MoveDown && row == model()->rowCount() - 1 && editable()
        && ds->CanModify() && ds->State() != dsInsert) {
        // Down on the last record starts a new one.
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        Application().guard([ds] { ds->Append(); }, this);
        return model()->index(m_dataModel.currentRow(), column);
    }
    const QModelIndex target = QTableView::moveCursor(cursorAction, modifiers);
    if (target.isValid() && target.row() != row) {
        irAFila(target.row());
        return model()->index(m_dataModel.currentRow(), target.column());
    }
    return target;
}

// The stages run in a fixed order: page keys, the OnKeyDown handler, the character filter, the
// dataset keys, and last Qt's own handling.
void TZeltaDBgrid::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    if (IsPageKey(key, event->modifiers())) {
        // Left to the tab widget the grid is on, which turns its pages.
        event->ignore();
        return;
    }
    if (OnKeyDown) {
        Application().guard([&] { OnKeyDown(this, key, event->modifiers()); }, this);
        // Zero from the handler ends the key here. Another changed value counts in the tests
        // below, while Qt still gets the original event.
        if (key == 0) {
            event->accept();
            return;
        }
    }
    const QString text = event->text();
    // Combinations with Ctrl or Alt are commands, not text, and skip the character filter.
    if (text.size() == 1 && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QChar typed = FiltrarTecla(text.at(0));
        if (typed.isNull()) {
            event->accept();
            return;
        }
        if (typed != text.at(0)) {
            // Carries the replaced character to Qt, which opens the editor with it.
            QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(typed));
            QTableView::keyPressEvent(&changed);
            return;
        }
    }
    TDataSet *ds = DataSet();
    if (ds && ds->Active() && editable() && ds->CanModify()) {
        if (key == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
            // The cell being typed in ends first: its text stays with its row.
            const bool ended = Application().guard([this] { endEditor(); }, this);
            if (ended)
                Application().guard([ds] { ds->Insert(); }, this);
            return;
        }
        if (key == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier && !ds->IsEmpty()) {
            // As the navigator's delete: asked first.
            Application().guard(
                [ds] {
                    if (Prompt::okCancel(QStringLiteral("Confirmación"), QStringLiteral("Borrar Registro ?")))
                        ds->Delete();
                },
                this);
            return;
        }
        // state() is zero only when no cell editor is open. With one open, Escape first closes the
        // editor, and a second Escape cancels the record.
        if (key == Qt::Key_Escape && (ds->State() == dsEdit || ds->State() == dsInsert) && !state()) {
            Application().guard([ds] { ds->Cancel(); }, this);
            return;
        }
        // The save keys of the screen save the row, with what is being typed.
        if (IsSaveKey(key, event->modifiers()) && (ds->State() == dsEdit || ds->State() == dsInsert)) {
            Application().guard(
                [this, ds] {
                    endEditor();
                    // Tested again because writing the cell may run handlers that have already
                    // ended the edit.
                    if (ds->State() == dsEdit || ds->State() == dsInsert)
                        ds->Post();
                },
                this);
            return;
        }
        // The keys that open a field's list open the cell's: its ellipsis
        // button, or its pick list.
        if (KeyboardAccess::IsOpenerKey(key, event->modifiers()) && OpenCellChoices())
            return;
    }
    QTableView::keyPressEvent(event);
}

// Matches Ctrl+Tab and Ctrl+Page Up or Down, with or without Shift and from the keypad too. Alt or
// Meta added to them makes it another key.
bool TZeltaDBgrid::IsPageKey(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers relevant = modifiers & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    return relevant == Qt::ControlModifier
           && (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_PageUp || key == Qt::Key_PageDown);
}

// Tells whether Tab has nowhere left to go in the grid. Hidden columns do not count: with the last
// of three hidden, the second cell of the last row is the edge. Without a current cell or rows the
// answer is true, so Tab can leave.
bool TZeltaDBgrid::AtEdge(bool next) const
{
    const QModelIndex current = currentIndex();
    const int rows = model()->rowCount();
    if (!current.isValid() || rows == 0)
        return true;
    if (current.row() != (next ? rows - 1 : 0))
        return false;
    // The last (first) of the shown columns.
    for (int c = next ? current.column() + 1 : current.column() - 1; c >= 0 && c < model()->columnCount();
         c += next ? 1 : -1)
        if (!isColumnHidden(c))
            return false;
    return true;
}

bool TZeltaDBgrid::focusNextPrevChild(bool next)
{
    // Tab past the last cell (Shift+Tab before the first) goes on to the
    // next control instead of coming round again.
    if (tabKeyNavigation() && state() != EditingState && AtEdge(next))
        return QWidget::focusNextPrevChild(next);
    return QTableView::focusNextPrevChild(next);
}

void TZeltaDBgrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool leave = (hint == QAbstractItemDelegate::EditNextItem && AtEdge(true))
                       || (hint == QAbstractItemDelegate::EditPreviousItem && AtEdge(false));
    // NoHint keeps Qt from opening an editor in another cell when the focus is about to leave the
    // grid.
    QTableView::closeEditor(editor, leave ? QAbstractItemDelegate::NoHint : hint);
    if (leave)
        QWidget::focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
}

// F10 counts only alone, while Return and Enter need Ctrl. The keypad flag is ignored, so the
// keypad's Enter saves as well.
bool TZeltaDBgrid::IsSaveKey(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers relevant = modifiers & ~Qt::KeypadModifier;
    if (key == Qt::Key_F10)
        return relevant == Qt::NoModifier;
    return (key == Qt::Key_Return || key == Qt::Key_Enter) && relevant == Qt::ControlModifier;
}

// Returns true when the key was used up. On false, keyPressEvent passes it on to Qt.
bool TZeltaDBgrid::OpenCellChoices()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.column() >= m_columns.Count())
        return false;
    const TColumn &column = m_columns[current.column()];
    if (!(model()->flags(current) & Qt::ItemIsEditable))
        return false;
    if (!column.PickList().isEmpty()) {
        // The editor may be open already; otherwise it is opened first, because the list belongs
        // to its combo. If no combo results, the answer is false.
        if (!indexWidget(current))
            edit(current);
        if (auto *box = qobject_cast<QComboBox *>(indexWidget(current))) {
            box->setFocus();
            box->showPopup();
            return true;
        }
        return false;
    }
    if (column.ButtonStyle() == cbsEllipsis) {
        EditButtonClick();
        return true;
    }
    return false;
}

void TZeltaDBgrid::keyboardSearch(const QString &)
{
    // Typing never jumps to another record.
}

// Makes the letter upper case before the handler sees it, so the handler's choice is final. It
// takes the character by reference and can replace it, or set it to null to drop it.
QChar TZeltaDBgrid::FiltrarTecla(QChar key)
{
    const int column = SelectedIndex();
    if (column >= 0 && column < m_columns.Count() && m_columns[column].UpperCase())
        key = key.toUpper();
    if (OnKeyPress)
        Application().guard([&] { OnKeyPress(this, key); }, this);
    return key;
}

void TZeltaDBgrid::EditButtonClick()
{
    // What was typed goes first, so the button works on it; the editor ends
    // there, so that the list or calendar the button opens takes the focus
    // from the grid and gives it back to the grid.
    endEditor();
    if (OnEditButtonClick)
        Application().guard([this] { OnEditButtonClick(this); }, this);
    // The handler may have moved the current cell or changed the field, so the cell is looked up
    // again and an editor open there shows the new value.
    const QModelIndex after = currentIndex();
    if (QWidget *open = after.isValid() ? indexWidget(after) : nullptr)
        m_delegate->setEditorData(open, after);
}

void TZeltaDBgrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.row() != m_dataModel.currentRow()) {
        // The dataset moves before Qt handles the press, since leaving the old row may need a post
        // that can fail.
        irAFila(index.row());
        // The dataset decides where the cursor is; the column is the one clicked.
        const int row = m_dataModel.currentRow();
        if (row >= 0 && row < model()->rowCount()) {
            m_syncing = true;
            setCurrentIndex(model()->index(row, index.column()));
            m_syncing = false;
        }
        // The dataset stayed or landed elsewhere, for example one row higher after dropping an
        // unposted insert. Passing the press on would make Qt select the clicked cell and ask for
        // the move again.
        if (row != index.row())
            return;
    }
    QTableView::mousePressEvent(event);
}

void TZeltaDBgrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (OnDblClick)
        Application().guard([this] { OnDblClick(this); }, this);
}

void TZeltaDBgrid::mouseMoveEvent(QMouseEvent *event)
{
    QTableView::mouseMoveEvent(event);
    if (OnMouseMove)
        Application().guard([&] { OnMouseMove(this, event->position().toPoint()); }, this);
}

// --- links -------------------------------------------------------------------
void TZeltaDBgrid::CrearVinculos(const QStringList &campos, const QVariantList &paths)
{
    m_vinculos.Crear(campos, paths);
}

// Links work only while they are switched on and the grid is visible.
bool TZeltaDBgrid::vinculosActivos() const
{
    return m_vinculos.Vincular() && isVisible();
}

// Makes every title black and bold, plain ones included, which is why applyWidths measures titles
// in bold.
void TZeltaDBgrid::RestaurarTitulos()
{
    for (int i = 0; i < m_columns.Count(); ++i)
        m_columns[i].SetTitleFont(TTitleFont{clBlack, true, false});
}

// Clears the former highlight, then underlines the title in blue if its field has a link. A
// pointer beyond the last title gives column -1 and changes nothing.
void TZeltaDBgrid::tituloBajoPuntero(int column)
{
    if (!vinculosActivos() || column < 0 || column >= m_columns.Count())
        return;
    RestaurarTitulos();
    TColumn &c = m_columns[column];
    if (m_vinculos.Indice(c.FieldName()) >= 0)
        c.SetTitleFont(TTitleFont{clBlue, true, true});
}

// Builds a clause from the column's field name and the text shown for the current record, and
// starts the link's target with it. Web addresses go to the shell, other targets are run as
// programs.
void TZeltaDBgrid::AbrirVinculo(int column)
{
    if (!vinculosActivos() || column < 0 || column >= m_columns.Count())
        return;
    const TColumn &c = m_columns[column];
    const int i = m_vinculos.Indice(c.FieldName());
    if (i < 0)
        return;
    const QString destino = m_vinculos.Paths().at(i);
    TField *field = c.Field();
    // With no field, as when the dataset is closed, the clause is built with an empty text.
    const QString clausula = GridLinks::ClausulaVinculo(c.FieldName(), field ? field->DisplayText() : QString());
    if (!GridLinks::EsDireccionWeb(destino)) {
        // A target that cannot be started fails quietly, as a link of the
        // suite always did; an empty target names no program at all.
        try {
            GridLinks::Lanzar(GridLinks::ProgramaVinculo(destino, clausula));
        } catch (const Exception &) {
        }
        return;
    }
    const QString direccion = GridLinks::DireccionVinculo(destino, clausula, GridLinks::SumandoParametro());
    if (direccion.isEmpty())
        return;
    try {
        Shell::open(direccion);
    } catch (const Exception &) {
    }
}

// Watches the titles for the grid: movement highlights links and reaches OnMouseMove in title
// coordinates, and a right click opens a link. The events still go on, so sorting out clicks and
// resizing remains the header's work.
bool TZeltaDBgrid::eventFilter(QObject *object, QEvent *event)
{
    QHeaderView *titles = horizontalHeader();
    if (object == titles->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            auto *move = static_cast<QMouseEvent *>(event);
            tituloBajoPuntero(titles->logicalIndexAt(move->position().toPoint()));
            if (OnMouseMove)
                Application().guard([&] { OnMouseMove(this, move->position().toPoint()); }, this);
        } else if (event->type() == QEvent::MouseButtonPress) {
            auto *press = static_cast<QMouseEvent *>(event);
            // Only the right button pressed alone, with no other button held and no modifier key,
            // opens the link.
            if (press->button() == Qt::RightButton && press->buttons() == Qt::RightButton
                && press->modifiers() == Qt::NoModifier) {
                const int column = titles->logicalIndexAt(press->position().toPoint());
                Application().guard([&] { AbrirVinculo(column); }, this);
            }
        }
    }
    return QTableView::eventFilter(object, event);
}
