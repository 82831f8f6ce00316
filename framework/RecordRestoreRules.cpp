/*
 * Finds deleted records and the rows deleted with them in a list of changes, and converts between
 * history text, key text and field values. deletedRecords and deletedWith rank changes by number,
 * so they take them in any order, while ofTable and ofCompany filter and keep the order given.
 * keyText writes the form that keyParts splits again, and ofCompany and keyCaption rest on
 * keyParts. The last functions build the texts shown to the user.
 */
#include "framework/RecordRestoreRules.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace RecordRestore {
namespace {

using RecordHistory::Change;

QList<Change> inOrder(QList<Change> changes)
{
    std::sort(changes.begin(), changes.end(), [](const Change &a, const Change &b) { return a.number < b.number; });
    return changes;
}

} // namespace

QList<DeletedRecord> deletedRecords(const QList<Change> &changes)
{
    // Keeps the highest-numbered change of each key. The table is not compared, so the list should
    // hold the changes of one table.
    QHash<QString, Change> last;
    for (const Change &c : changes) {
        auto it = last.find(c.key);
        if (it == last.end() || it->number < c.number)
            last.insert(c.key, c);
    }
    QList<Change> deletes;
    // A record that was inserted again after its delete has a later change, so it is not offered.
    for (const Change &c : std::as_const(last))
        if (c.operation == QLatin1Char('D'))
            deletes << c;
    // The hash has no useful order; sorting by falling number puts the latest delete first.
    std::sort(deletes.begin(), deletes.end(), [](const Change &a, const Change &b) { return a.number > b.number; });
    QList<DeletedRecord> out;
    for (const Change &c : deletes)
        out << DeletedRecord{c.key, c.when, c.user, c.before};
    return out;
}

QList<Change> deletedWith(const QList<Change> &changes, const QString &key)
{
    // Rows deleted along with a record are taken to stand right before its own delete in the
    // numbering. With 7 deleting "A=1|B=1", 8 deleting "A=1|B=2" and 9 deleting "A=1", the key
    // "A=1" gives 7 and 8.
    const QList<Change> ordered = inOrder(changes);
    qsizetype own = -1;
    for (qsizetype i = 0; i < ordered.size(); ++i)
        if (ordered.at(i).key == key)
            own = i;
    // The record's last change must be its delete; an unknown key or a record that exists again
    // gives an empty list.
    if (own < 0 || ordered.at(own).operation != QLatin1Char('D'))
        return {};
    const QDateTime at = ordered.at(own).when;
    const QString table = ordered.at(own).table;
    QList<Change> out;
    // Walks back from the record's delete and stops at the first change that does not fit, so an
    // older, separate delete of an owned row is not picked up.
    for (qsizetype i = own - 1; i >= 0; --i) {
        const Change &c = ordered.at(i);
        // A row of another table may share the record's key (one row per record).
        if (c.operation != QLatin1Char('D') || !belongsTo(c.key, key) || (c.key == key && c.table == table))
            break;
        // A delete more than 60 seconds before the record's own counts as a separate action. When
        // either time is missing, the test is skipped.
        if (c.when.isValid() && at.isValid() && c.when.secsTo(at) > 60)
            break;
        // The walk goes backwards, so prepending keeps the result in rising order.
        out.prepend(c);
    }
    return out;
}

QList<Change> ofTable(const QList<Change> &changes, const QString &table)
{
    QList<Change> out;
    for (const Change &c : changes)
        if (c.table.compare(table, Qt::CaseInsensitive) == 0)
            out << c;
    return out;
}

QList<Change> ofCompany(const QList<Change> &changes, int company)
{
    QList<Change> out;
    const QString code = QString::number(company);
    for (const Change &c : changes) {
        // A key without COD_EMPR belongs to no particular company and is kept.
        bool same = true;
        for (const auto &[column, value] : keyParts(c.key))
            if (column.compare(QLatin1String("COD_EMPR"), Qt::CaseInsensitive) == 0)
                same = value == code;
        if (same)
            out << c;
    }
    return out;
}

QList<QPair<QString, QString>> keyParts(const QString &key)
{
    QList<QPair<QString, QString>> out;
    if (key.isEmpty())
        return out;
    for (const QString &part : key.split(QLatin1Char('|'))) {
        // Only the first '=' separates, so "A=x=y" gives the column A with the value "x=y". A part
        // without '=' becomes a column with an empty value.
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            out << qMakePair(part, QString());
        else
            out << qMakePair(part.left(eq), part.mid(eq + 1));
    }
    return out;
}

QString keyText(const QStringList &columns, const QList<Variant> &values)
{
    QStringList parts;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // A missing or null value still writes its part, as in "COD_EMPR=1|RMT_SIND=", so there is
        // one part for each column.
        const Variant v = i < values.size() ? values.at(i) : Variant();
        QString text;
        if (v.type() == Variant::Type::Double) {
            const double d = v.toDouble();
            // A key held as a double must read like a whole number: 5.0 gives "5", not "5.0".
            text = QString::number(d, 'g', 15);
        } else if (!v.isNull()) {
            text = v.toString();
        }
        parts << columns.at(i).toUpper() + QLatin1Char('=') + text;
    }
    return parts.join(QLatin1Char('|'));
}

bool belongsTo(const QString &key, const QString &owner)
{
    // The added '|' makes the match end at a whole part: "RMT_SIND=5" owns "RMT_SIND=5|NUM=1" but
    // not "RMT_SIND=50".
    return key == owner || key.startsWith(owner + QLatin1Char('|'));
}

bool isStampOrCompany(const QString &column)
{
    static const QStringList columns{QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA"),
                                     QStringLiteral("COD_EMPR")};
    return columns.contains(column.toUpper());
}

Variant fieldValue(TFieldType type, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return Variant();
    switch (type) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
        if (value.typeId() == QMetaType::QDateTime)
            return Variant(value.toDateTime());
        QString text = value.toString().trimmed();
        // Brings "2024-03-05 14:30:00" into the ISO form with a T, so both separators are read
        // alike.
        text.replace(QLatin1Char(' '), QLatin1Char('T'));
        QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
        // When the whole text cannot be read, its first ten characters are tried as a date at
        // midnight; if that fails too, the field gets null.
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(text.left(10), Qt::ISODate), QTime(0, 0));
        return dt.isValid() ? Variant(dt) : Variant();
    }
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic: {
        QString text = value.toString();
        // PostgreSQL writes binary values as hex after a "\x" prefix, which is not part of the
        // data: "\x0A1B" gives the two bytes 0A and 1B.
        if (text.startsWith(QLatin1String("\\x")))
            text = text.mid(2);
        return Variant(QByteArray::fromHex(text.toLatin1()));
    }
    case TFieldType::ftSmallint:
        return Variant(qint16(value.toInt()));
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
        return Variant(value.toInt());
    case TFieldType::ftLargeint:
        return Variant(value.toLongLong());
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return Variant(value.toDouble());
    case TFieldType::ftBoolean:
        return Variant(value.toBool());
    default:
        return Variant(value.toString());
    }
}

QString operationText(QChar operation)
{
    switch (operation.unicode()) {
    case 'I': return QStringLiteral("Creación");
    case 'U': return QStringLiteral("Modificación");
    case 'D': return QStringLiteral("Borrado");
    // An unknown code is shown as it is, not hidden.
    default: return QString(operation);
    }
}

QString keyCaption(const QString &key, const QHash<QString, QString> &labels, bool withCompany)
{
    QStringList parts;
    for (const auto &[column, value] : keyParts(key)) {
        // Without withCompany, "COD_EMPR=1|RMT_SIND=5" with the label "Número" for RMT_SIND reads
        // "Número 5"; a column without a label shows its own name.
        if (!withCompany && column.compare(QLatin1String("COD_EMPR"), Qt::CaseInsensitive) == 0)
            continue;
        parts << labels.value(column.toUpper(), column) + QLatin1Char(' ') + value;
    }
    return parts.join(QStringLiteral(", "));
}

QString windowTitle(const QString &screen, const QString &recordCaption)
{
    QString title = QStringLiteral("Historial");
    // An empty part is left out together with its dash, so the title never ends in one.
    if (!screen.isEmpty())
        title += QStringLiteral(" - ") + screen;
    if (!recordCaption.isEmpty())
        title += QStringLiteral(" - ") + recordCaption;
    return title;
}

QString restoreRefusedHint()
{
    return QStringLiteral("Para restaurar un registro necesita el permiso de adicionar en esta pantalla; "
                          "pídalo al administrador.");
}

QString detailChoice(const QString &caption, int rows)
{
    // Only 1 takes the singular: "(1 fila)", but "(0 filas)" and "(3 filas)".
    return QStringLiteral("%1 (%2 %3)").arg(caption).arg(rows).arg(rows == 1 ? QStringLiteral("fila")
                                                                             : QStringLiteral("filas"));
}

QString notThenText()
{
    return QStringLiteral("El registro no existía en esa fecha. Elija una fecha posterior a su creación.");
}

QString restoredText(const QString &recordCaption)
{
    return QStringLiteral("Registro restaurado: %1.").arg(recordCaption);
}

QString notFoundText(const QString &typed)
{
    return QStringLiteral("No hay un registro borrado con la clave \"%1\". Revise la clave o elíjalo de la lista "
                          "de borrados.")
        .arg(typed);
}

} // namespace RecordRestore
