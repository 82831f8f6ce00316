#pragma once
// Data-aware choices that write the field as soon as the user chooses: a
// check box that stores one value checked and another unchecked, a group of
// options each standing for one value, and a combo box whose items come from
// a list dataset (shown by one or more columns, stored by a key column).

#include "controls/FieldDataLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QStringList>

class QRadioButton;

class TDBCheckBox : public QCheckBox, public IDataLinkControl {
    Q_OBJECT
public:
    explicit TDBCheckBox(const QString &caption, QWidget *parent = nullptr);

    void SetDataSource(TDataSource *source) { m_link.SetDataSource(source); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }
    TField *Field() const { return m_link.Field(); }
    // The stored values; "S" and "N" unless told otherwise.
    void SetValues(const QString &checked, const QString &unchecked);
    TFieldDataLink *ControlDataLink() override { return &m_link; }

private:
    void Show();
    void UserToggled(bool checked);

    TFieldDataLink m_link;
    QString m_checked = QStringLiteral("S");
    QString m_unchecked = QStringLiteral("N");
    int m_showing = 0;
};

class TDBOptionGroup : public QGroupBox, public IDataLinkControl {
    Q_OBJECT
public:
    // One option per item; item i stores values[i].
    TDBOptionGroup(const QString &caption, const QStringList &items, const QStringList &values,
                   QWidget *parent = nullptr);

    void SetDataSource(TDataSource *source) { m_link.SetDataSource(source); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }
    // The option whose value the field holds; -1 when none.
    int ItemIndex() const;
    QRadioButton *Option(int i) const { return m_buttons.value(i); }
    TFieldDataLink *ControlDataLink() override { return &m_link; }

private:
    void Show();
    void UserChose(int index);

    TFieldDataLink m_link;
    QStringList m_values;
    QList<QRadioButton *> m_buttons;
    int m_showing = 0;
};

class TDBLookupComboBox : public QComboBox, public IDataLinkControl {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr);

    void SetDataSource(TDataSource *source) { m_link.SetDataSource(source); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }
    TField *Field() const { return m_link.Field(); }
    // The list: its dataset, the key column stored in the field and the
    // columns each item shows (separated by ";").
    void SetListSource(TDataSource *source) { m_list.SetDataSource(source); }
    void SetKeyField(const QString &name) { m_keyField = name; }
    void SetListFields(const QString &names) { m_listFields = names; }
    // Width of the opened list in pixels (0: the control's).
    void SetDropDownWidth(int pixels) { m_dropDownWidth = pixels; }
    // Reads the list again from its dataset.
    void ReloadList();
    // The key of the item shown; empty when none.
    QString KeyValue() const;
    TFieldDataLink *ControlDataLink() override { return &m_link; }

    void showPopup() override;

private:
    void Show();
    void UserChose(int index);

    class ListLink : public TDataLink {
    public:
        explicit ListLink(TDBLookupComboBox &owner) : m_owner(owner) {}
    protected:
        void ActiveChanged() override { m_owner.ReloadList(); }
        void DataSetChanged() override {}
    private:
        TDBLookupComboBox &m_owner;
    };

    TFieldDataLink m_link;
    ListLink m_list{*this};
    QString m_keyField;
    QString m_listFields;
    int m_dropDownWidth = 0;
    int m_showing = 0;
};
