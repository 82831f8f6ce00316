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

// Raises the error class of `kind` with the message (general error for any
// unknown letter).
[[noreturn]] void raise(char kind, const QString &message);

} // namespace RpcProtocol
