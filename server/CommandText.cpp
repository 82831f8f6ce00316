/*
 * Scans a client's SQL text from left to right and reports the first control character to refuse,
 * with its position counted from 1. A quoted literal is jumped over whole, so what it holds is not
 * tested, and a separate search for NUL runs before the scan. The helpers take the text and a
 * position and keep no state between calls.
 */
#include "server/CommandText.h"

#include <QRegularExpression>

namespace CommandText {
namespace {

bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

bool isAllowedBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

bool isControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

QString refusal(QChar c, qsizetype at)
{
    if (c.unicode() == 0)
        return QStringLiteral("La consulta SQL tiene un carácter nulo (código 0) en la posición %1; "
                              "quítelo y envíe la consulta de nuevo")
            .arg(at + 1);
    return QStringLiteral("La consulta SQL tiene un carácter de control (código %1) en la posición %2, fuera de "
                          "un texto entre comillas; quítelo y envíe la consulta de nuevo")
        .arg(c.unicode())
        .arg(at + 1);
}

// The end (one past the closing quote) of the literal starting at `i`, or -1
// when none starts there.
qsizetype literalEnd(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    if (s.at(i) == QLatin1Char('\'')) {
        const qsizetype end = quotedTextEnd(s, i, opensEscapedText(s, i));
        // An unterminated literal reaches to the end of the text, so the scan stops there.
        return end < 0 ? n : end; // unterminated: the database refuses it
    }
    // A dollar sign right after an identifier character belongs to that word, as in a$b$, and
    // opens no literal.
    if (s.at(i) == QLatin1Char('$') && (i == 0 || !isIdentChar(s.at(i - 1)))) {
        const QString tag = dollarQuoteAt(s, i);
        if (!tag.isEmpty()) {
            const qsizetype end = s.indexOf(tag, i + tag.size());
            return end < 0 ? n : end + tag.size();
        }
    }
    return -1;
}

} // namespace

QString controlCharacterRefusal(const QString &sql)
{
    // This search comes first because the loop below jumps over literals and would miss a NUL
    // inside one.
    const qsizetype nul = sql.indexOf(QChar(0));
    if (nul >= 0)
        return refusal(QChar(0), nul);
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        const qsizetype end = literalEnd(sql, i);
        if (end > 0) {
            i = end;
            continue;
        }
        if (isControl(c) && !isAllowedBlank(c))
            return refusal(c, i);
        ++i;
    }
    return QString();
}

qsizetype quotedTextEnd(const QString &sql, qsizetype open, bool escapes)
{
    const qsizetype n = sql.size();
    qsizetype i = open + 1;
    while (i < n) {
        if (escapes && sql.at(i) == QLatin1Char('\\')) {
            // A backslash as the last character takes i past n; the loop then ends and the text
            // counts as unclosed.
            i += 2;
            continue;
        }
        if (sql.at(i) == QLatin1Char('\'')) {
            // For 'a''b' with open at 0, the pair at 2 and 3 is skipped and the quote at 5 closes
            // the text, giving 6.
            if (i + 1 < n && sql.at(i + 1) == QLatin1Char('\'')) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return -1;
}

bool opensEscapedText(const QString &sql, qsizetype quote)
{
    return quote > 0 && (sql.at(quote - 1) == QLatin1Char('E') || sql.at(quote - 1) == QLatin1Char('e')) &&
           (quote < 2 || !isIdentChar(sql.at(quote - 2)));
}

QString dollarQuoteAt(const QString &sql, qsizetype i)
{
    // \G ties the match to position i; without it the search would run on to a later dollar quote.
    // A tag cannot start with a digit, so $1$ is none.
    static const QRegularExpression tag(QStringLiteral("\\G\\$([A-Za-z_][A-Za-z0-9_]*)?\\$"));
    const QRegularExpressionMatch m = tag.match(sql, i);
    return m.hasMatch() ? m.captured(0) : QString();
}

} // namespace CommandText
