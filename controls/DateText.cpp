/*
 * Converts between date texts and calendar days with the short date format, using one sentinel
 * text for a cancelled choice, which is recognised only by an exact match.
 */
#include "controls/DateText.h"

#include "platform/SysUtils.h"

namespace {
constexpr int kMaxDateText = 255;
}

QString FechaDesconocida()
{
    return QStringLiteral("Unknown");
}

QString CalendarInitialText(const QString &text, const QDate &today)
{
    // Cut before the tests, so a longer text comes back as its first 255 characters.
    const QString initial = text.left(kMaxDateText);
    if (initial.isEmpty() || initial == FechaDesconocida())
        return FormatDateTime(FormatSettings().ShortDateFormat, today);
    return initial;
}

QDate CalendarStartDate(const QString &text, const QDate &today)
{
    QDate date;
    return TryStrToDate(text, date) && date.isValid() ? date : today;
}

QString CalendarResultText(bool accepted, const QDate &chosen)
{
    return accepted ? FormatDateTime(FormatSettings().ShortDateFormat, chosen) : FechaDesconocida();
}

bool DateButtonWritesField(bool autoEdit, TDataSetState state)
{
    return autoEdit || state == dsInsert;
}
