#pragma once
// Applying a client's delta to one table.
//
// One transaction per apply, one savepoint per row. Inserts write the columns
// of the table that the delta carries; updates and deletes find their row by
// the table's key (as it was read) and by the original values of the columns
// they change (a delete: of every column it carries), compared with "=" (the
// null-safe comparison only for columns that may be null), each statement
// prepared once per apply. A row that no longer matches was changed or deleted by someone else since it
// was read: it is rejected, never overwritten. A delete takes with it, in the
// same savepoint, the rows the deleted row owns (`Schema::details()`, the
// deepest tables first); when the row itself is rejected they stay. Rejected
// rows are reported one by one with their message; the others are committed.
//
// maxErrors: -1 no limit. Otherwise, once more than maxErrors rows have been
// rejected the apply stops and the whole transaction is rolled back (nothing
// of the delta is kept); the rejections so far are returned, so the caller
// sees more than maxErrors of them and knows nothing was kept.

#include "data/AppServer.h"
#include "platform/Exceptions.h"
#include "server/Schema.h"

#include <QSqlDatabase>
#include <functional>

namespace DeltaApply {

// Throws EDatabaseError when the transaction cannot be opened or committed.
ReconcileErrors apply(QSqlDatabase &db, const Schema::Table &table, const Delta &delta, int maxErrors);

// Why a row may not be applied at all; empty when it may. A refused row is
// rejected with that message, counted like any other rejection, and never
// reaches the database.
using RowGuard = std::function<QString(const DeltaRow &row)>;
ReconcileErrors apply(QSqlDatabase &db, const Schema::Table &table, const Delta &delta, int maxErrors,
                      const RowGuard &guard);

// What the session tells an apply from outside its rows.
struct Control {
    // Asked before each row, after each row the database refused and before
    // the commit: true ends the apply, rolled back, with EDatabaseError (a
    // cancelled statement is then never taken for a rejected row).
    std::function<bool()> stop;
    // On PostgreSQL: a commit that fails raises ECommitInDoubt, with the
    // transaction's number, so that the caller can ask a new connection
    // whether it committed after all (the answer may be lost with the
    // connection).
    bool resolveCommit = false;
};

// The commit failed: the transaction `transaction` (txid_current()) may or
// may not have committed. `errors` are the rows rejected before the commit.
class ECommitInDoubt : public EDatabaseError {
public:
    ECommitInDoubt(QString message, qint64 transaction, ReconcileErrors errors)
        : EDatabaseError(std::move(message)), m_transaction(transaction), m_errors(std::move(errors))
    {
    }
    const char *className() const override { return "ECommitInDoubt"; }
    qint64 transaction() const { return m_transaction; }
    const ReconcileErrors &errors() const { return m_errors; }

private:
    qint64 m_transaction;
    ReconcileErrors m_errors;
};

ReconcileErrors apply(QSqlDatabase &db, const Schema::Table &table, const Delta &delta, int maxErrors,
                      const RowGuard &guard, const Control &control);

} // namespace DeltaApply
