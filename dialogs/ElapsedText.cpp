/*
 * Formats seconds as clock text; whole days drop out, so 90061 seconds give "1h:01m:01s".
 */
#include "dialogs/ElapsedText.h"

#include <algorithm>

QString TiempoTranscurrido(qint64 seconds)
{
    const qint64 s = std::max<qint64>(seconds, 0);
    return QStringLiteral("%1h:%2m:%3s")
        .arg((s / 3600) % 24)
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}
