/*
 * Makes and checks password hashes with libsodium, over the password's UTF-8 bytes. Both functions
 * start the library first, and the outcome of that single start is kept for the whole run, a
 * failure included.
 */
#include "server/PasswordHash.h"

#include "platform/Exceptions.h"

#include <sodium.h>

namespace PasswordHash {
namespace {

void ensureInitialised()
{
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw EOutOfResources(QStringLiteral("The password hashing library could not start"));
}

} // namespace

QString hash(const QString &password)
{
    ensureInitialised();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw EOutOfResources(QStringLiteral("Not enough memory to hash a password"));
    return QString::fromLatin1(out);
}

bool verify(const QString &storedHash, const QString &password)
{
    ensureInitialised();
    const QByteArray h = storedHash.toLatin1();
    // crypto_pwhash_STRBYTES counts the closing zero, so a well-formed hash is at least one byte
    // shorter; longer text is turned down before libsodium parses it.
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

} // namespace PasswordHash
