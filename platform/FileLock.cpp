#include "platform/FileLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The lock file the descriptor holds is still the one at the path: a holder
// that released its lock may have removed it, and a new one may be there.
bool stillAtPath(int fd, const QByteArray &path)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

} // namespace

FileLock::FileLock(const QString &file, int waitMs) : m_path(QFile::encodeName(file + QStringLiteral(".lock")))
{
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        const int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (stillAtPath(fd, m_path)) {
                m_fd = fd;
                return;
            }
            ::close(fd); // taken from a file its holder removed: try the new one
            continue;
        }
        const int failure = errno;
        ::close(fd);
        if ((failure != EWOULDBLOCK && failure != EINTR) || deadline.hasExpired()) {
            m_error = failure == EWOULDBLOCK ? QStringLiteral("otro programa lo está escribiendo")
                                             : QString::fromLocal8Bit(std::strerror(failure));
            return;
        }
        QThread::msleep(10);
    }
}

FileLock::~FileLock()
{
    if (m_fd >= 0) {
        // Removed while still held, so whoever opens the path next makes a
        // new lock file; the others waiting on this one see it is gone.
        ::unlink(m_path.constData());
        ::close(m_fd);
    }
}
