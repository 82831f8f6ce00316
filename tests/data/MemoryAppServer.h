/*
 * Each data call first records what it received, then checks its whole-call fault, and only then
 * touches the tables, so a test can still see a call that failed. Updates run row by row on a copy
 * of the table through applyRow, which finds its row with keyMatches; the copy replaces the table
 * only if the error limit is not passed. A test fills tables before opening a dataset and may
 * change the public members between calls to decide what happens next.
 */
#pragma once
// An in-memory application server for the engine's tests: providers are
// tables held in memory; applying finds rows by their key fields and by the
// original values of the changed columns, as the real server does, and rows
// can be made to fail on purpose.

#include "data/AppServer.h"
#include "platform/Exceptions.h"

#include <QStringList>

#include <functional>
#include <map>

class MemoryAppServer : public IAppServer {
public:
    // Each row holds one value per entry of fields, in the same order, because both are indexed
    // with the same number.
    struct Table {
        std::vector<FieldDef> fields;
        std::vector<Row> rows;
    };
    std::map<QString, Table> tables;

    // What the client sent.
    QStringList commands;
    std::vector<ParamList> params;
    std::vector<Delta> deltas;
    int getCount = 0;
    // Faults to inject: a whole-call failure, or a message for rows whose
    // first column equals a value.
    QString failGetRecords;
    QString failApply;
    // The key comes from the original row for deletes and from the current row otherwise. An empty
    // message lets the row through to applyRow.
    std::map<qint64, QString> rejectKey;
    std::function<Variant(const QString &, VariantArray &)> onCall;

    // Creates an empty table for an unknown provider, after which GetRecords no longer throws for
    // it.
    Table &table(const QString &provider) { return tables[provider]; }

    DataPacket GetRecords(const QString &provider, const QString &commandText, const ParamList &p) override
    {
        ++getCount;
        commands << commandText;
        params.push_back(p);
        if (!failGetRecords.isEmpty())
            throw Exception(failGetRecords);
        const auto it = tables.find(provider);
        if (it == tables.end())
            throw Exception(QStringLiteral("Provider '%1' not found").arg(provider));
        return DataPacket{it->second.fields, it->second.rows};
    }

    ReconcileErrors ApplyUpdates(const QString &provider, const QString &commandText, const Delta &delta,
                                 int maxErrors) override
    {
        commands << commandText;
        deltas.push_back(delta);
        if (!failApply.isEmpty())
            throw Exception(failApply);
        Table &t = tables.at(provider);
        Table work = t;
        ReconcileErrors errors;
        for (std::size_t i = 0; i < delta.rows.size(); ++i) {
            const DeltaRow &d = delta.rows[i];
            QString message;
            const Row &probe = d.kind == TUpdateKind::ukDelete ? d.original : d.current;
            if (!probe.empty()) {
                const auto rejected = rejectKey.find(probe[0].toInt64());
                if (rejected != rejectKey.end())
                    message = rejected->second;
            }
            if (message.isEmpty())
                message = applyRow(work, delta, d);
            if (!message.isEmpty()) {
                errors.push_back(ReconcileError{int(i), d.kind, message});
                // A negative limit accepts any number of errors. With 0, one rejected row gives 1
                // > 0 and returns before work is moved into t.
                if (maxErrors >= 0 && int(errors.size()) > maxErrors)
                    return errors;   // rolled back: nothing is kept
            }
        }
        t = std::move(work);
        return errors;
    }

    Variant Call(const QString &method, VariantArray &args) override
    {
        if (onCall)
            return onCall(method, args);
        throw Exception(QStringLiteral("Method '%1' not found").arg(method));
    }

private:
    // With no key field every row matches, so a table needs one for its rows to be told apart.
    static bool keyMatches(const Table &t, const Row &row, const Row &original)
    {
        for (std::size_t c = 0; c < t.fields.size(); ++c)
            if (t.fields[c].key && !(row[c] == original[c]))
                return false;
        return true;
    }

    static QString applyRow(Table &t, const Delta &delta, const DeltaRow &d)
    {
        if (d.kind == TUpdateKind::ukInsert) {
            for (const Row &row : t.rows)
                if (keyMatches(t, row, d.current))
                    return QStringLiteral("Violation of primary key");
            t.rows.push_back(d.current);
            return QString();
        }
        for (std::size_t r = 0; r < t.rows.size(); ++r) {
            Row &row = t.rows[r];
            if (!keyMatches(t, row, d.original))
                continue;
            // A delete compares every column with its original value, a modification only the
            // columns it changed.
            for (std::size_t c = 0; c < delta.fields.size(); ++c)
                if ((d.kind == TUpdateKind::ukDelete || d.changed(c)) && !(row[c] == d.original[c]))
                    return QStringLiteral("Record changed by another user");
            if (d.kind == TUpdateKind::ukDelete)
                t.rows.erase(t.rows.begin() + long(r));
            else
                row = d.current;
            // After an erase, row no longer refers to the matched record, so the loop must not go
            // on.
            return QString();
        }
        return QStringLiteral("Record not found or changed by another user");
    }
};
