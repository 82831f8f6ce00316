#pragma once
// Fast loading of many rows into one table: multi-row INSERT statements with
// bound values, prepared once per batch size. The caller owns the transaction.

#include "server/Schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <vector>

class BatchInsert {
public:
    // `columns` name columns of `table` in the order of the values given to add().
    BatchInsert(QSqlDatabase db, const QString &table, const QStringList &columns);
    BatchInsert(const BatchInsert &) = delete;
    BatchInsert &operator=(const BatchInsert &) = delete;

    // Queues one row (values converted for the column types); sends a full batch.
    void add(const QVariantList &row);
    // Sends the queued rows; call before committing. Throws EDatabaseError.
    void finish();
    int rows() const { return m_total; }

private:
    void send(int rowCount);
    QString statement(int rowCount) const;

    QSqlDatabase m_db;
    Engine m_engine;
    QString m_table;
    QStringList m_columns;
    std::vector<ColType> m_types;
    int m_batchRows = 1;
    QVariantList m_pending;
    int m_pendingRows = 0;
    int m_total = 0;
    QSqlQuery m_full;
    bool m_fullPrepared = false;
};
