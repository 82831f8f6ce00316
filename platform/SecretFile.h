#pragma once
// Reading a secret (a database password) from a file the administrator names.

#include <QString>

// The longest first line a secret file may have, in bytes.
inline constexpr int kSecretFileMaxBytes = 4096;
// How long a pipe may keep the reader waiting for its first line.
inline constexpr int kSecretFileWaitMs = 10000;

// The first line of the file, without its line break (LF or CRLF) and the
// blanks around it. At most kSecretFileMaxBytes are read, whatever the file
// is (a device without end, a pipe): a first line longer than that, or one
// that holds a NUL byte, is refused. A pipe (a FIFO, a process substitution)
// has `waitMs` to deliver the line or reach its end. Exception when the file
// cannot be opened or read, or is refused.
QString ReadSecretFile(const QString &fileName, const QString &what, int waitMs = kSecretFileWaitMs);
