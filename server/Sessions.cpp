/*
 * Logs a user in and builds the answer array that the client receives. The login starts from an
 * answer full of defaults, checks the password, then the user's state, then reads the companies
 * and the program's flags, and only after that fills the session. Each early return therefore
 * leaves a complete answer and a session that is not logged in. The same flag string feeds both
 * the profile text of the answer and the rights kept in the session.
 */
#include "server/Sessions.h"

#include "platform/Exceptions.h"
#include "server/PasswordHash.h"
#include "server/ServerSql.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSysInfo>

Q_LOGGING_CATEGORY(lcSessions, "zelta.server.sessions")

int Session::nextId()
{
    // The add returns the old value, so the first session gets 1 and 0 remains the mark of no
    // session in an answer. The atomic counter keeps ids distinct across threads; relaxed order is
    // enough because no other data depends on it.
    static QAtomicInt counter;
    return counter.fetchAndAddRelaxed(1) + 1;
}

namespace Sessions {
namespace {

// Gives each index of the answer a value, so that a refused login still returns an array of full
// size.
VariantArray emptyAnswer(QSqlDatabase &db)
{
    VariantArray a(kAnswerSize);
    const Engine engine = SqlDialect::engineOf(db);
    a[anEngine] = SqlDialect::engineName(engine);
    if (engine == Engine::Sqlite) {
        // Only the file name goes to the client, without its directory.
        a[anDatabase] = QFileInfo(db.databaseName()).fileName();
        a[anDatabaseServer] = QSysInfo::machineHostName();
    } else {
        a[anDatabase] = db.databaseName();
        // PGHOST is the variable from which the PostgreSQL client library takes the host when the
        // connection names none. A port is appended only when one is set, as in "db1:5433".
        QString server = db.hostName().isEmpty() ? qEnvironmentVariable("PGHOST") : db.hostName();
        if (server.isEmpty())
            server = QStringLiteral("localhost");
        if (db.port() > 0)
            server += QLatin1Char(':') + QString::number(db.port());
        a[anDatabaseServer] = server;
    }
    a[anBlockedText] = QString();
    a[anBlocked] = false;
    a[anUnused] = 0;
    a[anCompaniesFound] = false;
    a[anCompanyCodes] = QString();
    a[anCompanyNames] = QString();
    a[anServerVersion] = QString::fromLatin1(kServerVersion);
    a[anServerDate] = QString();
    a[anProfile] = QString();
    a[anSession] = 0;
    a[anDateFormat] = QString::fromLatin1(SqlDialect::kServerDateFormat);
    return a;
}

// Spends the time of one password check, so that an unknown user is not told
// apart from a known one by how long the answer takes.
void checkDummyPassword(const QString &password)
{
    // Hashed once and kept for later calls. The result of the check below is dropped, since only
    // its duration matters.
    static const QString dummy = PasswordHash::hash(QStringLiteral("no user has this password"));
    PasswordHash::verify(dummy, password);
}

} // namespace

// The parts have no separator: company 3, type "C" and "SNNSSNNNN" give "3CSNNSSNNNN". One wrong
// character or a wrong length turns all nine flags into "N", which agrees with
// SessionRights::fromProfile granting nothing on a wrong length.
QString profileString(int company, const QString &userType, const QString &rights)
{
    QString flags = rights.trimmed().toUpper();
    bool valid = flags.size() == 9;
    for (const QChar c : flags)
        valid = valid && (c == QLatin1Char('S') || c == QLatin1Char('N'));
    if (!valid)
        flags = QStringLiteral("NNNNNNNNN");
    return QString::number(company) + userType + flags;
}

QString commaText(const QStringList &items)
{
    QStringList out;
    for (const QString &item : items) {
        // An empty item is quoted too, so it keeps its place in the list. The items 1 and Casa Sur
        // become 1,"Casa Sur".
        if (item.contains(QLatin1Char(' ')) || item.contains(QLatin1Char(',')) || item.contains(QLatin1Char('"')) ||
            item.isEmpty()) {
            QString q = item;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out << item;
        }
    }
    return out.join(QLatin1Char(','));
}

bool userHasCompany(QSqlDatabase &db, const QString &user, int company)
{
    // Company 0 is accepted without a query.
    if (company == 0)
        return true;
    QSqlQuery q = ServerSql::run(db, QStringLiteral("SELECT COUNT(*) FROM GN_UEMPR WHERE COD_USUA = :PST_USER "
                                                    "AND COD_EMPR = :PSM_COMPANY"),
                                 {{QStringLiteral("PST_USER"), user}, {QStringLiteral("PSM_COMPANY"), company}});
    return q.next() && q.value(0).toInt() > 0;
}

LoginResult login(QSqlDatabase &db, const Variant &request, Session &session)
{
    const VariantArray &r = request.toArray();
    if (!request.isArray() || r.size() != kRequestSize)
        throw Exception(QStringLiteral("ProgramLogin expects a request of %1 values").arg(int(kRequestSize)));
    // Clears an earlier login before any check, so a failed attempt on a logged-in session ends
    // it. User, type and company keep their old values then, so loggedIn must be read first. A
    // malformed request throws above and leaves the session untouched.
    session.loggedIn = false;
    session.rights = SessionRights();
    session.companies.clear();
    LoginResult result;
    result.answer = emptyAnswer(db);

    const QString user = r[rqUser].toString().trimmed().toUpper();
    // Taken exactly as sent, unlike the other texts, because blanks and case are part of a
    // password.
    const QString password = r[rqPassword].toString();
    const QString module = r[rqModule].toString().trimmed();
    const QString address = r[rqAddress].toString().trimmed();

    QSqlQuery q = ServerSql::run(db, QStringLiteral("SELECT COD_USUA, TIP_USUA, EST_USUA, PAS_HASH FROM GN_USUAR "
                                                    "WHERE UPPER(COD_USUA) = :PST_USER"),
                                 {{QStringLiteral("PST_USER"), user}});
    if (!q.next() || user.isEmpty()) {
        checkDummyPassword(password);
        result.message = QString::fromUtf8(kLoginRefused);
        qCInfo(lcSessions, "login refused for %s from %s", qPrintable(user), qPrintable(address));
        return result;
    }
    // The code as stored, which may differ in case from what was typed; the later queries compare
    // COD_USUA without UPPER and need this spelling.
    const QString code = q.value(0).toString();
    const QString type = q.value(1).toString().trimmed().toUpper();
    const QString state = q.value(2).toString().trimmed().toUpper();
    if (!PasswordHash::verify(q.value(3).toString(), password)) {
        result.message = QString::fromUtf8(kLoginRefused);
        qCInfo(lcSessions, "login refused for %s from %s", qPrintable(user), qPrintable(address));
        return result;
    }

    // Set before the state is checked: an inactive user with the right password gets status 0 with
    // anBlocked true, and no logged-in session. A caller has to look at both.
    result.status = 0;
    int company = 0;
    try {
        // A company that does not convert to a number counts as 0.
        company = r[rqCompany].toInt();
    } catch (const EConvertError &) {
        company = 0;
    }
    if (state != QLatin1String("A")) {
        result.answer[anBlocked] = true;
        result.answer[anBlockedText] = QStringLiteral("El usuario %1 está inactivo").arg(code);
        qCInfo(lcSessions, "login of inactive user %s refused", qPrintable(code));
        return result;
    }

    // The user's companies, in code order; the requested one must be among them.
    QStringList codes, names;
    QSqlQuery c = ServerSql::run(db, QStringLiteral("SELECT B.COD_EMPR, B.NOM_EMPR FROM GN_UEMPR A, GN_EMPRE B "
                                                    "WHERE A.COD_EMPR = B.COD_EMPR AND A.COD_USUA = :PST_USER "
                                                    "ORDER BY B.COD_EMPR"),
                                 {{QStringLiteral("PST_USER"), code}});
    QList<int> companies;
    while (c.next()) {
        companies << c.value(0).toInt();
        codes << QString::number(c.value(0).toInt());
        names << c.value(1).toString().trimmed();
    }
    // A request for company 5 by a user who holds 1 and 3 becomes company 1, while 0 stays 0.
    if (!companies.isEmpty() && !companies.contains(company) && company != 0)
        company = companies.first();

    QString rights;
    // The column order must match the flag positions that SessionRights::fromProfile reads:
    // modify, insert, delete, query, print, then the other four.
    QSqlQuery p = ServerSql::run(db, QStringLiteral("SELECT PER_MODI, PER_ADIC, PER_BORR, PER_CONS, PER_IMPR, PER_ACRE, "
                                                    "PER_ACGE, PER_BORE, PER_BOGE FROM GN_UPROG "
                                                    "WHERE COD_USUA = :PST_USER AND UPPER(COD_PROG) = :PST_PROG"),
                                 {{QStringLiteral("PST_USER"), code}, {QStringLiteral("PST_PROG"), module.toUpper()}});
    // Without a row for the program the string stays empty, and an empty column makes it shorter
    // than nine; either way a "C" user gets no rights.
    if (p.next())
        for (int i = 0; i < 9; ++i)
            rights += p.value(i).toString().trimmed().left(1);

    // The company and rights queries are done by now, so an error thrown by one of them leaves the
    // session logged out.
    session.loggedIn = true;
    session.user = code;
    session.userType = type;
    session.company = company;
    session.module = module;
    session.clientAddress = address;
    session.rights = SessionRights::fromProfile(type, rights);
    session.companies = companies;
    // An empty protocol in the request keeps the one the session already has.
    if (!r[rqProtocol].toString().isEmpty())
        session.protocol = r[rqProtocol].toString();

    VariantArray &a = result.answer;
    a[anCompaniesFound] = !companies.isEmpty();
    a[anCompanyCodes] = commaText(codes);
    a[anCompanyNames] = commaText(names);
    a[anServerDate] = SqlDialect::dateTimeText(ServerSql::serverTime(db));
    // Built from the program's flags, not from session.rights: a "D" user without a program row
    // shows nine "N" here although the session holds all five rights.
    a[anProfile] = profileString(company, type, rights);
    a[anSession] = session.id;
    qCInfo(lcSessions, "session %d: %s logged in to %s, company %d, from %s", session.id, qPrintable(code),
           qPrintable(module), company, qPrintable(address));
    return result;
}

} // namespace Sessions
