#include "server/DeltaApply.h"
#include "server/StatementError.h"
#include "server/SqliteStatementCache.h"

#include "platform/Exceptions.h"
#include "server/DataPackets.h"
#include "server/ReferenceMessages.h"
#include "server/PgClientSql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <map>
#include <optional>

namespace DeltaApply {
namespace {

struct Target {
    const Schema::Column *column;
    std::size_t field;   // index in the delta's rows
};

struct KeyValue {
    QString column;
    QVariant value;
};

class RowWriter {
public:
    RowWriter(QSqlDatabase &db, const Schema::Table &table, const Delta &delta)
        : m_db(db), m_table(table), m_engine(SqlDialect::engineOf(db))
    {
        for (std::size_t i = 0; i < delta.fields.size(); ++i)
            if (const Schema::Column *c = Schema::column(table, delta.fields[i].name)) {
                bool seen = false;
                for (const Target &t : m_targets)
                    seen = seen || t.column == c;
                if (!seen)
                    m_targets.push_back({c, i});
            }
        for (const QString &k : table.key) {
            const Target *t = target(k);
            if (t)
                m_key.push_back(*t);
            else
                m_missingKey << k;
        }
    }

    // The row's message when it is rejected, empty when it applied.
    QString apply(const DeltaRow &row)
    {
        switch (row.kind) {
        case TUpdateKind::ukInsert: return insert(row);
        case TUpdateKind::ukModify: return update(row);
        case TUpdateKind::ukDelete: return remove(row);
        }
        return QString();
    }

private:
    const Target *target(const QString &name) const
    {
        for (const Target &t : m_targets)
            if (t.column->name.compare(name, Qt::CaseInsensitive) == 0)
                return &t;
        return nullptr;
    }

    // A condition on a column's original value: a plain "=" for a key or a
    // NOT NULL column (the database can then use its indexes), the null-safe
    // comparison only where the column may hold a null.
    QString equals(const Schema::Column &c) const
    {
        if (c.required || m_table.key.contains(c.name))
            return c.name + QStringLiteral(" = ?");
        return m_engine == Engine::Postgres ? c.name + QStringLiteral(" IS NOT DISTINCT FROM ?")
                                            : c.name + QStringLiteral(" IS ?");
    }
    // Key columns shared with a detail table.
    static QString keyEquals(const QString &column) { return column + QStringLiteral(" = ?"); }

    QVariant value(const Row &row, const Target &t) const
    {
        return t.field < row.size() ? DataPackets::toDb(row[t.field], *t.column, m_engine) : QVariant();
    }

public:
    // While set, the statements of a row are kept there instead of run (they
    // go to the database together, through PgClientSql::RowPipeline).
    void record(std::vector<PgClientSql::RowStatement> *statements) { m_recording = statements; }

private:

    // Runs the statement, prepared once per apply for each text; -1 and the
    // message in `error` when it fails. `prefix` and `mustFindOne` tell a
    // recorded statement how its outcome is judged (run here, the caller
    // judges it).
    int exec(const QString &sql, const QVariantList &values, QString &error, const QString &prefix = QString(),
             bool mustFindOne = false)
    {
        if (m_recording) {
            m_recording->push_back({sql, values, prefix, mustFindOne});
            return 1;
        }
        if (m_engine == Engine::Sqlite) {
            // The connection keeps its statements from one apply to the next.
            QSqlQuery *q = SqliteStatementCache::of(m_db).query(m_db, sql, error);
            if (!q)
                return -1;
            for (int i = 0; i < values.size(); ++i)
                q->bindValue(i, values.at(i));
            if (!q->exec()) {
                error = q->lastError().databaseText().trimmed();
                if (error.isEmpty())
                    error = q->lastError().text().trimmed();
                return -1;
            }
            const int affected = q->numRowsAffected();
            // Kept for the next apply, holding nothing meanwhile.
            q->finish();
            return affected;
        }
        auto found = m_prepared.find(sql);
        bool prepared = found != m_prepared.end();
        if (!prepared) {
            found = m_prepared.emplace(sql, QSqlQuery(m_db)).first;
            prepared = found->second.prepare(sql);
        }
        QSqlQuery &q = found->second;
        if (!prepared || [&] {
                for (int i = 0; i < values.size(); ++i)
                    q.bindValue(i, values.at(i));
                return !q.exec();
            }()) {
            error = q.lastError().databaseText().trimmed();
            if (error.isEmpty())
                error = q.lastError().text().trimmed();
            return -1;
        }
        return q.numRowsAffected();
    }

    QString keyMissing() const
    {
        return QStringLiteral("Los datos no traen la clave de %1 (%2): no se encuentra el registro")
            .arg(m_table.name, m_missingKey.join(QStringLiteral(", ")));
    }

public:
    static QString notFound()
    {
        return QStringLiteral("Otro usuario cambió o eliminó el registro después de que usted lo leyó: "
                              "actualice los datos y vuelva a intentarlo");
    }

private:
    QString insert(const DeltaRow &row)
    {
        QStringList cols, marks;
        QVariantList values;
        try {
            for (const Target &t : m_targets) {
                const QVariant v = value(row.current, t);
                if (t.column->type == ColType::Identity && v.isNull())
                    continue;
                cols << t.column->name;
                marks << QStringLiteral("?");
                values << v;
            }
        } catch (const Exception &e) {
            return e.message();
        }
        if (cols.isEmpty())
            return QStringLiteral("El registro no trae ninguna columna de %1").arg(m_table.name);
        QString error;
        exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(m_table.name, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
             values, error);
        return error;
    }

    QString update(const DeltaRow &row)
    {
        if (!m_missingKey.isEmpty())
            return keyMissing();
        QStringList sets, where;
        QVariantList setValues, whereValues;
        try {
            for (const Target &t : m_targets) {
                if (!row.changed(t.field) || t.column->type == ColType::Identity)
                    continue;
                sets << t.column->name + QStringLiteral(" = ?");
                setValues << value(row.current, t);
                if (!m_table.key.contains(t.column->name)) {
                    where << equals(*t.column);
                    whereValues << value(row.original, t);
                }
            }
            if (sets.isEmpty())
                return QString();
            for (const Target &k : m_key) {
                where.prepend(equals(*k.column));
                whereValues.prepend(value(row.original, k));
            }
        } catch (const Exception &e) {
            return e.message();
        }
        QString error;
        const int n = exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                               .arg(m_table.name, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))),
                           setValues + whereValues, error, QString(), true);
        if (n < 0)
            return error;
        return n == 1 ? QString() : notFound();
    }

    QString remove(const DeltaRow &row)
    {
        if (!m_missingKey.isEmpty())
            return keyMissing();
        QStringList where;
        QVariantList values;
        std::vector<KeyValue> key;
        try {
            for (const Target &k : m_key) {
                key.push_back({k.column->name, value(row.original, k)});
                where << equals(*k.column);
                values << key.back().value;
            }
            for (const Target &t : m_targets) {
                if (m_table.key.contains(t.column->name))
                    continue;
                where << equals(*t.column);
                values << value(row.original, t);
            }
        } catch (const Exception &e) {
            return e.message();
        }
        // The row's details go first; when the row itself is then not found,
        // the row's savepoint takes them back.
        QString error = removeDetails(m_table.name, key);
        if (!error.isEmpty())
            return error;
        const int n = exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table.name, where.join(QStringLiteral(" AND "))),
                           values, error, QString(), true);
        if (n < 0)
            return error;
        return n == 1 ? QString() : notFound();
    }

    // Deletes the rows the owner's row owns, in every table below it, the
    // deepest first. `key`: the owner row's key; a detail's rows are those
    // equal to it on the columns they share. Empty when done, else the message.
    QString removeDetails(const QString &owner, const std::vector<KeyValue> &key)
    {
        for (const Schema::Detail *detail : Schema::detailsOf(owner)) {
            std::vector<KeyValue> shared;
            QStringList where;
            QVariantList values;
            for (const KeyValue &k : key)
                if (detail->sharedKey.contains(k.column, Qt::CaseInsensitive)) {
                    shared.push_back(k);
                    where << keyEquals(k.column);
                    values << k.value;
                }
            QString error = removeDetails(detail->table, shared);
            if (!error.isEmpty())
                return error;
            if (exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(detail->table, where.join(QStringLiteral(" AND "))),
                     values, error, detail->table + QStringLiteral(": ")) < 0)
                return QStringLiteral("%1: %2").arg(detail->table, error);
        }
        return QString();
    }

    QSqlDatabase &m_db;
    const Schema::Table &m_table;
    Engine m_engine;
    std::vector<Target> m_targets;
    std::vector<Target> m_key;
    QStringList m_missingKey;
    // Statements of this apply by their text. A statement that failed stays
    // until the transaction ends (PostgreSQL frees it only then).
    std::map<QString, QSqlQuery> m_prepared;
    std::vector<PgClientSql::RowStatement> *m_recording = nullptr;
};

// The number of the open transaction (PostgreSQL), for asking later
// whether it committed.
qint64 transactionNumber(QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT txid_current()")) || !q.next())
        throw EDatabaseError(QStringLiteral("Cannot read the transaction's number: %1").arg(q.lastError().text()));
    return q.value(0).toLongLong();
}

void plain(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        StatementError::raise(q.lastError().text(), sql);
}

} // namespace

ReconcileErrors apply(QSqlDatabase &db, const Schema::Table &table, const Delta &delta, int maxErrors)
{
    return apply(db, table, delta, maxErrors, RowGuard());
}

ReconcileErrors apply(QSqlDatabase &db, const Schema::Table &table, const Delta &delta, int maxErrors,
                      const RowGuard &guard)
{
    return apply(db, table, delta, maxErrors, guard, Control());
}

ReconcileErrors apply(QSqlDatabase &db, const Schema::Table &table, const Delta &delta, int maxErrors,
                      const RowGuard &guard, const Control &control)
{
    const auto stopIfAsked = [&] {
        if (control.stop && control.stop())
            throw EDatabaseError(QStringLiteral("The apply was stopped before its commit"));
    };
    ReconcileErrors errors;
    if (delta.rows.empty())
        return errors;
    RowWriter writer(db, table, delta);
    if (!db.transaction())
        throw EDatabaseError(QStringLiteral("Cannot start a transaction: %1").arg(db.lastError().text()));
    // On PostgreSQL each row takes one round trip (libpq's pipeline mode).
    std::optional<PgClientSql::RowPipeline> pipeline;
    if (PgClientSql::available(db))
        pipeline.emplace(db);
    try {
        for (std::size_t i = 0; i < delta.rows.size(); ++i) {
            stopIfAsked();
            if (guard) {
                QString refusal = guard(delta.rows[i]);
                if (!refusal.isEmpty()) {
                    errors.push_back(ReconcileError{int(i), delta.rows[i].kind, std::move(refusal)});
                    if (maxErrors >= 0 && int(errors.size()) > maxErrors) {
                        db.rollback();
                        return errors;
                    }
                    continue;
                }
            }
            QString message;
            if (pipeline) {
                // The row's statements are built first, then sent in one
                // round trip with the savepoints around them.
                std::vector<PgClientSql::RowStatement> statements;
                writer.record(&statements);
                message = writer.apply(delta.rows[i]);
                writer.record(nullptr);
                if (message.isEmpty() && !statements.empty())
                    message = pipeline->row(statements, RowWriter::notFound());
                if (message.isEmpty())
                    continue;
                pipeline->undoFailedRow();
            } else {
                plain(db, QStringLiteral("SAVEPOINT zelta_row"));
                message = writer.apply(delta.rows[i]);
                if (message.isEmpty()) {
                    plain(db, QStringLiteral("RELEASE SAVEPOINT zelta_row"));
                    continue;
                }
                // An interrupted SQLite statement has rolled the whole
                // transaction back already: no savepoint to go back to.
                stopIfAsked();
                plain(db, QStringLiteral("ROLLBACK TO SAVEPOINT zelta_row"));
                plain(db, QStringLiteral("RELEASE SAVEPOINT zelta_row"));
            }
            stopIfAsked();
            errors.push_back(ReconcileError{int(i), delta.rows[i].kind,
                                            ReferenceMessages::explain(db, table, delta, delta.rows[i], message)});
            if (maxErrors >= 0 && int(errors.size()) > maxErrors) {
                db.rollback();
                return errors;
            }
        }
        if (pipeline)
            pipeline->finish();
        stopIfAsked();
        const qint64 transaction = control.resolveCommit && pipeline ? transactionNumber(db) : 0;
        if (!db.commit()) {
            const QString message = QStringLiteral("Cannot commit the changes: %1").arg(db.lastError().text());
            if (transaction > 0)
                throw ECommitInDoubt(message, transaction, errors);
            throw EDatabaseError(message);
        }
    } catch (...) {
        db.rollback();
        throw;
    }
    return errors;
}

} // namespace DeltaApply
