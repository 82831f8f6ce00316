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

} // namespace CommandText
