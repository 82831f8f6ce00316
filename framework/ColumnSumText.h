#pragma once
// The column sum's rules apart from the widgets: which fields can be summed,
// the query that sums a column over the screen's own query, and the message
// that shows the result.

#include "data/DB.h"

#include <QString>

namespace ColumnSumText {

// The refusal for a field that holds no number.
QString NotApplicableMessage();

// Small integers, integers and floats are summed; every other type is refused.
bool Summable(TFieldType type);

// " SELECT sum(<field>)" followed by the query from its first "from" (lower
// case, else the first "FROM", else the first in any case) to the end, less
// its final ORDER BY (an aggregate has no rows to order, and PostgreSQL
// refuses an order on a column it does not group by).
QString SumSql(const QString &commandText, const QString &fieldName);
// The text less its last ORDER BY clause outside quotes and parentheses.
QString WithoutOrder(const QString &tail);

// The field's label, " : " and the sum in the pattern "#,###.##".
QString SumMessage(const QString &displayLabel, double sum);

} // namespace ColumnSumText
