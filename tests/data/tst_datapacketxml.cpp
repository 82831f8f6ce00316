// The XML data-packet reader: the structure it refuses, and the packets other
// writers produce that it still reads.

#include "data/DataPacketXml.h"
#include "platform/Exceptions.h"

#include <QtTest>

namespace {

const QByteArray kFields = "<METADATA><FIELDS><FIELD attrname=\"ID\" fieldtype=\"i4\"/>"
                           "<FIELD attrname=\"NOMBRE\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS>"
                           "<PARAMS/></METADATA>";
// The second row has no NOMBRE attribute, which the reader must return as a null value at index 1.
const QByteArray kRows = "<ROWDATA><ROW ID=\"1\" NOMBRE=\"uno\"/><ROW ID=\"2\"/></ROWDATA>";

// Puts the parts inside a well-formed root, so a case that is refused fails for its own structure
// and not for the XML around it.
QByteArray packet(const QByteArray &inside)
{
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">" + inside + "</DATAPACKET>";
}

} // namespace

class TstDataPacketXml : public QObject {
    Q_OBJECT
private slots:
    void readsWellFormedPacket()
    {
        const XmlPacket p = ReadXmlPacket(packet(kFields + kRows));
        QCOMPARE(p.fields.size(), std::size_t(2));
        QCOMPARE(p.fields[1].size, 20);
        QCOMPARE(p.rows.size(), std::size_t(2));
        QCOMPARE(p.rows[0].values[1].toString(), QStringLiteral("uno"));
        QVERIFY(p.rows[1].values[1].isNull());
    }

    // Element names match in lower case too, unknown content under PARAMS is passed over, and
    // RowState is taken as the state of the row rather than as a field value: 4 gives rsInserted,
    // and the 7 of ID is still at index 0.
    void readsWhatOtherWritersAdd()
    {
        // Parameters with attributes, a comment, lower-case element names.
        const XmlPacket p = ReadXmlPacket(
            "<datapacket Version=\"2.0\"><!-- x --><metadata><fields><field attrname=\"ID\" fieldtype=\"i4\"/>"
            "</fields><PARAMS LCID=\"1033\"><EXTRA/></PARAMS></metadata>"
            "<rowdata><row RowState=\"4\" ID=\"7\"/></rowdata></datapacket>");
        QCOMPARE(p.rows.size(), std::size_t(1));
        QCOMPARE(p.rows[0].rowState, int(rsInserted));
        QCOMPARE(p.rows[0].values[0].toInt64(), qint64(7));
    }

    // The first write brings the packet to the writer's own form; reading that and writing it
    // again must give the same bytes. Comparing texts covers fields, rows and nulls without
    // comparing the members of XmlPacket one by one.
    void roundTripsWrittenPacket()
    {
        const XmlPacket p = ReadXmlPacket(packet(kFields + kRows));
        QCOMPARE(WriteXmlPacket(ReadXmlPacket(WriteXmlPacket(p))), WriteXmlPacket(p));
    }

    // Names that cannot be attributes of the rows are refused before a byte
    // is written, so no unreadable packet is saved.
    void writerRefusesFieldNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("reason");
        QTest::newRow("blank") << QStringList{"ID", "COD SIND"} << "'COD SIND' no se puede guardar";
        QTest::newRow("symbols") << QStringList{"COUNT(*)"} << "su nombre no es un nombre XML";
        QTest::newRow("namespace prefix") << QStringList{"a:b"} << "'a:b'";
        QTest::newRow("starts with a digit") << QStringList{"1A"} << "'1A'";
        // RowState is the attribute that carries the state of a row, so a field of that name would
        // collide with it.
        QTest::newRow("row state") << QStringList{"RowState"} << "'RowState'";
        QTest::newRow("empty") << QStringList{""} << "''";
        // Case does not tell two fields apart, so ID and id count as the same name.
        QTest::newRow("same name twice") << QStringList{"ID", "id"} << "hay otro campo con el mismo nombre";
    }
    // The reason is only a fragment of the message, so the rest of the wording may change. Each
    // row gets one value per field, which leaves the names as the only thing to refuse.
    void writerRefusesFieldNames()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, reason);
        XmlPacket p;
        for (const QString &name : names) {
            FieldDef f;
            f.name = name;
            f.type = TFieldType::ftString;
            p.fields.push_back(f);
        }
        p.rows.push_back({rsUnmodified, Row(names.size(), Variant(QStringLiteral("v")))});
        try {
            WriteXmlPacket(p);
            QFAIL("the packet was written");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
    }

    // Letters outside ASCII are valid in XML names, and so are a dot, a hyphen or a digit after
    // the first character. The name check must not be narrowed to plain A to Z.
    void writerKeepsNamesOfOtherAlphabets()
    {
        XmlPacket p;
        FieldDef f;
        f.name = QStringLiteral("AÑO_CONTRATO.Ω-2");
        f.type = TFieldType::ftString;
        p.fields.push_back(f);
        p.rows.push_back({rsUnmodified, Row{Variant(QStringLiteral("2024"))}});
        const XmlPacket back = ReadXmlPacket(WriteXmlPacket(p));
        QCOMPARE(back.fields[0].name, f.name);
        QCOMPARE(back.rows[0].values[0].toString(), QStringLiteral("2024"));
    }

    // Each packet breaks one rule and is paired with a fragment of the message expected for it.
    // The accepted order is one METADATA with one FIELDS list, then one ROWDATA that holds the
    // rows.
    void refusesBrokenStructure_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("reason");
        // Rows are read against the fields declared before them, so the list must be complete when
        // the first row arrives.
        QTest::newRow("field after rows")
            << packet(kFields + "<ROWDATA><ROW ID=\"1\"/><FIELD attrname=\"X\" fieldtype=\"i4\"/></ROWDATA>")
            << "FIELD después de las filas";
        QTest::newRow("metadata after rowdata")
            << packet("<ROWDATA/>" + kFields) << "ROWDATA antes de METADATA";
        QTest::newRow("second metadata after rows")
            << packet(kFields + kRows + "<METADATA><FIELDS><FIELD attrname=\"X\" fieldtype=\"i4\"/></FIELDS></METADATA>")
            << "METADATA dos veces";
        QTest::newRow("field outside fields")
            << packet("<METADATA><FIELD attrname=\"X\" fieldtype=\"i4\"/></METADATA>") << "fuera de METADATA/FIELDS";
        // Fields inside a field are refused rather than flattened; otherwise Y would look like one
        // more column.
        QTest::newRow("nested field list")
            << packet("<METADATA><FIELDS><FIELD attrname=\"X\" fieldtype=\"i4\"><FIELDS>"
                      "<FIELD attrname=\"Y\" fieldtype=\"i4\"/></FIELDS></FIELD></FIELDS></METADATA>")
            << "fuera de METADATA/FIELDS";
        QTest::newRow("row outside rowdata") << packet(kFields + "<ROW ID=\"1\"/>") << "ROW fuera de ROWDATA";
        QTest::newRow("two rowdata") << packet(kFields + kRows + kRows) << "ROWDATA dos veces";
        QTest::newRow("two field lists")
            << packet("<METADATA><FIELDS/><FIELDS/></METADATA>") << "FIELDS dos veces";
        QTest::newRow("field declared twice")
            << packet("<METADATA><FIELDS><FIELD attrname=\"ID\" fieldtype=\"i4\"/>"
                      "<FIELD attrname=\"id\" fieldtype=\"string\"/></FIELDS></METADATA>")
            << "declarado dos veces";
        // OTRO is not declared in METADATA, so its value is refused instead of being dropped
        // silently.
        QTest::newRow("value of no field") << packet(kFields + "<ROWDATA><ROW ID=\"1\" OTRO=\"x\"/></ROWDATA>")
                                           << "'OTRO', que no es un campo";
        QTest::newRow("row state not a number")
            << packet(kFields + "<ROWDATA><ROW RowState=\"x\" ID=\"1\"/></ROWDATA>") << "estado de fila 'x'";
        QTest::newRow("row state unknown bits")
            << packet(kFields + "<ROWDATA><ROW RowState=\"64\" ID=\"1\"/></ROWDATA>") << "estado de fila '64'";
        QTest::newRow("width not a number")
            << packet("<METADATA><FIELDS><FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"ancho\"/></FIELDS>"
                      "</METADATA>")
            << "ancho 'ancho'";
        // The field list alone is enough to refuse the packet, even with no rows: a name with a
        // blank could never be an attribute of a row.
        QTest::newRow("field name no row can use")
            << packet("<METADATA><FIELDS><FIELD attrname=\"COD SIND\" fieldtype=\"i4\"/></FIELDS></METADATA>")
            << "'COD SIND' no tiene un nombre";
        QTest::newRow("field named as the row state")
            << packet("<METADATA><FIELDS><FIELD attrname=\"rowstate\" fieldtype=\"i4\"/></FIELDS></METADATA>")
            << "'rowstate' no tiene un nombre";
        QTest::newRow("unknown field type")
            << packet("<METADATA><FIELDS><FIELD attrname=\"S\" fieldtype=\"xyz\"/></FIELDS></METADATA>")
            << "tipo 'xyz'";
        QTest::newRow("bad value") << packet(kFields + "<ROWDATA><ROW ID=\"uno\"/></ROWDATA>") << "'uno' del campo 'ID'";
        // Only the root element counts; a DATAPACKET further in does not make the packet
        // acceptable.
        QTest::newRow("other root") << QByteArray("<NOT><DATAPACKET/></NOT>") << "empieza con <NOT>";
        QTest::newRow("packet in packet") << packet("<DATAPACKET/>") << "DATAPACKET dentro de otro";
        // For unfinished or empty text the expected reason is just the opening that all the
        // messages share.
        QTest::newRow("not closed") << QByteArray("<DATAPACKET><METADATA>") << "El paquete de datos no es válido";
        QTest::newRow("empty text") << QByteArray() << "El paquete de datos no es válido";
    }
    // Every refusal has to start with the same sentence and also contain its own reason. The
    // actual message is printed on a mismatch, which shows which rule answered instead.
    void refusesBrokenStructure()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, reason);
        try {
            ReadXmlPacket(xml);
            QFAIL("the packet was read");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("El paquete de datos no es válido")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
    }
};

// The moc file is included after the class because Q_OBJECT is used in a .cpp file. The guiless
// main runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstDataPacketXml)
#include "tst_datapacketxml.moc"
