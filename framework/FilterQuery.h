#pragma once
// How both quick filters of the master form rebuild the main dataset's query:
// the alias the query gives its main table, and the new query text composed
// from the base query kept at the last change of company, so that the base
// query's own conditions survive and the company condition stays in force.

#include <QString>

namespace FilterQuery {

// The alias of the main table in the query's FROM list (after the first
// "FROM", before any "WHERE", upper case, split at commas): the text after the
// first blank of the first item that holds the table's name and a blank.
// Empty when no item qualifies.
QString MainTableAlias(const QString &commandText, const QString &mainTable);

struct TComposition {
    QString base;        // the base query (gStSqlBase)
    QString conditions;  // the filter's WHERE clause (may be empty)
    QString order;       // the filter's ORDER BY (may be empty)
    QString company;     // the company code as decimal text
    QString alias;       // the main table's alias (may be empty)
};

// The new query text: the head of the base query, a blank, the conditions, a
// blank and the order. A base query without WHERE is kept whole; one whose
// WHERE clause begins with the company condition is cut before its WHERE (the
// conditions repeat the company condition); one with other conditions before
// the company condition keeps them, and the conditions continue its WHERE
// clause without their own "WHERE".
QString Compose(const TComposition &c);

} // namespace FilterQuery
