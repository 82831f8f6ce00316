/*
 * Three display widgets that follow one field through a read-only data link. Each constructor
 * hooks the link's OnDataChange to its own Show, which reads the field again and redraws. Without
 * a field, the label and the edit go empty and the radio group has no button checked.
 */
#include "framework/DBTextControls.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

TDBText::TDBText(QWidget *parent) : QLabel(parent)
{
    m_link.SetReadOnly(true);
    m_link.OnDataChange = [this] { Show(); };
}

void TDBText::Show()
{
    const TField *f = m_link.Field();
    setText(f ? f->DisplayText().trimmed() : QString());
}

TDBReadOnlyEdit::TDBReadOnlyEdit(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    m_link.SetReadOnly(true);
    m_link.OnDataChange = [this] { Show(); };
}

void TDBReadOnlyEdit::Show()
{
    const TField *f = m_link.Field();
    setText(f ? f->DisplayText() : QString());
}

TDBRadioGroup::TDBRadioGroup(const QStringList &items, const QStringList &values, QWidget *parent)
    : QGroupBox(parent), m_values(values)
{
    m_link.SetReadOnly(true);
    m_link.OnDataChange = [this] { Show(); };
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    auto *group = new QButtonGroup(this);
    // An exclusive group would refuse to uncheck its last checked button, and Show must be able to
    // clear them all.
    group->setExclusive(false);
    for (const QString &item : items) {
        auto *b = new QRadioButton(item, this);
        // The group decides (it lets every choice go); auto-exclusive, the
        // button is told to a screen reader as a radio button, not a check box.
        b->setAutoExclusive(true);
        // Disabled, so the user cannot change the choice; only Show sets it.
        b->setEnabled(false);
        group->addButton(b);
        layout->addWidget(b);
        m_buttons << b;
    }
}

int TDBRadioGroup::ItemIndex() const
{
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->isChecked())
            return i;
    return -1;
}

void TDBRadioGroup::Show()
{
    const TField *f = m_link.Field();
    const QString value = f ? f->AsString().trimmed() : QString();
    // With values A, B and C, a field holding "B " is trimmed and checks the second button, so
    // ItemIndex gives 1. A blank field, or an item without a value, checks nothing.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(i < m_values.size() && m_values[i] == value && !value.isEmpty());
}
