// The audit-date filter: a small panel with two date fields shows the
// records of the current company whose audit time (ACT_HORA) falls within
// the two days, the whole end day included, ordered by that time.

#include "framework/Ugnnorma.h"

#include "framework/AuditDateFilterText.h"
#include "framework/FilterQuery.h"
#include "framework/FormPictures.h"
#include "framework/SessionValues.h"
#include "platform/Application.h"
#include "platform/SysUtils.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace {

// Hands the key presses and the exits of the two date fields to the form.
class TEventosFecha : public QObject {
public:
    explicit TEventosFecha(TfrmFormaMaestro *form) : QObject(form), m_form(form) {}

protected:
    // Runs before the field sees the event: returning true swallows the key, while falling through
    // to the base class lets the field type it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            // Keys without a character (arrows, Delete) are no typing.
            if (text.size() == 1 && text.at(0).unicode() != 127) {
                QChar key = text.at(0);
                // EdtFecFiltKeyPress gets the character by reference and answers through it: a key
                // it refuses comes back null, which the test below turns into a swallowed event.
                Application().guard([&] { m_form->EdtFecFiltKeyPress(watched, key); }, watched);
                if (key.isNull())
                    return true;
            }
        } else if (event->type() == QEvent::FocusOut && !m_devolviendo) {
            // Leaving the field for another control of the screen, not the
            // window losing the focus (to the error's own dialog, for one).
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                // The check runs once the focus has moved; only the latest exit
                // counts.
                const int salida = ++m_salidas;
                // The field may be destroyed before the timer fires; the QPointer then reads null
                // and the check is dropped.
                QPointer<QObject> field(watched);
                QTimer::singleShot(0, this, [this, field, salida] {
                    // If both fields are left before either timer fires, m_salidas stands at 2, so
                    // the call holding salida 1 returns and only the second exit is checked.
                    if (!field || salida != m_salidas)
                        return;
                    // The focus going back to the field is no exit of the other one.
                    m_devolviendo = true;
                    Application().guard([&] { m_form->EdtFecFiltExit(field); }, field);
                    m_devolviendo = false;
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TfrmFormaMaestro *m_form;
    int m_salidas = 0;
    bool m_devolviendo = false;
};

// Builds one date field, owned by its parent panel. It starts disabled, and SpFiltroFechaClick
// enables it when the panel opens.
QLineEdit *CampoFecha(QWidget *parent, const QString &name, const QString &accessibleName, int left)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(accessibleName);
    e->setToolTip(accessibleName);
    e->setGeometry(left, 0, 87, 22);
    e->setMaxLength(10);
    e->setEnabled(false);
    return e;
}

// Gives the date typed in the field. Text that is no date puts the focus back there and raises, so
// the caller never goes on with an invalid day.
QDate FechaDe(QLineEdit *campo)
{
    QDate d;
    if (!TryStrToDate(campo->text(), d)) {
        campo->setFocus();
        throw Exception(AuditDateFilterText::FormatoNoValidoAlFiltrar());
    }
    return d;
}

} // namespace

void TfrmFormaMaestro::CrearFiltroFecha()
{
    // The panel's controls are built on the first opening only; later openings reuse them, which
    // also keeps the event filter and the click from being connected twice.
    if (EdtFecIfil)
        return;
    TBtnFiltro->setIcon(FormPicture(QStringLiteral("EJECFILTRO")));
    // The controls sit side by side within the 210 pixels: fields at 2 to 89 and 92 to 179, then
    // the button at 182 to 205.
    PnlFecFilt->setFixedSize(210, 25);
    EdtFecIfil = CampoFecha(PnlFecFilt, QStringLiteral("EdtFecIfil"), QStringLiteral("Fecha inicial de auditoría"), 2);
    EdtFecFfil = CampoFecha(PnlFecFilt, QStringLiteral("EdtFecFfil"), QStringLiteral("Fecha final de auditoría"), 92);
    SpFecFiltr = new QToolButton(PnlFecFilt);
    SpFecFiltr->setObjectName(QStringLiteral("SpFecFiltr"));
    SpFecFiltr->setAccessibleName(QStringLiteral("Filtrar por fecha de auditoría"));
    SpFecFiltr->setToolTip(QStringLiteral("Filtrar por fecha de auditoría"));
    SpFecFiltr->setAutoRaise(true);
    SpFecFiltr->setGeometry(182, 0, 23, 22);
    SpFecFiltr->setIconSize(QSize(16, 16));
    connect(SpFecFiltr, &QToolButton::clicked, this,
            [this] { Application().guard([this] { SpFecFiltrClick(SpFecFiltr); }, SpFecFiltr); });
    // One object watches both fields because they must share the exit count and the m_devolviendo
    // flag: returning the focus to one field takes it from the other.
    auto *eventos = new TEventosFecha(this);
    EdtFecIfil->installEventFilter(eventos);
    EdtFecFfil->installEventFilter(eventos);
}

void TfrmFormaMaestro::SpFiltroFechaClick(QObject *)
{
    CrearFiltroFecha();
    // Every opening puts both fields back to today, dropping earlier dates, so filtering at once
    // selects today's records.
    const QString hoy = DateToStr(QDate::currentDate());
    for (QLineEdit *campo : {EdtFecIfil, EdtFecFfil}) {
        campo->setEnabled(true);
        campo->setText(hoy);
    }
    SpFecFiltr->setIcon(FormPicture(QStringLiteral("FECHA1")));
    PnlFecFilt->show();
    SpFecFiltr->setEnabled(true);
}

void TfrmFormaMaestro::EdtFecFiltKeyPress(QObject *, QChar &Key)
{
    if (!AuditDateFilterText::TeclaAceptada(Key))
        Key = QChar();
}

// Runs after the focus has moved, through the timer in TEventosFecha. A valid date lets the user
// go; otherwise the focus returns to the field and the error is raised.
void TfrmFormaMaestro::EdtFecFiltExit(QObject *Sender)
{
    auto *campo = qobject_cast<QLineEdit *>(Sender);
    QDate d;
    // A hidden field is let go: hiding the panel can itself cause an exit, and a hidden field
    // cannot take the focus back.
    if (!campo || !campo->isVisible() || TryStrToDate(campo->text(), d))
        return;
    campo->setFocus();
    throw Exception(AuditDateFilterText::FormatoNoValidoAlSalir());
}

void TfrmFormaMaestro::SpFecFiltrClick(QObject *)
{
    TClientDataSet *ds = MainDataSet();
    auto *sds = dynamic_cast<SClientDataSet *>(ds);
    const QString alias =
        ds ? FilterQuery::MainTableAlias(ds->CommandText(), sds ? sds->SMainTable() : QString()) : QString();
    // Both dates are read and their order checked before the dataset is touched, so a wrong date
    // raises here and leaves the records on screen as they were.
    const QDate inicio = FechaDe(EdtFecIfil);
    const QDate fin = FechaDe(EdtFecFfil);
    const AuditDateFilterText::TRango rango = AuditDateFilterText::Rango(inicio, fin);

    const int empresa = Application().Tag;
    FilterQuery::TComposition c;
    // The query is composed from gStSqlBase; the dataset's current text serves only to find the
    // main table's alias.
    c.base = gStSqlBase;
    c.conditions = AuditDateFilterText::Condicion(alias);
    c.order = AuditDateFilterText::Orden(alias);
    c.company = QString::number(empresa);
    c.alias = alias;
    if (sds) {
        sds->Close();
        sds->SetCommandText(QString());
        sds->SetCommandText(FilterQuery::Compose(c));
        // These names must match the placeholders that Condicion writes, and they are filled after
        // the new text is set and before Open runs it.
        sds->ParamByName(QStringLiteral("P_FEC_INIC")).SetAsDateTime(rango.desde);
        sds->ParamByName(QStringLiteral("P_FEC_FINA")).SetAsDateTime(rango.hasta);
        sds->ParamByName(QStringLiteral("P_COD_EMPR")).SetAsInteger(empresa);
        sds->Open();
        // Called by hand once the new records are open, so that what the handler does for the
        // current record is done for this result too; the handler may be unset.
        if (sds->AfterScroll)
            sds->AfterScroll(*sds);
    }
    // Reached only when nothing above raised, so after an error the panel stays open for the dates
    // to be corrected.
    PnlFecFilt->hide();
}
