#pragma once
// A row the database refused, told to the user in Spanish with what to do
// about it: a reference between tables it would break (Schema::references():
// which row it names that does not exist, or which rows name the row that
// was to be deleted), a required column left empty, or a key that another
// row has already. The server knows no display labels: a column the text
// cannot name otherwise is named as the schema does, and the client puts
// the field's label in its place.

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

// Whether the database's text tells of a required column left empty
// (SQLite's "NOT NULL constraint failed", PostgreSQL's 23502), or of a key
// that another row has already (SQLite's "UNIQUE constraint failed",
// PostgreSQL's 23505).
bool isRequiredError(const QString &databaseText);
bool isDuplicateError(const QString &databaseText);

// The columns the database's text names, as `table` names them ("FEC_NOMB"
// for SQLite's "BP_SINDN.FEC_NOMB" and PostgreSQL's "fec_nomb"): the column
// left empty, or the columns of the key another row has; empty when the text
// names none.
QStringList columnsNamed(const Schema::Table &table, const QString &databaseText);

// A required column left empty.
QString required(const QString &column);
// A key that another row has already: its columns with their values
// ("COD_EMPL 1010000097"), those the user chose.
QString duplicate(const QStringList &columnsWithValues);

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
// refused with `databaseText`: the Spanish explanation of a required column
// left empty or of a key another row has; of a reference, when `query` finds
// the rows at fault; else `databaseText`.
QString explain(const Schema::Table &table, const Delta &delta, const DeltaRow &row, const QString &databaseText,
                const Query &query);
// The same, with the lookups run on the apply's connection (inside its
// transaction, after the row's changes were rolled back).
QString explain(QSqlDatabase &db, const Schema::Table &table, const Delta &delta, const DeltaRow &row,
                const QString &databaseText);

} // namespace ReferenceMessages
