/*
 * Decides from an error's kind, its type and the login state whether the client reads its own
 * text.
 */
#include "rpc/ErrorDisclosure.h"

#include "server/UserMessage.h"

bool toldToClient(char kind, bool writtenForUser, bool loggedIn)
{
    if (writtenForUser || kind == 'A')
        return true;
    return kind == 'D' && loggedIn;
}

bool toldToClient(const Exception &error, bool loggedIn)
{
    return toldToClient(error.kind(), dynamic_cast<const EUserMessage *>(&error) != nullptr, loggedIn);
}
