#pragma once
// TZeltaDBgrid: the data grid of every screen. A table view over a data
// source with its own cell colours (rows by the parity of their record
// number, the current row in the focus colour, four column colours that are
// never overridden), a full repaint whenever the dataset scrolls, and links:
// columns whose title, right-clicked, opens a program or a web page filtered
// by the current record's value.
//
// Columns: without a column list the grid shows every visible field with its
// label; a screen that gives its own list (Columns().Clear(), then Add) shows
// those only, each with its field, title, width, read-only state, pick list,
// ellipsis button, upper case and colour. Adding to the columns made from the
// fields appends to them.

#include "controls/GridLinks.h"
#include "data/DataSetModel.h"
#include "platform/Application.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPalette>
#include <QStyledItemDelegate>
#include <QTableView>

#include <memory>
#include <vector>

// A colour as the suite stores it: 0x00BBGGRR, or 0xFF0000nn for the system
// colour number nn.
using TColor = quint32;

constexpr TColor clBlack = 0x000000;
constexpr TColor clGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clScrollBar = 0xFF000000;
constexpr TColor clInactiveCaption = 0xFF000003;
constexpr TColor clWindow = 0xFF000005;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clHighlight = 0xFF00000D;
constexpr TColor clHighlightText = 0xFF00000E;
constexpr TColor clBtnFace = 0xFF00000F;
constexpr TColor clInfoBk = 0xFF000018;
// The light grey screens give their read-only columns.
constexpr TColor clGrisSoloLectura = 0xE9E9E9;

// The colour a TColor stands for, system colours taken from `palette`.
QColor ColorToQColor(TColor color, const QPalette &palette);
TColor QColorToColor(const QColor &color);
// "clInfoBk", "clWhite" ... for named colours, otherwise "$00BBGGRR".
QString ColorToString(TColor color);
// The inverse of ColorToString; EConvertError for a text that is neither.
TColor StringToColor(const QString &text);
// A colour held in a variant: a QColor, or a number in TColor form.
TColor VariantToColor(const QVariant &value);

// The columns whose colour no row colour overrides.
bool EsColorReservado(TColor color);

// The colours of one data cell.
struct TColoresCelda {
    TColor fondo;
    // Text colour; clWindowText when the column's own font colour stays.
    TColor texto;
    bool textoResaltado;   // the highlight-text colour of the current row
};
// How a cell is painted: `actual` for the current row, `recNo` the record's
// number (parity picks the row colour).
TColoresCelda ColoresCelda(bool actual, int recNo, TColor colorColumna, TColor colorFilaA, TColor colorFilaB,
                           TColor colorFoco);

enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

class TDBGridColumns;
class TZeltaDBgrid;

// The font of a column title: the link highlighting changes it.
struct TTitleFont {
    TColor color = clBlack;
    bool bold = false;
    bool underline = false;
    bool operator==(const TTitleFont &) const = default;
};

class TColumn {
public:
    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    // The field in the open dataset, or null.
    TField *Field() const;
    // The title: the caption set, else the field's label, else the field name.
    QString TitleCaption() const;
    void SetTitleCaption(const QString &caption);
    const TTitleFont &TitleFont() const { return m_titleFont; }
    void SetTitleFont(const TTitleFont &font);
    // Width in pixels; 0 for the width the field's display width gives.
    int Width() const { return m_width; }
    void SetWidth(int width);
    // A read-only column takes no edits (screens also shade it, clGrisSoloLectura).
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v);
    // The values offered in a drop-down list while editing.
    const QStringList &PickList() const { return m_pickList; }
    void SetPickList(const QStringList &items);
    // cbsEllipsis gives the editor a button that fires the grid's OnEditButtonClick.
    TColumnButtonStyle ButtonStyle() const { return m_buttonStyle; }
    void SetButtonStyle(TColumnButtonStyle style);
    // Letters typed into the column become capitals.
    bool UpperCase() const { return m_upperCase; }
    void SetUpperCase(bool v);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    int Index() const { return m_index; }

private:
    friend class TDBGridColumns;
    void changed();

    TDBGridColumns *m_owner = nullptr;
    int m_index = -1;
    QString m_fieldName;
    QString m_caption;
    TTitleFont m_titleFont;
    int m_width = 0;
    bool m_readOnly = false;
    QStringList m_pickList;
    TColumnButtonStyle m_buttonStyle = cbsAuto;
    bool m_upperCase = false;
    TColor m_color = clWindow;
};

class TDBGridColumns {
public:
    int Count() const { return int(m_items.size()); }
    TColumn &operator[](int i) const { return *m_items.at(std::size_t(i)); }
    // Adds a column at the end. The columns made from the fields, when there
    // are any, stay in front of it and become the screen's own.
    TColumn &Add(const QString &fieldName = {});
    // No columns at all: a screen that gives its whole column list starts here.
    void Clear();
    // Back to one column per visible field, made again whenever the dataset changes.
    void RestoreDefaults();
    // True when the screen gave the columns.
    bool Persistent() const { return m_persistent; }
    // The column of a field (names compared without case), or null.
    TColumn *FindColumn(const QString &fieldName) const;

private:
    friend class TColumn;
    friend class TZeltaDBgrid;
    friend class TZeltaGridModel;
    explicit TDBGridColumns(TZeltaDBgrid &grid) : m_grid(grid) {}
    void rebuildDefault(const QStringList &fieldNames);
    void renumber();

    TZeltaDBgrid &m_grid;
    std::vector<std::unique_ptr<TColumn>> m_items;
    bool m_persistent = false;
};

// The grid's table: its columns over the data source's model, the titles
// with their fonts, the indicator, read-only columns and upper case.
class TZeltaGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TZeltaGridModel(TZeltaDBgrid &grid, TDataSetModel &source);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The source column that shows a grid column, or -1.
    int sourceColumn(int column) const;
    void columnsChanged();
    void titlesChanged();
    void indicatorChanged(int previousRow, int row);

private:
    void sourceAboutToBeReset();
    void sourceReset();
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void remap();

    TZeltaDBgrid &m_grid;
    TDataSetModel &m_source;
    std::vector<int> m_map;   // grid column -> source column (-1 when the field is not shown)
    std::vector<QString> m_names;   // source columns' field names
    int m_rowsBefore = 0;
};

// Paints the cells in the grid's colours and makes the editors: a line edit
// (upper case when the column asks), a drop-down for pick lists, an ellipsis
// button for cbsEllipsis.
class TZeltaGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TZeltaGridDelegate(TZeltaDBgrid &grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    TZeltaDBgrid &m_grid;
};

enum TDBGridOption : unsigned {
    dgEditing = 1u << 0,
    dgAlwaysShowEditor = 1u << 1,
    dgTitles = 1u << 2,
    dgIndicator = 1u << 3,
    dgColumnResize = 1u << 4,
    dgColLines = 1u << 5,
    dgRowLines = 1u << 6,
    dgTabs = 1u << 7,
    dgRowSelect = 1u << 8,
    dgAlwaysShowSelection = 1u << 9,
    dgConfirmDelete = 1u << 10,
    dgCancelOnExit = 1u << 11,
    dgTitleClick = 1u << 12,
    dgTitleHotTrack = 1u << 13,
};
using TDBGridOptions = unsigned;

class TZeltaDBgrid : public QTableView {
    Q_OBJECT
public:
    explicit TZeltaDBgrid(QWidget *parent = nullptr);
    ~TZeltaDBgrid() override;

    TDataSource *DataSource() const { return m_dataModel.DataSource(); }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const { return DataSource() ? DataSource()->DataSet() : nullptr; }

    TDBGridOptions Options() const { return m_options; }
    void SetOptions(TDBGridOptions options);
    // The whole grid takes no edits.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v);

    TDBGridColumns &Columns() { return m_columns; }
    const TDBGridColumns &Columns() const { return m_columns; }
    // The column of the current cell, its field and its index.
    int SelectedIndex() const;
    void SetSelectedIndex(int column);
    TField *SelectedField() const;

    TColor ColorFilaA() const { return FColorA; }
    void SetColorFilaA(TColor color);
    TColor ColorFilaB() const { return FColorB; }
    void SetColorFilaB(TColor color);
    TColor ColorFoco() const { return FColorF; }
    void SetColorFoco(TColor color);
    // Sets one colour by its letter ("A", "B", "F") from pColor, or resets them
    // ("G": both rows clInfoBk with pBoDefault, else the three defaults); any
    // other letter changes nothing. Repaints in every case.
    void EstablecerColores(bool pBoDefault, QChar pChItem, const QVariant &pColor);

    // Links: appends one per field name when there are as many targets.
    void CrearVinculos(const QStringList &campos, const QVariantList &paths);
    const GridLinks::TVinculos &Vinculos() const { return m_vinculos; }
    // Every title back to black bold.
    void RestaurarTitulos();
    // Opens the link of a data column with the current record's value (what a
    // right click on its title does); nothing when the column has no link.
    void AbrirVinculo(int column);

    // The cell colours of a grid cell, as painted.
    TColoresCelda ColoresDe(int row, int column) const;
    QColor QColorDe(TColor color) const { return ColorToQColor(color, palette()); }
    // Number of the record a grid row shows (the inserted record: -1).
    int RecNoDeFila(int row) const;
    // Record index a grid row shows, -1 for the inserted record.
    int RegistroDeFila(int row) const;

    // Events (the sender is the grid).
    TNotifyEvent OnEditButtonClick;   // the ellipsis of the current column
    TNotifyEvent OnDblClick;
    TNotifyEvent OnTitleClick;
    // Before the grid handles a key; setting key to 0 drops it.
    std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers shift)> OnKeyDown;
    // A typed character, in the grid or its editor; setting it to 0 drops it,
    // changing it types the new one.
    std::function<void(QObject *sender, QChar &key)> OnKeyPress;
    // Mouse moves over the grid and its titles (after the title highlighting).
    std::function<void(QObject *sender, const QPoint &pos)> OnMouseMove;

    TZeltaGridModel &GridModel() { return *m_gridModel; }
    TDataSetModel &DataModel() { return m_dataModel; }

    // Runs the ellipsis event (the editor's button).
    void EditButtonClick();
    // Ctrl+Tab, Ctrl+Mayús+Tab, Ctrl+AvPág and Ctrl+RePág: the keys that turn
    // the pages of a tab widget, which the grid leaves to it.
    static bool IsPageKey(int key, Qt::KeyboardModifiers modifiers);
    // F10 and Ctrl+Intro, the keys that save the row being edited.
    static bool IsSaveKey(int key, Qt::KeyboardModifiers modifiers);
    // What F4 or Alt+Down does on the current cell: presses its ellipsis or
    // opens its pick list. False when the cell has neither (or takes no edits).
    bool OpenCellChoices();
    // Applies the characters a column accepts: upper case, OnKeyPress.
    // Returns the character to type, or a null QChar to drop it.
    QChar FiltrarTecla(QChar key);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyboardSearch(const QString &search) override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    friend class TColumn;
    friend class TDBGridColumns;
    friend class TZeltaGridModel;
    void columnsChanged();
    void applyWidths();
    void applyOptions();
    void datasetScrolled(int row);
    // Moves the dataset to the record of a grid row; false when it stayed.
    bool irAFila(int row);
    void syncCurrent();
    void tituloBajoPuntero(int column);
    bool vinculosActivos() const;
    bool editable() const;
    // The current cell is the last one (`next`) or the first one Tab reaches.
    bool AtEdge(bool next) const;
    // Writes the text being typed in the editor into its field.
    void commitEditor();
    // Writes it and closes the editor, the focus back on the grid.
    void endEditor();
    // Shows the field's value in the open editor again.
    void refreshEditor();

    TDataSetModel m_dataModel;
    std::unique_ptr<TDataLink> m_editLink;
    TDBGridColumns m_columns{*this};
    std::unique_ptr<TZeltaGridModel> m_gridModel;
    TZeltaGridDelegate *m_delegate;
    TDBGridOptions m_options;
    bool m_readOnly = false;
    bool m_syncing = false;
    int m_indicatorRow = -1;
    TColor FColorA = clWhite;
    TColor FColorB = clInfoBk;
    TColor FColorF = clHighlight;
    GridLinks::TVinculos m_vinculos;
};
