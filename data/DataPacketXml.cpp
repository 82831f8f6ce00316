/*
 * Turns an XmlPacket into XML text and back. On the way out, WriteXmlPacket checks the field
 * names, writes a FIELD element for each field, then a ROW for each row with its values as
 * attributes. On the way in, ReadXmlPacket walks the elements in document order, collects the
 * fields first and then uses them to find and parse the row attributes. Two pairs of functions
 * must stay in step: valueText with parseValue for the values, and XmlTypeOf with FieldTypeOfXml
 * for the types. Input that cannot be taken ends in an EDatabaseError, so a caller gets a whole
 * packet or none.
 */
#include "data/DataPacketXml.h"

#include "platform/Exceptions.h"

#include <QTime>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// A time-only value is held as a date-time, which needs some date. valueText writes only the time
// part, so this day does not reach the packet.
const QDate kTimeDay(1899, 12, 30);

// Gives the attribute text of a value that is not null; WriteXmlPacket leaves out the nulls before
// calling. Each format here has to be one that parseValue accepts for the same type. String and
// memo types fall to the default and go out as their plain text.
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
        // Seventeen significant digits are enough for a double to come back as the same double.
        // 0.1 is written as 0.10000000000000001; fewer digits could read back as a neighbouring
        // number.
        return QString::number(v.toDouble(), 'g', 17);
    case TFieldType::ftBoolean:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TFieldType::ftDate:
        return v.toDateTime().date().toString(QStringLiteral("yyyyMMdd"));
    case TFieldType::ftTime:
        return v.toDateTime().time().toString(QStringLiteral("HH:mm:ss.zzz"));
    case TFieldType::ftDateTime:
        // 5 March 2024, 14:07:09.250 becomes 20240305T14:07:09.250. parseValue relies on these
        // positions: eight digits of date, the T at index 8, and the time from index 9.
        return v.toDateTime().toString(QStringLiteral("yyyyMMddTHH:mm:ss.zzz"));
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        // The text is base64, although XmlTypeOf names these types bin.hex. It holds only Latin-1
        // characters, so the conversion loses nothing.
        return QString::fromLatin1(v.toByteArray().toBase64());
    default:
        return v.toString();
    }
}

// Tries the patterns in turn and takes the first that fits the text, so times with or without
// colons and with or without milliseconds are read. When none fits, the result is an invalid
// QTime, which the callers must test for.
QTime parseTime(const QString &t)
{
    for (const char *fmt : {"HH:mm:ss.zzz", "HH:mm:ss", "HHmmsszzz", "HHmmss"}) {
        const QTime time = QTime::fromString(t, QString::fromLatin1(fmt));
        if (time.isValid())
            return time;
    }
    return QTime();
}

// Reads an attribute's text as the type its field declares. Text that does not fit raises an error
// naming the value and the field, instead of becoming a null or a zero. Types without a case of
// their own keep the text as it is.
Variant parseValue(const FieldDef &f, const QString &t)
{
    // Always throws. The Variant return type is there so that a call can stand as the other branch
    // of the conditional expressions below.
    auto bad = [&]() -> Variant {
        throw EDatabaseError(
            QStringLiteral("El paquete de datos no es válido: el valor '%1' del campo '%2' no se puede leer").arg(t, f.name));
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
        // The two words are taken in either case; other spellings, such as 1 or yes, are refused.
        if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
            return Variant(true);
        if (t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            return Variant(false);
        return bad();
    case TFieldType::ftDate: {
        // Only the first eight characters count, so a date field also accepts a date-time:
        // 20240305T10:00:00 gives 5 March 2024.
        const QDate d = QDate::fromString(t.left(8), QStringLiteral("yyyyMMdd"));
        return d.isValid() ? Variant(d) : bad();
    }
    case TFieldType::ftTime: {
        const QTime time = parseTime(t);
        return time.isValid() ? Variant(QDateTime(kTimeDay, time)) : bad();
    }
    case TFieldType::ftDateTime: {
        const QDate d = QDate::fromString(t.left(8), QStringLiteral("yyyyMMdd"));
        // A text of just eight digits has no time part and means midnight. Once there is more
        // text, it must be a T and a readable time, so 20240305T alone is refused.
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
        // Without this option Qt skips characters that are not base64 and returns whatever the
        // others decode to; with it, damaged text gives no result and the value is refused.
        auto result = QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        return result ? Variant(*result) : bad();
    }
    default:
        return Variant(t);
    }
}

} // namespace

namespace {

// Whether a field's name can stand as an attribute of the ROW elements: a
// letter or "_", then letters, digits, marks, "_", "-" and "." (an XML name
// without a namespace prefix, as the reader takes it), other than RowState.
bool isAttributeName(const QString &name)
{
    // RowState is compared without case because readRow does the same: a field called ROWSTATE
    // would have its values taken for the row's state.
    if (name.isEmpty() || name.compare(QLatin1String("RowState"), Qt::CaseInsensitive) == 0)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // The colon is not in the list, which keeps out prefixed names. The test goes by UTF-16
        // units, so a letter outside the basic plane, stored as a surrogate pair, is refused too.
        const bool plain = c.isLetter() || c == QLatin1Char('_')
                        || (i > 0 && (c.isNumber() || c.isMark() || c == QLatin1Char('-') || c == QLatin1Char('.')));
        if (!plain)
            return false;
    }
    // Qt's idea of a letter or digit is not exactly XML's, so the name is also tried in a real
    // element. The loop above has by then ruled out spaces, quotes and angle brackets, so the name
    // cannot alter the markup around it. The name xmlns passes the loop but fails here, since the
    // reader takes it as a namespace declaration and reports no attribute.
    QXmlStreamReader probe(QStringLiteral("<R %1=\"\"/>").arg(name));
    while (!probe.atEnd() && probe.readNext() != QXmlStreamReader::StartElement) {
    }
    return !probe.hasError() && probe.attributes().size() == 1 && probe.attributes().at(0).name() == name;
}

// A packet whose field names do not fit the format is refused before anything
// is written: its rows could not be read back.
void checkFieldNames(const std::vector<FieldDef> &fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!isAttributeName(fields[i].name))
            throw EDatabaseError(QStringLiteral("El campo '%1' no se puede guardar en un paquete XML: su nombre no es "
                                                "un nombre XML. Dele en la consulta un alias de letras, dígitos y '_'.")
                                     .arg(fields[i].name));
        // Case is ignored although XML itself tells Total and TOTAL apart: readRow looks fields up
        // without case and would put both values in the first of the two.
        for (std::size_t j = 0; j < i; ++j)
            if (fields[j].name.compare(fields[i].name, Qt::CaseInsensitive) == 0)
                throw EDatabaseError(QStringLiteral("El campo '%1' no se puede guardar en un paquete XML: hay otro "
                                                    "campo con el mismo nombre. Dele otro alias en la consulta.")
                                         .arg(fields[i].name));
    }
}

} // namespace

// Gives the names written for a field type. Types that share a fieldtype are told apart by the
// subtype: ftFloat and ftCurrency are both r8, and only the second carries Money. ftUnknown goes
// out as string and so reads back as ftString.
void XmlTypeOf(TFieldType type, QString &fieldType, QString &subType)
{
    // Cleared first because most cases leave it alone; a string reused by the caller would
    // otherwise keep an earlier subtype.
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

// Accepts more names than XmlTypeOf writes, folding the extra ones into the nearest type, and
// ignores case. ftUnknown means that the name is not known, and readField refuses the field on it.
TFieldType FieldTypeOfXml(const QString &fieldType, const QString &subType)
{
    const QString t = fieldType.toLower();
    const QString s = subType.toLower();
    if (t == QLatin1String("string"))
        return s == QLatin1String("fixedchar") ? TFieldType::ftFixedChar : TFieldType::ftString;
    if (t == QLatin1String("string.uni"))
        return TFieldType::ftWideString;
    // The one-byte types have no field type of their own; both of their ranges, -128 to 127 and 0
    // to 255, fit in the 16 bits of a smallint.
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
        // Binary, a missing subtype and any subtype not named above all end up as a plain blob.
        return TFieldType::ftBlob;
    }
    return TFieldType::ftUnknown;
}

QByteArray WriteXmlPacket(const XmlPacket &packet)
{
    // Has to come before the writer starts, so that a refused packet yields no partial text.
    checkFieldNames(packet.fields);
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
        // The writer keeps an empty element's tag open until something other than an attribute is
        // written, so the attributes that follow still belong to this FIELD. The ROW elements
        // below rely on the same behaviour.
        w.writeEmptyElement(QStringLiteral("FIELD"));
        w.writeAttribute(QStringLiteral("attrname"), f.name);
        w.writeAttribute(QStringLiteral("fieldtype"), type);
        if (!sub.isEmpty())
            w.writeAttribute(QStringLiteral("SUBTYPE"), sub);
        // A size of zero is left out; on reading, a missing WIDTH leaves the field's default size.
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
        // An unmodified row carries no attribute, which matches the default of XmlPacketRow when
        // it is read. Other states are written as the number of their bits, so an inserted row
        // gets 4.
        if (row.rowState != rsUnmodified)
            w.writeAttribute(QStringLiteral("RowState"), QString::number(row.rowState));
        // Values pair with fields by position. A row with fewer values than fields is accepted,
        // and the fields left over are written like nulls, by their absence.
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

namespace {

// Marked as not returning, so the checks that call it need no else branch: the code after a check
// can count on the condition holding.
[[noreturn]] void refusePacket(const QString &why)
{
    throw EDatabaseError(QStringLiteral("El paquete de datos no es válido: %1").arg(why));
}

bool isName(QStringView name, const char *expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// Returns the first attribute with that name, ignoring case. A missing attribute and an empty one
// both give an empty string, so callers cannot tell them apart.
QString attributeOf(const QXmlStreamAttributes &attrs, const char *key)
{
    for (const QXmlStreamAttribute &a : attrs)
        if (isName(a.name(), key))
            return a.value().toString();
    return QString();
}

// Builds one field from a FIELD element. The earlier fields are passed in so that a repeated name
// is caught at its second declaration.
FieldDef readField(const QXmlStreamAttributes &attrs, const std::vector<FieldDef> &earlier)
{
    FieldDef f;
    f.name = attributeOf(attrs, "attrname");
    f.type = FieldTypeOfXml(attributeOf(attrs, "fieldtype"), attributeOf(attrs, "SUBTYPE"));
    if (f.name.isEmpty() || f.type == TFieldType::ftUnknown)
        refusePacket(QStringLiteral("el campo '%1' de tipo '%2' no se puede leer").arg(f.name, attributeOf(attrs, "fieldtype")));
    // The name is an attribute's value here, where a text like Unit price is fine XML. In the rows
    // it has to be an attribute's name, so it meets the same test as on writing.
    if (!isAttributeName(f.name))
        refusePacket(QStringLiteral("el campo '%1' no tiene un nombre que sus filas puedan usar").arg(f.name));
    for (const FieldDef &other : earlier)
        if (other.name.compare(f.name, Qt::CaseInsensitive) == 0)
            refusePacket(QStringLiteral("el campo '%1' está declarado dos veces").arg(f.name));
    const QString width = attributeOf(attrs, "WIDTH");
    if (!width.isEmpty()) {
        bool ok = false;
        f.size = width.toInt(&ok);
        if (!ok || f.size < 0)
            refusePacket(QStringLiteral("el ancho '%1' del campo '%2' no es un número").arg(width, f.name));
    }
    // Only the word true, in any case, sets a flag; a missing attribute or a value of 1 leaves it
    // false.
    f.required = isName(attributeOf(attrs, "required"), "true");
    f.readOnly = isName(attributeOf(attrs, "readonly"), "true");
    f.key = isName(attributeOf(attrs, "key"), "true");
    return f;
}

// Reads a row by matching its attributes to the fields by name, so their order in the element does
// not matter. The fields must all be known by now, which ReadXmlPacket ensures by refusing a FIELD
// after the rows and rows before METADATA.
XmlPacketRow readRow(const QXmlStreamAttributes &attrs, const std::vector<FieldDef> &fields)
{
    constexpr int kKnownStates = rsOriginal | rsDeleted | rsInserted | rsModified;
    XmlPacketRow row;
    // One slot for each field from the start: a field whose attribute is absent keeps its default
    // Variant, and positions always agree with the field list.
    row.values.resize(fields.size());
    for (const QXmlStreamAttribute &a : attrs) {
        if (isName(a.name(), "RowState")) {
            bool ok = false;
            row.rowState = a.value().toInt(&ok);
            // The known bits add up to 15. A state of 9, original and modified, passes; 16 sets a
            // bit outside the mask and is refused.
            if (!ok || row.rowState < 0 || (row.rowState & ~kKnownStates) != 0)
                refusePacket(QStringLiteral("el estado de fila '%1' no es válido").arg(a.value()));
            continue;
        }
        std::size_t i = 0;
        while (i < fields.size() && fields[i].name.compare(a.name(), Qt::CaseInsensitive) != 0)
            ++i;
        if (i == fields.size())
            refusePacket(QStringLiteral("una fila trae el valor de '%1', que no es un campo del paquete").arg(a.name()));
        row.values[i] = parseValue(fields[i], a.value().toString());
    }
    return row;
}

} // namespace

// The packet's structure is checked as it is read: one DATAPACKET root holding
// METADATA (with the FIELDS) before ROWDATA (with the ROWs), each once; FIELD
// and ROW elements anywhere else are refused. Other elements (PARAMS and the
// like) are passed over with what they hold.
XmlPacket ReadXmlPacket(const QByteArray &xml)
{
    XmlPacket packet;
    QXmlStreamReader r(xml);
    QStringList open; // the names of the elements around the reader, upper case
    bool sawPacket = false, sawMetadata = false, sawFields = false, sawRowData = false;
    // Compares the whole path from the root, not just the parent, so an element counts only at its
    // exact depth.
    auto inside = [&open](std::initializer_list<const char *> path) {
        if (open.size() != qsizetype(path.size()))
            return false;
        qsizetype i = 0;
        for (const char *name : path)
            if (open.at(i++) != QLatin1String(name))
                return false;
        return true;
    };
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // Each start element that gets through the loop adds its name at the bottom, and the
            // reader reports an end for self-closing elements too, so there is always a name to
            // remove.
            open.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = r.name().toString().toUpper();
        if (open.isEmpty()) {
            if (name != QLatin1String("DATAPACKET"))
                refusePacket(QStringLiteral("empieza con <%1> y no con <DATAPACKET>").arg(r.name()));
            sawPacket = true;
        } else if (name == QLatin1String("DATAPACKET")) {
            refusePacket(QStringLiteral("trae un DATAPACKET dentro de otro"));
        } else if (name == QLatin1String("METADATA") && inside({"DATAPACKET"})) {
            if (sawMetadata)
                refusePacket(QStringLiteral("trae METADATA dos veces"));
            if (sawRowData)
                refusePacket(QStringLiteral("trae METADATA después de ROWDATA"));
            sawMetadata = true;
        } else if (name == QLatin1String("FIELDS") && inside({"DATAPACKET", "METADATA"})) {
            if (sawFields)
                refusePacket(QStringLiteral("trae FIELDS dos veces"));
            sawFields = true;
        } else if (name == QLatin1String("FIELD")) {
            if (!inside({"DATAPACKET", "METADATA", "FIELDS"}))
                refusePacket(sawRowData ? QStringLiteral("trae un FIELD después de las filas (ROWDATA)")
                                        : QStringLiteral("trae un FIELD fuera de METADATA/FIELDS"));
            // The field is read before it is appended, so the list it is checked against holds
            // only the earlier ones.
            packet.fields.push_back(readField(r.attributes(), packet.fields));
        } else if (name == QLatin1String("ROWDATA") && inside({"DATAPACKET"})) {
            if (sawRowData)
                refusePacket(QStringLiteral("trae ROWDATA dos veces"));
            // The rows can only be parsed against fields already read, hence the fixed order.
            if (!sawMetadata)
                refusePacket(QStringLiteral("trae ROWDATA antes de METADATA"));
            sawRowData = true;
        } else if (name == QLatin1String("ROW")) {
            if (!inside({"DATAPACKET", "ROWDATA"}))
                refusePacket(QStringLiteral("trae un ROW fuera de ROWDATA"));
            packet.rows.push_back(readRow(r.attributes(), packet.fields));
        }
        // Reached by unknown elements as well; skipping it for any of them would leave the removal
        // at the end tag taking the wrong name.
        open << name;
    }
    // The loop also ends on a syntax error. Rows read up to that point are dropped with the
    // packet, and the reader's own message is given.
    if (r.hasError())
        refusePacket(r.errorString());
    if (!sawPacket)
        refusePacket(QStringLiteral("no trae el elemento DATAPACKET"));
    return packet;
}
