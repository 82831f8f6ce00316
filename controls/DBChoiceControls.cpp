/*
 * Choice widgets that write their field at the moment of the choice, so none of them holds a
 * pending value or sets OnUpdateData. A click or selection runs through Application().guard into
 * UserToggled or UserChose, which hands the stored value to escribir. In the other direction, the
 * link's callbacks lead to Show, which selects the choice matching the field's trimmed text, or
 * none. m_showing is above zero while code changes a widget, and the user handlers return at once
 * when they find it so.
 */
#include "controls/DBChoiceControls.h"

#include "platform/Application.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Puts the dataset into editing and writes the value; false when the dataset
// cannot be edited.
bool escribir(TFieldDataLink &link, const Variant &value)
{
    TField *f = link.Field();
    // CanModify is asked apart from Edit, because Edit only reports whether the dataset is
    // editing, which can be true while this link is read-only.
    if (!f || !link.CanModify())
        return false;
    if (!link.Editing() && !link.Edit())
        return false;
    // The field is looked up again after Edit, so the value goes to the field the link finds now,
    // not to a pointer taken before the state changed.
    f = link.Field();
    if (!f)
        return false;
    f->SetValue(value);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// TDBCheckBox
// ---------------------------------------------------------------------------
TDBCheckBox::TDBCheckBox(const QString &caption, QWidget *parent) : QCheckBox(caption, parent)
{
    m_link.OnDataChange = [this] { Show(); };
    m_link.OnActiveChange = [this] { Show(); };
    // clicked comes from the user's action and not from setChecked, so Show does not set off a
    // write.
    connect(this, &QCheckBox::clicked, this, [this](bool checked) {
        Application().guard([&] { UserToggled(checked); }, this);
    });
}

void TDBCheckBox::SetValues(const QString &checked, const QString &unchecked)
{
    m_checked = checked;
    m_unchecked = unchecked;
    // The same field text can mean another state under the new values, so the box is shown again.
    Show();
}

void TDBCheckBox::Show()
{
    ++m_showing;
    const TField *f = m_link.Field();
    // The field's text is trimmed but the match is otherwise exact: with "S" as the checked value,
    // "S  " ticks the box, while "s", a null or a missing field leave it clear.
    setChecked(f && !f->IsNull() && f->AsString().trimmed() == m_checked);
    --m_showing;
}

void TDBCheckBox::UserToggled(bool checked)
{
    if (m_showing)
        return;
    // Qt has already flipped the box when this runs; if the write is refused, Show puts back the
    // state the field holds.
    if (!escribir(m_link, Variant(checked ? m_checked : m_unchecked)))
        Show();
}

// ---------------------------------------------------------------------------
// TDBOptionGroup
// ---------------------------------------------------------------------------
TDBOptionGroup::TDBOptionGroup(const QString &caption, const QStringList &items, const QStringList &values,
                               QWidget *parent)
    : QGroupBox(caption, parent), m_values(values)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(0);
    auto *group = new QButtonGroup(this);
    // An exclusive group would keep one button checked, and Show could not display a field that
    // matches no option.
    group->setExclusive(false);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        // The group decides (it lets every choice go); auto-exclusive, the
        // button is told to a screen reader as a radio button, not a check box.
        b->setAutoExclusive(true);
        layout->addWidget(b);
        // The button's id is its position, which idClicked hands back as the index into m_values.
        group->addButton(b, i);
        m_buttons << b;
    }
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        Application().guard([&] { UserChose(id); }, this);
    });
    m_link.OnDataChange = [this] { Show(); };
    m_link.OnActiveChange = [this] { Show(); };
}

int TDBOptionGroup::ItemIndex() const
{
    const TField *f = m_link.Field();
    if (!f || f->IsNull())
        return -1;
    return int(m_values.indexOf(f->AsString().trimmed()));
}

void TDBOptionGroup::Show()
{
    ++m_showing;
    const int index = ItemIndex();
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(i == index);
    --m_showing;
}

void TDBOptionGroup::UserChose(int index)
{
    if (m_showing || index < 0 || index >= m_values.size())
        return;
    escribir(m_link, Variant(m_values[index]));
    // Needed after a successful write too: the group is not exclusive, so the click alone leaves
    // the earlier option checked.
    Show();
}

// ---------------------------------------------------------------------------
// TDBLookupComboBox
// ---------------------------------------------------------------------------
TDBLookupComboBox::TDBLookupComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    m_link.OnDataChange = [this] { Show(); };
    m_link.OnActiveChange = [this] { Show(); };
    // activated is emitted for a choice by the user, not for setCurrentIndex, so moving through
    // records does not write the field.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        Application().guard([&] { UserChose(index); }, this);
    });
}

void TDBLookupComboBox::ReloadList()
{
    ++m_showing;
    clear();
    TDataSet *ds = m_list.DataSet();
    if (ds && ds->Active()) {
        // Column names are trimmed and unknown ones skipped: "COD; NOMBRE" on a row holding "01"
        // and "Norte" gives the item "01  Norte".
        const QStringList columns = m_listFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (int i = 0; i < ds->RecordCount(); ++i) {
            // Built before the fields are read and alive until the end of the pass, so the texts
            // and the key of one item come from row i.
            TDataSet::RecordReader reader(*ds, i);
            QStringList parts;
            for (const QString &c : columns)
                if (TField *f = ds->FindField(c.trimmed()))
                    parts << f->AsString().trimmed();
            const TField *key = ds->FindField(m_keyField);
            addItem(parts.join(QStringLiteral("  ")), key ? key->AsString().trimmed() : QString());
        }
    }
    --m_showing;
    // Rebuilding the items lost the selection; Show finds the field's key again in the new list.
    Show();
}

QString TDBLookupComboBox::KeyValue() const
{
    return currentIndex() < 0 ? QString() : currentData().toString();
}

void TDBLookupComboBox::Show()
{
    ++m_showing;
    const TField *f = m_link.Field();
    // A null field, or a key that is not in the list, gives -1 and the box shows no item. Keys
    // were trimmed when the list was loaded, so the field's text is trimmed here to match.
    setCurrentIndex(f && !f->IsNull() ? findData(f->AsString().trimmed()) : -1);
    --m_showing;
}

void TDBLookupComboBox::UserChose(int index)
{
    if (m_showing || index < 0)
        return;
    if (!escribir(m_link, Variant(itemData(index).toString())))
        Show();
}

void TDBLookupComboBox::showPopup()
{
    if (m_dropDownWidth > 0)
        view()->setMinimumWidth(m_dropDownWidth);
    QComboBox::showPopup();
}
