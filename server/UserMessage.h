#pragma once
// An error of the server's whose text was written for the person at the
// screen (a company the user may not work in). The application server on
// the network hands it to the client in its own words, while its other
// faults reach the client only as a reference to the daemon's log. To the
// error library it is a general error like any other.

#include "platform/Exceptions.h"

class EUserMessage : public Exception {
public:
    using Exception::Exception;
    const char *className() const override { return "Exception"; }
};
