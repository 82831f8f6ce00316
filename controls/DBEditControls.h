#pragma once
// Editable data-aware pieces of the unions screen: a one-line edit, a memo
// and a picture, each bound to one field of a data source. Typing puts the
// dataset into editing (when the source allows it); the typed value goes into
// the field when the control is left or the record is posted; Escape shows
// the record's value again.

#include "controls/FieldDataLink.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// A field link that also shows a calculated field again whenever another
// field of the record changes (its value may follow from it).
class TCalcFieldDataLink : public TFieldDataLink {
protected:
    void RecordChanged(TField *field) override;
};

class TDBEdit : public QLineEdit, public IDataLinkControl {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);

    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source) { m_link.SetDataSource(source); }
    const QString &DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }
    TField *Field() const { return m_link.Field(); }
    // A read-only edit shows the field and never edits it (shaded like the
    // read-only columns of the grids).
    bool ReadOnly() const { return m_link.ReadOnly(); }
    void SetReadOnly(bool v);
    // Letters typed become capitals.
    bool UpperCase() const { return m_upperCase; }
    void SetUpperCase(bool v) { m_upperCase = v; }

    TFieldDataLink *ControlDataLink() override { return &m_link; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void Show();
    void UserEdited(const QString &text);

    TCalcFieldDataLink m_link;
    bool m_upperCase = false;
    int m_showing = 0;
};

class TDBMemo : public QPlainTextEdit, public IDataLinkControl {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr);

    void SetDataSource(TDataSource *source) { m_link.SetDataSource(source); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }
    TField *Field() const { return m_link.Field(); }
    TFieldDataLink *ControlDataLink() override { return &m_link; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void Show();

    TFieldDataLink m_link;
    int m_showing = 0;
};

// Shows a picture held in a binary field, stretched over the control. Ctrl+V
// pastes a picture from the clipboard, Delete empties the field, a double
// click loads a picture file chosen through the prompt service.
class TDBImage : public QLabel, public IDataLinkControl {
    Q_OBJECT
public:
    explicit TDBImage(QWidget *parent = nullptr);

    void SetDataSource(TDataSource *source) { m_link.SetDataSource(source); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }
    TField *Field() const { return m_link.Field(); }
    TFieldDataLink *ControlDataLink() override { return &m_link; }

    // Writes the picture's bytes (PNG) into the field; an empty array clears it.
    // False when the dataset could not be put into editing.
    bool AsignarImagen(const QByteArray &bytes);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void Show();

    TFieldDataLink m_link;
};
