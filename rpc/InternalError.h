#pragma once
// What a client is told of a fault it cannot do anything about (a database
// that refuses the daemon, an unexpected exception): never the fault's own
// text, which may hold SQL or the database's words, but a number that the
// daemon's log gives beside the detail.

#include <QString>

// A new reference number, unique within this process and unlikely to repeat
// across restarts.
quint64 newErrorReference();

// The Spanish message for the client, naming the reference.
QString internalErrorMessage(quint64 reference);
