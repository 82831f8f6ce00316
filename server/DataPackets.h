#pragma once
// Turning query results into data packets: field definitions from the schema's
// column table (type, size, required, key) and the rows as variants.

#include "data/AppServer.h"
#include "server/Schema.h"

#include <QSqlQuery>
#include <QStringList>

namespace DataPackets {

// The client's field type of a schema column type.
TFieldType fieldTypeOf(ColType type);

// Reads every row of an executed query. A result column is described by the
// first of `tables` that has a column of its name; `keyTable` (may be empty)
// is the table the rows are applied to: only its columns carry the required
// and key flags. Columns that no table has take their type from the values.
// Hidden columns are left out. Throws EDatabaseError when the query gives
// more than `maxRows` rows (0: no limit).
DataPacket read(QSqlQuery &query, const QStringList &tables, const QString &keyTable, int maxRows);

// A value of a client row as the database takes it for the column.
QVariant toDb(const Variant &value, const Schema::Column &column, Engine engine);

} // namespace DataPackets
