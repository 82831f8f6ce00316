#include "server/WfToken.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

const QByteArray &Secret()
{
    static const QByteArray secret = [] {
        QByteArray s(32, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(s.data()), s.size() / 4);
        return s;
    }();
    return secret;
}

QByteArray Sign(const QByteArray &payload)
{
    return QMessageAuthenticationCode::hash(payload, Secret(), QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

}  // namespace

namespace WfToken {

QString Issue(const QString &user, int company, int seconds)
{
    const qint64 expires = QDateTime::currentSecsSinceEpoch() + seconds;
    const QByteArray payload = (user + QLatin1Char('|') + QString::number(company) + QLatin1Char('|')
                                + QString::number(expires))
                                   .toUtf8()
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QString::fromLatin1(payload + '.' + Sign(payload));
}

std::optional<TClaims> Check(const QString &token)
{
    const QByteArray raw = token.toLatin1();
    const int dot = raw.indexOf('.');
    if (dot <= 0)
        return std::nullopt;
    const QByteArray payload = raw.left(dot);
    const QByteArray expected = Sign(payload);
    const QByteArray given = raw.mid(dot + 1);
    // Constant-time comparison of the signatures.
    if (given.size() != expected.size())
        return std::nullopt;
    unsigned char diff = 0;
    for (int i = 0; i < given.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
    if (diff != 0)
        return std::nullopt;
    const QStringList parts =
        QString::fromUtf8(QByteArray::fromBase64(payload, QByteArray::Base64UrlEncoding)).split(QLatin1Char('|'));
    if (parts.size() != 3)
        return std::nullopt;
    TClaims c;
    c.user = parts[0];
    bool ok1 = false, ok2 = false;
    c.company = parts[1].toInt(&ok1);
    const qint64 expires = parts[2].toLongLong(&ok2);
    if (!ok1 || !ok2 || expires < QDateTime::currentSecsSinceEpoch())
        return std::nullopt;
    c.expires = QDateTime::fromSecsSinceEpoch(expires);
    return c;
}

QString FromAuthorization(const QByteArray &header)
{
    const QByteArray text = header.trimmed();
    const int space = text.indexOf(' ');
    if (space <= 0 || text.left(space).toLower() != "bearer")
        return {};
    const QByteArray token = text.mid(space + 1).trimmed();
    if (token.isEmpty() || token.contains(' ') || token.contains('\t'))
        return {};
    return QString::fromLatin1(token);
}

}  // namespace WfToken
