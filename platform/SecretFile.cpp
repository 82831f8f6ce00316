#include "platform/SecretFile.h"

#include "platform/Exceptions.h"

#include <QFile>

QString ReadSecretFile(const QString &fileName, const QString &what)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw Exception(QStringLiteral("No se puede abrir el %1 %2: %3. Revise la ruta y los permisos del archivo.")
                            .arg(what, fileName, file.errorString()));
    // One byte more than the bound tells a line that is too long from one
    // that just fits.
    QByteArray head;
    while (head.size() <= kSecretFileMaxBytes && !head.contains('\n')) {
        const QByteArray part = file.read(kSecretFileMaxBytes + 1 - head.size());
        if (part.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                throw Exception(QStringLiteral("No se puede leer el %1 %2: %3.")
                                    .arg(what, fileName, file.errorString()));
            break; // the end of the file
        }
        head += part;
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
