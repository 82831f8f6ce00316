// The master form's record operations on its main dataset (the dataset of
// dtsFrm): the form and table views, copying a record and pasting it as a
// new one, the delete confirmation, the Edit button and editing by typing in
// step with the data, the server time stamp of registered posts, the grid's
// guard against appending rows without the insert right, upper-case columns
// and the jump to a column from the grid's popup.

#include "framework/Ugnnorma.h"

#include "controls/FieldDataLink.h"
#include "framework/RecordRules.h"
#include "framework/SessionValues.h"
#include "platform/Application.h"
#include "platform/Prompt.h"
#include "platform/SessionParams.h"
#include "platform/SysUtils.h"
#include "qbe/ZDBQBE.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>

namespace {

// Keeps a dataset's controls disabled for as long as it lives.
class ControlesDeshabilitados {
public:
    explicit ControlesDeshabilitados(TDataSet &ds) : m_ds(ds) { m_ds.DisableControls(); }
    ~ControlesDeshabilitados() { m_ds.EnableControls(); }
    // A copy would call EnableControls a second time for a single DisableControls.
    ControlesDeshabilitados(const ControlesDeshabilitados &) = delete;
    ControlesDeshabilitados &operator=(const ControlesDeshabilitados &) = delete;

private:
    TDataSet &m_ds;
};

// Flips the widget between being reached by click only and by Tab as well. It sets no fixed state:
// two calls in a row cancel each other out.
void InvertirTabStop(QWidget *w)
{
    w->setFocusPolicy((w->focusPolicy() & Qt::TabFocus) ? Qt::ClickFocus : Qt::StrongFocus);
}

// One field of the record being pasted or cut; an error of that one field
// (read-only, calculated, a value it cannot take) leaves it as it is.
template <class F>
void EnCampo(F &&poner)
{
    // Only Exception is caught, so an error of another type still ends the caller's loop over the
    // fields.
    try {
        poner();
    } catch (const Exception &) {
    }
}

} // namespace

// Joins the form's controls to their handlers. Buttons and menu items run theirs inside
// Application().guard, while the grid, the query control and the data source get plain callbacks.
// Call it once per form: a second call would connect the buttons and menu items again, and each
// click would run its handler twice.
void TfrmFormaMaestro::ConectarOperacionesRegistro()
{
    const auto boton = [this](QToolButton *b, void (TfrmFormaMaestro::*handler)(QObject *)) {
        connect(b, &QToolButton::clicked, this, [this, b, handler] {
            Application().guard([&] { (this->*handler)(b); }, b);
        });
    };
    const auto menu = [this](QAction *a, void (TfrmFormaMaestro::*handler)(QObject *)) {
        connect(a, &QAction::triggered, this, [this, a, handler] {
            Application().guard([&] { (this->*handler)(a); }, this);
        });
    };
    boton(SpeedButton1, &TfrmFormaMaestro::SpeedButton1Click);
    boton(SpeedButton2, &TfrmFormaMaestro::SpeedButton2Click);
    boton(SpeedButton4, &TfrmFormaMaestro::SpeedButton4Click);
    menu(spCopiar, &TfrmFormaMaestro::spCopiarClick);
    menu(SpbPegar, &TfrmFormaMaestro::SpbPegarClick);
    menu(SpbCortar, &TfrmFormaMaestro::SpbCortarClick);
    menu(QBE1, &TfrmFormaMaestro::QBE1Click);
    menu(Tabla1, &TfrmFormaMaestro::Tabla1Click);
    DBGFrm->OnDblClick = [this](QObject *sender) { DBGFrmDblClick(sender); };
    DBGFrm->OnKeyDown = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        DBGFrmKeyDown(sender, key, shift);
    };
    DBGFrm->OnKeyPress = [this](QObject *sender, QChar &key) { DBGFrmKeyPress(sender, key); };
    DBQbe1->OnClick = [this](QObject *sender) { DBQbe1Click(sender); };
    dtsFrm.OnDataChange = [this](TDataSource &source, TField *field) { dtsFrmDataChange(source, field); };
}

// ---------------------------------------------------------------------------
// Form and table views.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::SpeedButton1Click(QObject *)
{
    // The grid's tab stop flips together with the panel, so Tab does not stop at the grid while
    // the panel lies over it. This holds as long as both change in step.
    InvertirTabStop(DBGFrm);
    if (ScBFrm->isVisible()) {
        ScBFrm->hide();
        DBGFrm->setFocus();
    } else {
        ScBFrm->show();
        ScBFrm->raise();
        ScBFrm->setFocus();
    }
}

void TfrmFormaMaestro::DBGFrmDblClick(QObject *Sender)
{
    SpeedButton1Click(Sender);
}

void TfrmFormaMaestro::Tabla1Click(QObject *)
{
    // Changes the panel's visibility alone; the grid's tab stop and the focus stay as they were,
    // unlike in SpeedButton1Click.
    ScBFrm->setVisible(!ScBFrm->isVisible());
}

void TfrmFormaMaestro::QBE1Click(QObject *)
{
    DBQbe1->click();
}

void TfrmFormaMaestro::DBQbe1Click(QObject *)
{
    // Bandera lets the submenus be built on the first click only. It is cleared after the builder
    // returns, so a builder that throws is tried again on the next click; without a builder it is
    // cleared all the same.
    if (Bandera) {
        if (ConstruirSubmenusDinamicos)
            ConstruirSubmenusDinamicos();
        Bandera = false;
    }
    InvertirTabStop(DBGFrm);
    ScBFrm->hide();
    DBGFrm->setFocus();
    DBGFrm->viewport()->update();
    DBGFrm->update();
}

// ---------------------------------------------------------------------------
// Copy, paste, cut.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::SpeedButton2Click(QObject *)
{
    TDataSet *ds = dtsFrm.DataSet();
    if (!ds)
        return;
    // One element more than the fields: the upper bound is the field count.
    VariantArray copia(std::size_t(ds->FieldCount()) + 1);
    for (int i = 0; i < ds->FieldCount(); ++i)
        copia[std::size_t(i)] = ds->Field(i).Value();
    // The shared copy is replaced only once the whole record has been read, so an error halfway
    // leaves the previous copy in place.
    gVrPortapapeles = std::move(copia);
}

void TfrmFormaMaestro::spCopiarClick(QObject *Sender)
{
    SpeedButton2Click(Sender);
}

// Starts a new row and fills it field by field. PasteSourceOf decides from the field's name
// whether it takes the user, the server's time, the state "A" or the copied value. The row is left
// in insert state for the user to complete and post.
void TfrmFormaMaestro::SpeedButton4Click(QObject *)
{
    TDataSet *ds = dtsFrm.DataSet();
    if (!ds)
        return;
    // Unsaved changes of the current record are discarded, not posted, before the new row begins.
    if (ds->State() == dsEdit || ds->State() == dsInsert)
        ds->Cancel();
    ds->Insert();
    // A local copy keeps the values steady even if a handler fired by SetValue changes the shared
    // one.
    const VariantArray copia = gVrPortapapeles;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField &field = ds->Field(i);
        EnCampo([&] {
            switch (RecordRules::PasteSourceOf(field.FieldName())) {
            case RecordRules::TPasteSource::Usuario:
                field.SetValue(gStUsuario);
                break;
            case RecordRules::TPasteSource::HoraServidor:
                // The server is asked inside EnCampo, so an Exception from the call leaves only
                // this field unset and the paste goes on.
                field.SetValue(HoraServidor());
                break;
            case RecordRules::TPasteSource::Creado:
                field.SetValue(QStringLiteral("A"));
                break;
            case RecordRules::TPasteSource::Copiado:
                // Values are matched by position, so a copy from a shorter record can run out. The
                // exception ends in EnCampo: the user does not see it, and the field keeps what
                // the insert gave it.
                if (std::size_t(i) >= copia.size())
                    throw Exception(QStringLiteral("El registro copiado no tiene el campo %1").arg(field.FieldName()));
                field.SetValue(copia[std::size_t(i)]);
                break;
            }
        });
    }
}

void TfrmFormaMaestro::SpbPegarClick(QObject *Sender)
{
    SpeedButton4Click(Sender);
}

// Empties the fields of the current record after copying them; the row itself is not deleted, and
// nothing is posted here.
void TfrmFormaMaestro::SpbCortarClick(QObject *Sender)
{
    TDataSet *ds = dtsFrm.DataSet();
    if (!ds)
        return;
    ds->Edit();
    // The copy must come before the loop below, or it would hold the cleared values.
    SpeedButton2Click(Sender);
    for (int i = 0; i < ds->FieldCount(); ++i)
        EnCampo([&] { ds->Field(i).Clear(); });
    QWidget *activo = focusWidget();
    if (auto *edit = qobject_cast<QLineEdit *>(activo)) {
        edit->cut();
    } else if (auto *imagen = qobject_cast<QLabel *>(activo); imagen && FindControlDataLink(imagen)) {
        const QPixmap picture = imagen->pixmap();
        if (!picture.isNull())
            QApplication::clipboard()->setPixmap(picture);
    }
}

// Asks the application server for its time, so the stamps do not depend on the workstation's
// clock. Each use is a separate call to the server.
QDateTime TfrmFormaMaestro::HoraServidor()
{
    VariantArray args;
    return DCOMCnction.AppServer().Call(QStringLiteral("BuscarFechaServidor"), args).toDateTime();
}

// ---------------------------------------------------------------------------
// The main dataset's events.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::AplicarReglaEdicion(const TDataSet &DataSet)
{
    // The record count and the user's modify permission together decide both editing by typing and
    // the Edit button, so the two cannot disagree.
    const RecordRules::TEditRule regla = RecordRules::EditRule(DataSet.RecordCount(), gStPermModificar);
    dtsFrm.SetAutoEdit(regla.autoEdit);
    // Only the nbEdit bit is set or cleared; other buttons that are disabled stay so.
    ZNvgdrFrm->SetDisabledButtons(regla.editButton ? (ZNvgdrFrm->DisabledButtons() & ~NavButton(nbEdit))
                                                   : (ZNvgdrFrm->DisabledButtons() | NavButton(nbEdit)));
}

void TfrmFormaMaestro::AfterOpenMaestro(TDataSet &DataSet)
{
    AplicarReglaEdicion(DataSet);
    Panel4->setText(IntToStr(DataSet.RecordCount()));
    // The handler found on the dataset before this one is chained last, so it sees the button and
    // the count already updated.
    if (m_afterOpenAnterior)
        m_afterOpenAnterior(DataSet);
}

void TfrmFormaMaestro::dtsFrmDataChange(TDataSource &Sender, TField *)
{
    // With no dataset, or a closed one, the last edit rule stays in force.
    if (TDataSet *ds = Sender.DataSet(); ds && ds->Active())
        AplicarReglaEdicion(*ds);
}

void TfrmFormaMaestro::BeforeDeleteMaestro(TDataSet &DataSet)
{
    // The navigator's own confirmation is off: the user is asked once, here.
    if (!Prompt::okCancel(QStringLiteral("Confirmación"), QStringLiteral("Eliminar Registro ?"),
                          TMsgDlgType::Confirmation))
        Abort();
    // The earlier handler runs only once the user has agreed, because Abort leaves by an
    // exception.
    if (m_beforeDeleteAnterior)
        m_beforeDeleteAnterior(DataSet);
}

void TfrmFormaMaestro::BeforePostMaestro(TDataSet &DataSet)
{
    // Several datasets can share this handler, so the entry is found by the dataset's address. One
    // that is not in the list gets neither stamp nor chained handler.
    const auto entrada = std::find_if(ListaBeforePost.begin(), ListaBeforePost.end(),
                                      [&](const TBeforePostEntry &e) { return e.DataSet == &DataSet; });
    if (entrada == ListaBeforePost.end())
        return;
    // The handler is copied out first, so the iterator is no longer needed if the list changes
    // during the server call or the field's events.
    const TDataSetNotifyEvent anterior = entrada->Anterior;
    // The stamp is set before the earlier handler runs, which can therefore read or replace it.
    // Without an ACT_HORA field the server is not asked.
    if (TField *hora = DataSet.FindField(QStringLiteral("ACT_HORA")))
        hora->SetValue(HoraServidor());
    if (anterior)
        anterior(DataSet);
}

// ---------------------------------------------------------------------------
// The table view's keys and columns.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::DBGFrmKeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    // Only the exact value "N" turns the guard on; with any other value the grid handles the key
    // as usual.
    if (gStPermAdicionar != QLatin1String("N"))
        return;
    // Indexes start at zero: with 5 columns the last one is 4.
    const bool ultimaColumna = DBGFrm->SelectedIndex() == DBGFrm->Columns().Count() - 1;
    if (!RecordRules::MayAppendRow(Key, ultimaColumna))
        return;
    TDataSet *ds = DBGFrm->DataSet();
    if (!ds || !ds->Active())
        return;
    // The trial move below must not show on the screen, so the controls stay disabled until the
    // function returns.
    const ControlesDeshabilitados quietos(*ds);
    // Tests for the last row by moving. On row 5 of 5, Next stays there and sets Eof, so the key
    // is swallowed; on row 3 it moves to 4, and Prior goes back to 3 before the grid handles the
    // key itself.
    ds->Next();
    if (ds->Eof())
        Key = 0;   // the grid would start a new row past the last one
    else
        ds->Prior();
}

void TfrmFormaMaestro::DBGFrmKeyPress(QObject *, QChar &Key)
{
    const TField *field = DBGFrm->SelectedField();
    // A field's Tag of 1 marks a column typed in capitals; the character is changed before the
    // grid receives it.
    if (field && field->Tag() == 1)
        Key = RecordRules::UpperCaseKey(Key);
}

void TfrmFormaMaestro::SetupColumnaGrilla(QObject *Sender)
{
    const auto *entrada = qobject_cast<QAction *>(Sender);
    if (!entrada)
        return;
    // The menu item is tied to its column by its text alone, so it must match the grid's title. A
    // negative result means no such column, and the selection stays.
    const int columna = RecordRules::ColumnOfCaption(TitulosGrilla(), entrada->text());
    if (columna >= 0)
        DBGFrm->SetSelectedIndex(columna);
}

TField *TfrmFormaMaestro::CampoActivo() const
{
    // The focus may sit on an editor inside a grid or a compound control, so the search climbs
    // through the parents up to the form. The nearest grid or linked control wins; the result is
    // null when there is none, or when that control has no field.
    for (QWidget *w = focusWidget(); w && w != this; w = w->parentWidget()) {
        if (auto *grid = qobject_cast<TZeltaDBgrid *>(w))
            return grid->SelectedField();
        if (TFieldDataLink *link = FindControlDataLink(w))
            return link->Field();
    }
    return nullptr;
}
