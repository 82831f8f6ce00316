#pragma once
// Password hashing for the users table: salted, deliberately slow hashes
// (Argon2id through libsodium). Only the hash text is ever stored.

#include <QString>

namespace PasswordHash {

// A new hash of the password with a fresh random salt; the text carries the
// algorithm, its cost parameters and the salt. Throws EOutOfResources when
// the library cannot allocate the memory the hash needs.
QString hash(const QString &password);
// True when the password matches a hash made by `hash` (false for an empty
// or malformed hash).
bool verify(const QString &storedHash, const QString &password);

} // namespace PasswordHash
