#include "controls/UReconcileDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

TReconcileErrorForm::TReconcileErrorForm(const ReconcileRequest &request, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReconcileErrorForm"));
    setWindowTitle(request.caption);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    m_updateType = new QLabel(QStringLiteral("Update Type: %1").arg(UpdateKindName(request.kind)), this);
    m_updateType->setObjectName(QStringLiteral("UpdateType"));
    layout->addWidget(m_updateType);

    auto *messageLabel = new QLabel(QStringLiteral("Error Message:"), this);
    layout->addWidget(messageLabel);
    m_message = new QPlainTextEdit(request.message, this);
    m_message->setObjectName(QStringLiteral("ErrorMsg"));
    m_message->setReadOnly(true);
    m_message->setMaximumHeight(80);
    messageLabel->setBuddy(m_message);
    layout->addWidget(m_message);

    m_values = new QTableWidget(int(request.fields.size()), 3, this);
    m_values->setObjectName(QStringLiteral("UpdateData"));
    m_values->setHorizontalHeaderLabels(
        {QStringLiteral("Field Name"), QStringLiteral("Modified Value"), QStringLiteral("Original Value")});
    m_values->verticalHeader()->hide();
    m_values->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_values->setAccessibleName(QStringLiteral("Field values"));
    for (std::size_t i = 0; i < request.fields.size(); ++i) {
        const FieldDef &f = request.fields[i];
        const Variant none;
        m_values->setItem(int(i), 0, new QTableWidgetItem(f.name));
        m_values->setItem(int(i), 1, new QTableWidgetItem(valueText(f, i < request.current.size() ? request.current[i] : none)));
        m_values->setItem(int(i), 2, new QTableWidgetItem(valueText(f, i < request.original.size() ? request.original[i] : none)));
    }
    m_values->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_values);

    auto *group = new QGroupBox(QStringLiteral("Reconcile Action"), this);
    group->setObjectName(QStringLiteral("ActionGroup"));
    auto *groupLayout = new QHBoxLayout(group);
    m_actions = new QButtonGroup(this);
    const std::pair<TReconcileAction, const char *> choices[] = {
        {raSkip, "&Skip"}, {raCancel, "&Cancel"}, {raCorrect, "C&orrect"}, {raRefresh, "&Refresh"}, {raMerge, "&Merge"}};
    for (const auto &[value, text] : choices) {
        auto *button = new QRadioButton(QString::fromUtf8(text), group);
        button->setObjectName(QStringLiteral("rb") + ReconcileActionName(value));
        m_actions->addButton(button, int(value));
        groupLayout->addWidget(button);
    }
    layout->addWidget(group);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setAction(raSkip);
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
    if (value.isNull())
        return QString();
    if (field.type == TFieldType::ftBlob || field.type == TFieldType::ftGraphic)
        return QStringLiteral("(BLOB)");
    if (field.type == TFieldType::ftDate)
        return value.toDate().toString(Qt::ISODate);
    return value.toString();
}

bool TQtReconcileDialog::Execute(const ReconcileRequest &request, TReconcileAction &action)
{
    TReconcileErrorForm form(request);
    form.setAction(action);
    if (form.exec() != QDialog::Accepted)
        return false;
    action = form.action();
    return true;
}

void TQtReconcileDialog::installUnlessInstalled()
{
    if (!ReconcileDialog::installed())
        ReconcileDialog::install(std::make_shared<TQtReconcileDialog>());
}
