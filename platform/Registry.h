#pragma once
// The current user's registry: one settings file, <data root>/registry.ini, in
// which every key is a section named by its backslash path
// ("[SOFTWARE\ZELTA\ZAzOredo]") and every value a line. Strings are kept in
// quotes ("text"), integers as dword:<8 hex digits>, so a value keeps its kind.
// Key and value names are compared without case. The file is read again on
// every call and written atomically, so the host and the module may share it.
//
// The class registry lives in the same store:
//   [Classes\<program id>]  CLSID="<class id>"
//   [CLSID\<class id>]      ProgID="<program id>"  Library="<file of the local component>"

#include "platform/IniFiles.h"

#include <QString>
#include <QStringList>
#include <QUuid>

class TRegistry {
public:
    // The store of the current data root.
    TRegistry();
    // A store in another file (tests).
    explicit TRegistry(QString storeFile);

    const QString &FileName() const { return m_store.FileName(); }

    // Every key path starts at the current user's root, with or without a
    // leading backslash ("\SOFTWARE\ZELTA" is "SOFTWARE\ZELTA"), whatever key
    // is open.
    // Opens a key. False when it does not exist and `canCreate` is false.
    // ERegistryException when a key to create has a name the store cannot hold.
    bool OpenKey(const QString &key, bool canCreate);
    void CloseKey();
    // The open key's path without a leading backslash; empty at the root.
    const QString &CurrentPath() const { return m_current; }

    // A key exists when it was created or holds keys below it.
    bool KeyExists(const QString &key) const;
    // Removes a key with every key below it; false when there was none.
    bool DeleteKey(const QString &key);
    // The keys right below the open key (below the root when none is open).
    QStringList GetKeyNames() const;

    // Values of the open key. The name "" is the key's default value.
    bool ValueExists(const QString &name) const;
    // Empty when missing; ERegistryException when the value is an integer.
    QString ReadString(const QString &name) const;
    // ERegistryException when missing or not an integer.
    int ReadInteger(const QString &name) const;
    // ERegistryException at the root, for names or texts the store cannot hold;
    // EOutOfResources when the file cannot be written.
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, int value);
    bool DeleteValue(const QString &name);
    QStringList GetValueNames() const;

private:
    void checkWritable(const QString &name) const;

    TIniFile m_store;
    QString m_current;
};

// Class registry of the current data root.
// The class id of a program id, braced and upper case; empty when unknown.
QString ProgIDToClassID(const QString &progId);
// The program id of a class id; empty when unknown. EConvertError when the
// text is not a GUID.
QString ClassIDToProgID(const QString &classId);
QString ClassIDToProgID(const QUuid &classId);
// Records a program id and its class id both ways, and the library file of a
// local component when one is given.
void RegisterClass(const QString &progId, const QUuid &classId, const QString &libraryFileName = {});
// The library file recorded for a class id; empty when none.
QString LocalServerLibrary(const QUuid &classId);

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in any case to a GUID; anything
// else raises EConvertError("'<text>' is not a valid GUID value").
QUuid StringToGUID(const QString &text);
// The braced, upper-case text of a GUID.
QString GUIDToString(const QUuid &guid);
