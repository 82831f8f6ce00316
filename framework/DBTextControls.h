#pragma once
// Read-only data-aware pieces of the master form: a label and an edit that
// show one field of a data source, and a radio group that shows which of its
// values a field holds.

#include "controls/FieldDataLink.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

class QRadioButton;

class TDBText : public QLabel {
    Q_OBJECT
public:
    explicit TDBText(QWidget *parent = nullptr);
    void SetDataSource(TDataSource *source) { m_link.SetDataSource(source); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }

private:
    void Show();
    TFieldDataLink m_link;
};

class TDBReadOnlyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBReadOnlyEdit(QWidget *parent = nullptr);
    void SetDataSource(TDataSource *source) { m_link.SetDataSource(source); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }

private:
    void Show();
    TFieldDataLink m_link;
};

class TDBRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    // One button per item; item i stands for value i.
    TDBRadioGroup(const QStringList &items, const QStringList &values, QWidget *parent = nullptr);
    void SetDataSource(TDataSource *source) { m_link.SetDataSource(source); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }
    // The item whose value the field holds; -1 when none.
    int ItemIndex() const;

private:
    void Show();
    TFieldDataLink m_link;
    QStringList m_values;
    QList<QRadioButton *> m_buttons;
};
