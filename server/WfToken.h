#pragma once
// The token a logged-in session shows the workflow service: the user, the
// company and an expiry, signed with this process's secret (HMAC-SHA256), so
// that the service of the same daemon can check it without a session table.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace WfToken {

struct TClaims {
    QString user;
    int company = 0;
    QDateTime expires;
};

// A token for the session's user and company, valid for `seconds`.
QString Issue(const QString &user, int company, int seconds = 8 * 3600);
// The claims of a genuine token that has not expired; nothing otherwise.
std::optional<TClaims> Check(const QString &token);

// The token of an HTTP "Authorization: Bearer <token>" header (the scheme in
// any case, the token without spaces); empty for any other header.
QString FromAuthorization(const QByteArray &header);

}  // namespace WfToken
