/*
 * Allocates, measures, converts and frees UTF-16 strings that live in one malloc block: a 4-byte
 * count, the characters and a closing NUL. Callers hold a pointer to the first character, so code
 * that needs the count or the block itself steps back by kPrefix. WideStrAllocLen builds the
 * block; the other makers work out a length and go through it. The C functions report failure with
 * null, and WideStrFromQString turns that null into an exception.
 */
#include "platform/WideStrings.h"

#include "platform/Exceptions.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
constexpr size_t kPrefix = sizeof(uint32_t);

uint32_t prefixOf(const ZWideChar *str)
{
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const char *>(str) - kPrefix, kPrefix);
    return bytes;
}

size_t charsUntilNul(const ZWideChar *chars)
{
    size_t n = 0;
    while (chars[n] != 0)
        ++n;
    return n;
}
} // namespace

extern "C" {

ZWideStr WideStrAllocLen(const ZWideChar *chars, uint32_t length)
{
    // The prefix holds the byte length, so the byte length must fit 32 bits.
    if (length > (std::numeric_limits<uint32_t>::max() - kPrefix - sizeof(ZWideChar)) / sizeof(ZWideChar))
        return nullptr;
    // The check above keeps this product from wrapping. For length 3 it gives 6, and the block
    // takes 4 + 6 + 2 = 12 bytes.
    const uint32_t bytes = length * uint32_t(sizeof(ZWideChar));
    char *block = static_cast<char *>(std::malloc(kPrefix + bytes + sizeof(ZWideChar)));
    if (!block)
        return nullptr;
    std::memcpy(block, &bytes, kPrefix);
    auto *str = reinterpret_cast<ZWideChar *>(block + kPrefix);
    if (chars)
        std::memcpy(str, chars, bytes);
    else
        std::memset(str, 0, bytes);
    str[length] = 0;
    return str;
}

ZWideStr WideStrAlloc(const ZWideChar *chars)
{
    if (!chars)
        return nullptr;
    const size_t n = charsUntilNul(chars);
    if (n > std::numeric_limits<uint32_t>::max())
        return nullptr;
    return WideStrAllocLen(chars, uint32_t(n));
}

uint32_t WideStrByteLen(const ZWideChar *str)
{
    return str ? prefixOf(str) : 0;
}

uint32_t WideStrLen(const ZWideChar *str)
{
    return WideStrByteLen(str) / uint32_t(sizeof(ZWideChar));
}

void WideStrFree(ZWideStr str)
{
    if (str)
        std::free(reinterpret_cast<char *>(str) - kPrefix);
}

} // extern "C"

ZWideStr WideStrFromQString(const QString &text)
{
    static_assert(sizeof(QChar) == sizeof(ZWideChar));
    ZWideStr str = nullptr;
    // The size is compared before it is narrowed to 32 bits; a text that is too long leaves str
    // null and ends in the same throw as a failed allocation.
    if (quint64(text.size()) <= std::numeric_limits<uint32_t>::max())
        str = WideStrAllocLen(reinterpret_cast<const ZWideChar *>(text.utf16()),
                              uint32_t(text.size()));
    if (!str)
        throw EOutOfMemory(QStringLiteral("Cannot allocate a wide string of %1 characters")
                               .arg(text.size()));
    return str;
}

QString WideStrToQString(const ZWideChar *str)
{
    if (!str)
        return {};
    return QString::fromUtf16(str, qsizetype(WideStrLen(str)));
}

QString WideCharsToQString(const ZWideChar *chars)
{
    if (!chars)
        return {};
    // No prefix is read here, so the text need not come from WideStrAlloc; it ends at its first
    // NUL.
    return QString::fromUtf16(chars, qsizetype(charsUntilNul(chars)));
}
