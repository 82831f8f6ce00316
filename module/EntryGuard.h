#pragma once
// How the entry points keep errors on their side of the C boundary: the error
// being handled becomes the text of the application's ZOP_LAST_ERROR_PROPERTY
// (module/VOdOvidu.h), where the host reads it.

#include <QString>
#include <functional>

namespace EntryGuard {

// Empties the last error (at the start of an entry that can fail).
void clearLastError();
// The last error's text; empty when the last guarded entry succeeded.
QString lastError();
// Records the exception being handled (call only inside a catch block).
void recordCurrentException(const char *entry) noexcept;

// Runs once, before the first entry does its work, for what the library needs
// when the host loads it (the Qt prompt service, the folder companion
// libraries are found in). The shared library installs it; without it nothing
// runs.
void setLibraryStartup(std::function<void()> startup);
void runLibraryStartup() noexcept;

} // namespace EntryGuard
