/*
 * Turns an administrator's positional arguments and option values into a checked AdminCommand, and
 * then carries it out on an open connection. ParseAdminCommand needs no connection, so a mistyped
 * command is refused before a database is touched. RunAdminCommand relies on that parse: it uses
 * the fields as they come, without checking them again. The password reaches it as a function,
 * which is called just for the commands that set one, and ReadPasswordFromTerminal can serve as
 * its source. Refusals travel as Exception with a text for the administrator.
 */
#include "appserver/AdminCommands.h"

#include "platform/Exceptions.h"
#include "server/Administration.h"

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// The Administration checks answer with a message, where an empty one means the value is accepted;
// this turns any other answer into an Exception.
void refuseIf(const QString &message)
{
    if (!message.isEmpty())
        throw Exception(message);
}

// Works on /dev/tty rather than standard input, so the prompt and the answer still reach the
// person when the standard streams are redirected. The result has no line ending; it is a null
// string when nothing could be read.
QString lineWithoutEcho(const QString &prompt)
{
    std::FILE *tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        throw Exception(QStringLiteral("No hay terminal para pedir la contraseña: dé --user-password-file"));
    const int fd = fileno(tty);
    termios saved {};
    if (tcgetattr(fd, &saved) != 0) {
        std::fclose(tty);
        throw Exception(QStringLiteral("No hay terminal para pedir la contraseña: dé --user-password-file"));
    }
    termios quiet = saved;
    // Echo alone goes off. Line editing stays on, so Backspace works and fgets gets the line at
    // Enter.
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH also discards what was typed before the prompt, which would otherwise become part
    // of the password.
    tcsetattr(fd, TCSAFLUSH, &quiet);
    std::fputs(prompt.toUtf8().constData(), tty);
    // Besides showing the prompt, the flush is required between writing and reading on a stream
    // opened for both.
    std::fflush(tty);
    char buffer[1024] = {};
    const bool got = std::fgets(buffer, sizeof buffer, tty) != nullptr;
    // Put back straight after the read, whether or not it succeeded, and before anything below
    // could leave the function.
    tcsetattr(fd, TCSAFLUSH, &saved);
    // The Enter that ended the line was not echoed, so the cursor is still behind the prompt.
    std::fputs("\n", tty);
    std::fclose(tty);
    QString line = got ? QString::fromUtf8(buffer) : QString();
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    for (char &c : buffer)
        c = 0;
    return line;
}

} // namespace

// Works from the outside in: the verb, the number of arguments, the options that do not belong to
// the verb, and last the values that the verb needs.
AdminCommand ParseAdminCommand(const QStringList &arguments, const AdminOptions &options)
{
    AdminCommand c;
    if (arguments.isEmpty())
        return c;
    const QString verb = arguments.first();
    struct Verb {
        const char *name;
        AdminCommand::Kind kind;
        bool takesCode;
    };
    static const Verb verbs[] = {{"users", AdminCommand::Users, false},
                                 {"company-add", AdminCommand::CompanyAdd, true},
                                 {"user-add", AdminCommand::UserAdd, true},
                                 {"user-password", AdminCommand::UserPassword, true},
                                 {"user-rights", AdminCommand::UserRights, true}};
    const Verb *found = nullptr;
    for (const Verb &v : verbs)
        if (verb == QLatin1String(v.name))
            found = &v;
    if (!found)
        throw Exception(QStringLiteral("Orden desconocida: %1 (users, company-add, user-add, user-password, "
                                       "user-rights)")
                            .arg(verb));
    c.kind = found->kind;
    // The verb itself counts: "users" alone is 1 argument, "user-add ana" is 2.
    const int wanted = found->takesCode ? 2 : 1;
    if (arguments.size() != wanted)
        throw Exception(found->takesCode ? QStringLiteral("%1 necesita un código, y solo uno").arg(verb)
                                         : QStringLiteral("%1 no lleva más argumentos").arg(verb));
    // Codes are kept in capitals, so "ana" and "ANA" name the same user.
    if (found->takesCode)
        c.code = arguments.at(1).trimmed().toUpper();

    // Options that belong to another command are refused, not ignored.
    auto only = [&](bool allowed, const QString &value, const char *option) {
        // An empty value counts as not given, so an option passed with an empty text is not
        // refused here.
        if (!allowed && !value.isEmpty())
            throw Exception(QStringLiteral("%1 no lleva --%2").arg(verb, QLatin1String(option)));
    };
    const bool company = c.kind == AdminCommand::CompanyAdd;
    only(company || c.kind == AdminCommand::UserAdd, options.name, "name");
    only(company, options.shortName, "short");
    only(company, options.nit, "nit");
    only(c.kind == AdminCommand::UserAdd || c.kind == AdminCommand::UserRights, options.type, "type");
    only(c.kind == AdminCommand::UserRights, options.rights, "rights");
    only(c.kind == AdminCommand::UserRights, options.companies, "companies");
    only(c.needsPassword(), options.passwordFile, "user-password-file");
    c.name = options.name;
    c.shortName = options.shortName;
    c.type = options.type.toUpper();
    c.rights = options.rights.toUpper();
    c.passwordFile = options.passwordFile;

    switch (c.kind) {
    case AdminCommand::CompanyAdd: {
        bool ok = false;
        // "12A" fails the conversion, and 0 and negative codes are refused. The code stays text in
        // the command; RunAdminCommand converts it again and relies on this check.
        const int code = c.code.toInt(&ok);
        if (!ok || code <= 0)
            throw Exception(QStringLiteral("El código de empresa \"%1\" no vale").arg(c.code));
        if (c.name.isEmpty() || c.shortName.isEmpty() || options.nit.isEmpty())
            throw Exception(QStringLiteral("company-add necesita --name, --short y --nit"));
        // The conversion follows the C locale, so a number written with thousands dots, such as
        // 900.123.456, is refused.
        c.taxId = options.nit.toDouble(&ok);
        if (!ok || c.taxId <= 0)
            throw Exception(QStringLiteral("El NIT \"%1\" no vale").arg(options.nit));
        break;
    }
    case AdminCommand::UserAdd:
        refuseIf(Administration::checkUserCode(c.code));
        if (c.name.isEmpty() || c.type.isEmpty())
            throw Exception(QStringLiteral("user-add necesita --name y --type"));
        refuseIf(Administration::checkUserType(c.type));
        break;
    case AdminCommand::UserPassword:
        refuseIf(Administration::checkUserCode(c.code));
        break;
    case AdminCommand::UserRights:
        refuseIf(Administration::checkUserCode(c.code));
        // Each of the three can be given alone; what is not given stays out of the change.
        if (c.type.isEmpty() && c.rights.isEmpty() && options.companies.isEmpty())
            throw Exception(QStringLiteral("user-rights necesita --type, --rights o --companies"));
        if (!c.type.isEmpty())
            refuseIf(Administration::checkUserType(c.type));
        if (!c.rights.isEmpty())
            refuseIf(Administration::checkRights(c.rights));
        if (!options.companies.isEmpty()) {
            QString error;
            c.companies = Administration::parseCompanies(options.companies, &error);
            refuseIf(error);
        }
        break;
    case AdminCommand::Users:
    case AdminCommand::None:
        break;
    }
    return c;
}

QString RunAdminCommand(QSqlDatabase &db, const AdminCommand &c, const std::function<QString()> &password)
{
    switch (c.kind) {
    case AdminCommand::None:
        return QString();
    case AdminCommand::Users:
        return Administration::formatUsers(Administration::listUsers(db));
    case AdminCommand::CompanyAdd:
        Administration::createCompany(db, c.code.toInt(), c.shortName, c.name, c.taxId);
        return QStringLiteral("Empresa %1 creada\n").arg(c.code);
    case AdminCommand::UserAdd:
        // The password is an argument of the call, so it is obtained before createUser begins: two
        // entries that differ throw before anything is written.
        Administration::createUser(db, c.code, c.name, c.type, password());
        return QStringLiteral("Usuario %1 creado; dele permisos y empresas con user-rights\n").arg(c.code);
    case AdminCommand::UserPassword:
        Administration::setPassword(db, c.code, password());
        return QStringLiteral("Contraseña de %1 cambiada\n").arg(c.code);
    case AdminCommand::UserRights:
        // setRights takes type and rights together, so when the rights are missing they are looked
        // up first.
        if (!c.rights.isEmpty() || !c.type.isEmpty()) {
            QString rights = c.rights;
            if (rights.isEmpty()) {
                // Only the type changes: the rights stay as they are.
                for (const Administration::UserInfo &u : Administration::listUsers(db))
                    if (u.code == c.code)
                        rights = u.rights;
                // Also reached when no listed user has this code.
                if (rights.isEmpty())
                    throw Exception(QStringLiteral("El usuario %1 no tiene permisos aún: dé --rights").arg(c.code));
            }
            Administration::setRights(db, c.code, c.type, rights);
        }
        if (!c.companies.isEmpty())
            Administration::setCompanies(db, c.code, c.companies);
        return QStringLiteral("Permisos de %1 cambiados\n").arg(c.code);
    }
    return QString();
}

// Each entry opens and closes the terminal by itself, so echo is back on between the two prompts.
QString ReadPasswordFromTerminal(const QString &user)
{
    const QString first = lineWithoutEcho(QStringLiteral("Contraseña de %1: ").arg(user));
    const QString second = lineWithoutEcho(QStringLiteral("Repítala: "));
    if (first != second)
        throw Exception(QStringLiteral("Las dos contraseñas no coinciden"));
    return first;
}
