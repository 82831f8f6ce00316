#pragma once
// How many sessions the application server keeps at once: in all, from one
// client address, and opened over one connection (a connection that keeps
// activating without logging in is refused rather than given a thread and a
// database connection each time).

#include <QString>

#include <string>

struct SessionLimits {
    int maxSessions = 500;          // in all
    int maxPerAddress = 100;        // from one client address
    int maxPerConnection = 4;       // opened over one connection
};

struct SessionCounts {
    int total = 0;
    int fromAddress = 0;
    int onConnection = 0;
};

// Empty when one more session may open beside `counts`; otherwise the refusal
// the client is shown, in Spanish, saying which limit was reached and what
// to do.
QString sessionRefusal(const SessionLimits &limits, const SessionCounts &counts);

// The address of a gRPC peer without its port: "ipv4:10.0.0.5:41234" gives
// "ipv4:10.0.0.5", "ipv6:[::1]:41234" gives "ipv6:[::1]". A peer without a
// port is its own address.
std::string peerAddress(const std::string &peer);
