/*
 * Packs the contract types into protobuf messages and unpacks them again. A list of variants is
 * stored by kind: one type byte per value, in order, and beside them separate runs of integers,
 * doubles, text, raw bytes and nested lists. Writers append to these runs through writeOne.
 * Readers walk the type bytes with a Reader, which takes the next payload from the run each byte
 * names, and call finish at the end to catch leftovers. Packets, parameters and deltas add their
 * own counts and types, which are checked as they are read.
 */
#include "rpc/WireConvert.h"

#include "platform/Exceptions.h"

#include <QtEndian>

namespace WireConvert {

namespace {

using zelta::rpc::Values;

constexpr int kLastVariantType = int(Variant::Type::Array);
// Highest numbers accepted from the wire before the cast to the enum. An enumerator added after
// ftGraphic or ukDelete is refused on reading until these move with it.
constexpr int kLastFieldType = int(TFieldType::ftGraphic);
constexpr int kLastUpdateKind = int(TUpdateKind::ukDelete);

[[noreturn]] void malformed(const char *what)
{
    throw EConvertError(QStringLiteral("Malformed message: %1").arg(QLatin1String(what)));
}

// Appends the text as little-endian UTF-16 whatever the machine's byte order, with no terminator.
// Nothing in the data marks where a text ends, so the caller must also record its size.
void appendUtf16(std::string &out, const QString &text)
{
    const auto units = std::size_t(text.size());
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    out.append(reinterpret_cast<const char *>(text.utf16()), units * 2);
#else
    const std::size_t at = out.size();
    out.resize(at + units * 2);
    qToLittleEndian<quint16>(text.utf16(), qsizetype(units), out.data() + at);
#endif
}

QString utf16Text(const char *data, std::size_t units)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    return QString(reinterpret_cast<const QChar *>(data), qsizetype(units));
#else
    QString text(qsizetype(units), Qt::Uninitialized);
    qFromLittleEndian<quint16>(data, qsizetype(units), text.data());
    return text;
#endif
}

// Writes one type byte and its payload; Null has none. The list Null, Int16 7, Text "ab" becomes
// three type bytes, ints {7}, text_sizes {2} and four bytes of text_data. Reader::next takes
// payloads in this same order, so a change to one switch needs its match in the other.
void writeOne(const Variant &v, Values &out)
{
    std::string &types = *out.mutable_types();
    types.push_back(char(v.type()));
    switch (v.type()) {
    case Variant::Type::Null:
        break;
    case Variant::Type::Boolean:
        out.add_ints(v.toBool() ? 1 : 0);
        break;
    case Variant::Type::Int16:
    case Variant::Type::Int32:
    case Variant::Type::Int64:
        out.add_ints(v.toInt64());
        break;
    case Variant::Type::DateTime:
        out.add_ints(v.dateTimeStamp());
        break;
    case Variant::Type::Double:
        out.add_doubles(v.toDouble());
        break;
    case Variant::Type::Text: {
        const QString text = v.toString();
        appendUtf16(*out.mutable_text_data(), text);
        // Counted in UTF-16 units, not bytes: a character outside the basic plane counts as two.
        out.add_text_sizes(quint32(text.size()));
        break;
    }
    case Variant::Type::Bytes: {
        const QByteArray bytes = v.toByteArray();
        out.mutable_byte_data()->append(bytes.constData(), std::size_t(bytes.size()));
        out.add_byte_sizes(quint32(bytes.size()));
        break;
    }
    case Variant::Type::Array:
        // A nested array gets a message of its own, filled by recursion, so its payloads do not
        // mix with the outer ones.
        writeValues(v.toArray(), *out.add_arrays());
        break;
    }
}

// Reads the values of one message in order, checking every payload.
class Reader {
public:
    explicit Reader(const Values &in) : m_in(in) {}

    std::size_t count() const { return m_in.types().size(); }

    Variant next()
    {
        if (m_index >= m_in.types().size())
            malformed("fewer values than expected");
        // Plain char may be signed, and a byte above 127 would then turn negative.
        const int type = static_cast<unsigned char>(m_in.types()[m_index++]);
        switch (type) {
        case int(Variant::Type::Null):
            return Variant();
        case int(Variant::Type::Boolean): {
            const qint64 i = nextInt();
            if (i != 0 && i != 1)
                malformed("Boolean out of range");
            return Variant(i == 1);
        }
        case int(Variant::Type::Int16): {
            const qint64 i = nextInt();
            // Checked before narrowing, where 40000 would become -25536.
            if (i < -32768 || i > 32767)
                malformed("16-bit integer out of range");
            return Variant(qint16(i));
        }
        case int(Variant::Type::Int32): {
            const qint64 i = nextInt();
            if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
                malformed("32-bit integer out of range");
            return Variant(int(i));
        }
        case int(Variant::Type::Int64):
            return Variant(qint64(nextInt()));
        case int(Variant::Type::DateTime):
            return Variant::fromDateTimeStamp(nextInt());
        case int(Variant::Type::Double):
            if (m_doubles >= m_in.doubles_size())
                malformed("missing double");
            return Variant(m_in.doubles(m_doubles++));
        case int(Variant::Type::Text): {
            if (m_texts >= m_in.text_sizes_size())
                malformed("missing text");
            const std::size_t units = m_in.text_sizes(m_texts++);
            const std::string &data = m_in.text_data();
            // Dividing the space left, rather than doubling units, keeps a huge size from
            // overflowing. With 10 bytes of data and 4 used, 3 units fit and 4 are refused. The
            // subtraction cannot wrap, because m_textAt moves only after this check has passed.
            if (units > (data.size() - m_textAt) / 2)
                malformed("text beyond its data");
            const QString text = utf16Text(data.data() + m_textAt, units);
            m_textAt += units * 2;
            return Variant(text);
        }
        case int(Variant::Type::Bytes): {
            if (m_bytes >= m_in.byte_sizes_size())
                malformed("missing bytes");
            const std::size_t size = m_in.byte_sizes(m_bytes++);
            const std::string &data = m_in.byte_data();
            if (size > data.size() - m_byteAt)
                malformed("bytes beyond their data");
            const QByteArray bytes(data.data() + m_byteAt, qsizetype(size));
            m_byteAt += size;
            return Variant(bytes);
        }
        case int(Variant::Type::Array): {
            if (m_arrays >= m_in.arrays_size())
                malformed("missing array");
            return Variant(readValues(m_in.arrays(m_arrays++)));
        }
        default:
            // Stops the build when Array no longer has number 9, so that the cases above get
            // revisited.
            static_assert(kLastVariantType == 9);
            malformed("unknown value type");
        }
    }

    // Every payload must have been used, and nothing more.
    void finish() const
    {
        // next notices payloads that are missing; this notices those left over. One Int32 type
        // byte with two ints reads without complaint and is refused here.
        if (m_index != m_in.types().size() || m_ints != m_in.ints_size() || m_doubles != m_in.doubles_size()
            || m_texts != m_in.text_sizes_size() || m_textAt != m_in.text_data().size()
            || m_bytes != m_in.byte_sizes_size() || m_byteAt != m_in.byte_data().size()
            || m_arrays != m_in.arrays_size())
            malformed("payloads do not match the value types");
    }

private:
    qint64 nextInt()
    {
        if (m_ints >= m_in.ints_size())
            malformed("missing integer");
        return m_in.ints(m_ints++);
    }

    // A reference, so the message must outlive the reader.
    const Values &m_in;
    std::size_t m_index = 0;
    int m_ints = 0, m_doubles = 0, m_texts = 0, m_bytes = 0, m_arrays = 0;
    std::size_t m_textAt = 0, m_byteAt = 0;
};

// Takes the next width values off the caller's reader, so rows must be read in the order they were
// written. A width of 0 gives an empty row and consumes nothing.
Row readRow(Reader &reader, std::size_t width)
{
    Row row;
    row.reserve(width);
    for (std::size_t c = 0; c < width; ++c)
        row.push_back(reader.next());
    return row;
}

} // namespace

// Appends to what out already holds, which lets writePacket and writeDelta put row after row into
// one message.
void writeValues(const Variant *values, std::size_t count, Values &out)
{
    out.mutable_types()->reserve(out.types().size() + count);
    for (std::size_t i = 0; i < count; ++i)
        writeOne(values[i], out);
}

VariantArray readValues(const Values &in)
{
    Reader reader(in);
    VariantArray values;
    values.reserve(reader.count());
    for (std::size_t i = 0; i < reader.count(); ++i)
        values.push_back(reader.next());
    reader.finish();
    return values;
}

void writeFields(const std::vector<FieldDef> &fields, google::protobuf::RepeatedPtrField<zelta::rpc::Field> &out)
{
    out.Reserve(int(fields.size()));
    for (const FieldDef &f : fields) {
        zelta::rpc::Field &m = *out.Add();
        m.set_name(f.name.toStdString());
        m.set_type(quint32(f.type));
        m.set_size(f.size);
        m.set_required(f.required);
        m.set_read_only(f.readOnly);
        m.set_key(f.key);
    }
}

std::vector<FieldDef> readFields(const google::protobuf::RepeatedPtrField<zelta::rpc::Field> &in)
{
    std::vector<FieldDef> fields;
    fields.reserve(std::size_t(in.size()));
    for (const zelta::rpc::Field &m : in) {
        if (m.type() > quint32(kLastFieldType))
            malformed("unknown field type");
        if (m.size() < 0)
            malformed("negative field size");
        FieldDef f;
        f.name = QString::fromStdString(m.name());
        f.type = TFieldType(m.type());
        f.size = m.size();
        f.required = m.required();
        f.readOnly = m.read_only();
        f.key = m.key();
        fields.push_back(std::move(f));
    }
    return fields;
}

// Cells go in row by row with no mark between rows: with 2 fields, the third row starts at the
// fifth cell. When a row has the wrong width the exception leaves out partly filled, so it must
// not be sent.
void writePacket(const DataPacket &packet, zelta::rpc::Packet &out)
{
    writeFields(packet.fields, *out.mutable_fields());
    out.set_row_count(quint32(packet.rows.size()));
    Values &cells = *out.mutable_cells();
    const std::size_t width = packet.fields.size();
    cells.mutable_types()->reserve(packet.rows.size() * width);
    for (const Row &row : packet.rows) {
        // The reader finds rows by width alone, so one short row would shift every cell after it.
        if (row.size() != width)
            throw EConvertError(QStringLiteral("A row of the packet has %1 values for %2 fields")
                                    .arg(row.size())
                                    .arg(width));
        writeValues(row.data(), row.size(), cells);
    }
}

DataPacket readPacket(const zelta::rpc::Packet &in)
{
    DataPacket packet;
    packet.fields = readFields(in.fields());
    const std::size_t width = packet.fields.size();
    const std::size_t rows = in.row_count();
    Reader reader(in.cells());
    // 3 rows of 2 fields need 6 cells. With no fields the product is 0 for any row count, so rows
    // are refused there; otherwise a message without cells could ask for a huge reserve below.
    if (reader.count() != rows * width || (width == 0 && rows != 0))
        malformed("packet cells do not match its rows and fields");
    packet.rows.reserve(rows);
    for (std::size_t r = 0; r < rows; ++r)
        packet.rows.push_back(readRow(reader, width));
    reader.finish();
    return packet;
}

// Names and values travel apart and are matched by position. The field type goes with the name, so
// a null value still carries its declared type.
void writeParams(const ParamList &params, google::protobuf::RepeatedPtrField<zelta::rpc::Param> &names,
                 Values &values)
{
    for (const ParamValue &p : params) {
        zelta::rpc::Param &m = *names.Add();
        m.set_name(p.name.toStdString());
        m.set_type(quint32(p.type));
        writeOne(p.value, values);
    }
}

ParamList readParams(const google::protobuf::RepeatedPtrField<zelta::rpc::Param> &names, const Values &values)
{
    Reader reader(values);
    if (reader.count() != std::size_t(names.size()))
        malformed("parameter values do not match their names");
    ParamList params;
    params.reserve(std::size_t(names.size()));
    for (const zelta::rpc::Param &m : names) {
        if (m.type() > quint32(kLastFieldType))
            malformed("unknown parameter type");
        params.push_back(ParamValue{QString::fromStdString(m.name()), TFieldType(m.type()), reader.next()});
    }
    reader.finish();
    return params;
}

// Original and current values go to separate lists, with each row's sizes beside them, because
// either side may be empty. With 3 fields, sizes 0 and 3 mean no original values and a full
// current row.
void writeDelta(const Delta &delta, zelta::rpc::Delta &out)
{
    writeFields(delta.fields, *out.mutable_fields());
    for (const DeltaRow &row : delta.rows) {
        out.mutable_kinds()->push_back(char(row.kind));
        out.add_original_sizes(quint32(row.original.size()));
        writeValues(row.original.data(), row.original.size(), *out.mutable_originals());
        out.add_current_sizes(quint32(row.current.size()));
        writeValues(row.current.data(), row.current.size(), *out.mutable_currents());
    }
}

Delta readDelta(const zelta::rpc::Delta &in)
{
    Delta delta;
    delta.fields = readFields(in.fields());
    const std::size_t width = delta.fields.size();
    const std::size_t rows = in.kinds().size();
    // Guards the indexing by r below: both size lists need an entry for each kind byte.
    if (std::size_t(in.original_sizes_size()) != rows || std::size_t(in.current_sizes_size()) != rows)
        malformed("delta rows do not match their kinds");
    Reader originals(in.originals());
    Reader currents(in.currents());
    delta.rows.reserve(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        // Read as unsigned, byte 255 is above the last kind and refused; as a signed char it would
        // be -1 and pass the test.
        const int kind = static_cast<unsigned char>(in.kinds()[r]);
        if (kind > kLastUpdateKind)
            malformed("unknown update kind");
        const std::size_t originalSize = in.original_sizes(int(r));
        const std::size_t currentSize = in.current_sizes(int(r));
        // A side is either absent or complete.
        if ((originalSize != 0 && originalSize != width) || (currentSize != 0 && currentSize != width))
            malformed("a delta row does not match its fields");
        DeltaRow row;
        row.kind = TUpdateKind(kind);
        row.original = readRow(originals, originalSize);
        row.current = readRow(currents, currentSize);
        delta.rows.push_back(std::move(row));
    }
    originals.finish();
    currents.finish();
    return delta;
}

void writeErrors(const ReconcileErrors &errors, google::protobuf::RepeatedPtrField<zelta::rpc::ReconcileError> &out)
{
    for (const ReconcileError &e : errors) {
        zelta::rpc::ReconcileError &m = *out.Add();
        m.set_row(e.row);
        m.set_kind(quint32(e.kind));
        m.set_message(e.message.toStdString());
    }
}

// The row number is passed on as received; only the kind is checked here.
ReconcileErrors readErrors(const google::protobuf::RepeatedPtrField<zelta::rpc::ReconcileError> &in)
{
    ReconcileErrors errors;
    errors.reserve(std::size_t(in.size()));
    for (const zelta::rpc::ReconcileError &m : in) {
        if (m.kind() > quint32(kLastUpdateKind))
            malformed("unknown update kind");
        errors.push_back(ReconcileError{m.row(), TUpdateKind(m.kind()), QString::fromStdString(m.message())});
    }
    return errors;
}

} // namespace WireConvert
