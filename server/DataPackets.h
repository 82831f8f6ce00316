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
// more than `maxRows` rows or its values more than `maxBytes` bytes (0: no
// limit).
DataPacket read(QSqlQuery &query, const QStringList &tables, const QString &keyTable, int maxRows,
                qint64 maxBytes = 0);

// The pieces of `read`, for results that come from elsewhere than a
// QSqlQuery. A result column's plan: where its values are, the schema column
// that describes it (null: none), its values' type as Qt names it.
struct ColumnPlan {
    int source = 0;
    const Schema::Column *column = nullptr;
    QMetaType::Type meta = QMetaType::UnknownType;
};
// The packet's fields (no rows yet) for result columns of those names and
// value types; `plans` gets one entry per field.
DataPacket layout(const QStringList &names, const std::vector<QMetaType::Type> &metas, const QStringList &tables,
                  const QString &keyTable, std::vector<ColumnPlan> &plans);
// One value of a result column as the packet carries it.
Variant value(const QVariant &v, const ColumnPlan &plan);
// Throws EDatabaseError when the packet already holds `maxRows` rows (0: no
// limit), before one more is added.
void requireRoom(const DataPacket &packet, int maxRows);
// The bytes of an answer's values, counted as they come; throws
// EDatabaseError once they pass the limit (0: no limit).
class ByteBudget {
public:
    explicit ByteBudget(qint64 maxBytes) : m_max(maxBytes) {}
    void add(qint64 bytes);
    // What one value of a packet counts: its characters or bytes, 8 for a
    // number or a date.
    static qint64 sizeOf(const Variant &value);

private:
    qint64 m_max;
    qint64 m_used = 0;
};
// Types the fields no schema column describes, by their values.
void typeComputedColumns(DataPacket &packet, const std::vector<ColumnPlan> &plans);
// A date-time in the canonical texts, or PostgreSQL's with a fraction of a
// second, read straight into the variant's stamp (no time-zone lookup);
// other texts through SqlDialect::parseDateTime, and the text itself when
// that fails.
Variant dateTimeOfText(const QString &text);
// The same for a text of `length` bytes of UTF-8.
Variant dateTimeOfText(const char *utf8, int length);

// A value of a client row as the database takes it for the column.
QVariant toDb(const Variant &value, const Schema::Column &column, Engine engine);

} // namespace DataPackets
