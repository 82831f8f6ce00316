#pragma once
// A row the database refused because it would break a reference between
// tables (Schema::references()), told to the user in Spanish: which row it
// names that does not exist, or which rows name the row that was to be
// deleted, and what to do about it.

#include "data/AppServer.h"
#include "server/Schema.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

class QSqlDatabase;

namespace ReferenceMessages {

// Whether the database's text tells of a broken reference (SQLite's and
// PostgreSQL's foreign-key errors).
bool isReferenceError(const QString &databaseText);

// Rows of `table` that name a row: how many, and the validity periods they
// belong to (RMT_VIGE; empty when the table has none).
struct Users {
    QString table;
    int count = 0;
    QList<int> periods;
};

// A row of `parent` (its number and name, as the user knows it) that cannot
// be deleted (`deleting`) or have its key changed because `users` name it.
QString refused(const QString &parent, const QString &number, const QString &name, const std::vector<Users> &users,
                bool deleting = true);

// A row whose `reference` columns hold `values` (one per column), naming a
// row of the parent that does not exist.
QString missing(const Schema::Reference &reference, const QVariantList &values);

// Runs a SELECT with positional values into `rows`; false when it fails.
using Query = std::function<bool(const QString &sql, const QVariantList &values, std::vector<QVariantList> &rows)>;

// The text for `row` of `delta` (an apply to `table`) that the database
// refused with `databaseText`: the Spanish explanation when the text tells of
// a reference and `query` finds the rows at fault, else `databaseText`.
QString explain(const Schema::Table &table, const Delta &delta, const DeltaRow &row, const QString &databaseText,
                const Query &query);
// The same, with the lookups run on the apply's connection (inside its
// transaction, after the row's changes were rolled back).
QString explain(QSqlDatabase &db, const Schema::Table &table, const Delta &delta, const DeltaRow &row,
                const QString &databaseText);

} // namespace ReferenceMessages
