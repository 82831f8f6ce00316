// Length-prefixed wide strings of the plain exports.
#include "platform/Exceptions.h"
#include "platform/WideStrings.h"

#include <QtTest>
#include <cstring>

// Checks the helpers that allocate, measure, convert and free wide strings whose byte length sits
// in a 32-bit prefix just before the first character. The tests share no state: one that obtains a
// string inspects its length, contents or raw memory and hands it to WideStrFree at the end. Null
// input and counts too large for the prefix are covered as well.
class TstWideStrings : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void layoutIsPrefixCharactersNul();
    void embeddedNulKeptByLength();
    void nullIsEmpty();
    void allocFromNulTerminated();
    void lengthThatCannotFitIsRefused();
};

void TstWideStrings::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("guid") << QStringLiteral("{F82C7D96-527C-48B0-B461-C2494B4D34EF}");
    QTest::newRow("accents") << QStringLiteral("Administración ñandú");
    // The clef is U+1D11E, which takes two UTF-16 units, so the expected length is 5 + 2 + 4 = 11:
    // lengths count units, not visible characters.
    QTest::newRow("surrogate pair") << QString::fromUtf8("clef \xF0\x9D\x84\x9E end");
}

void TstWideStrings::roundTrip()
{
    QFETCH(QString, text);
    ZWideStr s = WideStrFromQString(text);
    QVERIFY(s != nullptr); // even the empty string is a real allocation
    QCOMPARE(WideStrLen(s), uint32_t(text.size()));
    QCOMPARE(WideStrToQString(s), text);
    QCOMPARE(WideCharsToQString(s), text);
    WideStrFree(s);
}

void TstWideStrings::layoutIsPrefixCharactersNul()
{
    ZWideStr s = WideStrFromQString(QStringLiteral("abc"));
    uint32_t prefix = 0;
    // The cast makes the 4 count bytes rather than 16-bit units. The prefix leaves out the
    // terminator: 3 characters of 2 bytes give 6, not 8.
    std::memcpy(&prefix, reinterpret_cast<const char *>(s) - 4, 4);
    QCOMPARE(prefix, uint32_t(6));
    QCOMPARE(WideStrByteLen(s), uint32_t(6));
    QCOMPARE(s[0], u'a');
    QCOMPARE(s[2], u'c');
    QCOMPARE(s[3], u'\0');
    WideStrFree(s);
}

void TstWideStrings::embeddedNulKeptByLength()
{
    const char16_t chars[] = {u'a', u'\0', u'b'};
    ZWideStr s = WideStrAllocLen(chars, 3);
    QCOMPARE(WideStrLen(s), uint32_t(3));
    QCOMPARE(WideStrToQString(s), QStringView(u"a\0b", 3).toString());
    QCOMPARE(WideCharsToQString(s), QStringLiteral("a")); // a plain wide text stops at the NUL
    WideStrFree(s);

    ZWideStr zeros = WideStrAllocLen(nullptr, 2);
    QCOMPARE(WideStrLen(zeros), uint32_t(2));
    QCOMPARE(zeros[0], u'\0');
    // Index 2 is the terminator behind the two requested characters. A null source with a count
    // yields zeroed text, not a null result.
    QCOMPARE(zeros[2], u'\0');
    WideStrFree(zeros);
}

void TstWideStrings::nullIsEmpty()
{
    QCOMPARE(WideStrLen(nullptr), uint32_t(0));
    QCOMPARE(WideStrByteLen(nullptr), uint32_t(0));
    QCOMPARE(WideStrToQString(nullptr), QString());
    QCOMPARE(WideCharsToQString(nullptr), QString());
    // Null in gives null out, unlike the empty text in roundTrip, which gets an allocation.
    QCOMPARE(WideStrAlloc(nullptr), nullptr);
    WideStrFree(nullptr);
}

void TstWideStrings::allocFromNulTerminated()
{
    ZWideStr s = WideStrAlloc(u"ZAzOredoBD.ZAzOredo");
    QCOMPARE(WideStrLen(s), uint32_t(19));
    QCOMPARE(WideStrToQString(s), QStringLiteral("ZAzOredoBD.ZAzOredo"));
    WideStrFree(s);
}

void TstWideStrings::lengthThatCannotFitIsRefused()
{
    // The byte length would overflow the 32-bit prefix.
    QCOMPARE(WideStrAllocLen(nullptr, 0x80000000u), nullptr);
    QCOMPARE(WideStrAllocLen(nullptr, 0xFFFFFFFFu), nullptr);
}

QTEST_MAIN(TstWideStrings)
#include "tst_widestrings.moc"
