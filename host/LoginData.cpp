/*
 * Supplies the starting and demo logins and checks whether a login can be sent. Validate stops at
 * the first field that fails and returns its message, and remoto() decides whether a server is
 * required.
 */
#include "host/LoginData.h"

#include "server/DemoData.h"

#include <QRegularExpression>

bool TLoginData::remoto() const
{
    // Case and outer blanks do not count: " dcom " is remote.
    return protocolo.trimmed().toUpper() == QLatin1String(LoginData::kProtocoloRemoto);
}

namespace LoginData {

TLoginData Initial()
{
    TLoginData login;
    login.protocolo = QString::fromLatin1(kProtocoloLocal);
    return login;
}

TLoginData Demo()
{
    TLoginData login = Initial();
    login.usuario = QString::fromLatin1(kUsuarioDemo);
    login.clave = DemoData::demoPassword();
    login.empresa = QString::number(DemoData::kCompany);
    return login;
}

QString Validate(const TLoginData &login)
{
    if (login.usuario.trimmed().isEmpty())
        return QStringLiteral("Digite el código del usuario.");
    // One to five digits once trimmed: "00001" passes, "123456" and an empty text do not.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(login.empresa.trimmed()).hasMatch())
        return QStringLiteral("El código de la empresa debe ser un número.");
    if (login.protocolo.trimmed().isEmpty())
        return QStringLiteral("Seleccione el protocolo de conexión.");
    if (login.remoto() && login.servidor.trimmed().isEmpty())
        return QStringLiteral("Digite el servidor de aplicaciones (equipo:puerto) para el protocolo DCOM.");
    return QString();
}

} // namespace LoginData
