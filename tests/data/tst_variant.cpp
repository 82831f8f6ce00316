// The contract's variant: value round trips, the shared text buffers, equality.

#include "data/AppServer.h"
#include "platform/Exceptions.h"

#include <QtTest>

// Converts values from QVariant to Variant and back, and checks how Variant shares text, compares
// and converts. The data-driven tests go through fromQVariant, which picks the stored type, and
// then read the result by type(), toQVariant() or operator==. The text tests build a Variant from
// a QString and afterwards change the source or the result, since neither write may show through
// in the stored value.
class TstVariant : public QObject {
    Q_OBJECT
private slots:
    void isCompact()
    {
        // Pins the size at 16 bytes, so a new member that makes Variant larger fails here first.
        QCOMPARE(sizeof(Variant), std::size_t(16));
    }

    void roundTrips_data()
    {
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<int>("type");
        QTest::newRow("null") << QVariant() << int(Variant::Type::Null);
        QTest::newRow("bool") << QVariant(true) << int(Variant::Type::Boolean);
        QTest::newRow("int16") << QVariant::fromValue(qint16(-7)) << int(Variant::Type::Int16);
        QTest::newRow("int32") << QVariant(123456) << int(Variant::Type::Int32);
        QTest::newRow("int64") << QVariant(qlonglong(1) << 40) << int(Variant::Type::Int64);
        QTest::newRow("double") << QVariant(1234567.125) << int(Variant::Type::Double);
        QTest::newRow("text") << QVariant(QStringLiteral("Añoranza ñ €")) << int(Variant::Type::Text);
        // An empty string that is not null must keep the type Text. A default QString would not
        // test this difference so clearly.
        QTest::newRow("empty text") << QVariant(QString::fromLatin1("", 0)) << int(Variant::Type::Text);
        QTest::newRow("datetime") << QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 7)))
                                  << int(Variant::Type::DateTime);
        // Lies before 1970, so its time stamp is negative and must survive the round trip as well.
        QTest::newRow("old date") << QVariant(QDateTime(QDate(1850, 1, 1), QTime(0, 0)))
                                  << int(Variant::Type::DateTime);
        QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01\xff", 3)) << int(Variant::Type::Bytes);
        QTest::newRow("array") << QVariant(QVariantList{1, QStringLiteral("x"), QVariant()})
                               << int(Variant::Type::Array);
    }
    void roundTrips()
    {
        QFETCH(QVariant, input);
        QFETCH(int, type);
        const Variant v = Variant::fromQVariant(input);
        QCOMPARE(int(v.type()), type);
        const Variant copy = v;   // shared, not copied
        // A null input is compared with a default QVariant, because the null that comes back
        // carries no type.
        QCOMPARE(copy.toQVariant(), input.isNull() ? QVariant() : input);
        QVERIFY(copy == v);
    }

    void textOutlivesItsSource()
    {
        Variant v;
        {
            QString s = QStringLiteral("abc");
            // The append puts the text in an allocated buffer instead of the static data of the
            // literal, so the variant has something whose lifetime matters once the block ends.
            s += QStringLiteral("def");   // heap buffer
            v = Variant(s);
            s[0] = QLatin1Char('X');       // detaches: the variant keeps "abcdef"
        }
        QString out = v.toString();
        QCOMPARE(out, QStringLiteral("abcdef"));
        out += QLatin1Char('!');           // writing the copy must not reach the variant
        QCOMPARE(v.toString(), QStringLiteral("abcdef"));
        QCOMPARE(out, QStringLiteral("abcdef!"));
    }

    void textCutAtItsFrontIsCopied()
    {
        QString s = QStringLiteral("  padded text");
        s = s.mid(2);   // may share the buffer with an offset start
        QString t = QStringLiteral("xxhello");
        t.remove(0, 2);
        QCOMPARE(Variant(s).toString(), QStringLiteral("padded text"));
        QCOMPARE(Variant(t).toString(), QStringLiteral("hello"));
        QCOMPARE(Variant("literal").toString(), QStringLiteral("literal"));
    }

    void equality_data()
    {
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("int16 vs int32") << QVariant::fromValue(qint16(5)) << QVariant(5) << true;
        // Numbers compare by value across types: 5 equals 5.0 but not 5.5. Text never takes part
        // in this, so "5" differs from 5 in the last row.
        QTest::newRow("int vs double") << QVariant(5) << QVariant(5.0) << true;
        QTest::newRow("int vs double differ") << QVariant(5) << QVariant(5.5) << false;
        QTest::newRow("null vs zero") << QVariant() << QVariant(0) << false;
        QTest::newRow("null vs empty text") << QVariant() << QVariant(QString::fromLatin1("", 0)) << false;
        QTest::newRow("text case") << QVariant(QStringLiteral("a")) << QVariant(QStringLiteral("A")) << false;
        QTest::newRow("text vs number") << QVariant(QStringLiteral("5")) << QVariant(5) << false;
    }
    void equality()
    {
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(bool, equal);
        QCOMPARE(Variant::fromQVariant(a) == Variant::fromQVariant(b), equal);
    }

    void conversions()
    {
        // Blanks around a number in text are ignored.
        QCOMPARE(Variant(QStringLiteral(" 42 ")).toInt(), 42);
        QCOMPARE(Variant(QStringLiteral("2.5")).toDouble(), 2.5);
        QCOMPARE(Variant(QStringLiteral("2024-01-31T10:20:30")).toDateTime(),
                 QDateTime(QDate(2024, 1, 31), QTime(10, 20, 30)));
        QVERIFY_THROWS_EXCEPTION(EConvertError, Variant(QStringLiteral("abc")).toInt());
        // 2^40 is 1099511627776, far above the int limit of 2147483647. The conversion has to
        // throw, not cut off the upper bits.
        QVERIFY_THROWS_EXCEPTION(EConvertError, Variant(qint64(1) << 40).toInt());
        // Null converts to 0 and to empty text without an error, although equality keeps it apart
        // from both.
        QCOMPARE(Variant().toInt(), 0);
        QVERIFY(Variant().toString().isEmpty());
        QCOMPARE(Variant(QDate(2020, 5, 6)).toDateTime(), QDateTime(QDate(2020, 5, 6), QTime(0, 0)));
    }
};

QTEST_GUILESS_MAIN(TstVariant)
#include "tst_variant.moc"
