#pragma once
// Text rules of the module's load entry: the launch condition the host passes,
// the client version and date, and the two text helpers the master form uses
// when it reads the workflow markers of the launch condition.

#include <QString>

// Reduces the host's launch condition to the one token that begins with "AND"
// (any case). A condition in double quotes survives whole; unquoted text is
// cut at its spaces. No such token gives an empty condition.
QString ExtraerCondicion(const QString &condition);

struct VersionCliente {
    QString version;
    QString fecha;
};
// Splits "version;date" at the first ";"; text after a second ";" is dropped.
VersionCliente SepararVersion(const QString &text);

// True when the trimmed text is not empty and every character of the untrimmed
// text is a number character (a decimal digit or any other Unicode number).
bool EsTextoNumerico(const QString &text);

// 1-based position of the n-th occurrence of `search` in `text`, each search
// starting one character after the start of the previous find; 0 when n <= 0,
// when either text is empty or when there are fewer than n occurrences.
int PosicionEnesima(const QString &search, const QString &text, int n);

// True for the space and every control character (the white space of the
// launch-condition rules).
inline bool EsBlanco(QChar c) { return c.unicode() <= 32 || (c.unicode() >= 127 && c.unicode() < 160); }
// Trims white space as EsBlanco defines it.
QString RecortarBlancos(const QString &text);
