// Workstation facts: user and computer names, addresses, memory, free disk.
#include "platform/Exceptions.h"
#include "platform/OsInfo.h"

#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {
// Sets (or unsets, with nullopt) an environment variable for one scope.
class EnvOverride {
public:
    // Presence and value are saved separately because qgetenv returns an empty array both for an
    // unset variable and for one set to nothing. The initialisers run before the body changes the
    // variable, so m_old holds the earlier value.
    EnvOverride(const char *name, std::optional<QByteArray> value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvOverride()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // The pointer is kept, not the text, so the name must outlive the object; the callers here
    // pass string literals.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};
} // namespace

class TstOsInfo : public QObject {
    Q_OBJECT
private slots:
    void userNameOrder_data();
    void userNameOrder();
    void computerName();
    void ipv4OfLocalhost();
    void meminfo_data();
    void meminfo();
    void malformedMeminfo_data();
    void malformedMeminfo();
    void memoryOfThisMachine();
    void memoryFileMissing();
    void diskFree();
};

void TstOsInfo::userNameOrder_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("logname");
    QTest::addColumn<QString>("expected"); // "*passwd*" for the password entry
    QTest::newRow("USER first") << "ana" << "luis" << "ana";
    QTest::newRow("LOGNAME next") << "" << "luis" << "luis";
    // Two blanks are not an empty QString, so userNameOrder() really sets USER to them, and
    // userName() has to pass over a value that is present but blank.
    QTest::newRow("blank USER skipped") << "  " << "luis" << "luis";
    QTest::newRow("password entry last") << "" << "" << "*passwd*";
}

void TstOsInfo::userNameOrder()
{
    QFETCH(QString, user);
    QFETCH(QString, logname);
    QFETCH(QString, expected);
    // An empty column means the variable is removed, not set to an empty value. Both overrides
    // last until the function returns, so they cover either branch below.
    EnvOverride u("USER", user.isEmpty() ? std::nullopt : std::optional(user.toUtf8()));
    EnvOverride l("LOGNAME", logname.isEmpty() ? std::nullopt : std::optional(logname.toUtf8()));
    if (expected == QLatin1String("*passwd*")) {
        // getpwuid returns null when the user id has no password entry, as can happen in a
        // container; userName() then has no source left and must throw.
        const passwd *pw = getpwuid(getuid());
        if (!pw)
            QVERIFY_THROWS_EXCEPTION(Exception, OsInfo::userName());
        else
            QCOMPARE(OsInfo::userName(), QString::fromLocal8Bit(pw->pw_name));
    } else {
        QCOMPARE(OsInfo::userName(), expected);
    }
}

void TstOsInfo::computerName()
{
    {
        EnvOverride c("COMPUTERNAME", QByteArray("PUESTO-07"));
        QCOMPARE(OsInfo::computerName(), QStringLiteral("PUESTO-07"));
    }
    EnvOverride c("COMPUTERNAME", std::nullopt);
    QCOMPARE(OsInfo::computerName(), QSysInfo::machineHostName());
}

void TstOsInfo::ipv4OfLocalhost()
{
    const QStringList a = OsInfo::ipv4Addresses(QStringLiteral("localhost"));
    QVERIFY2(a.contains(QStringLiteral("127.0.0.1")), qPrintable(a.join(',')));
    for (const QString &s : a)
        QVERIFY2(!s.contains(QLatin1Char(':')), qPrintable(s)); // IPv6 left out
    QCOMPARE(OsInfo::ipv4Addresses(QStringLiteral("::1")), QStringList());
    QCOMPARE(OsInfo::ipv4Addresses(QStringLiteral("10.1.2.3")), QStringList{QStringLiteral("10.1.2.3")});
    QCOMPARE(OsInfo::ipv4Addresses(QString()), QStringList());
}

void TstOsInfo::meminfo_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<quint64>("total");
    QTest::addColumn<quint64>("available");
    QTest::addColumn<int>("load");
    // 750 of 1000 kB are in use, hence 75. Adding MemFree, Buffers and Cached would give 510 kB
    // and a load of 49, so the row fails if MemAvailable is not preferred.
    QTest::newRow("MemAvailable")
        << QByteArray("MemTotal:        1000 kB\nMemFree:          100 kB\nMemAvailable:     250 kB\n"
                      "Buffers:           10 kB\nCached:           400 kB\n")
        << quint64(1000 * 1024) << quint64(250 * 1024) << 75;
    // Without MemAvailable the sum stands in: 100 + 50 + 250 = 400 kB available, so 60 percent is
    // in use.
    QTest::newRow("old kernel: free + buffers + cached")
        << QByteArray("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n")
        << quint64(1000 * 1024) << quint64(400 * 1024) << 60;
    // A MemAvailable of 0 is a real value, not a missing one: nothing of the 8 kB is available, so
    // the load is 100.
    QTest::newRow("lines in any order, other lines ignored")
        << QByteArray("SwapTotal: 5 kB\nMemAvailable: 0 kB\nHugePages_Total: 0\nMemTotal: 8 kB\n")
        << quint64(8 * 1024) << quint64(0) << 100;
    // 12 kB is cut to the total of 10; an unsigned 10 - 12 would wrap round instead of giving a
    // load of 0.
    QTest::newRow("more available than total is capped")
        << QByteArray("MemTotal: 10 kB\nMemAvailable: 12 kB\n") << quint64(10 * 1024)
        << quint64(10 * 1024) << 0;
}

void TstOsInfo::meminfo()
{
    QFETCH(QByteArray, text);
    QFETCH(quint64, total);
    QFETCH(quint64, available);
    QFETCH(int, load);
    const OsInfo::MemoryStatus s = OsInfo::parseMeminfo(text);
    QCOMPARE(s.totalPhysical, total);
    QCOMPARE(s.availablePhysical, available);
    QCOMPARE(s.memoryLoad, load);
}

void TstOsInfo::malformedMeminfo_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("empty") << QByteArray() << "MemTotal";
    QTest::newRow("binary garbage") << QByteArray("\x01\x02\xff:::\n\n", 8) << "MemTotal";
    QTest::newRow("total not a number") << QByteArray("MemTotal: lots kB\nMemAvailable: 1 kB\n") << "MemTotal";
    QTest::newRow("negative available") << QByteArray("MemTotal: 8 kB\nMemAvailable: -1 kB\n") << "MemAvailable";
    // Twenty nines exceed the quint64 maximum of 18446744073709551615, so the number must be
    // refused, not wrapped.
    QTest::newRow("overflowing total") << QByteArray("MemTotal: 99999999999999999999 kB\nMemAvailable: 1 kB\n") << "MemTotal";
    QTest::newRow("zero total") << QByteArray("MemTotal: 0 kB\nMemAvailable: 0 kB\n") << "no physical memory";
    // MemFree is present here; with no MemAvailable the fallback sum also needs Buffers, the first
    // part missing, and the message must name it.
    QTest::newRow("no free memory at all") << QByteArray("MemTotal: 8 kB\nMemFree: 1 kB\n") << "Buffers";
}

void TstOsInfo::malformedMeminfo()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, mentions);
    try {
        OsInfo::parseMeminfo(text);
        QFAIL("no error raised");
    } catch (const EConvertError &e) {
        QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
    }
}

void TstOsInfo::memoryOfThisMachine()
{
    const OsInfo::MemoryStatus s = OsInfo::memoryStatus();
    // The total is in bytes: a result left in kB would fall below this 16 MiB bound on a machine
    // with less than 16 GiB.
    QVERIFY(s.totalPhysical > 16 * 1024 * 1024);
    QVERIFY(s.availablePhysical <= s.totalPhysical);
    QVERIFY(s.memoryLoad >= 0 && s.memoryLoad <= 100);
}

void TstOsInfo::memoryFileMissing()
{
    QVERIFY_THROWS_EXCEPTION(EOutOfResources, OsInfo::memoryStatus(QStringLiteral("/nonexistent/meminfo")));
}

void TstOsInfo::diskFree()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(OsInfo::diskFree(dir.path()) > 0);
    QVERIFY(OsInfo::diskFree() > 0);
    // A missing folder must raise an error, since 0 would read as a full disk.
    QVERIFY_THROWS_EXCEPTION(EOutOfResources, OsInfo::diskFree(dir.filePath(QStringLiteral("no/such/folder"))));
}

QTEST_MAIN(TstOsInfo)
#include "tst_osinfo.moc"
