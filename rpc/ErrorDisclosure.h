#pragma once
// Which errors raised while serving a call reach the client in their own
// words. The rest (the server's inner faults, whose text may name its code,
// its SQL or its configuration) reach it as a reference number that the
// daemon's log gives beside the detail (InternalError.h).
//
// - A message written for the user (EUserMessage) always passes.
// - A database error passes once the session has logged in (the server's
//   answer to the user's own request); before a login it stays in the log.
// - A silent abort passes: the client swallows it without a word.
// - Anything else stays in the log.

#include "platform/Exceptions.h"

bool toldToClient(char kind, bool writtenForUser, bool loggedIn);

// The same for an error caught while serving.
bool toldToClient(const Exception &error, bool loggedIn);
