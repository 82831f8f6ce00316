/*
 * Gathers rows for one table and writes them as INSERT statements of many rows. add converts and
 * queues values and sends a batch once it is full; finish must follow the last add, which
 * otherwise leaves a partial batch unsent. Full batches share one prepared statement, and a
 * shorter one gets its own.
 */
#include "server/BatchInsert.h"

#include "platform/Exceptions.h"

#include <QSqlError>

BatchInsert::BatchInsert(QSqlDatabase db, const QString &table, const QStringList &columns)
    : m_db(db), m_engine(SqlDialect::engineOf(db)), m_table(table), m_columns(columns), m_full(db)
{
    const Schema::Table *t = Schema::table(table);
    if (!t)
        throw EDatabaseError(QStringLiteral("Unknown table %1").arg(table));
    for (const QString &c : columns) {
        const Schema::Column *col = Schema::column(*t, c);
        if (!col)
            throw EDatabaseError(QStringLiteral("Unknown column %1.%2").arg(table, c));
        m_types.push_back(col->type);
    }
    // Rows per statement: PostgreSQL gains from long statements (fewer round
    // trips); the SQLite driver looks bound values up by position at a cost
    // that grows with their number, so its statements stay short.
    m_batchRows = qMax(1, (m_engine == Engine::Postgres ? 4000 : 300) / int(columns.size()));
}

QString BatchInsert::statement(int rowCount) const
{
    // Two columns and three rows give (?,?),(?,?),(?,?).
    QString one = QStringLiteral("(?");
    for (int i = 1; i < m_columns.size(); ++i)
        one += QStringLiteral(",?");
    one += QLatin1Char(')');
    QStringList values;
    values.reserve(rowCount);
    for (int i = 0; i < rowCount; ++i)
        values << one;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(m_table, m_columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
}

void BatchInsert::add(const QVariantList &row)
{
    if (row.size() != m_columns.size())
        throw EDatabaseError(QStringLiteral("%1: %2 values for %3 columns")
                                 .arg(m_table).arg(row.size()).arg(m_columns.size()));
    // Values lie flat, row after row, in the same order as the statement's marks, so send can bind
    // them by position.
    for (int i = 0; i < row.size(); ++i)
        m_pending << SqlDialect::toDb(row.at(i), m_types[size_t(i)], m_engine);
    // With 7 columns a batch is 4000 / 7 = 571 rows on PostgreSQL and 300 / 7 = 42 on SQLite.
    if (++m_pendingRows == m_batchRows)
        send(m_pendingRows);
}

void BatchInsert::finish()
{
    if (m_pendingRows > 0)
        send(m_pendingRows);
}

void BatchInsert::send(int rowCount)
{
    QSqlQuery partial(m_db);
    QSqlQuery *q = &partial;
    if (rowCount == m_batchRows) {
        // Prepared at the first full batch, so a small load never pays for it.
        if (!m_fullPrepared) {
            if (!m_full.prepare(statement(rowCount)))
                throw EDatabaseError(QStringLiteral("%1: %2").arg(m_table, m_full.lastError().text()));
            m_fullPrepared = true;
        }
        q = &m_full;
    } else if (!partial.prepare(statement(rowCount))) {
        throw EDatabaseError(QStringLiteral("%1: %2").arg(m_table, partial.lastError().text()));
    }
    for (int i = 0; i < m_pending.size(); ++i)
        q->bindValue(i, m_pending.at(i));
    if (!q->exec())
        throw EDatabaseError(QStringLiteral("%1: %2").arg(m_table, q->lastError().text()));
    // Reached only after success: a failed send leaves its rows pending and uncounted.
    m_total += rowCount;
    m_pending.clear();
    m_pendingRows = 0;
}
