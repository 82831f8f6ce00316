#pragma once
// The administrator's commands of zelta-appserver, given as the first
// argument after the options:
//
//   users                                   list the users (never a hash)
//   company-add CODE --name N --short S --nit NIT
//   user-add CODE --name N --type C|D|A [--user-password-file F]
//   user-password CODE [--user-password-file F]
//   user-rights CODE [--type C|D|A] [--rights SSSSSSSSS] [--companies 1,2]
//
// A user's password comes from the file named by --user-password-file (its
// first line) or, without it, from the terminal without echo, typed twice;
// never from the command line. The parsing and the work are plain functions.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

struct AdminCommand {
    enum Kind { None, Users, CompanyAdd, UserAdd, UserPassword, UserRights };
    Kind kind = None;
    QString code;
    QString name, shortName, type, rights, passwordFile;
    double taxId = 0;
    QList<int> companies;
    bool needsPassword() const { return kind == UserAdd || kind == UserPassword; }
};

// The values of the options the commands use (empty: not given).
struct AdminOptions {
    QString name, shortName, type, rights, companies, nit, passwordFile;
};

// `arguments`: the positional arguments. No argument: kind None. Raises
// Exception with a Spanish message on a wrong command or option.
AdminCommand ParseAdminCommand(const QStringList &arguments, const AdminOptions &options);

// Does the work on an open connection and returns what to print. `password`
// is asked only by the commands that set one.
QString RunAdminCommand(QSqlDatabase &db, const AdminCommand &command, const std::function<QString()> &password);

// The password typed twice on the terminal without echo; Exception when
// there is no terminal or the two differ.
QString ReadPasswordFromTerminal(const QString &user);
