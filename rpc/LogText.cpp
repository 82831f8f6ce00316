/*
 * Escapes client text one UTF-16 unit at a time for a single log field.
 */
#include "rpc/LogText.h"

QString logText(const std::string &raw, int maxChars)
{
    const QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    if (text.isEmpty())
        return QStringLiteral("-");
    QString out;
    int count = 0;
    for (const QChar c : text) {
        if (count == maxChars) {
            out += QLatin1String("...");
            break;
        }
        // Counts characters read, not written: an escape such as \x20 for a blank takes one of
        // maxChars but adds four to the line.
        ++count;
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c.isPrint() && !c.isSpace())
            out += c;
        else if (c.unicode() <= 0xFF)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}
