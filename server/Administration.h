#pragma once
// The administrator's work on the users of a database: users and their
// passwords, their user type and nine rights on the module (GN_UPROG), the
// companies they may work in (GN_UEMPR), the companies themselves, and the
// list of users (never their password hashes). Every function raises
// Exception with a message in Spanish when it refuses.

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace Administration {

struct UserInfo {
    QString code, name, type, state;
    int company = 0;          // GN_USUAR.COD_EMPR, the company the user starts in
    QList<int> companies;     // GN_UEMPR, in order
    QString rights;           // nine letters S/N on the module, empty when none
};

// The checks, one message each (empty: accepted).
QString checkUserCode(const QString &code);
QString checkUserType(const QString &type);     // C, D or A
QString checkRights(const QString &rights);     // nine letters, each S or N
QString checkPassword(const QString &password); // at least 8 characters
// "1,2" -> {1, 2}; an error message in `error` otherwise.
QList<int> parseCompanies(const QString &text, QString *error);

void createCompany(QSqlDatabase &db, int code, const QString &shortName, const QString &name, double taxId);
void createUser(QSqlDatabase &db, const QString &code, const QString &name, const QString &type,
                const QString &password);
void setPassword(QSqlDatabase &db, const QString &code, const QString &password);
// Type empty: kept. The rights are those on `program` (the module by default).
void setRights(QSqlDatabase &db, const QString &code, const QString &type, const QString &rights,
               const QString &program = QString());
// Replaces the user's companies; the first becomes the one the user starts in.
void setCompanies(QSqlDatabase &db, const QString &code, const QList<int> &companies);
QList<UserInfo> listUsers(QSqlDatabase &db, const QString &program = QString());
// The list as text, one user a line under a heading.
QString formatUsers(const QList<UserInfo> &users);

} // namespace Administration
