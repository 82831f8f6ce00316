/*
 * Widgets that edit a field as text or as a picture. In the edit and the memo, typing puts the
 * dataset into editing and marks the link modified; the text stays pending in the widget until
 * UpdateRecord, called on losing focus, comes back through OnUpdateData to write the field. Record
 * changes travel the other way, from the link's callbacks to Show, and m_showing tells text set by
 * code from text typed by the user. The picture keeps nothing pending: pasting, deleting or
 * loading writes the field at once through AsignarImagen.
 */
#include "controls/DBEditControls.h"

#include "platform/Application.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QTextCursor>

namespace {

// The light grey of read-only controls, as the grids shade their read-only columns.
const QColor kGrisSoloLectura(0xE9, 0xE9, 0xE9);

} // namespace

// The base link ignores a change in a field other than its own. For a calculated field the change
// is passed on as null, which the base takes as a change of the whole record, so a total is shown
// again when the price it may depend on changes.
void TCalcFieldDataLink::RecordChanged(TField *field)
{
    const TField *own = Field();
    TFieldDataLink::RecordChanged(own && own->FieldKind() != fkData ? nullptr : field);
}

// ---------------------------------------------------------------------------
// TDBEdit
// ---------------------------------------------------------------------------
TDBEdit::TDBEdit(QWidget *parent) : QLineEdit(parent)
{
    m_link.OnDataChange = [this] { Show(); };
    m_link.OnActiveChange = [this] { Show(); };
    m_link.OnUpdateData = [this] {
        if (TField *f = m_link.Field())
            f->SetText(text());
    };
    connect(this, &QLineEdit::textEdited, this, [this](const QString &t) {
        Application().guard([&] { UserEdited(t); }, this);
    });
}

void TDBEdit::SetReadOnly(bool v)
{
    // Both settings are needed: the link's stops the dataset from being put into editing, the
    // widget's stops the typing itself.
    m_link.SetReadOnly(v);
    setReadOnly(v);
    // Shading changes one colour; turning read-only off takes the application's whole palette for
    // this widget instead of undoing that colour.
    QPalette p = palette();
    if (v)
        p.setColor(QPalette::Base, kGrisSoloLectura);
    else
        p = QApplication::palette(this);
    setPalette(p);
}

void TDBEdit::Show()
{
    ++m_showing;
    const TField *f = m_link.Field();
    if (!f) {
        clear();
    } else {
        // The limit is set before the text, since QLineEdit cuts new text to the limit in force,
        // which may come from another field. A size of 0 gives 32767, Qt's own default.
        if (f->DataType() == TFieldType::ftString || f->DataType() == TFieldType::ftFixedChar)
            setMaxLength(f->Size() > 0 ? f->Size() : 32767);
        // With the focus on a field that may be changed the edit shows the text to be edited,
        // otherwise the display form. The focus handlers call Show to switch between the two.
        setText(hasFocus() && m_link.CanModify() ? f->Text() : f->DisplayText());
    }
    --m_showing;
}

void TDBEdit::UserEdited(const QString &typed)
{
    if (m_showing)
        return;
    const QString wanted = m_upperCase ? typed.toUpper() : typed;
    // Taken before Edit, which may show the record again and so replace both the text and the
    // cursor position.
    const int pos = cursorPosition();
    if (!m_link.Editing() && !m_link.Edit()) {
        // The dataset cannot be edited: the typing does not take.
        Show();
        return;
    }
    if (text() != wanted) {
        // Entering editing showed the record again, or the letters must be capitals.
        ++m_showing;
        setText(wanted);
        setCursorPosition(pos);
        --m_showing;
    }
    // Must follow Edit: a record shown again on entering editing clears the modified flag, and the
    // typed text would then not be written.
    m_link.Modified();
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    // Escape is consumed only while a value is pending; otherwise it goes on to QLineEdit.
    if (event->key() == Qt::Key_Escape && m_link.IsModified()) {
        m_link.Reset();
        selectAll();
        return;
    }
    const QString t = event->text();
    // Only single printable characters are tested, so Backspace and the arrows pass, while "x"
    // typed into an integer field is dropped.
    if (TField *f = m_link.Field(); f && t.size() == 1 && t[0].isPrint() && !IsValidFieldChar(*f, t[0]))
        return;
    QLineEdit::keyPressEvent(event);
}

void TDBEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // A pending value is left as typed; showing the field here would replace it.
    if (!m_link.IsModified())
        Show();
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    Application().guard([this] { m_link.UpdateRecord(); }, this);
    QLineEdit::focusOutEvent(event);
    // If the field refuses the text with an exception, UpdateData does not reach the line that
    // clears the flag, and the typed text is not overwritten here.
    if (!m_link.IsModified())
        Show();
}

// ---------------------------------------------------------------------------
// TDBMemo
// ---------------------------------------------------------------------------
TDBMemo::TDBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    m_link.OnDataChange = [this] { Show(); };
    m_link.OnActiveChange = [this] { Show(); };
    m_link.OnUpdateData = [this] {
        if (TField *f = m_link.Field())
            f->SetAsString(toPlainText());
    };
    // Unlike QLineEdit's textEdited, textChanged also fires for text set by code, so without the
    // m_showing test each newly shown record would put the dataset into editing.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_showing)
            return;
        Application().guard(
            [this] {
                // Text and cursor are saved first because entering editing may show the field's
                // old value over what was just typed.
                const QString typed = toPlainText();
                const int pos = textCursor().position();
                if (!m_link.Editing() && !m_link.Edit()) {
                    Show();
                    return;
                }
                if (toPlainText() != typed) {
                    ++m_showing;
                    setPlainText(typed);
                    // setPlainText moves the cursor to the start, so it is put back where the user
                    // was typing.
                    QTextCursor c = textCursor();
                    c.setPosition(std::min(pos, int(typed.size())));
                    setTextCursor(c);
                    --m_showing;
                }
                m_link.Modified();
            },
            this);
    });
}

void TDBMemo::Show()
{
    ++m_showing;
    const TField *f = m_link.Field();
    const QString value = f ? f->AsString() : QString();
    // Setting the text again would lose the cursor position and the undo history, so an equal
    // value is left alone.
    if (toPlainText() != value)
        setPlainText(value);
    --m_showing;
}

void TDBMemo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_link.IsModified()) {
        m_link.Reset();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::focusOutEvent(QFocusEvent *event)
{
    Application().guard([this] { m_link.UpdateRecord(); }, this);
    QPlainTextEdit::focusOutEvent(event);
}

// ---------------------------------------------------------------------------
// TDBImage
// ---------------------------------------------------------------------------
TDBImage::TDBImage(QWidget *parent) : QLabel(parent)
{
    setScaledContents(true);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    // A QLabel takes no focus by default, and without it the paste and Delete keys would not
    // arrive.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(64, 64);
    m_link.OnDataChange = [this] { Show(); };
    m_link.OnActiveChange = [this] { Show(); };
}

void TDBImage::Show()
{
    const TField *f = m_link.Field();
    QPixmap picture;
    if (f && !f->IsNull())
        picture.loadFromData(f->AsBytes());
    // Bytes that cannot be decoded leave the pixmap null, so they look the same as an empty field.
    if (picture.isNull())
        clear();
    else
        setPixmap(picture);
}

bool TDBImage::AsignarImagen(const QByteArray &bytes)
{
    if (!m_link.Edit())
        return false;
    TField *f = m_link.Field();
    if (!f)
        return false;
    // No bytes means a cleared field, not a stored value of length zero.
    if (bytes.isEmpty())
        f->Clear();
    else
        f->SetAsBytes(bytes);
    return true;
}

void TDBImage::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        const QImage image = QApplication::clipboard()->image();
        if (!image.isNull()) {
            // The clipboard gives a decoded image, so it has to be encoded before it can be
            // stored.
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            Application().guard([&] { AsignarImagen(bytes); }, this);
        }
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        Application().guard([this] { AsignarImagen({}); }, this);
        return;
    }
    QLabel::keyPressEvent(event);
}

void TDBImage::mouseDoubleClickEvent(QMouseEvent *)
{
    Application().guard(
        [this] {
            const QString path = Prompt::current().openFileName(
                QStringLiteral("Logo"), QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.bmp)|*.png;*.jpg;*.jpeg;*.bmp"),
                QStringLiteral("png"), QString());
            if (path.isEmpty())
                return;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw Exception(QStringLiteral("No se pudo leer el archivo ") + path);
            const QByteArray bytes = file.readAll();
            // Decoding is only a trial: the file's own bytes are stored, so the field may hold
            // JPEG or BMP as well as PNG. An empty file fails the trial and so cannot clear the
            // field.
            if (QPixmap().loadFromData(bytes))
                AsignarImagen(bytes);
            else
                throw Exception(QStringLiteral("El archivo no contiene una imagen: ") + path);
        },
        this);
}
