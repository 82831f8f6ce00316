#pragma once
// The text of a database error raised on a statement: the database's words,
// then the statement on a line of its own after "Sentencia: ", for the log and
// for the user of the in-program server. A client of the daemon gets the
// database's words alone: the server's statements are not its business.

#include "platform/Exceptions.h"

namespace StatementError {

inline const QString &marker()
{
    static const QString text = QStringLiteral("\nSentencia: ");
    return text;
}

inline QString withStatement(const QString &databaseText, const QString &sql)
{
    return databaseText + marker() + sql;
}

inline QString withoutStatement(const QString &message)
{
    const qsizetype at = message.indexOf(marker());
    return at < 0 ? message : message.left(at);
}

[[noreturn]] inline void raise(const QString &databaseText, const QString &sql)
{
    throw EDatabaseError(withStatement(databaseText, sql));
}

} // namespace StatementError
