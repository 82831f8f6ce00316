#pragma once
// A session's PostgreSQL connection that the database closed (a restart, a
// terminated backend, a dropped network): how it is noticed, how the fate of
// a commit whose answer was lost with it is learnt on a new connection, and
// what the client is told meanwhile, in words that carry nothing of the
// database's.

#include "platform/Exceptions.h"

#include <QSqlDatabase>
#include <QString>

namespace ConnectionLoss {

// A failure told in the words below, which goes to the client as it is.
ZELTA_DECLARE_ERROR(ELinkFailure, EDatabaseError, 'D')

// Whether the connection is a PostgreSQL one that is broken. Between two
// statements it first reads, without waiting, what the server sent
// meanwhile (a server that went away has closed the socket). False for any
// other engine and for a connection that was never opened.
bool broken(const QSqlDatabase &db);

enum class Outcome { Committed, RolledBack, Unknown };
// What became of the transaction numbered `transaction` (txid_current()), asked
// on another, working connection.
Outcome outcomeOf(QSqlDatabase &db, qint64 transaction);
// txid_status()'s answer as an outcome ("committed", "aborted", anything
// else unknown: a transaction still "in progress" belongs to a backend that
// has not ended yet).
Outcome outcomeOfStatus(const QString &status);

// The call in flight when the connection broke.
QString lostMessage();
// A call while the database cannot be reached.
QString unavailableMessage();
// An apply whose commit was sent when the connection broke, and nobody can
// tell yet whether it committed.
QString commitUnknownMessage();
// A call stopped on purpose (the server stops).
QString cancelledMessage();

} // namespace ConnectionLoss
