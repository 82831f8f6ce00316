#pragma once
// What the harnesses share: the input cut into texts, and a data root of
// their own in memory when the machine has one.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {

// The input as UTF-8 text (invalid sequences become replacement characters).
inline QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input cut at its NUL bytes: at most `count` texts, the missing ones empty.
inline QStringList parts(const uint8_t *data, size_t size, int count)
{
    QStringList out;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype from = 0;
    for (int i = 0; i < count; ++i) {
        if (from > bytes.size()) {
            out << QString();
            continue;
        }
        qsizetype end = i + 1 < count ? bytes.indexOf('\0', from) : -1;
        if (end < 0)
            end = bytes.size();
        out << QString::fromUtf8(bytes.mid(from, end - from));
        from = end + 1;
    }
    return out;
}

// Sets ZELTA_ROOT to a fresh folder (in /dev/shm when there is one, so the
// saves of the harness do not wait for a disk) and returns it. The folder
// goes when the fuzzer ends normally.
inline QString useScratchRoot(const char *harness)
{
    static QString root;
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    root = QStringLiteral("%1/zelta-fuzz-%2-%3").arg(base, QLatin1String(harness)).arg(getpid());
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    qputenv("ZELTA_ROOT", QFile::encodeName(root));
    std::atexit([] { QDir(root).removeRecursively(); });
    return root;
}

// A broken expectation of a harness: report and stop, so the fuzzer keeps
// the input.
[[noreturn]] inline void fail(const char *what, const QString &detail = QString())
{
    fprintf(stderr, "broken expectation: %s %s\n", what, qPrintable(detail));
    abort();
}

} // namespace fuzz
