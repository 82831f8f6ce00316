#pragma once
// The launch token the host leaves for the next screen it starts: a small file
// under the data root, readable by its owner only. Taking the token removes
// it, so a token serves one start; two screens starting at once cannot both
// take the same token.

#include <QString>

namespace LaunchToken {

// <data root>/Sesion/ZOpParams.token
QString StoreFile();

// Leaves `token` for the next start; an empty token removes any left before.
// EOutOfResources when the file cannot be written.
void Leave(const QString &token);

// The token left, removed in the same step; empty when there is none.
QString Take();

} // namespace LaunchToken
