#pragma once
// What a logged-in session may change, as its profile says: the rights of the
// user type and the nine flags (modify, insert, delete, query, print, then
// the group operations), and the companies the user holds. The server checks
// every applied row and every executed statement against them, whatever the
// client allowed on the screen.

#include "data/AppServer.h"
#include "server/Schema.h"

#include <QList>
#include <QString>
#include <optional>

struct SessionRights {
    bool modify = false;
    bool insert = false;
    bool remove = false;
    bool query = false;
    bool print = false;

    // The rights in effect for a user type ("C", "D" or "A") and its nine
    // flags ("S"/"N"): "C" takes the flags (all refused unless nine are
    // given), "D" grants modify, insert, delete, query and print, "A" query
    // and print only; any other type gets none. Without the query right,
    // modify and print are refused as well.
    static SessionRights fromProfile(const QString &userType, const QString &flags);
};

namespace Rights {

// The screen's texts for a missing right.
inline constexpr const char *kNoModify = "Usuario No Tiene Permiso De Modificación";
inline constexpr const char *kNoInsert = "Usuario No Tiene Permiso De Adición";
inline constexpr const char *kNoDelete = "Usuario No Tiene Permiso De Borrado";

// The table whose rows are never changed or deleted once written.
inline constexpr const char *kAppendOnlyTable = "GN_LOGBO";

// Why the session may not make this kind of change to the table; empty when
// it may. GN_LOGBO takes new rows from anyone (the audit trail of every
// change) and refuses every edit and delete.
QString changeRefusal(const SessionRights &rights, TUpdateKind kind, const QString &table);

// Why the session may not apply this row of the delta to the table; empty
// when it may. Besides the right of the change, a row of a table with a
// company (COD_EMPR) must belong to one of `companies`, both as it was read
// and as it is written.
QString rowRefusal(const SessionRights &rights, const QString &user, const QList<int> &companies,
                   const Schema::Table &table, const Delta &delta, const DeltaRow &row);

// The change a statement text makes and the table it names after its verb
// (INSERT INTO t, UPDATE t, DELETE [FROM] t); none for any other text.
struct StatementTarget {
    TUpdateKind kind;
    QString table; // upper case
};
std::optional<StatementTarget> statementTarget(const QString &sql);

// Why the session may not run the statement; empty when it may. A text that
// is no INSERT, UPDATE or DELETE is left to the statement runner's refusal.
QString statementRefusal(const SessionRights &rights, const QString &sql);

// "El usuario U no tiene acceso a la empresa N".
QString companyRefusal(const QString &user, int company);

} // namespace Rights
