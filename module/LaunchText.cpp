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
// double quotes (blanks included).
QStringList Tokens(QString rest)
{
    QStringList tokens;
    rest = RecortarBlancos(rest);
    while (!rest.isEmpty()) {
        if (rest.at(0) == QLatin1Char('"')) {
            const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
            if (close < 0) {
                // An unclosed quote: an empty token, and scanning goes on after it.
                tokens << QString();
                rest = RecortarBlancos(rest.mid(1));
                continue;
            }
            tokens << RecortarBlancos(rest.mid(1, close - 1));
            rest = RecortarBlancos(rest.mid(close + 1));
            continue;
        }
        qsizetype i = 0;
        while (i < rest.size() && rest.at(i) != QLatin1Char(' ') && rest.at(i) != QLatin1Char('"'))
            ++i;
        if (i >= rest.size()) {
            // The rest is one word.
            tokens << RecortarBlancos(rest);
            break;
        }
        if (rest.at(i) == QLatin1Char(' ')) {
            tokens << RecortarBlancos(rest.left(i));
            rest = RecortarBlancos(rest.mid(i));
            continue;
        }
        // A quote inside a word ends the word; the quoted text follows it.
        tokens << RecortarBlancos(rest.left(i));
        rest = rest.mid(i);
    }
    return tokens;
}

} // namespace

QString ExtraerCondicion(const QString &condition)
{
    const QStringList tokens = Tokens(condition);
    // Walking from the last token to the first, every token that begins with
    // AND replaces the result: the first one in reading order wins.
    QString result;
    for (qsizetype i = tokens.size() - 1; i >= 0; --i) {
        if (tokens.at(i).toUpper().startsWith(QLatin1String("AND")))
            result = tokens.at(i);
    }
    return result;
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
