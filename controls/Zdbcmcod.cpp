/*
 * Binds a combo box to one dataset field, translating between the text shown and the code stored
 * at the same position. Record changes arrive through the link as DataChange and go on to
 * SetComboText; picks and typing arrive in UserChanged, which marks the link modified, and
 * UpdateData later writes ComboCode to the field. Key, wheel and popup handlers ask the link for
 * edit mode before the base class acts. While m_settingText is above zero, UserChanged ignores
 * what happens, so code that changes the contents raises and lowers it in pairs.
 */
#include "controls/Zdbcmcod.h"

#include "controls/CodeList.h"
#include "platform/Exceptions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <exception>
#include <numeric>

namespace {

bool isListStyle(TComboBoxStyle s)
{
    return s == csDropDownList || s == csOwnerDrawFixed || s == csOwnerDrawVariable;
}

bool isOwnerDrawn(TComboBoxStyle s)
{
    return s == csOwnerDrawFixed || s == csOwnerDrawVariable;
}

// Rows of the list: the owner's height and drawing for the owner-drawn styles.
class CodeBoxDelegate : public QStyledItemDelegate {
public:
    explicit CodeBoxDelegate(TDBCmbCodigoBox *box) : QStyledItemDelegate(box), m_box(box) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        int height = m_box->ItemHeight() > 0 ? m_box->ItemHeight() : size.height();
        // The handler gets the height by reference, already holding ItemHeight or the style's own
        // height, so leaving it alone keeps that value; with ItemHeight 18 it starts from 18.
        if (m_box->Style() == csOwnerDrawVariable && m_box->OnMeasureItem)
            m_box->OnMeasureItem(*m_box, index.row(), height);
        size.setHeight(height);
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (isOwnerDrawn(m_box->Style()) && m_box->OnDrawItem) {
            // Qt calls paint from its event loop, which exceptions must not cross, so the owner's
            // handler runs under guard.
            Application().guard([&] { m_box->OnDrawItem(*m_box, index.row(), *painter, option.rect, option.state); },
                                m_box);
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    TDBCmbCodigoBox *m_box;
};

} // namespace

// ---------------------------------------------------------------------------
// TPaintControl
// ---------------------------------------------------------------------------
TPaintControl::~TPaintControl()
{
    DestroyHandle();
}

// Style, font, palette and size are read from the owner only at creation, so a change to them
// shows in the copy after DestroyHandle has forced a new one. The combo has no parent, which
// leaves its deletion to this class.
QComboBox *TPaintControl::Handle()
{
    if (!m_combo) {
        m_combo = new QComboBox();
        m_combo->setAttribute(Qt::WA_DontShowOnScreen);
        m_combo->setEditable(!isListStyle(m_owner.Style()));
        m_combo->setFont(m_owner.font());
        m_combo->setPalette(m_owner.palette());
        m_combo->resize(m_owner.size());
        if (m_combo->isEditable())
            m_combo->setEditText(m_owner.currentText());
    }
    return m_combo;
}

void TPaintControl::DestroyHandle()
{
    delete m_combo;
    m_combo = nullptr;
}

// ---------------------------------------------------------------------------
// TDBCmbCodigoBox
// ---------------------------------------------------------------------------
TDBCmbCodigoBox::TDBCmbCodigoBox(QWidget *parent) : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    setItemDelegate(new CodeBoxDelegate(this));
    m_autoAccessibleName = tr("Lista de códigos");
    setAccessibleName(m_autoAccessibleName);
    m_link.OnDataChange = [this] { DataChange(); };
    m_link.OnEditingChange = [this] { EditingChange(); };
    m_link.OnUpdateData = [this] { UpdateData(); };
    // Qt emits activated for a user's pick only, not for setCurrentIndex, so showing a record does
    // not come back as a change.
    connect(this, &QComboBox::activated, this, [this](int) { Application().guard([this] { UserChanged(); }, this); });
    ApplyStyle();
}

TDBCmbCodigoBox::~TDBCmbCodigoBox()
{
    // The callbacks go first, so that detaching from the source cannot call into a control that is
    // being destroyed.
    m_link.OnDataChange = nullptr;
    m_link.OnEditingChange = nullptr;
    m_link.OnUpdateData = nullptr;
    m_link.SetDataSource(nullptr);
}

void TDBCmbCodigoBox::SetDataField(const QString &name)
{
    m_link.SetFieldName(name);
    // The name follows the field only while it is still the one set automatically; a name given by
    // the owner stays.
    if (accessibleName() == m_autoAccessibleName && !name.isEmpty()) {
        m_autoAccessibleName = name;
        setAccessibleName(name);
    }
}

QStringList TDBCmbCodigoBox::Items() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

void TDBCmbCodigoBox::SetItems(const QStringList &items)
{
    m_givenItems = items;
    RebuildLists();
    // Rebuilding cleared the selection, so the field's value is shown again; a pick not yet
    // written to the field is replaced by it.
    DataChange();
}

void TDBCmbCodigoBox::SetCodigos(const QStringList &codigos)
{
    m_givenCodes = codigos;
    RebuildLists();
    DataChange();
}

void TDBCmbCodigoBox::SetSorted(bool v)
{
    if (v == m_sorted)
        return;
    m_sorted = v;
    RebuildLists();
    DataChange();
}

void TDBCmbCodigoBox::RebuildLists()
{
    // The lists as the owner gave them; sorting moves each code with its item.
    std::vector<int> order(std::size_t(m_givenItems.size()));
    // Sorting works on positions, not texts, so that codes can follow their items: items Sur,
    // Norte with codes 1, 2 give the order 1, 0, hence Norte, Sur with codes 2, 1. The stable sort
    // keeps equal texts in the order given.
    std::iota(order.begin(), order.end(), 0);
    if (m_sorted)
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
            return QString::localeAwareCompare(m_givenItems[a], m_givenItems[b]) < 0;
        });
    QStringList items;
    QStringList codes;
    for (int i : order) {
        items << m_givenItems[i];
        // An item without a code gets an empty one, which keeps later positions aligned.
        codes << m_givenCodes.value(i);
    }
    // Codes beyond the last item go to the end, where they have no row; SetComboText checks for
    // that.
    for (qsizetype i = m_givenItems.size(); i < m_givenCodes.size(); ++i)
        codes << m_givenCodes[i];
    // Unsorted, the codes stay exactly as given.
    m_codigos = m_sorted ? codes : m_givenCodes;
    ++m_settingText;
    clear();
    addItems(items);
    --m_settingText;
}

void TDBCmbCodigoBox::SetStyle(TComboBoxStyle style)
{
    // Checked before anything changes, so a refused style leaves the control as it was.
    if (style == csSimple && InsideDataSourceFixingContainer(this))
        throw EDatabaseError(QStringLiteral("Valor no asignado"));
    if (style == m_style)
        return;
    m_style = style;
    m_paint.DestroyHandle();
    ApplyStyle();
    DataChange();
}

void TDBCmbCodigoBox::SetItemHeight(int v)
{
    m_itemHeight = std::max(0, v);
    // A new layout makes the view ask the delegate for the row heights again.
    if (view())
        view()->doItemsLayout();
}

void TDBCmbCodigoBox::ApplyStyle()
{
    ++m_settingText;
    setEditable(!isListStyle(m_style));
    --m_settingText;
    if (isEditable()) {
        setInsertPolicy(QComboBox::NoInsert);
        // Making the combo editable creates a new line edit, which has no connection yet;
        // EditingChange below then sets its read-only state.
        ConnectLineEdit();
    }
    EditingChange();
}

void TDBCmbCodigoBox::ConnectLineEdit()
{
    QLineEdit *edit = lineEdit();
    // The guarded pointer turns null when its edit is deleted, so a replacement is connected,
    // while the same edit is never connected twice.
    if (!edit || edit == m_connectedEdit)
        return;
    m_connectedEdit = edit;
    connect(edit, &QLineEdit::textEdited, this,
            [this](const QString &) { Application().guard([this] { UserChanged(); }, this); });
}

// In editable styles the text decides, since typing can leave the index behind. With items Norte,
// Sur, codes N, S and index 0, typing Sur finds row 1 and gives S, while Su matches no row and
// gives an empty code. The current row is tried first, so among items with equal text the selected
// one keeps its own code.
QString TDBCmbCodigoBox::ComboCode() const
{
    int index = currentIndex();
    if (isEditable()) {
        const QString text = currentText();
        if (text.isEmpty())
            index = -1;
        else if (index < 0 || itemText(index) != text)
            index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    return CodeAt(m_codigos, index);
}

void TDBCmbCodigoBox::DataChange()
{
    const TField *f = m_link.Field();
    SetComboText(f ? f->Text() : QString());
}

void TDBCmbCodigoBox::SetComboText(const QString &code)
{
    // Comparing codes is not enough when editable: unlisted text also yields an empty code, so an
    // empty field would leave that text on screen.
    if (code == ComboCode() && (!isEditable() || currentText() == itemText(currentIndex())))
        return;
    const bool freeze = m_style != csSimple && updatesEnabled();
    if (freeze)
        setUpdatesEnabled(false);
    ++m_settingText;
    const int index = IndexOfCode(m_codigos, code);
    // With two items and three codes, the third code has index 2 and no row, so nothing is
    // selected.
    setCurrentIndex(index < count() ? index : -1);
    if (isEditable() && lineEdit())
        lineEdit()->setText(itemText(currentIndex()));
    --m_settingText;
    if (freeze) {
        setUpdatesEnabled(true);
        update();
    }
}

void TDBCmbCodigoBox::UpdateData()
{
    // Typed text that matches no item is written as an empty code, not as the text itself.
    if (TField *f = m_link.Field())
        f->SetText(ComboCode());
}

void TDBCmbCodigoBox::EditingChange()
{
    // The edit takes typing only while the link is editing, which is why keyPressEvent calls Edit
    // before passing a key on.
    if (QLineEdit *edit = lineEdit())
        edit->setReadOnly(!m_link.Editing());
}

void TDBCmbCodigoBox::UserChanged()
{
    if (m_settingText)
        return;
    if (!m_link.Edit()) {
        // The dataset cannot be edited: the choice does not take.
        m_link.Reset();
        return;
    }
    // The handlers see the new choice in the control before the link is marked; if one throws,
    // Modified is not reached.
    if (OnChange)
        OnChange(this);
    if (OnClick)
        OnClick(this);
    m_link.Modified();
}

void TDBCmbCodigoBox::SelectAllText()
{
    if (QLineEdit *edit = lineEdit())
        edit->selectAll();
}

void TDBCmbCodigoBox::showPopup()
{
    Application().guard(
        [this] {
            // The list opens even if editing is refused; UserChanged then undoes the pick.
            // OnDropDown runs before the list appears, so it can still fill the items.
            m_link.Edit();
            if (OnDropDown)
                OnDropDown(this);
        },
        this);
    QComboBox::showPopup();
}

void TDBCmbCodigoBox::keyPressEvent(QKeyEvent *event)
{
    bool refused = false;
    const bool ran = Application().guard(
        [&] {
            const int key = event->key();
            const QString text = event->text();
            const bool printable =
                !text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (key == Qt::Key_Escape) {
                m_link.Reset();
                SelectAllText();
                refused = true;
                return;
            }
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                // Plain arrows change the selection and so need edit mode; with Alt they pass
                // through without it.
                if (!(event->modifiers() & Qt::AltModifier) && !m_link.Edit())
                    refused = true;
                return;
            }
            if (printable) {
                if (const TField *f = m_link.Field(); f && !IsValidFieldChar(*f, text.at(0))) {
                    QApplication::beep();
                    refused = true;
                    return;
                }
                m_link.Edit();
                return;
            }
            if (key == Qt::Key_Backspace || key == Qt::Key_Delete || event->matches(QKeySequence::Paste) ||
                event->matches(QKeySequence::Cut))
                m_link.Edit();
        },
        this);
    // A key whose editing failed (a before-edit handler refused) goes no further.
    if (refused || !ran) {
        // Accepting the event stops it from travelling to the parent, where Escape, for instance,
        // could close a dialog.
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TDBCmbCodigoBox::wheelEvent(QWheelEvent *event)
{
    // Stays false if Edit throws, so a failure blocks the wheel just as a refusal does.
    bool editing = false;
    Application().guard([&] { editing = m_link.Edit(); }, this);
    if (!editing) {
        event->accept();
        return;
    }
    QComboBox::wheelEvent(event);
}

void TDBCmbCodigoBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    // Opening the drop-down list takes the focus too, but the user has not left the control, so
    // nothing is written yet.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    try {
        m_link.UpdateRecord();
    } catch (...) {
        // The value could not be written: back to the control, then the error.
        const std::exception_ptr error = std::current_exception();
        // Queued so that the focus returns after the current focus change has finished; if the
        // control is destroyed first, Qt drops the call. The stored exception is rethrown there
        // because the handler works on the current one.
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                setFocus(Qt::OtherFocusReason);
                SelectAllText();
                try {
                    std::rethrow_exception(error);
                } catch (...) {
                    Application().handleCurrentException(this);
                }
            },
            Qt::QueuedConnection);
    }
}

void TDBCmbCodigoBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        m_paint.DestroyHandle();
    QComboBox::changeEvent(event);
    // Either change may come with a different line edit; for the same one the call does nothing.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        ConnectLineEdit();
}

void TDBCmbCodigoBox::moveEvent(QMoveEvent *event)
{
    m_paint.DestroyHandle();
    QComboBox::moveEvent(event);
}

// A code without an item is shown as the raw code in editable styles and as blank in list styles.
// The hidden combo serves one record after another, so both branches replace what the last one
// left.
void TDBCmbCodigoBox::PrepareCopy(QComboBox &combo, const QString &fieldText) const
{
    // The copy shows the item that stands for the record's code.
    const int index = IndexOfCode(m_codigos, fieldText);
    const QString shown = index >= 0 && index < count() ? itemText(index) : QString();
    if (isListStyle(m_style)) {
        combo.clear();
        if (!shown.isEmpty()) {
            combo.addItem(shown);
            combo.setCurrentIndex(0);
        }
    } else {
        combo.setEditText(shown.isEmpty() ? fieldText : shown);
    }
}

void TDBCmbCodigoBox::PaintCopy(QPainter &painter, const QPoint &offset, const QString &fieldText)
{
    QComboBox *combo = m_paint.Handle();
    PrepareCopy(*combo, fieldText);
    combo->render(&painter, offset, QRegion(), QWidget::DrawChildren);
}
