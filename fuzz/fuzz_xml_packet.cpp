// The XML data-packet reader: any text is read or refused with the dataset
// error; a packet it reads is written back, and what is written reads back to
// the same packet.

#include "FuzzInput.h"

#include "data/DataPacketXml.h"
#include "platform/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char *>(data), qsizetype(size));
    XmlPacket packet;
    try {
        packet = ReadXmlPacket(xml);
    } catch (const EDatabaseError &) {
        return 0;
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
    return 0;
}
