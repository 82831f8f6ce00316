#pragma once
// Files and folders only their owner may read: the data root holds settings,
// saved queries, launch tokens and the embedded database with the users'
// password hashes. Folders are made 0700 and files 0600, whatever the
// process's umask.

#include <QByteArray>
#include <QString>

// Creates the folder and every missing folder above it, owner-only. Folders
// that exist keep their permissions. EOutOfResources when one cannot be made.
void CreatePrivateFolder(const QString &folder);

// Creates the file, empty and owner-only, when it does not exist (its folder
// as CreatePrivateFolder makes it). An existing file is left as it is.
// EOutOfResources when it cannot be created.
void CreatePrivateFile(const QString &file);

// Replaces the file's content in one step: the bytes go to a temporary file
// beside it ("<name>.<random>.tmp", owner-only), reach the disk, and the
// temporary file is renamed over the file. Readers see the old content or the
// new one, never a part; the file ends owner-only. A symbolic link stays: its
// target is replaced. EOutOfResources on failure (the temporary file is
// removed).
void ReplaceFileContent(const QString &file, const QByteArray &bytes);

// Removes the temporary files that replacements of `file` interrupted by a
// crash or a kill left beside it. Only while the writers' lock of the file is
// held (see FileLock), so none of them belongs to a writer at work.
void RemoveStaleTemporaries(const QString &file);
