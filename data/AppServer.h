#pragma once
// The contract between the client datasets and the application server: the
// variant value, data packets, deltas, reconcile errors and IAppServer.
// Plain value types only (no widgets, no QObject), so that the server and the
// transports can serialise them field by field.

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

// ---------------------------------------------------------------------------
// Variant: a compact tagged value (16 bytes). Numbers and date-times are kept
// inline; text and bytes share Qt's implicitly shared buffers (copying a
// Variant or reading its text back never copies characters); arrays are
// shared, immutable lists of variants.
// ---------------------------------------------------------------------------
class Variant;
using VariantArray = std::vector<Variant>;

class Variant {
public:
    enum class Type : std::uint8_t { Null, Boolean, Int16, Int32, Int64, Double, Text, DateTime, Bytes, Array };

    Variant() noexcept : m_i(0) {}
    Variant(bool v) noexcept : m_i(v ? 1 : 0), m_type(Type::Boolean) {}
    Variant(qint16 v) noexcept : m_i(v), m_type(Type::Int16) {}
    Variant(int v) noexcept : m_i(v), m_type(Type::Int32) {}
    Variant(qint64 v) noexcept : m_i(v), m_type(Type::Int64) {}
    Variant(double v) noexcept : m_d(v), m_type(Type::Double) {}
    Variant(const QString &v);
    Variant(const char *utf8);
    Variant(const QDateTime &v);
    // A date is a date-time at midnight.
    Variant(const QDate &v);
    Variant(const QByteArray &v);
    Variant(const VariantArray &items);

    Variant(const Variant &other) noexcept;
    Variant(Variant &&other) noexcept : m_i(other.m_i), m_size(other.m_size), m_type(other.m_type)
    {
        other.m_type = Type::Null;
        other.m_i = 0;
    }
    Variant &operator=(const Variant &other) noexcept;
    Variant &operator=(Variant &&other) noexcept;
    ~Variant() { if (isShared()) release(); }

    Type type() const noexcept { return m_type; }
    bool isNull() const noexcept { return m_type == Type::Null; }
    bool isNumeric() const noexcept
    {
        return m_type == Type::Int16 || m_type == Type::Int32 || m_type == Type::Int64 || m_type == Type::Double;
    }
    bool isText() const noexcept { return m_type == Type::Text; }
    bool isArray() const noexcept { return m_type == Type::Array; }

    // Conversions. Numbers convert among themselves, Booleans to 0/1, text to
    // numbers and date-times when it parses (else EConvertError); null gives
    // zero, false, the empty text or an invalid date-time.
    bool toBool() const;
    int toInt() const;
    qint64 toInt64() const;
    double toDouble() const;
    QString toString() const;
    QDateTime toDateTime() const;
    QDate toDate() const { return toDateTime().date(); }
    QByteArray toByteArray() const;
    // The items of an array (an empty list for any other type).
    const VariantArray &toArray() const;

    // A date-time kept as milliseconds since the start of the Julian day count
    // (no time zone): the raw form the engine stores and compares.
    qint64 dateTimeStamp() const noexcept { return m_i; }
    static Variant fromDateTimeStamp(qint64 stamp) noexcept;
    static qint64 stampOf(const QDateTime &value);

    // Equal type family and value: numbers compare by value across integer and
    // double types, null equals only null, texts compare exactly.
    friend bool operator==(const Variant &a, const Variant &b);
    friend bool operator!=(const Variant &a, const Variant &b) { return !(a == b); }

    QVariant toQVariant() const;
    static Variant fromQVariant(const QVariant &v);

    // Short readable form for tests and logs: null, true, 12, 1.5, 'text', ...
    QString debugText() const;

private:
    bool isShared() const noexcept
    {
        return m_type == Type::Text || m_type == Type::Bytes || m_type == Type::Array;
    }
    void retain() const noexcept;
    void release() noexcept;

    union {
        qint64 m_i;
        double m_d;
        void *m_p;   // Qt array header (text, bytes) or the shared array block
    };
    qint32 m_size = 0;   // characters or bytes of text and bytes
    Type m_type = Type::Null;
};

// ---------------------------------------------------------------------------
// Field types and data packets.
// ---------------------------------------------------------------------------
enum class TFieldType : std::uint8_t {
    ftUnknown,
    ftString,      // text of up to Size characters
    ftFixedChar,   // text of exactly Size characters (blank padded by the database)
    ftWideString,
    ftSmallint,    // 16-bit
    ftInteger,     // 32-bit
    ftLargeint,    // 64-bit
    ftWord,        // 16-bit unsigned
    ftFloat,       // 64-bit floating point
    ftCurrency,    // floating point shown as money
    ftBCD,         // exact decimal, carried as floating point
    ftDate,
    ftTime,
    ftDateTime,
    ftBoolean,
    ftMemo,        // long text
    ftBlob,        // binary large object
    ftGraphic,     // picture
};

// The variant type that carries values of a field type.
Variant::Type VariantTypeOf(TFieldType type);
// "ftString", "ftInteger", ... for messages and tests.
QString FieldTypeName(TFieldType type);

struct FieldDef {
    QString name;
    TFieldType type = TFieldType::ftString;
    int size = 0;           // characters for text types, 0 otherwise
    bool required = false;
    bool readOnly = false;
    bool key = false;       // part of the row's key (updates and deletes find rows by it)
};

using Row = std::vector<Variant>;

struct DataPacket {
    std::vector<FieldDef> fields;
    std::vector<Row> rows;      // each row holds one value per field, in field order

    // Index of the field with that name (case-insensitive), or -1.
    int indexOf(const QString &name) const;
};

// A parameter sent with a command: name (without the colon), type and value.
struct ParamValue {
    QString name;
    TFieldType type = TFieldType::ftUnknown;
    Variant value;
};
using ParamList = std::vector<ParamValue>;

// ---------------------------------------------------------------------------
// Deltas and reconcile errors.
// ---------------------------------------------------------------------------
enum class TUpdateKind : std::uint8_t { ukModify, ukInsert, ukDelete };
QString UpdateKindName(TUpdateKind kind);   // "Modified", "Inserted", "Deleted"

struct DeltaRow {
    TUpdateKind kind = TUpdateKind::ukModify;
    // Modify: the row as it was fetched. Delete: the row being deleted.
    // Insert: empty.
    Row original;
    // Modify and insert: the row as it is now. Delete: empty.
    Row current;

    // For a modified row: whether field i was changed.
    bool changed(std::size_t i) const
    {
        return kind == TUpdateKind::ukModify && i < original.size() && i < current.size()
            && original[i] != current[i];
    }
};

struct Delta {
    std::vector<FieldDef> fields;
    std::vector<DeltaRow> rows;
    bool empty() const { return rows.empty(); }
};

struct ReconcileError {
    int row = -1;     // index of the rejected row in Delta::rows
    TUpdateKind kind = TUpdateKind::ukModify;
    QString message;  // the server's text
};
using ReconcileErrors = std::vector<ReconcileError>;

// ---------------------------------------------------------------------------
// The application server. Every call raises Exception with the server's text
// when the provider or method fails as a whole.
// ---------------------------------------------------------------------------
// Raised by a transport when the link to the server is lost during a call:
// the server cannot be reached, the connection dropped, or the call ran out of
// time. The connection reports it with its composed connection message.
class EServerLinkLost : public Exception {
public:
    using Exception::Exception;
    const char *className() const override { return "EServerLinkLost"; }
};

class IAppServer {
public:
    virtual ~IAppServer() = default;

    // Runs the provider's query (the client's command text, when the provider
    // takes one) with the parameters and returns the rows.
    virtual DataPacket GetRecords(const QString &provider, const QString &commandText,
                                  const ParamList &params) = 0;

    // Applies the delta to the provider's table in one transaction and returns
    // the rows it rejected, each with the server's message. maxErrors: -1 no
    // limit; otherwise the apply stops after more than maxErrors rejections and
    // nothing is kept.
    virtual ReconcileErrors ApplyUpdates(const QString &provider, const QString &commandText,
                                         const Delta &delta, int maxErrors) = 0;

    // Calls a method by name. args are in and out: the server may replace any
    // of them (the "out" arguments of the method). Returns the method's result
    // (null for a procedure).
    virtual Variant Call(const QString &method, VariantArray &args) = 0;
};
