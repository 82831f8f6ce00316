#pragma once
// TDBCmbCodigoBox: a data-aware combo box that shows texts (Items) and stores
// codes (Codigos) in one field of a data source. Item i stands for code i:
// a record holding code i shows item i; choosing item i writes code i when
// the record is posted or the control is left.

#include "controls/FieldDataLink.h"
#include "platform/Application.h"

#include <QComboBox>
#include <QPointer>
#include <QStringList>
#include <QStyle>
#include <functional>

class TDBCmbCodigoBox;

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// Paints the control as a copy for a replicated record: a hidden combo box
// with the owner's font, size and style, created on first use and dropped
// whenever the owner moves or changes its font.
class TPaintControl {
public:
    explicit TPaintControl(TDBCmbCodigoBox &owner) : m_owner(owner) {}
    ~TPaintControl();
    TPaintControl(const TPaintControl &) = delete;
    TPaintControl &operator=(const TPaintControl &) = delete;

    // The hidden combo box, created when first asked for.
    QComboBox *Handle();
    bool HandleAllocated() const { return m_combo != nullptr; }
    void DestroyHandle();

private:
    TDBCmbCodigoBox &m_owner;
    QComboBox *m_combo = nullptr;
};

class TDBCmbCodigoBox : public QComboBox, public IDataLinkControl {
    Q_OBJECT
public:
    explicit TDBCmbCodigoBox(QWidget *parent = nullptr);
    ~TDBCmbCodigoBox() override;

    // --- data ---------------------------------------------------------------
    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source) { m_link.SetDataSource(source); }
    const QString &DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &name);
    bool ReadOnly() const { return m_link.ReadOnly(); }
    void SetReadOnly(bool v) { m_link.SetReadOnly(v); }
    TField *Field() const { return m_link.Field(); }

    // --- lists (assigning either shows the record again) --------------------
    QStringList Items() const;
    void SetItems(const QStringList &items);
    const QStringList &Codigos() const { return m_codigos; }
    void SetCodigos(const QStringList &codigos);

    // --- look ---------------------------------------------------------------
    TComboBoxStyle Style() const { return m_style; }
    // Simple style inside a container that fixes the data source raises
    // EDatabaseError "Valor no asignado".
    void SetStyle(TComboBoxStyle style);
    // Sorted shows the items in text order, each keeping its code.
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool v);
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int v) { setMaxVisibleItems(v); }
    // Height of the rows of the list; 0 for the style's own.
    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int v);

    // The code the control would write: the code of the selected item, or
    // empty when nothing is selected (or the typed text is no item).
    QString ComboCode() const;

    // Paints the control as a copy showing `fieldText` (a code) at `offset`.
    void PaintCopy(QPainter &painter, const QPoint &offset, const QString &fieldText);
    TPaintControl &PaintControl() { return m_paint; }

    TFieldDataLink *ControlDataLink() override { return &m_link; }

    // --- events -------------------------------------------------------------
    TNotifyEvent OnChange;
    TNotifyEvent OnClick;
    TNotifyEvent OnDropDown;
    // Owner-drawn styles: paint item `index`; measure it (variable style).
    std::function<void(TDBCmbCodigoBox &, int index, QPainter &, const QRect &, QStyle::State)> OnDrawItem;
    std::function<void(TDBCmbCodigoBox &, int index, int &height)> OnMeasureItem;

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void DataChange();
    void EditingChange();
    void UpdateData();
    void SetComboText(const QString &code);
    void UserChanged();
    void ApplyStyle();
    void ConnectLineEdit();
    void RebuildLists();
    void SelectAllText();
    // Shows the item that stands for a code in `combo` the way a copy is painted.
    void PrepareCopy(QComboBox &combo, const QString &fieldText) const;

    friend class TPaintControl;
    TFieldDataLink m_link;
    TPaintControl m_paint{*this};
    QStringList m_givenItems;
    QStringList m_givenCodes;
    QStringList m_codigos;   // in the order shown
    TComboBoxStyle m_style = csDropDown;
    bool m_sorted = false;
    int m_itemHeight = 0;
    int m_settingText = 0;
    QPointer<QLineEdit> m_connectedEdit;
    QString m_autoAccessibleName;
};
