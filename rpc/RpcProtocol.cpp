/*
 * Turns the class letter of a failed call back into a thrown exception.
 */
#include "rpc/RpcProtocol.h"

#include "platform/Exceptions.h"

namespace RpcProtocol {

void raise(char kind, const QString &message)
{
    switch (kind) {
    case 'D':
        throw EDatabaseError(message);
    case 'C':
        throw EConvertError(message);
    case 'R':
        throw EOutOfResources(message);
    case 'M':
        throw EOutOfMemory(message);
    // The service's default letter 'G' lands here too, so it needs no case.
    default:
        throw Exception(message);
    }
}

} // namespace RpcProtocol
