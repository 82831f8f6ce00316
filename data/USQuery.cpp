/*
 * Runs SQL statements on a Qt database connection. A change of the SQL text closes the query and
 * parses its parameters again; Prepare then binds their values for both InternalOpen, which copies
 * the whole result into memory, and ExecSQL, which reports only a row count. The database must be
 * set and open before either runs.
 */
#include "data/USQuery.h"

#include "platform/Exceptions.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

TFieldType typeOf(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Bool:
        return TFieldType::ftBoolean;
    case QMetaType::Short:
    case QMetaType::UShort:
        return TFieldType::ftSmallint;
    case QMetaType::Int:
    case QMetaType::UInt:
        return TFieldType::ftInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return TFieldType::ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float:
        return TFieldType::ftFloat;
    case QMetaType::QDate:
        return TFieldType::ftDate;
    case QMetaType::QTime:
        return TFieldType::ftTime;
    case QMetaType::QDateTime:
        return TFieldType::ftDateTime;
    case QMetaType::QByteArray:
        return TFieldType::ftBlob;
    default:
        // Column types without a case above are treated as text.
        return TFieldType::ftString;
    }
}

} // namespace

SQuery::SQuery()
{
    m_sql.OnChange = [this] {
        Close();
        m_params.ParseCommandText(m_sql.Text());
    };
}

QSqlQuery SQuery::Prepare()
{
    if (!m_db.isValid() || !m_db.isOpen())
        DatabaseError(QStringLiteral("The query has no open database connection"));
    QSqlQuery q(m_db);
    if (!q.prepare(m_sql.Text()))
        DatabaseError(q.lastError().text());
    // Binding follows prepare() because the placeholders belong to the prepared statement; a
    // parameter named "id" fills ":id".
    for (int i = 0; i < m_params.Count(); ++i)
        q.bindValue(QLatin1Char(':') + m_params[i].Name(), m_params[i].Value().toQVariant());
    return q;
}

void SQuery::InternalOpen()
{
    QSqlQuery q = Prepare();
    // Must be set before exec(). Rows are read once in order, so the driver need not cache them
    // for moving back.
    q.setForwardOnly(true);
    if (!q.exec())
        DatabaseError(q.lastError().text());
    const QSqlRecord rec = q.record();
    std::vector<FieldDef> defs;
    for (int c = 0; c < rec.count(); ++c) {
        const QSqlField f = rec.field(c);
        FieldDef d;
        d.name = f.name();
        d.type = typeOf(f);
        // Only text columns with a known length carry a size: a 40-character column gives 40, an
        // integer column 0.
        d.size = d.type == TFieldType::ftString && f.length() > 0 ? f.length() : 0;
        defs.push_back(d);
    }
    std::vector<Row> rows;
    while (q.next()) {
        Row row;
        row.reserve(defs.size());
        for (int c = 0; c < rec.count(); ++c)
            row.push_back(Variant::fromQVariant(q.value(c)));
        rows.push_back(std::move(row));
    }
    LoadRecords(std::move(defs), std::move(rows));
}

int SQuery::ExecSQL()
{
    QSqlQuery q = Prepare();
    if (!q.exec())
        DatabaseError(q.lastError().text());
    // Qt gives -1 when the driver cannot determine the count.
    m_rowsAffected = q.numRowsAffected();
    return m_rowsAffected;
}
