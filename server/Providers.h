#pragma once
// The providers the client datasets name: which SQL each runs and which table
// it applies changes to.

#include <QString>
#include <QStringList>
#include <vector>

namespace Providers {

struct Provider {
    QString name;
    // Empty: the client's command text is run (one SELECT). Otherwise the
    // provider's own query, filled from the parameters; the command text is
    // ignored.
    QString query;
    // The table changes go to. Empty: the one table the command text reads.
    QString table;
    // Whether the provider applies deltas at all.
    bool applies = true;
};

// Every provider, in the order of the contract.
const std::vector<Provider> &all();
// The provider of that name (ignoring case), or null.
const Provider *find(const QString &name);

// The schema tables the text names (outside quoted text and comments), each
// once, in order of first appearance, upper case.
QStringList tablesNamed(const QString &sql);

// Tables no client may change through a provider or a statement: the users,
// their companies and their rights.
bool isProtectedTable(const QString &table);

// Columns never sent to a client (the password hashes).
bool isHiddenColumn(const QString &column);

// The SQL a GetRecords runs for the provider and the command text. Throws
// EDatabaseError for an empty text, a text longer than `maxLength`, more than
// one statement, a statement that is not a SELECT, or one that names a hidden
// column.
QString readSql(const Provider &provider, const QString &commandText, int maxLength);

// The table an ApplyUpdates changes. Throws EDatabaseError when the provider
// does not apply, when a command text reads several tables or none, or when
// the table is protected.
QString applyTable(const Provider &provider, const QString &commandText);

} // namespace Providers
