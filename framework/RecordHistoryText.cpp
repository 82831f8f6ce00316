/*
 * Turns rows of the server's history into Change values and answers questions about them. changeOf
 * builds each Change; differences then works on one change alone, while asItWas and lastValues go
 * through ofRow, which picks one key's changes and sorts them by number. valueText gives the text
 * that differences both compares and returns. No state is kept between calls.
 */
#include "framework/RecordHistoryText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace RecordHistory {
namespace {

QVariant value(const QVariantMap &row, const char *column)
{
    for (auto it = row.begin(); it != row.end(); ++it)
        if (it.key().compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

QVariantMap rowOf(const QVariant &json)
{
    QVariantMap out;
    // Null or unreadable JSON gives an empty object, hence an empty map: the empty side of an
    // insert or a delete.
    const QJsonObject o = QJsonDocument::fromJson(json.toString().toUtf8()).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        out.insert(it.key().toUpper(), it.value().toVariant());
    return out;
}

bool isStamp(const QString &column)
{
    return column == QLatin1String("ACT_USUA") || column == QLatin1String("ACT_HORA") ||
           column == QLatin1String("ACT_ESTA");
}

// The changes of one row, in the order made.
QList<Change> ofRow(const QList<Change> &changes, const QString &key)
{
    QList<Change> out;
    // Only the key is compared, so where two tables can share a key text the list must hold one
    // table's changes.
    for (const Change &c : changes)
        if (c.key == key)
            out << c;
    std::sort(out.begin(), out.end(), [](const Change &a, const Change &b) { return a.number < b.number; });
    return out;
}

} // namespace

Change changeOf(const QVariantMap &r)
{
    Change c;
    c.number = value(r, "RMT_HIST").toInt();
    c.table = value(r, "TAB_HIST").toString().toUpper();
    c.key = value(r, "CLA_HIST").toString();
    const QString op = value(r, "OPE_HIST").toString();
    // An empty operation becomes a null QChar, which equals none of 'I', 'U' and 'D'.
    c.operation = op.isEmpty() ? QChar() : op.at(0);
    c.user = value(r, "USU_HIST").toString();
    c.address = value(r, "IPS_HIST").toString();
    c.when = value(r, "FEC_HIST").toDateTime();
    c.before = rowOf(value(r, "ANT_HIST"));
    c.after = rowOf(value(r, "NUE_HIST"));
    return c;
}

QString valueText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // Fifteen significant digits hide binary rounding: 5.0 gives "5" and 0.1 + 0.2 gives
        // "0.3".
        return QString::number(d, 'g', 15);
    }
    static const QRegularExpression isoDateTime(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d)T(\\d\\d:\\d\\d:\\d\\d)$"));
    QString text = v.toString();
    const auto m = isoDateTime.match(text);
    // A time of midnight is dropped: "2024-03-05T00:00:00" becomes "2024-03-05", while
    // "2024-03-05T14:30:00" becomes "2024-03-05 14:30:00".
    if (m.hasMatch())
        text = m.captured(2) == QLatin1String("00:00:00") ? m.captured(1) : m.captured(1) + QLatin1Char(' ') + m.captured(2);
    return text;
}

QList<FieldChange> differences(const Change &change, const QHash<QString, QString> &labels)
{
    QStringList columns = change.before.keys() + change.after.keys();
    columns.sort();
    columns.removeDuplicates();
    QList<FieldChange> out;
    for (const QString &column : columns) {
        if (isStamp(column))
            continue;
        const QString before = valueText(change.before.value(column));
        const QString after = valueText(change.after.value(column));
        // The shown texts are compared, not the raw values, so null against empty text, or 5
        // against 5.0, is no change.
        if (before == after)
            continue;
        out << FieldChange{column, labels.value(column, column), before, after};
    }
    return out;
}

QVariantMap asItWas(const QList<Change> &changes, const QString &key, const QDateTime &moment)
{
    QVariantMap row;
    for (const Change &c : ofRow(changes, key)) {
        // Stopping at the first later change relies on the times rising with the numbers.
        if (c.when > moment)
            break;
        // A delete has an empty after side, so it empties the row until a later insert fills it
        // again.
        row = c.after;
    }
    return row;
}

QVariantMap lastValues(const QList<Change> &changes, const QString &key)
{
    const QList<Change> row = ofRow(changes, key);
    // A key deleted and then inserted again ends in an insert, so it gives nothing.
    if (row.isEmpty() || row.last().operation != QLatin1Char('D'))
        return {};
    return row.last().before;
}

} // namespace RecordHistory
