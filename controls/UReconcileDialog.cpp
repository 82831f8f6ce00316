/*
 * Builds a form from one ReconcileRequest, shows it modally and hands back the action picked.
 * Position ties the data together: entry i of the names, the labels, the current and original
 * values and the table rows belongs to the same field. Each radio button carries its action's
 * numeric value as group id, which is how setAction and action() translate between enum and
 * screen. TQtReconcileDialog::Execute wraps this for the data layer: preset the action, run the
 * form, read the choice.
 */
#include "controls/UReconcileDialog.h"

#include "controls/ReconcileTexts.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

TReconcileErrorForm::TReconcileErrorForm(const ReconcileRequest &request, QWidget *parent) : QDialog(parent)
{
    using namespace ReconcileTexts;
    setObjectName(QStringLiteral("ReconcileErrorForm"));
    setWindowTitle(request.caption);
    setModal(true);

    // `names` holds the raw field names and `labels` the text shown for them. The request may
    // bring fewer labels than fields: value() then yields a default instead of failing.
    QStringList names, labels;
    for (std::size_t i = 0; i < request.fields.size(); ++i) {
        names << request.fields[i].name;
        labels << FieldLabel(names.last(), request.labels.value(qsizetype(i)));
    }

    auto *layout = new QVBoxLayout(this);
    m_updateType = new QLabel(UpdateTypeLine(request.kind), this);
    m_updateType->setObjectName(QStringLiteral("UpdateType"));
    layout->addWidget(m_updateType);

    auto *messageLabel = new QLabel(ReasonCaption(), this);
    messageLabel->setObjectName(QStringLiteral("ErrorMsgLabel"));
    layout->addWidget(messageLabel);
    m_message = new QPlainTextEdit(WithLabels(request.message, names, labels), this);
    m_message->setObjectName(QStringLiteral("ErrorMsg"));
    m_message->setReadOnly(true);
    m_message->setMaximumHeight(80);
    m_message->setAccessibleName(ReasonCaption());
    messageLabel->setBuddy(m_message);
    layout->addWidget(m_message);

    auto *instruction = new QLabel(Instruction(request.kind), this);
    instruction->setObjectName(QStringLiteral("Instruction"));
    instruction->setWordWrap(true);
    layout->addWidget(instruction);

    m_values = new QTableWidget(int(request.fields.size()), 3, this);
    m_values->setObjectName(QStringLiteral("UpdateData"));
    m_values->setHorizontalHeaderLabels({FieldCaption(), NewValueCaption(), OriginalValueCaption()});
    m_values->verticalHeader()->hide();
    m_values->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Nothing to edit in its cells: Tab goes on to the actions (the arrows
    // still move from value to value).
    m_values->setTabKeyNavigation(false);
    m_values->setAccessibleName(ValuesAccessibleName());
    for (std::size_t i = 0; i < request.fields.size(); ++i) {
        const FieldDef &f = request.fields[i];
        // Stands in where `current` or `original` holds fewer values than there are fields: with 5
        // fields and 3 original values, rows 3 and 4 take it in the last column.
        const Variant none;
        auto *name = new QTableWidgetItem(labels.at(qsizetype(i)));
        // The cell shows the label, so the tooltip keeps the raw field name within reach.
        name->setToolTip(f.name);
        m_values->setItem(int(i), 0, name);
        m_values->setItem(int(i), 1, new QTableWidgetItem(valueText(f, i < request.current.size() ? request.current[i] : none)));
        m_values->setItem(int(i), 2, new QTableWidgetItem(valueText(f, i < request.original.size() ? request.original[i] : none)));
    }
    m_values->setWordWrap(false);
    m_values->resizeColumnToContents(0);
    m_values->resizeColumnToContents(1);
    // A cap, not a fixed width: content needing 400 gets 260, content needing 90 keeps 90. The
    // original values take the remaining width through the stretched last section.
    m_values->setColumnWidth(1, qMin(m_values->columnWidth(1), 260));
    m_values->horizontalHeader()->setStretchLastSection(true);
    // The field the reason is about, in view.
    if (const int named = FirstMentioned(request.message, names); named >= 0) {
        // The index into `names` is also the row number, because the loop above filled the rows in
        // the same order.
        m_values->selectRow(named);
        m_values->scrollToItem(m_values->item(named, 0), QAbstractItemView::PositionAtCenter);
    }
    layout->addWidget(m_values);

    auto *group = new QGroupBox(ActionsCaption(), this);
    group->setObjectName(QStringLiteral("ActionGroup"));
    auto *groupLayout = new QHBoxLayout(group);
    m_actions = new QButtonGroup(this);
    for (const TReconcileAction value : {raSkip, raCancel, raCorrect, raRefresh, raMerge}) {
        auto *button = new QRadioButton(ActionText(value), group);
        button->setObjectName(QStringLiteral("rb") + ReconcileActionName(value));
        button->setToolTip(ActionHint(value));
        // The explicit id matters: QButtonGroup hands out negative ids by itself, and action()
        // reads a negative id as no choice.
        m_actions->addButton(button, int(value));
        button->installEventFilter(this);
        groupLayout->addWidget(button);
    }
    layout->addWidget(group);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    buttons->button(QDialogButtonBox::Ok)->setText(OkButton());
    buttons->button(QDialogButtonBox::Cancel)->setText(CancelButton());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Makes sure one button is checked from the start. Execute then presets the caller's action; a
    // value without a button leaves this choice standing.
    setAction(raSkip);
    resize(qMax(sizeHint().width(), 560), sizeHint().height());
}

TReconcileAction TReconcileErrorForm::action() const
{
    const int id = m_actions->checkedId();
    return id < 0 ? raSkip : TReconcileAction(id);
}

void TReconcileErrorForm::setAction(TReconcileAction action)
{
    if (auto *button = m_actions->button(int(action)))
        button->setChecked(true);
}

QString TReconcileErrorForm::valueText(const FieldDef &field, const Variant &value)
{
    // A null gives a blank cell, just as an empty text does. It is tested first, so a null BLOB is
    // blank too and does not read "(BLOB)".
    if (value.isNull())
        return QString();
    if (field.type == TFieldType::ftBlob || field.type == TFieldType::ftGraphic)
        return QStringLiteral("(BLOB)");
    if (field.type == TFieldType::ftDate)
        return value.toDate().toString(Qt::ISODate);
    if (field.type == TFieldType::ftDateTime)   // as the screen shows dates and times
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return value.toString();
}

// `action` goes in as the proposal and comes out as the answer. When the form is cancelled or
// closed with Esc, the result is false and `action` keeps the value it came with.
bool TQtReconcileDialog::Execute(const ReconcileRequest &request, TReconcileAction &action)
{
    TReconcileErrorForm form(request);
    form.setAction(action);
    if (form.exec() != QDialog::Accepted)
        return false;
    action = form.action();
    return true;
}

// A second call changes nothing, since the first leaves a dialog installed.
void TQtReconcileDialog::installUnlessInstalled()
{
    if (!ReconcileDialog::installed())
        ReconcileDialog::install(std::make_shared<TQtReconcileDialog>());
}

// Redirecting the focus raises a second FocusIn with the same reason, this time for the chosen
// button; the `watched != chosen` test lets that one through and so ends the chain. Returning true
// withholds the first event from the button passed over. A mouse click brings another reason and
// is not redirected.
bool TReconcileErrorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        QAbstractButton *chosen = m_actions->checkedButton();
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && chosen && watched != chosen) {
            chosen->setFocus(reason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
