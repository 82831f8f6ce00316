#pragma once
// Facts about the workstation: who is logged on, the computer's name and
// addresses, memory and free disk space.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

namespace OsInfo {

// The operating-system name of the logged-on user: USER, else LOGNAME, else
// the password-database name of the process's user. Exception when none is known.
QString userName();
// COMPUTERNAME when set, else the machine's host name. Exception when neither is known.
QString computerName();
// The machine's host name.
QString hostName();
// The IPv4 addresses the resolver gives for `host`, in its order, dotted.
// Empty when the name does not resolve.
QStringList ipv4Addresses(const QString &host);
// The first IPv4 address of the machine's own host name; empty when it has none.
QString firstIpv4Address();

struct MemoryStatus {
    quint64 totalPhysical = 0;     // bytes of installed physical memory
    quint64 availablePhysical = 0; // bytes available without swapping
    int memoryLoad = 0;            // percent of physical memory in use, 0..100
};
// Reads the text of a meminfo file ("MemTotal:  16303468 kB" lines). Uses
// MemAvailable, or MemFree + Buffers + Cached on kernels without it.
// EConvertError when MemTotal or the free memory is missing or not a number.
MemoryStatus parseMeminfo(const QByteArray &text);
// The status of this machine. EOutOfResources when the file cannot be read.
MemoryStatus memoryStatus(const QString &meminfoPath = QStringLiteral("/proc/meminfo"));

// Bytes the current user may still write on the file system that holds `path`
// (the current folder by default). EOutOfResources when it cannot be told.
qint64 diskFree(const QString &path = QDir::currentPath());

} // namespace OsInfo
