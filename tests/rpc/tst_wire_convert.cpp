// The contract types on the wire: exact round trips through the serialised
// protocol messages, and refusal of messages that do not describe values.

#include "platform/Exceptions.h"
#include "rpc/WireConvert.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Same type and same value, doubles to the bit, arrays item by item.
bool identical(const Variant &a, const Variant &b)
{
    // A value that comes back under another type fails even if its number is the same, as when a
    // 16-bit 2 returns as a 32-bit 2.
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Variant::Type::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        // Comparing the bytes instead of using == lets a NaN equal itself and tells -0.0 from 0.0.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Variant::Type::DateTime:
        return a.dateTimeStamp() == b.dateTimeStamp();
    case Variant::Type::Bytes:
        return a.toByteArray() == b.toByteArray();
    case Variant::Type::Array: {
        const VariantArray &x = a.toArray(), &y = b.toArray();
        // The sizes are compared first, so the index below stays inside both arrays.
        if (x.size() != y.size())
            return false;
        // Items go through this same function, so a double deep in a nested array is also compared
        // to the bit.
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!identical(x[i], y[i]))
                return false;
        return true;
    }
    // The remaining types, such as Null, Boolean, integers and text, have no special cases and use
    // Variant's own comparison.
    default:
        return a == b;
    }
}

template <class Message>
Message throughBytes(const Message &m)
{
    // Serialises the message and parses it into a fresh one, so the readers work on what a
    // receiver would get and not on the object the writer filled.
    Message copy;
    // Throwing here keeps a partly filled copy from being compared as if it had arrived whole.
    if (!copy.ParseFromString(m.SerializeAsString()))
        throw std::runtime_error("unparsable message");
    return copy;
}

VariantArray roundTrip(const VariantArray &values)
{
    // The path of a round trip: values to message, message to bytes and back, message to values.
    zelta::rpc::Values m;
    WireConvert::writeValues(values, m);
    return WireConvert::readValues(throughBytes(m));
}

} // namespace

// Lets Qt's meta-type system hold a Variant, which the cells of a test table need for addColumn()
// and QFETCH.
Q_DECLARE_METATYPE(Variant)

class TstWireConvert : public QObject {
    Q_OBJECT
private slots:
    void valuesRoundTripExactly_data()
    {
        QTest::addColumn<Variant>("value");
        // A leap day with 7 milliseconds, so that rounding to whole seconds would show.
        const QDateTime withMs(QDate(2024, 2, 29), QTime(23, 59, 58, 7));
        QTest::newRow("null") << Variant();
        QTest::newRow("true") << Variant(true);
        QTest::newRow("false") << Variant(false);
        // The rows for each integer width take both ends of its range, where a narrower type or a
        // lost sign would change the value.
        QTest::newRow("int16 min") << Variant(qint16(-32768));
        QTest::newRow("int16 max") << Variant(qint16(32767));
        QTest::newRow("int32 min") << Variant(std::numeric_limits<int>::min());
        QTest::newRow("int32 max") << Variant(std::numeric_limits<int>::max());
        QTest::newRow("int64 min") << Variant(std::numeric_limits<qint64>::min());
        QTest::newRow("int64 max") << Variant(std::numeric_limits<qint64>::max());
        QTest::newRow("double tenth") << Variant(0.1);
        QTest::newRow("negative zero") << Variant(-0.0);
        QTest::newRow("denormal") << Variant(std::numeric_limits<double>::denorm_min());
        QTest::newRow("infinity") << Variant(-std::numeric_limits<double>::infinity());
        QTest::newRow("nan") << Variant(std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("empty text") << Variant(QString());
        // The emoji lies outside the basic plane: two UTF-16 units in the QString but four bytes
        // in UTF-8, so mixing up units and bytes would show.
        QTest::newRow("accents and emoji") << Variant(QStringLiteral("Añoranza ñ € \U0001F600"));
        // The explicit length keeps the b after the NUL; the wire format therefore cannot end a
        // text at its first NUL.
        QTest::newRow("text with nul") << Variant(QString::fromUtf16(u"a\0b", 3));
        QTest::newRow("date-time to the ms") << Variant(withMs);
        QTest::newRow("date") << Variant(QDate(1850, 1, 1));
        // A negative stamp has to keep its sign.
        QTest::newRow("stamp before the epoch") << Variant::fromDateTimeStamp(-5);
        QTest::newRow("empty bytes") << Variant(QByteArray());
        // The length is explicit because the data begins with a zero byte and would otherwise be
        // taken as empty.
        QTest::newRow("bytes with zeros") << Variant(QByteArray("\x00\x01\xff\x00", 4));
        QTest::newRow("empty array") << Variant(VariantArray{});
        // The 2.5 after the inner array checks that reading goes on correctly at the outer level.
        // The innermost array is empty, so an array without items must still take its place.
        QTest::newRow("nested array")
            << Variant(VariantArray{Variant(1), Variant(QStringLiteral("x")), Variant(),
                                    Variant(VariantArray{Variant(qint16(2)), Variant(QByteArray("b")),
                                                         Variant(withMs), Variant(VariantArray{})}),
                                    Variant(2.5)});
    }
    void valuesRoundTripExactly()
    {
        QFETCH(Variant, value);
        // Alone, and among neighbours of every other payload kind.
        const VariantArray alone = roundTrip({value});
        // A failed QCOMPARE leaves the slot, so the access to item 0 below is reached only when
        // there is one.
        QCOMPARE(alone.size(), std::size_t(1));
        QVERIFY2(identical(alone[0], value), qPrintable(alone[0].debugText()));
        // The value stands twice with an integer between. A reader that takes one item too many or
        // too few for the first would give the wrong content to those that follow.
        const VariantArray mixed{Variant(QStringLiteral("before")), value, Variant(qint64(9)), value,
                                 Variant(QByteArray("z"))};
        const VariantArray back = roundTrip(mixed);
        QCOMPARE(back.size(), mixed.size());
        for (std::size_t i = 0; i < mixed.size(); ++i)
            QVERIFY2(identical(back[i], mixed[i]), qPrintable(QString::number(i) + ": " + back[i].debugText()));
    }

    void packetRoundTrip()
    {
        DataPacket packet;
        // The first two fields have opposite flags: each flag is true in one and false in the
        // other, so a flag that is dropped or fixed to one value fails.
        packet.fields = {FieldDef{QStringLiteral("RMT_SIND"), TFieldType::ftInteger, 0, true, false, true},
                         FieldDef{QStringLiteral("NOM_SIND"), TFieldType::ftString, 60, false, true, false},
                         FieldDef{QStringLiteral("FEC_CONS"), TFieldType::ftDateTime, 0, false, false, false},
                         FieldDef{QStringLiteral("LOG_SIND"), TFieldType::ftGraphic, 0, false, false, false}};
        // Nulls stand in text, date and graphic columns, and must come back as Null, not as an
        // empty value of the column's type.
        packet.rows = {{Variant(1), Variant(QStringLiteral("Unión")), Variant(QDate(2001, 5, 1)), Variant()},
                       {Variant(2), Variant(), Variant(), Variant(QByteArray("\x89PNG", 4))}};
        zelta::rpc::Packet m;
        WireConvert::writePacket(packet, m);
        const DataPacket back = WireConvert::readPacket(throughBytes(m));
        // Checked before the loop, which indexes both field lists by the same number.
        QCOMPARE(back.fields.size(), packet.fields.size());
        for (std::size_t f = 0; f < packet.fields.size(); ++f) {
            const FieldDef &a = packet.fields[f], &b = back.fields[f];
            QCOMPARE(b.name, a.name);
            QCOMPARE(b.type, a.type);
            QCOMPARE(b.size, a.size);
            QCOMPARE(b.required, a.required);
            QCOMPARE(b.readOnly, a.readOnly);
            QCOMPARE(b.key, a.key);
        }
        QCOMPARE(back.rows.size(), packet.rows.size());
        // The cells travel as one flat list with a row count, so a wrong division into rows would
        // put values under other columns and fail here.
        for (std::size_t r = 0; r < packet.rows.size(); ++r)
            for (std::size_t c = 0; c < packet.fields.size(); ++c)
                QVERIFY(identical(back.rows[r][c], packet.rows[r][c]));
    }

    void emptyPacketKeepsItsFields()
    {
        DataPacket packet;
        // With no rows there are no cells to infer anything from; the columns have to arrive by
        // themselves.
        packet.fields = {FieldDef{QStringLiteral("A"), TFieldType::ftSmallint, 0, false, false, false}};
        zelta::rpc::Packet m;
        WireConvert::writePacket(packet, m);
        const DataPacket back = WireConvert::readPacket(throughBytes(m));
        QCOMPARE(back.fields.size(), std::size_t(1));
        QCOMPARE(back.fields[0].type, TFieldType::ftSmallint);
        QVERIFY(back.rows.empty());
    }

    void packetWithARowOfTheWrongWidthIsNotWritten()
    {
        DataPacket packet;
        packet.fields = {FieldDef{QStringLiteral("A"), TFieldType::ftInteger, 0, false, false, false}};
        // Two cells for one field. In the flat cell list a reader could not tell where such a row
        // ends, so the writer must throw.
        packet.rows = {{Variant(1), Variant(2)}};
        zelta::rpc::Packet m;
        QVERIFY_THROWS_EXCEPTION(EConvertError, WireConvert::writePacket(packet, m));
    }

    void paramsRoundTrip()
    {
        // The second parameter is Null but typed as text: the type travels with the name and is
        // not derived from the value.
        const ParamList params{ParamValue{QStringLiteral("PIN_EMPR"), TFieldType::ftInteger, Variant(1)},
                               ParamValue{QStringLiteral("PST_NOMB"), TFieldType::ftString, Variant()},
                               ParamValue{QStringLiteral("PFL_VALO"), TFieldType::ftFloat, Variant(0.25)}};
        zelta::rpc::GetRecordsRequest m;
        // One list takes the names and types, the other the values; they belong together by
        // position only.
        WireConvert::writeParams(params, *m.mutable_params(), *m.mutable_param_values());
        // The whole request goes through the bytes, since both lists are parts of it and are read
        // from the same copy.
        const zelta::rpc::GetRecordsRequest copy = throughBytes(m);
        const ParamList back = WireConvert::readParams(copy.params(), copy.param_values());
        QCOMPARE(back.size(), params.size());
        for (std::size_t i = 0; i < params.size(); ++i) {
            QCOMPARE(back[i].name, params[i].name);
            QCOMPARE(back[i].type, params[i].type);
            QVERIFY(identical(back[i].value, params[i].value));
        }
    }

    void deltaRoundTrip()
    {
        Delta delta;
        delta.fields = {FieldDef{QStringLiteral("ID"), TFieldType::ftInteger, 0, true, false, true},
                        FieldDef{QStringLiteral("NOM"), TFieldType::ftString, 20, false, false, false}};
        // One row of each kind. A modification has both sides, an insertion only the current
        // values and a deletion only the original ones; the side that does not apply is an empty
        // list.
        delta.rows = {DeltaRow{TUpdateKind::ukModify, {Variant(1), Variant(QStringLiteral("a"))},
                               {Variant(1), Variant(QStringLiteral("b"))}},
                      DeltaRow{TUpdateKind::ukInsert, {}, {Variant(2), Variant()}},
                      DeltaRow{TUpdateKind::ukDelete, {Variant(3), Variant(QStringLiteral("c"))}, {}}};
        zelta::rpc::Delta m;
        WireConvert::writeDelta(delta, m);
        const Delta back = WireConvert::readDelta(throughBytes(m));
        QCOMPARE(back.fields.size(), std::size_t(2));
        QCOMPARE(back.rows.size(), delta.rows.size());
        for (std::size_t r = 0; r < delta.rows.size(); ++r) {
            const DeltaRow &a = delta.rows[r], &b = back.rows[r];
            QCOMPARE(b.kind, a.kind);
            // An absent side has to come back empty, not as a row of Nulls. The equal sizes also
            // keep the loops below within both rows.
            QCOMPARE(b.original.size(), a.original.size());
            QCOMPARE(b.current.size(), a.current.size());
            for (std::size_t c = 0; c < a.original.size(); ++c)
                QVERIFY(identical(b.original[c], a.original[c]));
            for (std::size_t c = 0; c < a.current.size(); ++c)
                QVERIFY(identical(b.current[c], a.current[c]));
        }
        // In the modified row the ID stays 1 while NOM goes from a to b, so only column 1 counts
        // as changed.
        QVERIFY(back.rows[0].changed(1));
        QVERIFY(!back.rows[0].changed(0));
    }

    void reconcileErrorsRoundTrip()
    {
        // The row numbers run 2, then 0, so a reader that sorted the errors or numbered them
        // afresh would fail. The second has no message, which must not drop the entry.
        const ReconcileErrors errors{ReconcileError{2, TUpdateKind::ukDelete, QStringLiteral("Registro cambiado")},
                                     ReconcileError{0, TUpdateKind::ukInsert, QString()}};
        zelta::rpc::ApplyUpdatesReply m;
        WireConvert::writeErrors(errors, *m.mutable_errors());
        // The temporary message lives until the end of this statement, long enough for
        // readErrors() to build its result.
        const ReconcileErrors back = WireConvert::readErrors(throughBytes(m).errors());
        QCOMPARE(back.size(), errors.size());
        for (std::size_t i = 0; i < errors.size(); ++i) {
            QCOMPARE(back[i].row, errors[i].row);
            QCOMPARE(back[i].kind, errors[i].kind);
            QCOMPARE(back[i].message, errors[i].message);
        }
    }

    // Hand-made messages that a careless or hostile client could send.
    void malformedValuesAreRefused_data()
    {
        // The columns mirror the parts of a Values message: one type byte per value, and separate
        // lists from which each type draws its content. Every row makes the types disagree with
        // those lists or puts a value out of range.
        QTest::addColumn<QByteArray>("types");
        QTest::addColumn<QList<qint64>>("ints");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<quint32>>("textSizes");
        QTest::newRow("unknown type") << QByteArray("\x0a", 1) << QList<qint64>{} << QByteArray() << QList<quint32>{};
        QTest::newRow("missing integer") << QByteArray("\x03", 1) << QList<qint64>{} << QByteArray()
                                         << QList<quint32>{};
        // One integer is announced and two are sent. Data left unread is an error too, not only
        // data that is lacking.
        QTest::newRow("left-over integer") << QByteArray("\x03", 1) << QList<qint64>{1, 2} << QByteArray()
                                           << QList<quint32>{};
        // A 16-bit integer ends at 32767; cutting 40000 down to 16 bits would give -25536 without
        // notice.
        QTest::newRow("int16 out of range") << QByteArray("\x02", 1) << QList<qint64>{40000} << QByteArray()
                                            << QList<quint32>{};
        // The cast comes before the shift because shifting a 32-bit 1 by 33 places is undefined.
        // The result, 8589934592, is far above the 32-bit maximum of 2147483647.
        QTest::newRow("int32 out of range") << QByteArray("\x03", 1) << QList<qint64>{qint64(1) << 33}
                                            << QByteArray() << QList<quint32>{};
        // A 2 is refused rather than read as true.
        QTest::newRow("Boolean of 2") << QByteArray("\x01", 1) << QList<qint64>{2} << QByteArray()
                                      << QList<quint32>{};
        // The size claims 5 but only two bytes are there, so the reader has to check the size
        // against the data before taking any.
        QTest::newRow("text beyond its data") << QByteArray("\x06", 1) << QList<qint64>{} << QByteArray("a\0", 2)
                                              << QList<quint32>{5};
        // Size 1 accounts for the a; the b that follows belongs to no announced text.
        QTest::newRow("text data left over") << QByteArray("\x06", 1) << QList<qint64>{} << QByteArray("a\0b\0", 4)
                                             << QList<quint32>{1};
        // The type byte announces an array, but no array is added to the message.
        QTest::newRow("missing array") << QByteArray("\x09", 1) << QList<qint64>{} << QByteArray()
                                       << QList<quint32>{};
    }
    void malformedValuesAreRefused()
    {
        QFETCH(QByteArray, types);
        QFETCH(QList<qint64>, ints);
        QFETCH(QByteArray, text);
        QFETCH(QList<quint32>, textSizes);
        zelta::rpc::Values m;
        // The parts are set directly, because writeValues() starts from real Variants and could
        // not produce these contradictions.
        m.set_types(types.toStdString());
        for (qint64 i : ints)
            m.add_ints(i);
        m.set_text_data(text.toStdString());
        for (quint32 s : textSizes)
            m.add_text_sizes(s);
        QVERIFY_THROWS_EXCEPTION(EConvertError, WireConvert::readValues(m));
    }

    void malformedStructuresAreRefused()
    {
        // A packet whose cells do not fill its rows.
        zelta::rpc::Packet packet;
        packet.add_fields()->set_name("A");
        // One field and two rows need 2 cells, but only 1 is written below.
        packet.set_row_count(2);
        WireConvert::writeValues(VariantArray{Variant(1)}, *packet.mutable_cells());
        QVERIFY_THROWS_EXCEPTION(EConvertError, WireConvert::readPacket(packet));

        // A field type past the last one.
        zelta::rpc::Packet badType;
        // No rows are needed: the field type alone must cause the refusal.
        badType.add_fields()->set_type(99);
        QVERIFY_THROWS_EXCEPTION(EConvertError, WireConvert::readPacket(badType));

        // A delta row narrower than its fields: the server would read past it.
        Delta delta;
        delta.fields = {FieldDef{QStringLiteral("A"), TFieldType::ftInteger, 0, true, false, true},
                        FieldDef{QStringLiteral("B"), TFieldType::ftInteger, 0, false, false, false}};
        // Two fields but a single current value. The empty original side is normal for an
        // insertion and is not the reason for the refusal.
        delta.rows = {DeltaRow{TUpdateKind::ukInsert, {}, {Variant(1)}}};
        zelta::rpc::Delta narrow;
        // The writer lets the narrow row through, unlike writePacket() with a row of the wrong
        // width, so the check under test is the reader's.
        WireConvert::writeDelta(delta, narrow);
        QVERIFY_THROWS_EXCEPTION(EConvertError, WireConvert::readDelta(narrow));

        // An update kind past the last one.
        delta.rows = {DeltaRow{TUpdateKind::ukInsert, {}, {Variant(1), Variant(2)}}};
        zelta::rpc::Delta badKind;
        WireConvert::writeDelta(delta, badKind);
        // The row was made full width first and written normally, which leaves the changed kind as
        // the only reason to refuse.
        badKind.mutable_kinds()->at(0) = 7;
        QVERIFY_THROWS_EXCEPTION(EConvertError, WireConvert::readDelta(badKind));

        // Parameter names and values that do not pair up.
        zelta::rpc::GetRecordsRequest params;
        // One name and no value: pairing by position would reach past the end of the values.
        params.add_params()->set_name("P");
        QVERIFY_THROWS_EXCEPTION(EConvertError, WireConvert::readParams(params.params(), params.param_values()));
    }
};

// Runs the slots without creating any application object, so nothing tested here may rely on an
// event loop.
QTEST_APPLESS_MAIN(TstWireConvert)
#include "tst_wire_convert.moc"
