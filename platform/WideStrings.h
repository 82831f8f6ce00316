#pragma once
// Length-prefixed UTF-16 strings for the plain C exports: a 4-byte length in
// bytes sits before the characters, the characters end with a NUL, and the
// string is handed around as a pointer to its first character. Whoever receives
// one from an export owns it and frees it with WideStrFree. A null pointer is a
// valid empty string for every function here.
//
// Every binary that links this code allocates with the C heap, so a string
// allocated in the module can be freed by the host and the other way round.

#include <stdint.h>

#ifdef __cplusplus
using ZWideChar = char16_t;
extern "C" {
#else
#include <uchar.h>
typedef char16_t ZWideChar;
#endif

typedef ZWideChar *ZWideStr;

// A new string holding `length` characters from `chars` (NUL-terminated after
// them). With null `chars` the characters are zero. Null when the memory cannot
// be had or the length does not fit the prefix.
ZWideStr WideStrAllocLen(const ZWideChar *chars, uint32_t length);
// A new string copied from a NUL-terminated text; null `chars` gives null.
ZWideStr WideStrAlloc(const ZWideChar *chars);
// Length in characters and in bytes, read from the prefix (0 for null).
uint32_t WideStrLen(const ZWideChar *str);
uint32_t WideStrByteLen(const ZWideChar *str);
// Frees a string made by the functions above; null is ignored.
void WideStrFree(ZWideStr str);

#ifdef __cplusplus
}

#include <QString>

// Conversions for the C++ side. WideStrFromQString throws EOutOfMemory when the
// string cannot be allocated.
ZWideStr WideStrFromQString(const QString &text);
// Reads the characters up to the prefixed length (embedded NULs kept).
QString WideStrToQString(const ZWideChar *str);
// Reads a plain NUL-terminated wide text (the "W" exports); null gives empty.
QString WideCharsToQString(const ZWideChar *chars);
#endif
