#pragma once
// The rules of a record's history, as plain functions over the rows of the
// server's history (GN_HISTO, read through DtsPGnHisto): one change from a
// history row, its field-by-field differences under the fields' display
// labels, the record as it was at a moment, and the last values of a deleted
// record.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace RecordHistory {

// One change of one row of one table.
struct Change {
    int number = 0; // RMT_HIST: numbers the changes in the order made
    QString table;
    QString key;       // the key text ("COD_EMPR=1|RMT_SIND=5")
    QChar operation;   // 'I', 'U' or 'D'
    QString user;
    QString address;
    QDateTime when;
    QVariantMap before; // by column name in upper case; empty for an insert
    QVariantMap after;  // empty for a delete
};

// A change from the values of a history row, by the columns' names (any
// case). The JSON's column names are taken in upper case.
Change changeOf(const QVariantMap &historyRow);

// One field that a change touched.
struct FieldChange {
    QString column;
    QString label; // the field's display label, or the column's name without one
    QString before;
    QString after;
};

// The fields whose value the change altered (for an insert, every field with
// a value; for a delete, every field that had one), in the order of the
// columns' names; the audit stamps (ACT_USUA, ACT_HORA, ACT_ESTA) are left
// out. `labels` by column name in upper case.
QList<FieldChange> differences(const Change &change, const QHash<QString, QString> &labels);

// A value as the history shows it: null as empty text, a date-time with a
// blank between date and time (each engine writes its own separator), a
// whole number without a fraction.
QString valueText(const QVariant &value);

// The values of the row of `key` at `moment`, from its changes (any order):
// those after its last change made at or before `moment`; empty when the
// row did not exist then.
QVariantMap asItWas(const QList<Change> &changes, const QString &key, const QDateTime &moment);

// The last values of a deleted row: those before its last change, when that
// change is its delete; empty otherwise.
QVariantMap lastValues(const QList<Change> &changes, const QString &key);

} // namespace RecordHistory
