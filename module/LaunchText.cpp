#include "module/LaunchText.h"

#include <QStringList>

QString RecortarBlancos(const QString &text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && EsBlanco(text.at(b)))
        ++b;
    while (e > b && EsBlanco(text.at(e - 1)))
        --e;
    return text.mid(b, e - b);
}

namespace {

// Cuts the condition into tokens: words separated by blanks, or texts between
// double quotes (blanks included). One pass over the text: `at` only moves on.
QStringList Tokens(const QString &condition)
{
    const QString text = RecortarBlancos(condition); // ends on a character that is not blank
    const qsizetype end = text.size();
    auto skipBlanks = [&text, end](qsizetype from) {
        while (from < end && EsBlanco(text.at(from)))
            ++from;
        return from;
    };
    QStringList tokens;
    qsizetype at = 0;
    while (at < end) {
        if (text.at(at) == QLatin1Char('"')) {
            const qsizetype close = text.indexOf(QLatin1Char('"'), at + 1);
            if (close < 0) {
                // An unclosed quote: an empty token, and scanning goes on after it.
                tokens << QString();
                at = skipBlanks(at + 1);
                continue;
            }
            tokens << RecortarBlancos(text.sliced(at + 1, close - at - 1));
            at = skipBlanks(close + 1);
            continue;
        }
        qsizetype i = at;
        while (i < end && text.at(i) != QLatin1Char(' ') && text.at(i) != QLatin1Char('"'))
            ++i;
        tokens << RecortarBlancos(text.sliced(at, i - at));
        if (i >= end)
            break; // the rest was one word
        // A space ends the word and the blanks after it go; a quote inside a
        // word ends the word, and the quoted text follows it.
        at = text.at(i) == QLatin1Char(' ') ? skipBlanks(i) : i;
    }
    return tokens;
}

} // namespace

QString ExtraerCondicion(const QString &condition)
{
    // The first token in reading order that begins with AND.
    for (const QString &token : Tokens(condition)) {
        if (token.toUpper().startsWith(QLatin1String("AND")))
            return token;
    }
    return QString();
}

VersionCliente SepararVersion(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    VersionCliente v;
    if (!parts.isEmpty())
        v.version = parts.at(0);
    if (parts.size() > 1)
        v.fecha = parts.at(1);
    return v;
}

bool EsTextoNumerico(const QString &text)
{
    if (text.trimmed().isEmpty())
        return false;
    for (const QChar c : text) {
        if (!c.isNumber())
            return false;
    }
    return true;
}

int PosicionEnesima(const QString &search, const QString &text, int n)
{
    if (n <= 0 || search.isEmpty() || text.isEmpty())
        return 0;
    qsizetype from = 0;
    qsizetype found = -1;
    for (int k = 0; k < n; ++k) {
        found = text.indexOf(search, from);
        if (found < 0)
            return 0;
        from = found + 1;
    }
    return int(found + 1);
}
