// The XML data packet, both ways.
//
// An input that begins with "<" is a text for the reader: it is read or
// refused with the dataset error; a packet it reads is written back, and what
// is written reads back to the same packet.
//
// Any other input builds a packet for the writer (field names, then text
// values, cut at NUL bytes): it is refused with the dataset error, or what it
// writes reads back with the same fields and values.

#include "FuzzInput.h"

#include "data/DataPacketXml.h"
#include "platform/Exceptions.h"

namespace {

void readerSide(const QByteArray &xml)
{
    XmlPacket packet;
    try {
        packet = ReadXmlPacket(xml);
    } catch (const EDatabaseError &) {
        return;
    }
    for (const XmlPacketRow &row : packet.rows)
        if (row.values.size() != packet.fields.size())
            fuzz::fail("a row with another width than the fields");
    const QByteArray written = WriteXmlPacket(packet);
    XmlPacket again;
    try {
        again = ReadXmlPacket(written);
    } catch (const EDatabaseError &e) {
        fuzz::fail("a written packet is refused:", e.message());
    }
    if (WriteXmlPacket(again) != written)
        fuzz::fail("a written packet reads back to another one");
}

// Characters XML 1.0 cannot carry at all (the writer leaves them out).
bool xmlCanHold(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            return false;
    return true;
}

void writerSide(const uint8_t *data, size_t size)
{
    const QStringList in = fuzz::parts(data, size, 4);
    XmlPacket packet;
    const TFieldType types[] = {TFieldType::ftString, TFieldType::ftWideString, TFieldType::ftMemo};
    const QStringList names = in.at(0).split(QLatin1Char(','));
    for (int i = 0; i < names.size() && i < 8; ++i) {
        FieldDef f;
        f.name = names.at(i);
        f.type = types[i % 3];
        packet.fields.push_back(f);
    }
    for (int r = 1; r < in.size(); ++r) {
        XmlPacketRow row;
        const QStringList values = in.at(r).split(QLatin1Char(','));
        for (std::size_t i = 0; i < packet.fields.size(); ++i)
            row.values.push_back(qsizetype(i) < values.size() ? Variant(values.at(qsizetype(i))) : Variant());
        packet.rows.push_back(std::move(row));
    }
    QByteArray written;
    try {
        written = WriteXmlPacket(packet);
    } catch (const EDatabaseError &) {
        return;
    }
    XmlPacket back;
    try {
        back = ReadXmlPacket(written);
    } catch (const EDatabaseError &e) {
        fuzz::fail("the writer's packet is refused:", e.message());
    }
    if (back.fields.size() != packet.fields.size() || back.rows.size() != packet.rows.size())
        fuzz::fail("the writer's packet reads back with other fields or rows");
    for (std::size_t i = 0; i < packet.fields.size(); ++i)
        if (back.fields[i].name != packet.fields[i].name)
            fuzz::fail("a field reads back with another name:", packet.fields[i].name);
    for (std::size_t r = 0; r < packet.rows.size(); ++r)
        for (std::size_t i = 0; i < packet.fields.size(); ++i) {
            const Variant &v = packet.rows[r].values[i];
            if (!v.isNull() && xmlCanHold(v.toString()) && back.rows[r].values[i].toString() != v.toString())
                fuzz::fail("a value reads back changed:", v.toString());
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0 && data[0] == '<')
        readerSide(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    else if (size > 0)
        writerSide(data + 1, size - 1);
    return 0;
}
