/*
 * Holds a dataset's rows in memory and moves a cursor over them, with fields converting and
 * formatting the cells, command parameters parsed from text, and a line list that reports changes.
 * Reads and writes of a field meet in CellOf() and WriteCell(), which choose between the stored
 * record, the edit buffer, the calculated row and a value under validation. Edit() and Insert()
 * fill the edit buffer, Post() moves it into the records and Cancel() drops it. Moves first call
 * CheckBrowseMode(), which settles a pending edit. Data sources hear of changes through
 * DataEvent().
 */
#include "data/DB.h"

#include "data/DataSource.h"
#include "data/FieldMessages.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

#include <QTime>

#include <algorithm>
#include <limits>

namespace {

// CellOf() returns a reference, so a missing cell needs a lasting null to refer to.
const Variant &nullVariant()
{
    static const Variant v;
    return v;
}

bool isTextType(TFieldType t)
{
    return t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftWideString
        || t == TFieldType::ftMemo;
}

bool isIntegerType(TFieldType t)
{
    return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint
        || t == TFieldType::ftWord;
}

bool isFloatType(TFieldType t)
{
    return t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD;
}

bool isDateType(TFieldType t)
{
    return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}

bool isBlobType(TFieldType t)
{
    return t == TFieldType::ftBlob || t == TFieldType::ftGraphic;
}

const QDate kTimeDay(1899, 12, 30);

} // namespace

// Names that differ only in case must hash alike to meet in the same bucket. ASCII letters are
// folded by arithmetic ('a', 97, becomes 65) and other characters through QChar.
std::size_t CaseInsensitiveHash::operator()(const QString &s) const noexcept
{
    std::size_t h = 1469598103934665603ull;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        const char16_t folded = u < 128 ? char16_t((u >= 'a' && u <= 'z') ? u - 32 : u) : c.toUpper().unicode();
        h = (h ^ folded) * 1099511628211ull;
    }
    return h;
}

// ===========================================================================
// TField
// ===========================================================================
TField::TField(TDataSet *dataSet, const QString &fieldName, TFieldType type, int size, TFieldKind kind)
    : m_dataSet(dataSet), m_name(fieldName), m_type(type), m_kind(kind), m_size(size)
{
}

// A width set on the field wins. Otherwise text uses its size up to 40 characters, so size 100
// gives 40, and 20 when the size is unknown.
int TField::DisplayWidth() const
{
    if (m_displayWidth > 0)
        return m_displayWidth;
    switch (m_type) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
        return m_size > 0 ? std::min(m_size, 40) : 20;
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
        return 6;
    case TFieldType::ftInteger:
        return 11;
    case TFieldType::ftLargeint:
        return 15;
    case TFieldType::ftDateTime:
        return 18;
    case TFieldType::ftBoolean:
        return 5;
    default:
        return 10;
    }
}

Variant TField::Value() const
{
    return m_dataSet->CellOf(*this);
}

bool TField::IsNull() const
{
    return m_dataSet->CellOf(*this).isNull();
}

// Turns typed text into a value for this field, reading numbers and dates by the application's
// format settings. Coerce() and this method call each other, but it ends: Coerce() sends text here
// only for non-text fields, and what goes back for those is a number.
Variant TField::ConvertText(const QString &text) const
{
    if (isTextType(m_type))
        return Coerce(Variant(text));
    const QString t = text.trimmed();
    // Blank input clears a non-text field to null. Text fields returned earlier, so for them an
    // empty string stays an empty string and spaces are kept.
    if (t.isEmpty())
        return Variant();
    const TFormatSettings &fs = FormatSettings();
    if (isIntegerType(m_type)) {
        qint64 v = 0;
        if (!TryStrToInt64(t, v))
            throw EConvertError(FieldMessages::NotAnInteger(DisplayName(), text));
        // Parsing proves only that the text is a 64-bit integer; Coerce() then checks the range of
        // the field's own type.
        return Coerce(Variant(v));
    }
    if (isFloatType(m_type)) {
        double v = 0;
        if (!TryStrToFloat(t, v))
            throw EConvertError(FieldMessages::NotANumber(DisplayName(), text, fs.DecimalSeparator));
        return Variant(v);
    }
    switch (m_type) {
    case TFieldType::ftDate: {
        QDate d;
        if (!TryStrToDate(t, d))
            throw EConvertError(FieldMessages::NotADate(DisplayName(), text, fs.ShortDateFormat));
        return Variant(d);
    }
    case TFieldType::ftDateTime: {
        QDateTime dt;
        if (!TryStrToDateTime(t, dt))
            throw EConvertError(
                FieldMessages::NotADateTime(DisplayName(), text, fs.ShortDateFormat, fs.LongTimeFormat));
        return Variant(dt);
    }
    case TFieldType::ftTime: {
        QTime time;
        // Tried from the fullest form to the shortest, so "8:05" fails the first two and is read
        // by "H:m".
        for (const char *fmt : {"H:m:s.z", "H:m:s", "H:m"}) {
            time = QTime::fromString(t, QString::fromLatin1(fmt));
            if (time.isValid())
                break;
        }
        if (!time.isValid())
            throw EConvertError(FieldMessages::NotATime(DisplayName(), text, fs.LongTimeFormat));
        return Variant(QDateTime(kTimeDay, time));
    }
    case TFieldType::ftBoolean: {
        const QStringList values = m_displayValues.split(QLatin1Char(';'));
        const QString yes = values.value(0), no = values.value(1);
        // Any leading part of a display value is enough: with "True;False", "t" gives true and
        // "fal" gives false. The first value is tested first, so input that begins both means
        // true.
        if (!yes.isEmpty() && yes.startsWith(t, Qt::CaseInsensitive))
            return Variant(true);
        if (!no.isEmpty() && no.startsWith(t, Qt::CaseInsensitive))
            return Variant(false);
        throw EConvertError(FieldMessages::NotAYesNo(DisplayName(), text, yes, no));
    }
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        return Variant(text.toUtf8());
    default:
        break;
    }
    throw EDatabaseError(QStringLiteral("Field '%1' is of an unknown type").arg(DisplayName()));
}

// The value converted to the field's type; raises when it does not fit.
Variant TField::Coerce(const Variant &value) const
{
    if (value.isNull())
        return value;
    if (isTextType(m_type)) {
        Variant v = value.isText() ? value : Variant(value.toString());
        // Size 0 means no limit, and memos are not limited at all.
        if (m_type != TFieldType::ftMemo && m_size > 0 && v.toString().size() > m_size)
            throw EDatabaseError(FieldMessages::TooLong(DisplayName(), int(v.toString().size()), m_size));
        return v;
    }
    // Blobs are left out so that their text becomes bytes further down, where blank text stays as
    // it is; ConvertText() would turn it into null.
    if (value.isText() && m_type != TFieldType::ftBlob && m_type != TFieldType::ftGraphic)
        return ConvertText(value.toString());
    if (isIntegerType(m_type)) {
        if (value.type() == Variant::Type::DateTime || value.type() == Variant::Type::Bytes || value.isArray())
            throw EConvertError(FieldMessages::WrongKind(DisplayName()));
        const qint64 v = value.toInt64();
        // The 32-bit limits are the default and serve ftInteger. A Word field replaces them with 0
        // to 65535, so 70000 raises and 65535 is stored as Int32.
        qint64 lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
        if (m_type == TFieldType::ftSmallint) {
            lo = -32768;
            hi = 32767;
        } else if (m_type == TFieldType::ftWord) {
            lo = 0;
            hi = 65535;
        } else if (m_type == TFieldType::ftLargeint) {
            lo = std::numeric_limits<qint64>::min();
            hi = std::numeric_limits<qint64>::max();
        }
        if (v < lo || v > hi)
            throw EDatabaseError(FieldMessages::OutOfRange(DisplayName(), v, lo, hi));
        if (m_type == TFieldType::ftSmallint)
            return Variant(qint16(v));
        if (m_type == TFieldType::ftLargeint)
            return Variant(v);
        return Variant(int(v));
    }
    if (isFloatType(m_type)) {
        if (!value.isNumeric() && value.type() != Variant::Type::Boolean)
            throw EConvertError(FieldMessages::WrongKind(DisplayName()));
        return Variant(value.toDouble());
    }
    if (isDateType(m_type)) {
        if (value.type() != Variant::Type::DateTime && !value.isNumeric())
            throw EConvertError(FieldMessages::WrongKind(DisplayName()));
        const QDateTime dt = value.toDateTime();
        // The unused half is normalised: a date loses its time, and a time moves to kTimeDay.
        // Without this, equal dates or times could compare as different.
        if (m_type == TFieldType::ftDate)
            return Variant(dt.date());
        if (m_type == TFieldType::ftTime)
            return Variant(QDateTime(kTimeDay, dt.time()));
        return value.type() == Variant::Type::DateTime ? value : Variant(dt);
    }
    if (m_type == TFieldType::ftBoolean) {
        if (value.type() != Variant::Type::Boolean && !value.isNumeric())
            throw EConvertError(FieldMessages::WrongKind(DisplayName()));
        return Variant(value.toBool());
    }
    if (isBlobType(m_type))
        return value.type() == Variant::Type::Bytes ? value : Variant(value.toByteArray());
    return value;
}

void TField::SetValue(const Variant &value)
{
    // Conversion runs before WriteCell(), so a value that does not fit raises with the row
    // untouched and no field event sent.
    m_dataSet->WriteCell(*this, Coerce(value));
}

void TField::SetAsString(const QString &text)
{
    m_dataSet->WriteCell(*this, ConvertText(text));
}

// With display set, this gives the text for showing; without it, the text for editing, which
// ignores the display format and returns the real contents of memos and blobs.
QString TField::FormatValue(const Variant &v, bool display) const
{
    if (display) {
        // Capitals tell the user there is content. An empty memo counts as having none, while a
        // blob must be null for that.
        if (m_type == TFieldType::ftMemo)
            return v.isNull() || v.toString().isEmpty() ? QStringLiteral("(memo)") : QStringLiteral("(MEMO)");
        if (m_type == TFieldType::ftBlob)
            return v.isNull() ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)");
        if (m_type == TFieldType::ftGraphic)
            return v.isNull() ? QStringLiteral("(graphic)") : QStringLiteral("(GRAPHIC)");
    }
    if (v.isNull())
        return QString();
    const bool formatted = display && !m_displayFormat.isEmpty();
    switch (m_type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftWord:
        return formatted ? FormatFloat(m_displayFormat, double(v.toInt64())) : QString::number(v.toInt64());
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return formatted ? FormatFloat(m_displayFormat, v.toDouble()) : FloatToStr(v.toDouble());
    case TFieldType::ftDate:
        return formatted ? FormatDateTime(m_displayFormat, v.toDateTime()) : DateToStr(v.toDate());
    case TFieldType::ftTime:
        return FormatDateTime(formatted ? m_displayFormat : FormatSettings().LongTimeFormat, v.toDateTime());
    case TFieldType::ftDateTime:
        return formatted ? FormatDateTime(m_displayFormat, v.toDateTime()) : DateTimeToStr(v.toDateTime());
    case TFieldType::ftBoolean: {
        const QStringList values = m_displayValues.split(QLatin1Char(';'));
        return v.toBool() ? values.value(0) : values.value(1);
    }
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}

QString TField::AsString() const
{
    return FormatValue(m_dataSet->CellOf(*this), false);
}

int TField::AsInteger() const
{
    // Text cells are parsed with the application's own routines, not the Variant's. A null cell
    // gives 0 through toInt().
    const Variant &v = m_dataSet->CellOf(*this);
    return v.isText() ? StrToInt(v.toString().trimmed()) : v.toInt();
}

qint64 TField::AsLargeInt() const
{
    const Variant &v = m_dataSet->CellOf(*this);
    return v.isText() ? StrToInt64(v.toString().trimmed()) : v.toInt64();
}

double TField::AsFloat() const
{
    const Variant &v = m_dataSet->CellOf(*this);
    return v.isText() ? StrToFloat(v.toString().trimmed()) : v.toDouble();
}

QDateTime TField::AsDateTime() const
{
    const Variant &v = m_dataSet->CellOf(*this);
    return v.isText() ? StrToDateTime(v.toString().trimmed()) : v.toDateTime();
}

bool TField::AsBoolean() const
{
    const Variant &v = m_dataSet->CellOf(*this);
    // For a Boolean field, ConvertText() matches the display values. For a text field it hands
    // back text, which Variant::toBool() then reads.
    if (v.isText())
        return ConvertText(v.toString()).toBool();
    return v.toBool();
}

QByteArray TField::AsBytes() const
{
    return m_dataSet->CellOf(*this).toByteArray();
}

QString TField::DisplayText() const
{
    // A handler replaces the display formatting altogether: it starts from the plain AsString()
    // text, without display format or memo and blob markers. The last argument is true for display
    // and false when Text() asks for editable text.
    if (OnGetText) {
        QString text = AsString();
        OnGetText(const_cast<TField &>(*this), text, true);
        return text;
    }
    return FormatValue(m_dataSet->CellOf(*this), true);
}

QString TField::Text() const
{
    QString text = AsString();
    if (OnGetText)
        OnGetText(const_cast<TField &>(*this), text, false);
    return text;
}

void TField::SetText(const QString &text)
{
    // A handler takes over the whole assignment, so nothing is written to the row unless it does
    // so itself.
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetAsString(text);
}

// ===========================================================================
// TParams
// ===========================================================================
TParam *TParams::FindParam(const QString &name)
{
    // Returns a pointer into the vector, which is valid only until the list grows or is replaced.
    // With duplicate names the first one is found.
    for (TParam &p : m_items)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

TParam &TParams::ParamByName(const QString &name)
{
    if (TParam *p = FindParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

TParam &TParams::CreateParam(const QString &name, TFieldType type)
{
    // Does not check for an existing name, and growing the vector can invalidate references handed
    // out earlier.
    m_items.emplace_back(name, type);
    return m_items.back();
}

QStringList TParams::Names() const
{
    QStringList names;
    for (const TParam &p : m_items)
        names << p.Name();
    return names;
}

// Collects the :names of a command in order of first appearance, ignoring case and keeping the
// first spelling. "a = :id and b = 'x:y' and c::int = :ID" gives just "id".
QStringList TParams::ParseNames(const QString &text)
{
    QStringList names;
    const qsizetype n = text.size();
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Skip the quoted text; a doubled quote stays inside it.
            for (++i; i < n; ++i) {
                if (text[i] == c) {
                    // In 'it''s' the second quote is followed by another, so both are stepped over
                    // and the scan stays inside the text. An unclosed quote runs to the end of the
                    // command.
                    if (i + 1 < n && text[i + 1] == c)
                        ++i;
                    else
                        break;
                }
            }
        } else if (c == QLatin1Char(':')) {
            // A doubled colon, as in a type cast, is not a parameter. Both are skipped, so the
            // word after them is not taken as a name.
            if (i + 1 < n && text[i + 1] == QLatin1Char(':')) {
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && isNameChar(text[j]))
                ++j;
            if (j > i + 1) {
                const QString name = text.mid(i + 1, j - i - 1);
                if (!names.contains(name, Qt::CaseInsensitive))
                    names << name;
            }
            // Leaves i on the last character used, as the loop's own ++i moves on to j. For a lone
            // colon i does not change.
            i = j - 1;
        }
    }
    return names;
}

// Parameters still named in the new text keep their type and value but take its spelling and
// order; the others are dropped. The result is built apart because FindParam() still searches the
// old list.
void TParams::ParseCommandText(const QString &commandText)
{
    std::vector<TParam> items;
    for (const QString &name : ParseNames(commandText)) {
        if (TParam *old = FindParam(name)) {
            TParam kept(name, old->DataType());
            kept.SetValue(old->Value());
            items.push_back(std::move(kept));
        } else {
            items.emplace_back(name);
        }
    }
    m_items = std::move(items);
}

ParamList TParams::ToList() const
{
    ParamList list;
    list.reserve(m_items.size());
    for (const TParam &p : m_items)
        list.push_back(ParamValue{p.Name(), p.DataType(), p.Value()});
    return list;
}

void TParams::Assign(const ParamList &list)
{
    // Replaces the whole list, keeping the order of the incoming one and any duplicate names in
    // it.
    m_items.clear();
    for (const ParamValue &p : list) {
        TParam &param = CreateParam(p.name, p.type);
        param.SetValue(p.value);
    }
}

// ===========================================================================
// TDataSet
// ===========================================================================
TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    // Data sources may outlive the dataset, so their pointers are cleared directly, without
    // sending events from an object being destroyed.
    for (TDataSource *s : m_sources)
        s->m_dataSet = nullptr;
}

// Throws in all cases, which is why FieldByName() can end with a call to it and no return.
void TDataSet::DatabaseError(const QString &message) const
{
    throw EDatabaseError(m_name.isEmpty() ? message : m_name + QStringLiteral(": ") + message);
}

TField &TDataSet::AddField(const QString &name, TFieldType type, int size, TFieldKind kind)
{
    // Fields are tied to columns while opening, so one added to an open dataset would have no
    // cell.
    if (Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (FindField(name))
        DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    m_fields.push_back(std::make_unique<TField>(this, name, type, size, kind));
    RebuildIndex();
    return *m_fields.back();
}

// Must run after any change to m_fields, as the name map holds plain pointers to them.
void TDataSet::RebuildIndex()
{
    m_byName.clear();
    m_calcCount = 0;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        TField &f = *m_fields[i];
        f.m_index = int(i);
        // m_cell has two meanings: for a data field it is the column set by BindFields(), for
        // other kinds the slot in the calculated row. With data A, calculated B, data C and
        // calculated D, B gets 0, D gets 1 and m_calcCount is 2.
        if (f.m_kind != fkData)
            f.m_cell = m_calcCount++;
        m_byName.emplace(f.m_name, &f);
    }
}

TField *TDataSet::FindField(const QString &name) const
{
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

TField &TDataSet::FieldByName(const QString &name) const
{
    if (TField *f = FindField(name))
        return *f;
    DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

QStringList TDataSet::FieldNames() const
{
    QStringList names;
    for (const auto &f : m_fields)
        names << f->FieldName();
    return names;
}

bool TDataSet::CanModify() const
{
    return !m_readOnly && InternalCanModify();
}

void TDataSet::CheckActive() const
{
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Decides which value a field shows right now. The order is the value under validation, the row
// being calculated, the row of a RecordReader, the edit buffer, then the current record; with none
// of these the cell is null. The reference points into live storage, so it should not be kept
// across a write or a move.
const Variant &TDataSet::CellOf(const TField &f) const
{
    // Lets an OnValidate handler read the proposed value through the field itself, before it is
    // stored.
    if (m_validating == &f)
        return *m_pending;
    const TRecord *rec = nullptr;
    bool editBuffer = false;
    if (m_calcDepth > 0) {
        // During a calculation a null m_calcRecord means the edit buffer is being calculated, not
        // that there is no row.
        rec = m_calcRecord;
        editBuffer = !rec;
    } else if (m_reading >= 0) {
        rec = m_records[std::size_t(m_reading)].get();
    } else if (m_state == dsEdit || m_state == dsInsert) {
        editBuffer = true;
    } else if (m_cur >= 0 && m_state != dsInactive) {
        rec = m_records[std::size_t(m_cur)].get();
    }
    if (f.m_kind == fkData) {
        const Row *cells = editBuffer ? &m_editCells : rec ? &rec->cells : nullptr;
        if (!cells || f.m_cell < 0 || std::size_t(f.m_cell) >= cells->size())
            return nullVariant();
        return (*cells)[std::size_t(f.m_cell)];
    }
    const Row *calc = nullptr;
    if (editBuffer) {
        calc = &m_editCalc;
    } else if (rec) {
        // A calculated row of the wrong size has not been worked out yet, so it is filled on first
        // read. This is skipped inside a calculation, where it could call itself again.
        if (rec->calc.size() != std::size_t(m_calcCount) && m_calcDepth == 0)
            const_cast<TDataSet *>(this)->CalculateFields(const_cast<TRecord *>(rec));
        calc = &rec->calc;
    }
    if (!calc || std::size_t(f.m_cell) >= calc->size())
        return nullVariant();
    return (*calc)[std::size_t(f.m_cell)];
}

// Stores an already converted value. Outside a calculation the order is validation, storing,
// recalculation, OnChange and then the data sources, so handlers and controls see a finished row.
void TDataSet::WriteCell(TField &f, const Variant &value)
{
    // Inside OnCalcFields only calculated fields may be written, and no edit state is needed. No
    // events follow, so filling the row does not look like a user's change.
    if (m_calcDepth > 0) {
        if (f.m_kind == fkData)
            DatabaseError(FieldMessages::NotEditing());
        Row &calc = m_calcRecord ? m_calcRecord->calc : m_editCalc;
        if (calc.size() < std::size_t(m_calcCount))
            calc.resize(std::size_t(m_calcCount));
        calc[std::size_t(f.m_cell)] = value;
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(FieldMessages::NotEditing());
    if (f.m_kind == fkData && f.m_readOnly)
        DatabaseError(FieldMessages::ReadOnly(f.DisplayName()));
    if (f.OnValidate) {
        m_validating = &f;
        m_pending = &value;
        // If the handler raises, the pending value must be withdrawn before the error goes on, or
        // CellOf() would keep returning it after the caller's value has gone.
        try {
            f.OnValidate(f);
        } catch (...) {
            m_validating = nullptr;
            m_pending = nullptr;
            throw;
        }
        m_validating = nullptr;
        m_pending = nullptr;
    }
    if (f.m_kind == fkData) {
        if (f.m_cell < 0 || std::size_t(f.m_cell) >= m_editCells.size())
            DatabaseError(QStringLiteral("Field '%1' has no column in the dataset").arg(f.FieldName()));
        m_editCells[std::size_t(f.m_cell)] = value;
        m_modified = true;
        // Calculated fields may depend on the changed cell, so the whole calculated row is rebuilt
        // from the edit buffer. Writes to calculated fields themselves do not mark the row as
        // modified.
        if (m_autoCalcFields)
            CalculateFields(nullptr);
    } else {
        if (m_editCalc.size() < std::size_t(m_calcCount))
            m_editCalc.resize(std::size_t(m_calcCount));
        m_editCalc[std::size_t(f.m_cell)] = value;
    }
    if (f.OnChange)
        f.OnChange(f);
    DataEvent(deFieldChange, &f);
}

// Fills the calculated row of a record, or of the edit buffer when record is null, by running
// OnCalcFields with reads and writes directed there.
void TDataSet::CalculateFields(TRecord *record)
{
    if (m_calcCount == 0)
        return;
    Row &target = record ? record->calc : m_editCalc;
    // The row starts as nulls, so nothing is left over from an earlier run. It also gets its full
    // size even without a handler, so CellOf() will not ask for it again.
    target.assign(std::size_t(m_calcCount), Variant());
    if (!OnCalcFields)
        return;
    TRecord *const previousRecord = m_calcRecord;
    const int previousReading = m_reading;
    m_calcRecord = record;
    m_reading = -1;
    ++m_calcDepth;
    // A destructor puts the previous context back even when the handler raises, and saving the old
    // values lets calculations nest.
    struct Restore {
        TDataSet &ds;
        TRecord *rec;
        int reading;
        ~Restore()
        {
            --ds.m_calcDepth;
            ds.m_calcRecord = rec;
            ds.m_reading = reading;
        }
    } restore{*this, previousRecord, previousReading};
    OnCalcFields(*this);
}

// Takes over the rows without copying their cells. The calculated rows are left empty, and
// CellOf() fills them when first read.
void TDataSet::LoadRecords(std::vector<FieldDef> defs, std::vector<Row> &&rows)
{
    m_defs = std::move(defs);
    m_records.clear();
    m_records.reserve(rows.size());
    const std::size_t width = m_defs.size();
    for (Row &row : rows) {
        auto rec = std::make_unique<TRecord>();
        rec->cells = std::move(row);
        // Short rows are padded with nulls and long ones cut: 3 cells under 5 columns get 2 nulls.
        // Cells can then be indexed by column number.
        if (rec->cells.size() != width)
            rec->cells.resize(width);
        m_records.push_back(std::move(rec));
    }
    rows.clear();
}

// Ties data fields to columns by name, ignoring case. It runs again on Refresh(), since the
// columns may come back in another order.
void TDataSet::BindFields()
{
    // Fields are generated from the columns only when there are none at all, so a single added
    // field turns this off. Generated ones are marked as not persistent, and ClearDynamicFields()
    // removes them on closing.
    if (m_fields.empty()) {
        for (const FieldDef &d : m_defs) {
            auto f = std::make_unique<TField>(this, d.name, d.type, d.size, fkData);
            f->m_required = d.required;
            f->m_readOnly = d.readOnly;
            f->m_key = d.key;
            f->m_persistent = false;
            m_fields.push_back(std::move(f));
        }
        RebuildIndex();
    }
    for (auto &f : m_fields) {
        if (f->m_kind != fkData)
            continue;
        int cell = -1;
        for (std::size_t i = 0; i < m_defs.size(); ++i)
            if (m_defs[i].name.compare(f->m_name, Qt::CaseInsensitive) == 0) {
                cell = int(i);
                break;
            }
        if (cell < 0)
            DatabaseError(QStringLiteral("Field '%1' not found").arg(f->m_name));
        f->m_cell = cell;
        // A key flag already set on the field is kept; the column's flag can add to it but not
        // clear it.
        if (!f->m_key)
            f->m_key = m_defs[std::size_t(cell)].key;
    }
}

void TDataSet::ClearDynamicFields()
{
    m_fields.erase(std::remove_if(m_fields.begin(), m_fields.end(),
                                  [](const std::unique_ptr<TField> &f) { return !f->m_persistent; }),
                   m_fields.end());
    RebuildIndex();
}

// Returns to the closed state after a failure part way through, including fields that BindFields()
// may already have generated.
void TDataSet::RestoreAfterFailedOpen()
{
    m_state = dsInactive;
    m_records.clear();
    m_defs.clear();
    ClearDynamicFields();
    m_cur = -1;
    m_bof = m_eof = true;
}

// The state changes to browse only after the rows are loaded and bound, so a failure leaves the
// dataset closed. Opening an open dataset does nothing.
void TDataSet::Open()
{
    if (Active())
        return;
    DoEvent(BeforeOpen);
    try {
        InternalOpen();
        BindFields();
    } catch (...) {
        RestoreAfterFailedOpen();
        throw;
    }
    m_state = dsBrowse;
    m_cur = m_records.empty() ? -1 : 0;
    // With rows present the cursor is at the start but not at the end, so a loop that runs until
    // the end visits the first row. An empty dataset is at both.
    m_bof = true;
    m_eof = m_records.empty();
    m_modified = false;
    AfterMove();
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    DoEvent(AfterOpen);
    if (!IsEmpty())
        DoEvent(AfterScroll);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    DoEvent(BeforeClose);
    // Set before the data goes, so that CellOf() answers null and no longer looks into the
    // records. An edit still pending here is dropped, not posted.
    m_state = dsInactive;
    m_editCells.clear();
    m_editCalc.clear();
    m_modified = false;
    InternalClose();
    m_records.clear();
    // Pointers to generated fields end here, before the closing events go out.
    ClearDynamicFields();
    m_cur = -1;
    m_bof = m_eof = true;
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    DoEvent(AfterClose);
}

void TDataSet::AfterMove()
{
    // Recalculates even if the row was calculated before, so the current record reflects its
    // present cells.
    if (m_cur >= 0 && m_calcCount > 0)
        CalculateFields(m_records[std::size_t(m_cur)].get());
}

void TDataSet::Insert()
{
    BeginInsert(false);
}

void TDataSet::Append()
{
    // Appending is inserting at the end.
    BeginInsert(true);
}

// Opens a blank row in the edit buffer alone; it joins m_records in Post(). Any pending edit is
// settled first and may raise, which stops the insert.
void TDataSet::BeginInsert(bool atEnd)
{
    CheckActive();
    CheckBrowseMode();
    if (!CanModify())
        DatabaseError(FieldMessages::ReadOnlyDataset());
    DoEvent(BeforeInsert);
    DoEvent(BeforeScroll);
    m_beforeInsert = m_cur;
    // A plain insert goes in front of the current row: with the cursor at index 2 the new row
    // becomes index 2 and the old one 3. With no current row it goes to 0.
    m_insertPos = atEnd ? int(m_records.size()) : (m_cur < 0 ? 0 : m_cur);
    m_editCells.assign(m_defs.size(), Variant());
    m_editCalc.assign(std::size_t(m_calcCount), Variant());
    m_state = dsInsert;
    m_modified = false;
    try {
        DoEvent(OnNewRecord);
    } catch (...) {
        // m_cur was not moved by the insert, so going back to browse and dropping the buffers is
        // enough.
        m_state = dsBrowse;
        m_editCells.clear();
        m_editCalc.clear();
        m_insertPos = -1;
        DataEvent(deUpdateState);
        throw;
    }
    // Defaults written by OnNewRecord do not count as changes, so CheckBrowseMode() cancels a row
    // the user never touched instead of posting it.
    m_modified = false;
    if (m_autoCalcFields)
        CalculateFields(nullptr);
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    DoEvent(AfterInsert);
    DoEvent(AfterScroll);
}

void TDataSet::Edit()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    // With no row to edit, the call starts a new one.
    if (m_records.empty()) {
        Insert();
        return;
    }
    if (!CanModify())
        DatabaseError(FieldMessages::ReadOnlyDataset());
    DoEvent(BeforeEdit);
    TRecord &rec = *m_records[std::size_t(m_cur)];
    if (rec.calc.size() != std::size_t(m_calcCount))
        CalculateFields(&rec);
    // Editing works on copies. The stored record stays as it was until Post(), so Cancel() has
    // nothing to undo.
    m_editCells = rec.cells;
    m_editCalc = rec.calc;
    m_state = dsEdit;
    m_modified = false;
    DataEvent(deUpdateState);
    DoEvent(AfterEdit);
}

void TDataSet::CheckRequired()
{
    for (const auto &f : m_fields) {
        // Only null counts as missing; an empty string in a text field passes.
        if (f->m_kind == fkData && f->m_required && f->m_cell >= 0
            && m_editCells[std::size_t(f->m_cell)].isNull())
            DatabaseError(FieldMessages::Required(f->DisplayName()));
    }
}

// Lets the controls hand over their text, runs the before-post handlers and checks required
// fields, and only then touches the records. An error in those first steps leaves the dataset in
// edit or insert state with its buffer intact.
void TDataSet::Post()
{
    CheckActive();
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(FieldMessages::NotEditing());
    DataEvent(deUpdateRecord);
    DoEvent(BeforePost);
    // After the before-post handlers, which fill generated keys.
    CheckRequired();
    if (m_state == dsInsert) {
        auto rec = std::make_unique<TRecord>();
        rec->cells = std::move(m_editCells);
        rec->calc = std::move(m_editCalc);
        const int pos = std::clamp(m_insertPos, 0, int(m_records.size()));
        // Records are held by pointer, so this reference stays valid after the record moves into
        // the list.
        TRecord &ref = *rec;
        m_records.insert(m_records.begin() + pos, std::move(rec));
        m_cur = pos;
        m_state = dsBrowse;
        InternalPost(ref, true, Row());
    } else {
        TRecord &rec = *m_records[std::size_t(m_cur)];
        m_state = dsBrowse;
        // An edit without changes skips InternalPost() and just drops the buffers, though
        // AfterPost still runs.
        if (m_modified) {
            // The record gets the new cells before InternalPost() is called, so the old ones are
            // passed along for an override that needs both.
            Row previous = std::move(rec.cells);
            rec.cells = std::move(m_editCells);
            rec.calc = std::move(m_editCalc);
            InternalPost(rec, false, std::move(previous));
        }
    }
    m_editCells.clear();
    m_editCalc.clear();
    m_insertPos = -1;
    m_modified = false;
    m_bof = m_eof = false;
    AfterMove();
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    DoEvent(AfterPost);
}

// Nothing is left to do here, as Post() has already put the row in place; it is a hook for
// descendants.
void TDataSet::InternalPost(TRecord &, bool, Row &&) {}

void TDataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    const bool wasInsert = m_state == dsInsert;
    DoEvent(BeforeCancel);
    m_state = dsBrowse;
    m_editCells.clear();
    m_editCalc.clear();
    m_modified = false;
    if (wasInsert) {
        m_insertPos = -1;
        // The new row never joined the records, so only the cursor needs restoring. The clamp
        // keeps it on an existing row.
        m_cur = m_records.empty() ? -1 : std::clamp(m_beforeInsert, 0, int(m_records.size()) - 1);
        m_bof = m_eof = m_records.empty();
        AfterMove();
    }
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    DoEvent(AfterCancel);
    if (wasInsert)
        DoEvent(AfterScroll);
}

void TDataSet::InternalDelete()
{
    m_records.erase(m_records.begin() + m_cur);
}

// Deleting during an insert just cancels the new row. During an edit, the buffered changes are
// thrown away and the stored row is deleted.
void TDataSet::Delete()
{
    CheckActive();
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (m_records.empty())
        DatabaseError(FieldMessages::EmptyDataset());
    if (!CanModify())
        DatabaseError(FieldMessages::ReadOnlyDataset());
    DoEvent(BeforeDelete);
    DoEvent(BeforeScroll);
    m_state = dsBrowse;
    m_editCells.clear();
    m_editCalc.clear();
    m_modified = false;
    // Run on success and on failure, so the cursor and the controls match whatever rows remain.
    // After a deletion the next row slides into m_cur; deleting index 4 of 5 rows steps back to 3,
    // and deleting the only row gives -1.
    auto settle = [this] {
        if (m_cur >= int(m_records.size()))
            m_cur = int(m_records.size()) - 1;
        m_bof = m_eof = m_records.empty();
        AfterMove();
        DataEvent(deUpdateState);
        DataEvent(deDataSetChange);
    };
    try {
        InternalDelete();
    } catch (...) {
        settle();
        throw;
    }
    settle();
    DoEvent(AfterDelete);
    DoEvent(AfterScroll);
}

void TDataSet::InternalRefresh()
{
    // By default a refresh loads the rows the same way as opening does.
    InternalOpen();
}

void TDataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    DoEvent(BeforeRefresh);
    const int previous = m_cur;
    InternalRefresh();
    BindFields();
    // The position is kept by index, not by key, so the cursor may stand on a different row if the
    // data changed. It stops at the last row when there are now fewer.
    m_cur = m_records.empty() ? -1 : std::clamp(previous, 0, int(m_records.size()) - 1);
    m_bof = m_cur <= 0;
    m_eof = m_records.empty();
    AfterMove();
    DataEvent(deDataSetChange);
    DoEvent(AfterRefresh);
}

// Brings the cursor back into range after the record list has been changed directly, then
// recalculates the row and tells the controls. The scroll handlers are not run.
void TDataSet::Resync()
{
    if (m_cur >= int(m_records.size()))
        m_cur = int(m_records.size()) - 1;
    if (m_cur < 0 && !m_records.empty())
        m_cur = 0;
    if (m_records.empty()) {
        m_cur = -1;
        m_bof = m_eof = true;
    }
    AfterMove();
    DataEvent(deDataSetChange);
}

// Moves without BeforeScroll or AfterScroll, though data sources are still told. It does not
// settle a pending edit, and Post() stores the buffer at m_cur, so it belongs in browse state. An
// index out of range or already current is ignored.
void TDataSet::SetCurrentQuietly(int index)
{
    if (index >= 0 && index < int(m_records.size()) && index != m_cur) {
        m_cur = index;
        m_bof = m_eof = false;
        AfterMove();
        DataEvent(deDataSetScroll);
    }
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (m_state == dsEdit || m_state == dsInsert) {
        // Controls may hold typed text that has not reached the buffer. Asking for it before
        // testing m_modified keeps a last change from being cancelled as if nothing had been
        // edited.
        DataEvent(deUpdateRecord);
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

// Only changes the position. The callers settle edits, run the scroll handlers and set m_bof and
// m_eof. An index out of range is ignored, as when Last() passes -1 for an empty dataset.
void TDataSet::ScrollTo(int index)
{
    if (index != m_cur && index >= 0 && index < int(m_records.size())) {
        m_cur = index;
        AfterMove();
        DataEvent(deDataSetScroll);
    }
}

void TDataSet::First()
{
    CheckBrowseMode();
    DoEvent(BeforeScroll);
    ScrollTo(0);
    m_bof = true;
    m_eof = m_records.empty();
    DoEvent(AfterScroll);
}

void TDataSet::Last()
{
    CheckBrowseMode();
    DoEvent(BeforeScroll);
    ScrollTo(int(m_records.size()) - 1);
    m_eof = true;
    m_bof = m_records.empty();
    DoEvent(AfterScroll);
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

// Returns how far the cursor really went, negative when going back. The scroll handlers run even
// if it did not move.
int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    DoEvent(BeforeScroll);
    int moved = 0;
    const int count = int(m_records.size());
    if (count > 0 && distance > 0 && !m_eof) {
        int target = m_cur + distance;
        m_bof = false;
        // The end flag is set only by trying to go past the last row, not by landing on it. With
        // 10 rows, index 8 and distance 5, the target 13 becomes 9 and the result is 1; a step
        // from 8 to 9 leaves m_eof false.
        if (target >= count) {
            target = count - 1;
            m_eof = true;
        }
        moved = target - m_cur;
        ScrollTo(target);
    } else if (count > 0 && distance < 0 && !m_bof) {
        int target = m_cur + distance;
        m_eof = false;
        if (target < 0) {
            target = 0;
            m_bof = true;
        }
        moved = target - m_cur;
        ScrollTo(target);
    }
    DoEvent(AfterScroll);
    return moved;
}

int TDataSet::RecNo() const
{
    // A row being inserted has no place in the list yet, so it has no number.
    if (!Active() || m_state == dsInsert || m_cur < 0)
        return -1;
    return m_cur + 1;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    // Converts the 1-based number to an index; with rows present, a number past either end goes to
    // the nearest row.
    const int index = std::clamp(recNo - 1, 0, int(m_records.size()) - 1);
    if (m_records.empty() || index == m_cur)
        return;
    DoEvent(BeforeScroll);
    ScrollTo(index);
    m_bof = m_eof = false;
    DoEvent(AfterScroll);
}

// Scans from the first row and stops on the first match. Two fields, "A;B", need an array of two
// values, while a single field takes a plain value. A pending edit is settled first, so the search
// sees stored rows.
bool TDataSet::Locate(const QString &keyFields, const Variant &keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    std::vector<TField *> fields;
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields.push_back(&FieldByName(name.trimmed()));
    VariantArray keys = keyValues.isArray() ? keyValues.toArray() : VariantArray{keyValues};
    if (keys.size() != fields.size())
        DatabaseError(QStringLiteral("Locate needs one value for each key field"));
    const bool caseless = options & loCaseInsensitive;
    const bool partial = options & loPartialKey;
    // Keys converted once to the type of their field (text compared as text).
    std::vector<QString> keyTexts(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // Text keys skip Coerce(), which would raise for a key longer than the field; such a key
        // simply finds nothing. A non-text key that cannot be converted does raise.
        if (isTextType(fields[k]->DataType()))
            keyTexts[k] = keys[k].toString();
        else if (!keys[k].isNull())
            keys[k] = fields[k]->Coerce(keys[k]);
    }
    DoEvent(BeforeScroll);
    int found = -1;
    for (int r = 0; r < int(m_records.size()) && found < 0; ++r) {
        // Makes CellOf() read row r, calculated fields included, without moving the cursor, and
        // puts the earlier reading row back at the end of each pass.
        RecordReader reader(*this, r);
        bool match = true;
        for (std::size_t k = 0; k < fields.size() && match; ++k) {
            const Variant &cell = CellOf(*fields[k]);
            // A null key matches only null cells, and a null text cell does not match an empty
            // key. The case and partial options affect text fields alone.
            if (keys[k].isNull()) {
                match = cell.isNull();
            } else if (isTextType(fields[k]->DataType())) {
                if (cell.isNull()) {
                    match = false;
                    continue;
                }
                const QString value = cell.toString();
                const Qt::CaseSensitivity cs = caseless ? Qt::CaseInsensitive : Qt::CaseSensitive;
                match = partial ? value.startsWith(keyTexts[k], cs) : value.compare(keyTexts[k], cs) == 0;
            } else {
                match = cell == keys[k];
            }
        }
        if (match)
            found = r;
    }
    // The cursor stays where it was, and AfterScroll does not run although BeforeScroll did.
    if (found < 0)
        return false;
    ScrollTo(found);
    m_bof = found == 0;
    m_eof = false;
    DoEvent(AfterScroll);
    return true;
}

void TDataSet::DisableControls()
{
    ++m_disableCount;
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    // Calls nest, and only the last one speaks: however many events were held back, one state
    // event and one change event replace them. Surplus calls return above.
    if (--m_disableCount == 0 && m_changedWhileDisabled) {
        m_changedWhileDisabled = false;
        DataEvent(deUpdateState);
        DataEvent(deDataSetChange);
    }
}

void TDataSet::DataEvent(TDataEvent event, TField *field)
{
    // The two exceptions carry requests, not news: Post() and CheckBrowseMode() need the controls
    // to hand over their pending input even while updates are held back.
    if (m_disableCount > 0 && event != deUpdateRecord && event != deCheckBrowseMode) {
        m_changedWhileDisabled = true;
        return;
    }
    // A copy: a handler may detach a data source.
    const std::vector<TDataSource *> sources = m_sources;
    for (TDataSource *s : sources)
        s->NotifyDataEvent(event, field);
}

TDataSet::RecordReader::RecordReader(TDataSet &ds, int index) : m_ds(ds), m_previous(ds.m_reading)
{
    // An index outside the records gives -1, which CellOf() takes as no reader at all, so it falls
    // back to the edit buffer or current row.
    m_ds.m_reading = (index >= 0 && index < int(ds.m_records.size())) ? index : -1;
}

TDataSet::RecordReader::~RecordReader()
{
    // Restoring the earlier row, not -1, lets readers nest, provided they are destroyed in reverse
    // order.
    m_ds.m_reading = m_previous;
}

// ===========================================================================
// TStrings
// ===========================================================================
QString TStrings::TextOf(const QStringList &lines)
{
    QString text;
    // The last line gets a break too: "a" and "b" give "a\r\nb\r\n".
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

QString TStrings::Text() const
{
    return TextOf(m_lines);
}

void TStrings::SetText(const QString &text)
{
    QString t = text;
    // The pair is replaced before single carriage returns; the other way round each "\r\n" would
    // become two breaks and add an empty line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    // Drops the empty piece after a final break, so that text from Text() gives the same lines
    // back. One piece at most goes: "a\n\n" keeps "a" and an empty line, and empty text gives no
    // lines.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    m_lines = lines;
    Changed();
}

void TStrings::Assign(const QStringList &lines)
{
    m_lines = lines;
    Changed();
}

void TStrings::Add(const QString &line)
{
    m_lines << line;
    Changed();
}

void TStrings::Clear()
{
    m_lines.clear();
    Changed();
}

void TStrings::EndUpdate()
{
    if (m_updating > 0 && --m_updating == 0 && m_pending) {
        // Cleared before the handler runs, so changes the handler makes in its own update are
        // recorded afresh.
        m_pending = false;
        if (OnChange)
            OnChange();
    }
}

void TStrings::Changed()
{
    // While an update is open the change is only noted, and the closing EndUpdate() reports all of
    // them with one OnChange.
    if (m_updating > 0) {
        m_pending = true;
        return;
    }
    if (OnChange)
        OnChange();
}
