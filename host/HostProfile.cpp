/*
 * Takes the server's profile text apart into rights, and joins rights and a number into the
 * profile for a screen. The parser passes the flags on unchecked; Build is where their shape is
 * tested.
 */
#include "host/HostProfile.h"

#include "platform/Exceptions.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <limits>

namespace HostProfile {

TUserRights FromServerProfile(const QString &perfil)
{
    static const QRegularExpression shape(QStringLiteral("^([0-9]*)([A-Za-z])(.*)$"));
    const QRegularExpressionMatch m = shape.match(perfil.trimmed());
    if (!m.hasMatch())
        return {};
    // For example, "12cSNN" gives "12", "C" and "SNN"; the digits may be absent.
    return {m.captured(1), m.captured(2).toUpper(), m.captured(3)};
}

QString Build(const TUserRights &rights, const QString &numero)
{
    static const QRegularExpression flagsShape(QStringLiteral("^[SN]{9}$"));
    static const QRegularExpression numberShape(QStringLiteral("^[0-9]{1,20}$"));
    if (!numberShape.match(numero).hasMatch())
        throw EConvertError(QStringLiteral("'%1' is not a valid handshake number").arg(numero));
    QString flags = rights.derechos.trimmed().toUpper();
    if (!flagsShape.match(flags).hasMatch())
        flags = QStringLiteral("NNNNNNNNN");
    return rights.empresa.trimmed() + rights.tipoUsuario.trimmed().toUpper() + flags + numero;
}

QString NewHandshakeNumber()
{
    // The upper bound is exclusive, so the result runs from 1 to 2147483646 and is never 0.
    return QString::number(QRandomGenerator::system()->bounded(1, std::numeric_limits<int>::max()));
}

} // namespace HostProfile
