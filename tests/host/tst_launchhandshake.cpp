// What the host leaves for a screen it starts: the launch token for one use
// and the handshake key, read back the way the screen reads them.
#include "TempRoot.h"
#include "companions/ZCompanionContract.h"
#include "host/LaunchHandshake.h"
#include "platform/Exceptions.h"
#include "platform/Libraries.h"
#include "platform/Registry.h"

#include <QtTest>

namespace {

// GetParams of the parameters library, as the screen calls it.
QString takeToken()
{
    // A library without the function yields a marker text, which equals neither a token nor an
    // empty string, so the comparison in the test fails with a readable reason.
    auto get = Libraries::resolveAs<ZGetParamsFn>(Libraries::load(QStringLiteral("ZOpParams.dll")), "GetParams");
    if (!get)
        return QStringLiteral("<no GetParams>");
    ZWideStr token = nullptr;
    get(&token);
    // The text is copied into a QString before the library's string is freed; the caller has to
    // free it.
    const QString text = WideStrToQString(token);
    WideStrFree(token);
    return text;
}

} // namespace

// Writes through LaunchHandshake and reads back by other means: the parameters library for the
// token, TRegistry for the key. Tests that leave something behind open a TempRoot first, so each
// starts without the tokens and keys of the one before.
class TstLaunchHandshake : public QObject {
    Q_OBJECT
private slots:
    void tokenServesOneStart();
    void newTokensDiffer();
    void keyHoldsHandleAndAdmon_data();
    void keyHoldsHandleAndAdmon();
    void keyRefusesABadNumber_data();
    void keyRefusesABadNumber();
    void withdrawTakesBothAway();
};

void TstLaunchHandshake::tokenServesOneStart()
{
    TempRoot root;
    const QString token = LaunchHandshake::NewToken();
    QCOMPARE(LaunchHandshake::LeaveToken(token), LaunchHandshake::TTokenPlace::Library);
    // The first read returns the token and takes it away, so the second finds nothing.
    QCOMPARE(takeToken(), token);
    QCOMPARE(takeToken(), QString());
}

void TstLaunchHandshake::newTokensDiffer()
{
    const QString a = LaunchHandshake::NewToken();
    QVERIFY(!a.isEmpty());
    QVERIFY(a != LaunchHandshake::NewToken());
}

void TstLaunchHandshake::keyHoldsHandleAndAdmon_data()
{
    QTest::addColumn<QString>("numero");
    QTest::addColumn<quintptr>("ventana");
    QTest::addColumn<int>("admon");
    QTest::newRow("small window id") << "123" << quintptr(77) << 77;
    QTest::newRow("largest number") << "2147483647" << quintptr(0x3a00007) << 0x3a00007;
    // The registry keeps 32 bits; the screen reads them back as unsigned.
    QTest::newRow("window id above 31 bits") << "5" << quintptr(0xF0000001u) << int(0xF0000001u);
}

void TstLaunchHandshake::keyHoldsHandleAndAdmon()
{
    QFETCH(QString, numero);
    QFETCH(quintptr, ventana);
    QFETCH(int, admon);
    TempRoot root;
    LaunchHandshake::WriteKey(QStringLiteral("ZAzOredo"), numero, ventana);
    QCOMPARE(LaunchHandshake::KeyPath(QStringLiteral("ZAzOredo")), QStringLiteral("SOFTWARE\\ZELTA\\ZAzOredo"));
    TRegistry reg;
    // The false keeps OpenKey from creating the key, so this fails if WriteKey left none. The
    // leading backslash names the same key as the path without it.
    QVERIFY(reg.OpenKey(QStringLiteral("\\SOFTWARE\\ZELTA\\ZAzOredo"), false));
    QCOMPARE(QString::number(reg.ReadInteger(QStringLiteral("HANDLE"))), numero);
    QCOMPARE(reg.ReadInteger(QStringLiteral("ADMON")), admon);
    // 0xF0000001 reads back as -268435455. The step through quint32 restores the 32-bit value; a
    // direct conversion to a 64-bit quintptr would extend the sign and fill the upper half with
    // ones.
    QCOMPARE(quintptr(quint32(reg.ReadInteger(QStringLiteral("ADMON")))), ventana);
}

void TstLaunchHandshake::keyRefusesABadNumber_data()
{
    QTest::addColumn<QString>("numero");
    QTest::newRow("empty") << "";
    QTest::newRow("zero") << "0";
    // One more than 2147483647, the largest value in the table of accepted numbers.
    QTest::newRow("beyond 32 bits") << "2147483648";
    QTest::newRow("text") << "abc";
}

void TstLaunchHandshake::keyRefusesABadNumber()
{
    QFETCH(QString, numero);
    TempRoot root;
    QVERIFY_THROWS_EXCEPTION(EConvertError, LaunchHandshake::WriteKey(QStringLiteral("ZAzOredo"), numero, 1));
    // The number is checked before anything is written: a refused one must not even leave an empty
    // key.
    QVERIFY(!TRegistry().KeyExists(QStringLiteral("SOFTWARE\\ZELTA\\ZAzOredo")));
}

void TstLaunchHandshake::withdrawTakesBothAway()
{
    TempRoot root;
    LaunchHandshake::LeaveToken(QStringLiteral("tok"));
    LaunchHandshake::WriteKey(QStringLiteral("ZAzOredo"), QStringLiteral("9"), 3);
    // A token a host of the suite left in the registry goes too.
    {
        // The old token is written straight to the registry, as LeaveToken here uses the library
        // instead.
        TRegistry reg;
        reg.OpenKey(QStringLiteral("DuRuzOdudAzi"), true);
        reg.WriteString(QStringLiteral("CusVerZ"), QStringLiteral("old"));
    }
    // Another module's key stays.
    LaunchHandshake::WriteKey(QStringLiteral("Otro"), QStringLiteral("4"), 3);

    // Withdraw clears the token in both places but only the handshake key of the module it is
    // given.
    LaunchHandshake::Withdraw(QStringLiteral("ZAzOredo"));
    QCOMPARE(takeToken(), QString());
    TRegistry reg;
    QVERIFY(!reg.KeyExists(QStringLiteral("SOFTWARE\\ZELTA\\ZAzOredo")));
    QVERIFY(reg.KeyExists(QStringLiteral("SOFTWARE\\ZELTA\\Otro")));
    // The key itself must still open without being created; it is its value that reads back empty.
    QVERIFY(reg.OpenKey(QStringLiteral("DuRuzOdudAzi"), false));
    QCOMPARE(reg.ReadString(QStringLiteral("CusVerZ")), QString());
}

QTEST_GUILESS_MAIN(TstLaunchHandshake)
#include "tst_launchhandshake.moc"
