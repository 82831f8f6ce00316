#include "data/DataPacketXml.h"

#include "platform/Exceptions.h"

#include <QTime>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QDate kTimeDay(1899, 12, 30);

QString valueText(const FieldDef &f, const Variant &v)
{
    switch (f.type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftWord:
        return QString::number(v.toInt64());
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return QString::number(v.toDouble(), 'g', 17);
    case TFieldType::ftBoolean:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TFieldType::ftDate:
        return v.toDateTime().date().toString(QStringLiteral("yyyyMMdd"));
    case TFieldType::ftTime:
        return v.toDateTime().time().toString(QStringLiteral("HH:mm:ss.zzz"));
    case TFieldType::ftDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyyMMddTHH:mm:ss.zzz"));
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        return QString::fromLatin1(v.toByteArray().toBase64());
    default:
        return v.toString();
    }
}

QTime parseTime(const QString &t)
{
    for (const char *fmt : {"HH:mm:ss.zzz", "HH:mm:ss", "HHmmsszzz", "HHmmss"}) {
        const QTime time = QTime::fromString(t, QString::fromLatin1(fmt));
        if (time.isValid())
            return time;
    }
    return QTime();
}

Variant parseValue(const FieldDef &f, const QString &t)
{
    auto bad = [&]() -> Variant {
        throw EDatabaseError(QStringLiteral("Invalid value '%1' for field '%2' in the data packet").arg(t, f.name));
    };
    bool ok = true;
    switch (f.type) {
    case TFieldType::ftSmallint: {
        const int v = t.toInt(&ok);
        return ok ? Variant(qint16(v)) : bad();
    }
    case TFieldType::ftInteger:
    case TFieldType::ftWord: {
        const int v = t.toInt(&ok);
        return ok ? Variant(v) : bad();
    }
    case TFieldType::ftLargeint: {
        const qint64 v = t.toLongLong(&ok);
        return ok ? Variant(v) : bad();
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: {
        const double v = t.toDouble(&ok);
        return ok ? Variant(v) : bad();
    }
    case TFieldType::ftBoolean:
        if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
            return Variant(true);
        if (t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            return Variant(false);
        return bad();
    case TFieldType::ftDate: {
        const QDate d = QDate::fromString(t.left(8), QStringLiteral("yyyyMMdd"));
        return d.isValid() ? Variant(d) : bad();
    }
    case TFieldType::ftTime: {
        const QTime time = parseTime(t);
        return time.isValid() ? Variant(QDateTime(kTimeDay, time)) : bad();
    }
    case TFieldType::ftDateTime: {
        const QDate d = QDate::fromString(t.left(8), QStringLiteral("yyyyMMdd"));
        QTime time(0, 0);
        if (t.size() > 8) {
            if (t[8] != QLatin1Char('T'))
                return bad();
            time = parseTime(t.mid(9));
        }
        return d.isValid() && time.isValid() ? Variant(QDateTime(d, time)) : bad();
    }
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic: {
        auto result = QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        return result ? Variant(*result) : bad();
    }
    default:
        return Variant(t);
    }
}

} // namespace

void XmlTypeOf(TFieldType type, QString &fieldType, QString &subType)
{
    subType.clear();
    switch (type) {
    case TFieldType::ftString: fieldType = QStringLiteral("string"); break;
    case TFieldType::ftFixedChar: fieldType = QStringLiteral("string"); subType = QStringLiteral("FixedChar"); break;
    case TFieldType::ftWideString: fieldType = QStringLiteral("string.uni"); break;
    case TFieldType::ftSmallint: fieldType = QStringLiteral("i2"); break;
    case TFieldType::ftInteger: fieldType = QStringLiteral("i4"); break;
    case TFieldType::ftWord: fieldType = QStringLiteral("ui2"); break;
    case TFieldType::ftLargeint: fieldType = QStringLiteral("i8"); break;
    case TFieldType::ftFloat: fieldType = QStringLiteral("r8"); break;
    case TFieldType::ftCurrency: fieldType = QStringLiteral("r8"); subType = QStringLiteral("Money"); break;
    case TFieldType::ftBCD: fieldType = QStringLiteral("fixed"); break;
    case TFieldType::ftDate: fieldType = QStringLiteral("date"); break;
    case TFieldType::ftTime: fieldType = QStringLiteral("time"); break;
    case TFieldType::ftDateTime: fieldType = QStringLiteral("datetime"); break;
    case TFieldType::ftBoolean: fieldType = QStringLiteral("boolean"); break;
    case TFieldType::ftMemo: fieldType = QStringLiteral("bin.hex"); subType = QStringLiteral("Text"); break;
    case TFieldType::ftBlob: fieldType = QStringLiteral("bin.hex"); subType = QStringLiteral("Binary"); break;
    case TFieldType::ftGraphic: fieldType = QStringLiteral("bin.hex"); subType = QStringLiteral("Graphics"); break;
    case TFieldType::ftUnknown: fieldType = QStringLiteral("string"); break;
    }
}

TFieldType FieldTypeOfXml(const QString &fieldType, const QString &subType)
{
    const QString t = fieldType.toLower();
    const QString s = subType.toLower();
    if (t == QLatin1String("string"))
        return s == QLatin1String("fixedchar") ? TFieldType::ftFixedChar : TFieldType::ftString;
    if (t == QLatin1String("string.uni"))
        return TFieldType::ftWideString;
    if (t == QLatin1String("i1") || t == QLatin1String("i2") || t == QLatin1String("ui1"))
        return TFieldType::ftSmallint;
    if (t == QLatin1String("ui2"))
        return TFieldType::ftWord;
    if (t == QLatin1String("i4") || t == QLatin1String("ui4"))
        return TFieldType::ftInteger;
    if (t == QLatin1String("i8") || t == QLatin1String("ui8"))
        return TFieldType::ftLargeint;
    if (t == QLatin1String("r8") || t == QLatin1String("r4"))
        return s == QLatin1String("money") ? TFieldType::ftCurrency : TFieldType::ftFloat;
    if (t == QLatin1String("fixed") || t == QLatin1String("fixedfmt"))
        return TFieldType::ftBCD;
    if (t == QLatin1String("date"))
        return TFieldType::ftDate;
    if (t == QLatin1String("time"))
        return TFieldType::ftTime;
    if (t == QLatin1String("datetime") || t == QLatin1String("sqldatetime"))
        return TFieldType::ftDateTime;
    if (t == QLatin1String("boolean"))
        return TFieldType::ftBoolean;
    if (t == QLatin1String("bin.hex")) {
        if (s == QLatin1String("text") || s == QLatin1String("widetext"))
            return TFieldType::ftMemo;
        if (s == QLatin1String("graphics"))
            return TFieldType::ftGraphic;
        return TFieldType::ftBlob;
    }
    return TFieldType::ftUnknown;
}

QByteArray WriteXmlPacket(const XmlPacket &packet)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("DATAPACKET"));
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    w.writeStartElement(QStringLiteral("METADATA"));
    w.writeStartElement(QStringLiteral("FIELDS"));
    for (const FieldDef &f : packet.fields) {
        QString type, sub;
        XmlTypeOf(f.type, type, sub);
        w.writeEmptyElement(QStringLiteral("FIELD"));
        w.writeAttribute(QStringLiteral("attrname"), f.name);
        w.writeAttribute(QStringLiteral("fieldtype"), type);
        if (!sub.isEmpty())
            w.writeAttribute(QStringLiteral("SUBTYPE"), sub);
        if (f.size > 0)
            w.writeAttribute(QStringLiteral("WIDTH"), QString::number(f.size));
        if (f.required)
            w.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
        if (f.readOnly)
            w.writeAttribute(QStringLiteral("readonly"), QStringLiteral("true"));
        if (f.key)
            w.writeAttribute(QStringLiteral("key"), QStringLiteral("true"));
    }
    w.writeEndElement(); // FIELDS
    w.writeEmptyElement(QStringLiteral("PARAMS"));
    w.writeEndElement(); // METADATA
    w.writeStartElement(QStringLiteral("ROWDATA"));
    for (const XmlPacketRow &row : packet.rows) {
        w.writeEmptyElement(QStringLiteral("ROW"));
        if (row.rowState != rsUnmodified)
            w.writeAttribute(QStringLiteral("RowState"), QString::number(row.rowState));
        for (std::size_t i = 0; i < packet.fields.size() && i < row.values.size(); ++i) {
            if (!row.values[i].isNull())
                w.writeAttribute(packet.fields[i].name, valueText(packet.fields[i], row.values[i]));
        }
    }
    w.writeEndElement(); // ROWDATA
    w.writeEndElement(); // DATAPACKET
    w.writeEndDocument();
    return out;
}

XmlPacket ReadXmlPacket(const QByteArray &xml)
{
    XmlPacket packet;
    QXmlStreamReader r(xml);
    bool sawPacket = false;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = r.name();
        const QXmlStreamAttributes attrs = r.attributes();
        auto attr = [&](const char *key) {
            for (const QXmlStreamAttribute &a : attrs)
                if (a.name().compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                    return a.value().toString();
            return QString();
        };
        if (name.compare(QLatin1String("DATAPACKET"), Qt::CaseInsensitive) == 0) {
            sawPacket = true;
        } else if (name.compare(QLatin1String("FIELD"), Qt::CaseInsensitive) == 0) {
            FieldDef f;
            f.name = attr("attrname");
            f.type = FieldTypeOfXml(attr("fieldtype"), attr("SUBTYPE"));
            if (f.name.isEmpty() || f.type == TFieldType::ftUnknown)
                throw EDatabaseError(QStringLiteral("Invalid field '%1' of type '%2' in the data packet")
                                         .arg(f.name, attr("fieldtype")));
            f.size = attr("WIDTH").toInt();
            f.required = attr("required").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            f.readOnly = attr("readonly").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            f.key = attr("key").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            packet.fields.push_back(f);
        } else if (name.compare(QLatin1String("ROW"), Qt::CaseInsensitive) == 0) {
            XmlPacketRow row;
            row.values.resize(packet.fields.size());
            for (const QXmlStreamAttribute &a : attrs) {
                const QString key = a.name().toString();
                if (key.compare(QLatin1String("RowState"), Qt::CaseInsensitive) == 0) {
                    row.rowState = a.value().toInt();
                    continue;
                }
                for (std::size_t i = 0; i < packet.fields.size(); ++i) {
                    if (packet.fields[i].name.compare(key, Qt::CaseInsensitive) == 0) {
                        row.values[i] = parseValue(packet.fields[i], a.value().toString());
                        break;
                    }
                }
            }
            packet.rows.push_back(std::move(row));
        }
    }
    if (r.hasError() || !sawPacket)
        throw EDatabaseError(QStringLiteral("The text is not a valid data packet: %1")
                                 .arg(r.hasError() ? r.errorString() : QStringLiteral("no DATAPACKET element")));
    return packet;
}
