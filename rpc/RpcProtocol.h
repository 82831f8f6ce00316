#pragma once
// What the client and the service of the application server agree on beyond
// the messages: the default port and how an error's class travels.

#include <QString>

namespace RpcProtocol {

// The port a ComputerName without one means.
inline constexpr int kDefaultPort = 50431;

// Trailing metadata that carries the error class letter (Exception::kind()) of
// a failed call, so the client raises the same class the server raised.
inline constexpr const char *kErrorKindKey = "zelta-error-kind";

// Metadata a trusted reverse proxy adds to every call it passes on: the
// address and port of the client's own connection to the proxy (the daemon
// binds the session to them instead of to the proxy's connection).
inline constexpr const char *kClientAddressKey = "zelta-client-address";
inline constexpr const char *kClientPortKey = "zelta-client-port";

// Metadata every call of a client carries, the same for the client's whole
// life: a random key a proxy in front of several daemons hashes to send all
// of the client's calls to the daemon that holds its session.
inline constexpr const char *kRouteKey = "zelta-route";

// Raises the error class of `kind` with the message (general error for any
// unknown letter).
[[noreturn]] void raise(char kind, const QString &message);

} // namespace RpcProtocol
