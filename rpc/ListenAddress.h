#pragma once
// Where the daemon listens: whether clients of other machines can reach it.

#include <QString>

// True when the --listen value is reached only from this machine: an IPv4
// address of 127.0.0.0/8, the IPv6 loopback ::1 (also written as an
// IPv4-mapped 127.x address), or the name "localhost". Any other address
// ("0.0.0.0", "::", an interface's address) or host name reaches the network.
bool IsLoopbackListen(const QString &listen);
