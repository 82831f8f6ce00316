#pragma once
// The first look at a client's SQL text, before the database reads it: a text
// with control characters outside its quoted literals is refused with a
// message the user can act on. (The database is the guard of what a
// statement may do; this check only keeps bytes out that the engines and
// their client libraries read differently, such as a NUL, after which
// PostgreSQL's client library stops reading.)

#include <QString>

namespace CommandText {

// Empty when the text may go to the database; otherwise the Spanish message.
// Blanks, tabs, line feeds and carriage returns are allowed anywhere; other
// control characters (codes 1 to 31 and 127) only inside a quoted literal
// ('...', E'...', $tag$...$tag$); NUL nowhere.
QString controlCharacterRefusal(const QString &sql);

// The quoted texts of a statement as the engines read them, for the server's
// scanners of client statements.
//
// One past the quote that closes the text whose opening quote is at `open`,
// or -1 when the statement ends first. Two quotes in a row stand for one;
// with `escapes` (an E'' text) a backslash takes the character after it.
qsizetype quotedTextEnd(const QString &sql, qsizetype open, bool escapes);
// Whether the quote at `quote` opens an E'' text: an E right before it that
// does not end a longer word.
bool opensEscapedText(const QString &sql, qsizetype quote);
// The dollar quote ($$ or $tag$) that starts at `i`; empty when none does.
QString dollarQuoteAt(const QString &sql, qsizetype i);

} // namespace CommandText
