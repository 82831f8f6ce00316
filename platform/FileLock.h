#pragma once
// The writers' lock of a file among processes: an advisory lock (flock) on
// "<file>.lock" beside it. The system drops the lock when its holder ends,
// however it ends, so a writer that was killed leaves no lock behind. The
// lock file (owner-only) is removed when the lock is released; one left by a
// killed holder is taken over.

#include <QByteArray>
#include <QString>

class FileLock {
public:
    // Waits up to `waitMs` for the lock of `file`. locked() tells whether it
    // was taken; the lock file's folder must exist.
    FileLock(const QString &file, int waitMs);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool locked() const { return m_fd >= 0; }
    // The reason the lock was not taken (empty when it was).
    const QString &error() const { return m_error; }

private:
    QByteArray m_path;
    int m_fd = -1;
    QString m_error;
};
