#pragma once
// The XML data-packet format of client datasets, as other tools read it:
// <DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname=".." fieldtype=".." WIDTH=".."/>
// ...</FIELDS><PARAMS/></METADATA><ROWDATA><ROW RowState=".." NAME="value" .../></ROWDATA></DATAPACKET>
// Nulls are absent attributes; dates are yyyymmdd, date-times yyyymmddThh:nn:ss.zzz.

#include "data/AppServer.h"

#include <QByteArray>

// RowState bits of a row.
enum : int {
    rsUnmodified = 0,
    rsOriginal = 1,   // the row as fetched, followed by its modified values
    rsDeleted = 2,
    rsInserted = 4,
    rsModified = 8,
};

struct XmlPacketRow {
    int rowState = rsUnmodified;
    Row values;
};

struct XmlPacket {
    std::vector<FieldDef> fields;
    std::vector<XmlPacketRow> rows;
};

// Raises EDatabaseError, writing nothing, when a field's name cannot be an XML
// attribute name (blanks, symbols, a namespace prefix, RowState) or two
// fields share a name: the rows could not be read back.
QByteArray WriteXmlPacket(const XmlPacket &packet);
// Raises EDatabaseError on a text that is not a data packet: not well-formed
// XML, another root element, METADATA after ROWDATA, a FIELD or ROW outside
// its list, a field declared twice, a row value of no declared field, a value
// or row state that cannot be read.
XmlPacket ReadXmlPacket(const QByteArray &xml);

// The public type names: fieldtype and SUBTYPE attributes of a field type.
void XmlTypeOf(TFieldType type, QString &fieldType, QString &subType);
TFieldType FieldTypeOfXml(const QString &fieldType, const QString &subType);
