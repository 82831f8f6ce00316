#pragma once
// Fields, parameters and the dataset: states, cursor, events, record buffers.
// A dataset keeps its records in memory (one vector of cells per record);
// derived classes fill them (TClientDataSet from a provider, SQuery from a
// database) and hear about posts and deletes through the Internal* hooks.

#include "data/AppServer.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TDataSet;
class TDataSource;
class TField;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
enum TFieldKind { fkData, fkCalculated, fkLookup };

enum TLocateOption : unsigned { loCaseInsensitive = 1u << 0, loPartialKey = 1u << 1 };
using TLocateOptions = unsigned;

// What a dataset tells its data sources.
enum TDataEvent { deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
                  deUpdateRecord, deUpdateState, deCheckBrowseMode };

using TDataSetNotifyEvent = std::function<void(TDataSet &)>;
using TFieldNotifyEvent = std::function<void(TField &)>;
// Text of a field for display (displayText true) or for editing.
using TFieldGetTextEvent = std::function<void(TField &, QString &text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField &, const QString &text)>;

// Case-insensitive hashing of names, without building upper-cased copies.
struct CaseInsensitiveHash {
    std::size_t operator()(const QString &s) const noexcept;
};
struct CaseInsensitiveEqual {
    bool operator()(const QString &a, const QString &b) const noexcept
    {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    }
};

// ---------------------------------------------------------------------------
// TField
// ---------------------------------------------------------------------------
class TField {
public:
    TField(TDataSet *dataSet, const QString &fieldName, TFieldType type, int size = 0,
           TFieldKind kind = fkData);
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    TDataSet *DataSet() const { return m_dataSet; }
    const QString &FieldName() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    TFieldKind FieldKind() const { return m_kind; }
    bool IsCalculated() const { return m_kind != fkData; }
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    // Position among the dataset's fields.
    int Index() const { return m_index; }

    bool Required() const { return m_required; }
    void SetRequired(bool v) { m_required = v; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }
    int Tag() const { return m_tag; }
    void SetTag(int v) { m_tag = v; }
    bool IsKey() const { return m_key; }
    void SetKey(bool v) { m_key = v; }

    // The label shown in grids and messages; the field name when none is set.
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void SetDisplayLabel(const QString &v) { m_displayLabel = v; }
    QString DisplayName() const { return DisplayLabel(); }
    // Characters a grid gives the column; by default the size of a text field
    // (at most 40) or a width that fits the type.
    int DisplayWidth() const;
    void SetDisplayWidth(int v) { m_displayWidth = v; }
    // Format of DisplayText: FormatFloat patterns for numbers, FormatDateTime
    // patterns for dates and times.
    const QString &DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &v) { m_displayFormat = v; }
    // Label of true and false for Boolean fields ("True;False").
    void SetDisplayValues(const QString &v) { m_displayValues = v; }

    // Values. Reads give the field's value in the current record; writes need
    // the dataset in edit or insert state (or computing calculated fields) and
    // leave the record unchanged when the value does not fit.
    Variant Value() const;
    void SetValue(const Variant &value);
    bool IsNull() const;
    void Clear() { SetValue(Variant()); }

    QString AsString() const;
    void SetAsString(const QString &text);
    int AsInteger() const;
    void SetAsInteger(int v) { SetValue(Variant(v)); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 v) { SetValue(Variant(v)); }
    double AsFloat() const;
    void SetAsFloat(double v) { SetValue(Variant(v)); }
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &v) { SetValue(Variant(v)); }
    bool AsBoolean() const;
    void SetAsBoolean(bool v) { SetValue(Variant(v)); }
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &v) { SetValue(Variant(v)); }

    // Display text (through OnGetText when set, else formatted by
    // DisplayFormat) and edit text (OnGetText with displayText false).
    QString DisplayText() const;
    QString Text() const;
    // Entered text: through OnSetText when set, else AsString.
    void SetText(const QString &text);

    // Raises the field's conversion error unless text would be accepted.
    Variant ConvertText(const QString &text) const;

    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;
    TFieldNotifyEvent OnValidate;
    TFieldNotifyEvent OnChange;

private:
    friend class TDataSet;
    Variant Coerce(const Variant &value) const;
    QString FormatValue(const Variant &v, bool display) const;

    TDataSet *m_dataSet;
    QString m_name;
    QString m_displayLabel;
    QString m_displayFormat;
    QString m_displayValues = QStringLiteral("True;False");
    TFieldType m_type;
    TFieldKind m_kind;
    int m_size;
    int m_displayWidth = 0;
    int m_tag = 0;
    int m_index = -1;
    int m_cell = -1;     // column of the record (data fields) or of the calculated buffer
    bool m_required = false;
    bool m_readOnly = false;
    bool m_visible = true;
    bool m_key = false;
    bool m_persistent = true;
};

// ---------------------------------------------------------------------------
// TParams
// ---------------------------------------------------------------------------
class TParam {
public:
    TParam() = default;
    TParam(const QString &name, TFieldType type = TFieldType::ftUnknown) : m_name(name), m_type(type) {}

    const QString &Name() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    void SetDataType(TFieldType t) { m_type = t; }

    const Variant &Value() const { return m_value; }
    void SetValue(const Variant &v) { m_value = v; }
    bool IsNull() const { return m_value.isNull(); }
    void Clear() { m_value = Variant(); }

    // Typed setters also set the parameter's type.
    void SetAsSmallInt(int v) { m_type = TFieldType::ftSmallint; m_value = Variant(qint16(v)); }
    void SetAsInteger(int v) { m_type = TFieldType::ftInteger; m_value = Variant(v); }
    void SetAsFloat(double v) { m_type = TFieldType::ftFloat; m_value = Variant(v); }
    void SetAsString(const QString &v) { m_type = TFieldType::ftString; m_value = Variant(v); }
    void SetAsDateTime(const QDateTime &v) { m_type = TFieldType::ftDateTime; m_value = Variant(v); }
    void SetAsBoolean(bool v) { m_type = TFieldType::ftBoolean; m_value = Variant(v); }
    QString AsString() const { return m_value.toString(); }
    int AsInteger() const { return m_value.toInt(); }
    double AsFloat() const { return m_value.toDouble(); }
    QDateTime AsDateTime() const { return m_value.toDateTime(); }

private:
    QString m_name;
    TFieldType m_type = TFieldType::ftUnknown;
    Variant m_value;
};

class TParams {
public:
    int Count() const { return int(m_items.size()); }
    TParam &operator[](int i) { return m_items.at(std::size_t(i)); }
    const TParam &operator[](int i) const { return m_items.at(std::size_t(i)); }
    TParam *FindParam(const QString &name);
    // Raises EDatabaseError "Parameter '<name>' not found".
    TParam &ParamByName(const QString &name);
    TParam &CreateParam(const QString &name, TFieldType type = TFieldType::ftUnknown);
    void Clear() { m_items.clear(); }
    QStringList Names() const;

    // Rebuilds the list from the names in a command text, keeping the type
    // and value of every name that stays; an empty text clears the list.
    void ParseCommandText(const QString &commandText);
    // The names after a colon, in order of first appearance: a name runs
    // while letters, digits or underscores follow; quoted text and "::" hold
    // no parameters.
    static QStringList ParseNames(const QString &commandText);

    ParamList ToList() const;
    void Assign(const ParamList &list);

private:
    std::vector<TParam> m_items;
};

// ---------------------------------------------------------------------------
// TDataSet
// ---------------------------------------------------------------------------
class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    // Component name; database errors raised by the dataset begin with it.
    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    // --- fields -----------------------------------------------------------
    // Persistent fields are declared before opening (the dataset's
    // description); without any, opening creates one field per column.
    TField &AddField(const QString &name, TFieldType type, int size = 0, TFieldKind kind = fkData);
    int FieldCount() const { return int(m_fields.size()); }
    TField &Field(int i) const { return *m_fields.at(std::size_t(i)); }
    TField *FindField(const QString &name) const;
    // Raises EDatabaseError "<dataset>: Field '<name>' not found".
    TField &FieldByName(const QString &name) const;
    QStringList FieldNames() const;
    // Columns of the records (what the provider sent).
    const std::vector<FieldDef> &FieldDefs() const { return m_defs; }

    // --- state ------------------------------------------------------------
    TDataSetState State() const { return m_calcDepth ? dsCalcFields : m_state; }
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool v) { v ? Open() : Close(); }
    bool Modified() const { return m_modified; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    bool CanModify() const;
    bool AutoCalcFields() const { return m_autoCalcFields; }
    void SetAutoCalcFields(bool v) { m_autoCalcFields = v; }

    void Open();
    void Close();
    void Insert();
    void Append();
    void Edit();
    virtual void Post();
    void Cancel();
    void Delete();
    virtual void Refresh();
    // Posts a modified record, cancels an unmodified one (before scrolls).
    void CheckBrowseMode();

    // --- cursor -----------------------------------------------------------
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return m_records.empty() && m_state != dsInsert; }
    int RecordCount() const { return int(m_records.size()); }
    // 1-based number of the current record; -1 when there is none.
    int RecNo() const;
    void SetRecNo(int recNo);
    // keyFields separated by ';', one value per key field (an array for several).
    bool Locate(const QString &keyFields, const Variant &keyValues, TLocateOptions options = 0);

    // --- controls ---------------------------------------------------------
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // --- reading other records (grids) ------------------------------------
    // Makes the fields read record `index` for as long as the guard lives,
    // without scrolling, events or leaving an edit.
    class RecordReader {
    public:
        RecordReader(TDataSet &ds, int index);
        ~RecordReader();
        RecordReader(const RecordReader &) = delete;
        RecordReader &operator=(const RecordReader &) = delete;

    private:
        TDataSet &m_ds;
        int m_previous;
    };
    // Index of the record being inserted in the grid's numbering (the
    // position it will take), or -1 when not inserting.
    int InsertPosition() const { return m_state == dsInsert ? m_insertPos : -1; }
    int CurrentIndex() const { return m_cur; }

    // --- events -----------------------------------------------------------
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;

    // Raises EDatabaseError with the dataset's name in front.
    [[noreturn]] void DatabaseError(const QString &message) const;

protected:
    struct TRecord {
        Row cells;
        Row calc;        // calculated fields; empty until computed
        int log = -1;    // change-log entry of the record (client datasets)
    };

    // Fill m_defs and the records (LoadRecords) when opening.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    // A posted record: `previous` holds the cells before the edit (empty for
    // an insert).
    virtual void InternalPost(TRecord &record, bool inserted, Row &&previous);
    // Removes the current record.
    virtual void InternalDelete();
    virtual void InternalRefresh();
    virtual bool InternalCanModify() const { return true; }

    void LoadRecords(std::vector<FieldDef> defs, std::vector<Row> &&rows);
    std::vector<std::unique_ptr<TRecord>> &Records() { return m_records; }
    const std::vector<std::unique_ptr<TRecord>> &Records() const { return m_records; }
    void DataEvent(TDataEvent event, TField *field = nullptr);
    // Recomputes the calculated fields of a record (browse) or of the edit buffer.
    void CalculateFields(TRecord *record);
    // After records were changed from outside the cursor's operations.
    void Resync();
    // Moves the cursor to a record quietly (no scroll events).
    void SetCurrentQuietly(int index);
    void DoEvent(const TDataSetNotifyEvent &e) { if (e) e(*this); }

private:
    friend class TField;
    friend class TDataSource;

    const Variant &CellOf(const TField &f) const;
    void WriteCell(TField &f, const Variant &value);
    void BindFields();
    void ClearDynamicFields();
    void RebuildIndex();
    void CheckActive() const;
    void CheckRequired();
    void AfterMove();
    // Insert and Append: start a new record before the current one or at the end.
    void BeginInsert(bool atEnd);
    void ScrollTo(int index);
    void RestoreAfterFailedOpen();

    QString m_name;
    std::vector<std::unique_ptr<TField>> m_fields;
    std::unordered_map<QString, TField *, CaseInsensitiveHash, CaseInsensitiveEqual> m_byName;
    int m_calcCount = 0;

    std::vector<FieldDef> m_defs;
    std::vector<std::unique_ptr<TRecord>> m_records;
    int m_cur = -1;
    bool m_bof = true;
    bool m_eof = true;

    TDataSetState m_state = dsInactive;
    int m_calcDepth = 0;
    TRecord *m_calcRecord = nullptr;   // record whose calculated fields are being computed
    int m_reading = -1;                // record shown through a RecordReader
    Row m_editCells;
    Row m_editCalc;
    int m_insertPos = -1;
    int m_beforeInsert = -1;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_autoCalcFields = true;
    const TField *m_validating = nullptr;
    const Variant *m_pending = nullptr;
    int m_disableCount = 0;
    bool m_changedWhileDisabled = false;
    std::vector<TDataSource *> m_sources;
};

// ---------------------------------------------------------------------------
// TStrings: a list of text lines with a change notification (the SQL of the
// datasets). Text() is every line followed by CR LF.
// ---------------------------------------------------------------------------
class TStrings {
public:
    const QStringList &Lines() const { return m_lines; }
    int Count() const { return int(m_lines.size()); }
    QString Text() const;
    // Splits at CR LF, LF or CR; a final line break adds no empty line.
    void SetText(const QString &text);
    void Assign(const QStringList &lines);
    void Add(const QString &line);
    void Clear();
    // Changes between BeginUpdate and EndUpdate notify once, at the end.
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();

    static QString TextOf(const QStringList &lines);

    std::function<void()> OnChange;

private:
    void Changed();
    QStringList m_lines;
    int m_updating = 0;
    bool m_pending = false;
};
