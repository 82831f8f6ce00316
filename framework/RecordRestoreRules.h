#pragma once
// The rules of finding and restoring deleted records from the server's
// history, as plain functions: which records of a table are deleted, which
// of a record's own rows went with it, how a key text reads and is written,
// the value a history column gives back to a field, and the texts the
// history window shows.

#include "data/AppServer.h"
#include "framework/RecordHistoryText.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace RecordRestore {

// A record whose last change is its delete.
struct DeletedRecord {
    QString key;
    QDateTime when; // of the delete
    QString user;   // who deleted it
    QVariantMap values; // its last values, by column name in upper case
};

// The deleted records among the changes of one table (any order), the
// latest delete first.
QList<DeletedRecord> deletedRecords(const QList<RecordHistory::Change> &changes);

// The deletes of the rows a record owns (keys beginning with `key` and "|")
// that went with the record's own delete (its last change of that key): the
// deletes of its rows made one after the other right before it, at most a
// minute earlier. In the order made; empty when the record's last change is
// not a delete.
QList<RecordHistory::Change> deletedWith(const QList<RecordHistory::Change> &changes, const QString &key);

// The changes of one table among others (a record's rows of another table
// may have the record's own key).
QList<RecordHistory::Change> ofTable(const QList<RecordHistory::Change> &changes, const QString &table);

// The changes of rows of one company (rows whose key has no company are
// kept): a record is restored into the company in use, so only that
// company's deleted records are offered.
QList<RecordHistory::Change> ofCompany(const QList<RecordHistory::Change> &changes, int company);

// The columns and values of a key text, in order ("COD_EMPR=1|RMT_SIND=5").
QList<QPair<QString, QString>> keyParts(const QString &key);
// The key text of values in the order of their columns: null as empty, a
// whole number without a fraction (as the database's triggers write it).
QString keyText(const QStringList &columns, const QList<Variant> &values);
// Whether `key` is a row `owner` owns (or the owner itself).
bool belongsTo(const QString &key, const QString &owner);

// The audit stamps and the company: a restored row gets them as a new row.
bool isStampOrCompany(const QString &column);

// The value a history column holds, as a field of `type` takes it: dates
// and times from either engine's text, binary values from their hexadecimal
// text (with or without PostgreSQL's "\x"), numbers and texts as they are.
Variant fieldValue(TFieldType type, const QVariant &value);

// --- texts ------------------------------------------------------------------
// "Creación", "Modificación", "Borrado".
QString operationText(QChar operation);
// A key shown to the user, its columns by their labels, the company left out
// when `withCompany` is false: "Código 5".
QString keyCaption(const QString &key, const QHash<QString, QString> &labels, bool withCompany = false);
// The window's title for a record of the screen.
QString windowTitle(const QString &screen, const QString &recordCaption);
// Why the restore button is disabled without the insert right.
QString restoreRefusedHint();
// The check box of an owned table's rows: "Cargos (2 filas)".
QString detailChoice(const QString &caption, int rows);
// What the "as it was" view says when the record did not exist then.
QString notThenText();
// The status after a restore, naming the new record.
QString restoredText(const QString &recordCaption);
// A typed key that names no deleted record.
QString notFoundText(const QString &typed);

} // namespace RecordRestore
