#include "platform/SecretFile.h"

#include "platform/Exceptions.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor whatever way the reading ends.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QString ReadSecretFile(const QString &fileName, const QString &what, int waitMs)
{
    // Not blocking: a FIFO nobody writes to opens at once, and every read
    // below waits only as long as the deadline allows.
    const Descriptor file{::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        throw Exception(QStringLiteral("No se puede abrir el %1 %2: %3. Revise la ruta y los permisos del archivo.")
                            .arg(what, fileName, systemError(errno)));
    struct stat st {};
    const bool pipe = ::fstat(file.fd, &st) == 0 && S_ISFIFO(st.st_mode);
    const QDeadlineTimer deadline(waitMs);
    // Until the deadline, for something to read; false when it passed. A
    // pipe that never had a writer reads as ended, so it is always asked.
    const auto waitForData = [&] {
        for (;;) {
            pollfd ready{file.fd, POLLIN, 0};
            const int n = ::poll(&ready, 1, int(deadline.remainingTime()));
            if (n > 0)
                return true;
            if (n == 0 || errno != EINTR)
                return false;
        }
    };
    // One byte more than the bound tells a line that is too long from one
    // that just fits.
    QByteArray head;
    char buffer[kSecretFileMaxBytes + 1];
    while (head.size() <= kSecretFileMaxBytes && !head.contains('\n')) {
        if (pipe && !waitForData())
            throw Exception(QStringLiteral("El %1 %2 no dio su primera línea en %3 s: es una tubería en la que nadie "
                                           "escribe. Escriba la contraseña en un archivo común.")
                                .arg(what, fileName)
                                .arg(waitMs / 1000.0));
        const ssize_t n = ::read(file.fd, buffer, size_t(kSecretFileMaxBytes + 1 - head.size()));
        if (n > 0) {
            head.append(buffer, qsizetype(n));
            continue;
        }
        if (n == 0)
            break; // the end of the file, or every writer of the pipe is gone
        if (errno == EINTR || (errno == EAGAIN && (pipe || waitForData())))
            continue;
        throw Exception(QStringLiteral("No se puede leer el %1 %2: %3.").arg(what, fileName, systemError(errno)));
    }
    const qsizetype end = head.indexOf('\n');
    if (end < 0 && head.size() > kSecretFileMaxBytes)
        throw Exception(QStringLiteral("El %1 %2 no es válido: su primera línea pasa de %3 bytes. "
                                       "Escriba la contraseña sola en la primera línea.")
                            .arg(what, fileName)
                            .arg(kSecretFileMaxBytes));
    const QByteArray line = end < 0 ? head : head.left(end);
    if (line.contains('\0'))
        throw Exception(QStringLiteral("El %1 %2 no es válido: su primera línea contiene un carácter nulo. "
                                       "Escriba la contraseña sola en la primera línea.")
                            .arg(what, fileName));
    return QString::fromUtf8(line).trimmed();
}
