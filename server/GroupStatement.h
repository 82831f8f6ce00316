#pragma once
// A group statement (an UPDATE or DELETE over many rows that a client sends
// through EjecutarSQL) as the server runs it: confined to the rows of the
// session's companies, and a delete taking with it the rows each deleted row
// owns (Schema::details(), the deepest tables first), as a provider's apply
// does. INSERT and every other statement pass unchanged.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QSqlDatabase;
struct Session;

namespace GroupStatement {

// The companies whose rows a statement may change.
using Companies = QList<int>;
// The session's company, or every company of the user when it is 0.
Companies companiesOf(QSqlDatabase &db, const Session &session);

// The statements to run for one group statement: for a delete, one DELETE
// per owned table, then the statement itself; the condition of each is the
// statement's own, in parentheses, and "<table>.COD_EMPR IN (...)" for a
// table with a company column. Throws EDatabaseError, in Spanish, for an
// UPDATE or DELETE the server cannot confine: no table of the schema after
// the verb, anything but WHERE after the table (DELETE) or SET (UPDATE), an
// UPDATE ... FROM, an assignment to COD_EMPR, or unbalanced parentheses.
QStringList expand(const QString &statement, const Companies &companies);

// An EjecutarSQL array (each statement followed by its parameter's value when
// it names one) with every group statement expanded; the value follows each
// expanded statement that names the parameter.
QVariantList expandAll(const QVariantList &statements, const Companies &companies);

} // namespace GroupStatement
