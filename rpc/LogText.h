#pragma once
// Client-given text (a provider or method name, a class asked for) as it may
// stand in one line of the daemon's log: bounded, on one line, and unable to
// pass for another field or another line.

#include <QString>

#include <string>

// At most `maxChars` characters of the UTF-8 text; a backslash, a blank,
// a control or other unprintable character is written as \xNN (\uNNNN above
// 0xFF), so no line break, tab or NUL reaches the log. Longer text ends in
// "...". Empty text is "-".
QString logText(const std::string &raw, int maxChars = 64);
