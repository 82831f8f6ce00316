/*
 * Gathers workstation facts from the environment, the password database, the resolver, the memory
 * file and the mounted volumes. The functions share no state and read their source again at each
 * call. userName and computerName go from one source to the next and throw when none gives a name.
 * firstIpv4Address feeds hostName to ipv4Addresses, and memoryStatus only reads the file, leaving
 * the parsing and arithmetic to parseMeminfo.
 */
#include "platform/OsInfo.h"

#include "platform/Exceptions.h"

#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QStorageInfo>
#include <QSysInfo>
#include <limits>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace OsInfo {

namespace {
QString environmentValue(const char *name)
{
    // Trimming makes a variable holding only blanks count as unset, so the callers move on to
    // their next source.
    return qEnvironmentVariable(name).trimmed();
}

QString passwdName()
{
    // sysconf gives -1 when the system states no limit, hence the fallback size.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry{};
    passwd *found = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested. The
    // name it finds lies inside buffer and must be copied before this function returns.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_name)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}
} // namespace

QString userName()
{
    for (const char *name : {"USER", "LOGNAME"}) {
        const QString v = environmentValue(name);
        if (!v.isEmpty())
            return v;
    }
    const QString name = passwdName();
    if (name.isEmpty())
        throw Exception(QStringLiteral("Cannot tell the name of the logged-on user (no USER, "
                                       "no LOGNAME, no password entry for user id %1)")
                            .arg(getuid()));
    return name;
}

QString hostName()
{
    return QSysInfo::machineHostName();
}

QString computerName()
{
    QString name = environmentValue("COMPUTERNAME");
    if (name.isEmpty())
        name = hostName();
    if (name.isEmpty())
        throw Exception(QStringLiteral("Cannot tell the computer name (no COMPUTERNAME and no host name)"));
    return name;
}

QStringList ipv4Addresses(const QString &host)
{
    QStringList out;
    if (host.isEmpty())
        return out;
    // This call blocks until the resolver answers. A failed lookup carries no addresses, so the
    // result is then empty.
    const QHostInfo info = QHostInfo::fromName(host);
    for (const QHostAddress &a : info.addresses()) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        const QString text = a.toString();
        if (!out.contains(text))
            out.append(text);
    }
    return out;
}

QString firstIpv4Address()
{
    const QStringList all = ipv4Addresses(hostName());
    return all.isEmpty() ? QString() : all.constFirst();
}

MemoryStatus parseMeminfo(const QByteArray &text)
{
    // key -> value in kB, for the keys we use; a bad value is remembered as bad.
    QHash<QByteArray, qint64> kb;
    QList<QByteArray> bad;
    for (const QByteArray &rawLine : text.split('\n')) {
        const qsizetype colon = rawLine.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray key = rawLine.left(colon).trimmed();
        if (key != "MemTotal" && key != "MemAvailable" && key != "MemFree" && key != "Buffers"
            && key != "Cached")
            continue;
        QByteArray value = rawLine.mid(colon + 1).trimmed();
        qint64 factor = 1; // a value without a unit is in bytes
        if (value.endsWith(" kB")) {
            value.chop(3);
            factor = 1024;
        }
        bool ok = false;
        const qint64 number = value.trimmed().toLongLong(&ok);
        // Dividing the limit keeps the check itself from overflowing: with the kB factor, the
        // largest number accepted is 9007199254740991.
        if (!ok || number < 0 || number > std::numeric_limits<qint64>::max() / factor) {
            bad.append(key);
            continue;
        }
        kb.insert(key, number * factor);
    }
    // Bad keys are tested first, so one unreadable line for a key fails it even if another line
    // for the same key was good.
    auto need = [&](const char *key) -> quint64 {
        if (bad.contains(key))
            throw EConvertError(QStringLiteral("The memory status has a bad %1 value")
                                    .arg(QLatin1String(key)));
        if (!kb.contains(key))
            throw EConvertError(QStringLiteral("The memory status has no %1 line")
                                    .arg(QLatin1String(key)));
        return quint64(kb.value(key));
    };
    MemoryStatus s;
    s.totalPhysical = need("MemTotal");
    if (s.totalPhysical == 0)
        throw EConvertError(QStringLiteral("The memory status gives no physical memory"));
    // A MemAvailable line with a bad value must raise the error in need, not slip into the sum
    // meant for kernels that lack the line.
    if (kb.contains("MemAvailable") || bad.contains("MemAvailable"))
        s.availablePhysical = need("MemAvailable");
    else
        s.availablePhysical = need("MemFree") + need("Buffers") + need("Cached");
    // Without this cap the unsigned subtraction below could wrap round to a huge number; with it
    // the load stays within 0..100.
    if (s.availablePhysical > s.totalPhysical)
        s.availablePhysical = s.totalPhysical;
    const quint64 used = s.totalPhysical - s.availablePhysical;
    // For example, MemTotal 1000 kB with MemFree 200, Buffers 50 and Cached 150 gives 400 kB
    // available, 600 kB used and a load of 60.
    s.memoryLoad = int(qRound(double(used) * 100.0 / double(s.totalPhysical)));
    return s;
}

MemoryStatus memoryStatus(const QString &meminfoPath)
{
    QFile f(meminfoPath);
    if (!f.open(QIODevice::ReadOnly))
        throw EOutOfResources(QStringLiteral("Cannot read the memory status from %1: %2")
                                  .arg(meminfoPath, f.errorString()));
    // Files under /proc report no size: read to the end.
    return parseMeminfo(f.readAll());
}

qint64 diskFree(const QString &path)
{
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady())
        throw EOutOfResources(QStringLiteral("Cannot tell the free space of the drive of %1").arg(path));
    return storage.bytesAvailable();
}

} // namespace OsInfo
