/*
 * Names the two supported engines and converts values on their way to and from the database
 * according to the column type. Dates are written as text on both engines, and dateTimeText and
 * parseDateTime are the two directions of that format. Going in, a value that does not convert
 * raises EConvertError; coming out, the conversions here raise nothing.
 */
#include "server/SqlDialect.h"

#include "platform/Exceptions.h"

#include <QSqlDatabase>
#include <QSqlDriver>

namespace SqlDialect {

QString engineName(Engine engine)
{
    return engine == Engine::Postgres ? QStringLiteral("PG") : QStringLiteral("SQLITE");
}

QString driverName(Engine engine)
{
    return engine == Engine::Postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

Engine engineOf(const QSqlDatabase &db)
{
    const QString driver = db.driverName();
    if (driver == QLatin1String("QPSQL"))
        return Engine::Postgres;
    if (driver == QLatin1String("QSQLITE"))
        return Engine::Sqlite;
    throw EDatabaseError(QStringLiteral("Unsupported database driver: %1").arg(driver));
}

QString dateTimeText(const QDateTime &value)
{
    const QTime t = value.time();
    // Midnight is written as the date alone, and milliseconds are not looked at, so half a second
    // past midnight is also written that way.
    if (t.hour() == 0 && t.minute() == 0 && t.second() == 0)
        return value.date().toString(QLatin1String(kDateQtFormat));
    return value.toString(QLatin1String(kDateTimeQtFormat));
}

QDateTime parseDateTime(const QString &text)
{
    const QString s = text.trimmed();
    // Ten characters are read as a date at midnight. Longer text is cut to 19 characters, which
    // drops a fraction of a second, and the full text is tried as ISO only if that fails.
    // Unreadable text gives an invalid QDateTime, which the caller must test.
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, QLatin1String(kDateQtFormat));
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    QDateTime dt = QDateTime::fromString(s.left(19), QLatin1String(kDateTimeQtFormat));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    return dt;
}

QVariant toDb(const QVariant &value, ColType type, Engine engine)
{
    Q_UNUSED(engine);
    // Must come before the conversions, which could turn a null into 0 or an empty text.
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (type) {
    case ColType::DateTime: {
        QDateTime dt;
        switch (value.typeId()) {
        case QMetaType::QDateTime: dt = value.toDateTime(); break;
        case QMetaType::QDate: dt = QDateTime(value.toDate(), QTime(0, 0)); break;
        default: dt = parseDateTime(value.toString()); break;
        }
        // Empty text ends here too; only a null value stands for no date.
        if (!dt.isValid())
            throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(value.toString()));
        return dateTimeText(dt);
    }
    case ColType::SmallInt:
    case ColType::Integer:
    case ColType::Identity: {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
        return n;
    }
    case ColType::Float: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
        return d;
    }
    case ColType::Blob:
        return value.toByteArray();
    case ColType::Text:
    case ColType::Memo:
        return value.toString();
    }
    return value;
}

QVariant fromDb(const QVariant &value, ColType type)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (type) {
    case ColType::DateTime:
        // The value may arrive as a date-time, a date or text, and each form ends as a QDateTime.
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        if (value.typeId() == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        return parseDateTime(value.toString());
    case ColType::SmallInt:
    case ColType::Integer:
    case ColType::Identity:
        // No success flag is tested, so text that is not a number reads as 0, where toDb would
        // throw.
        return value.toInt();
    case ColType::Float:
        return value.toDouble();
    case ColType::Blob:
        return value.toByteArray();
    case ColType::Text:
    case ColType::Memo:
        return value.toString();
    }
    return value;
}

} // namespace SqlDialect
