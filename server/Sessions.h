#pragma once
// One client's session with the server: who logged in, for which program and
// company, and the login itself.

#include "data/AppServer.h"
#include "server/SessionRights.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct Session {
    int id = 0;                  // numbers the sessions of this process
    bool loggedIn = false;
    QString protocol;            // from Set_Appserver, then from the login
    QString serverComputer;      // from Set_Appserver
    QString user;                // GN_USUAR.COD_USUA
    QString userType;            // "C", "D" or "A"
    int company = 0;             // the current company (AsignaEmpresa)
    QString module;              // program code of the login
    QString clientAddress;
    SessionRights rights;        // from the user type and the program's flags
    QList<int> companies;        // the companies the user holds (GN_UEMPR)

    static int nextId();
};

namespace Sessions {

// Indexes of the login request and of its answer.
enum Request { rqLogin, rqUser, rqPassword, rqUserType, rqCompany, rqModule, rqAddress, rqProtocol, kRequestSize };
enum Answer {
    anEngine, anDatabase, anDatabaseServer, anBlockedText, anBlocked, anUnused, anCompaniesFound, anCompanyCodes,
    anCompanyNames, anServerVersion, anServerDate, anProfile, anSession, anDateFormat, kAnswerSize
};

inline constexpr const char *kServerVersion = "1.0";
// The one answer to an unknown user and to a wrong password.
inline constexpr const char *kLoginRefused = "Usuario o clave incorrectos";

struct LoginResult {
    int status = 1;          // 0 accepted, 1 refused
    QString message;         // the refusal
    VariantArray answer;     // always kAnswerSize values
};

// Checks the request of 8 values against GN_USUAR (the password against its
// stored hash) and fills the answer; on success the session is logged in for
// the request's user, company and program. Throws Exception when the request
// is not an array of 8 values.
LoginResult login(QSqlDatabase &db, const Variant &request, Session &session);

// The profile string: company, user type, the nine rights ("S"/"N", all "N"
// when fewer or other than nine are given).
QString profileString(int company, const QString &userType, const QString &rights);

// Items joined by commas; an item with a blank, comma or double quote is
// enclosed in double quotes (inner quotes doubled).
QString commaText(const QStringList &items);

// Whether the user may work in the company (company 0 stands for all of the
// user's companies).
bool userHasCompany(QSqlDatabase &db, const QString &user, int company);

} // namespace Sessions
