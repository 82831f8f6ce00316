/*
 * Keeps a tree of keys and values in an ini-style store and builds a two-way lookup between
 * program ids and class ids on top of it. A key path is first reduced to one plain form and then
 * compared with section names; a parent key needs no section of its own, since a section below it
 * is enough. OpenKey sets the path that the value methods work on, so it has to come before them:
 * at the root, reads find nothing or throw, and writes throw. The lookup and registration
 * functions open a fresh registry on the default store and go through the same methods.
 */
#include "platform/Registry.h"

#include "platform/DataRoot.h"
#include "platform/Exceptions.h"

#include <QRegularExpression>

namespace {

const QString kIntegerPrefix = QStringLiteral("dword:");

// "\SOFTWARE\\ZELTA\" -> "SOFTWARE\ZELTA": no leading, trailing or doubled
// backslashes.
QString normalKey(const QString &key)
{
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

// The line name of a value: "" (the default value) is "@".
QString valueIdent(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("@") : name;
}

bool isQuoted(const QString &raw)
{
    // The size test keeps a lone quote from passing as both the opening and the closing mark.
    return raw.size() >= 2 && raw.front() == QLatin1Char('"') && raw.back() == QLatin1Char('"');
}

bool hasBreak(const QString &s)
{
    // A NUL counts as a break too, so callers refuse it along with line feeds and carriage
    // returns.
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.contains(QChar(0));
}

bool isBelow(const QString &section, const QString &key)
{
    // The character after the key must be a backslash, so SOFTWARE\ZELTA2 is not below
    // SOFTWARE\ZELTA. A section is not below itself; callers that want the key as well test for
    // equality.
    return section.size() > key.size() && section.at(key.size()) == QLatin1Char('\\')
        && section.startsWith(key, Qt::CaseInsensitive);
}

} // namespace

TRegistry::TRegistry() : TRegistry(ZeltaRoot() + QStringLiteral("/registry.ini")) {}

TRegistry::TRegistry(QString storeFile) : m_store(std::move(storeFile)) {}

bool TRegistry::KeyExists(const QString &key) const
{
    const QString path = normalKey(key);
    // The root needs no section and counts as existing, so OpenKey on an empty path succeeds and
    // leaves no key open.
    if (path.isEmpty())
        return true;
    for (const QString &section : m_store.ReadSections())
        if (section.compare(path, Qt::CaseInsensitive) == 0 || isBelow(section, path))
            return true;
    return false;
}

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    const QString path = normalKey(key);
    if (!KeyExists(path)) {
        if (!canCreate)
            return false;
        // The path becomes a section header in brackets, so a closing bracket or a break inside it
        // would damage that line.
        if (hasBreak(path) || path.contains(QLatin1Char(']')))
            throw ERegistryException(QStringLiteral("Failed to create key %1").arg(key));
        m_store.AddSection(path);
    }
    // Set only here, so a refused or failed call leaves the key opened before still current.
    m_current = path;
    return true;
}

void TRegistry::CloseKey()
{
    m_current.clear();
}

bool TRegistry::DeleteKey(const QString &key)
{
    const QString path = normalKey(key);
    if (path.isEmpty())
        return false; // the root stays
    bool found = false;
    for (const QString &section : m_store.ReadSections()) {
        if (section.compare(path, Qt::CaseInsensitive) == 0 || isBelow(section, path)) {
            m_store.EraseSection(section);
            found = true;
        }
    }
    return found;
}

QStringList TRegistry::GetKeyNames() const
{
    QStringList names;
    for (const QString &section : m_store.ReadSections()) {
        QString rest;
        if (m_current.isEmpty())
            rest = section;
        else if (isBelow(section, m_current))
            rest = section.mid(m_current.size() + 1);
        else
            continue;
        // Only the first segment below the open key counts. With SOFTWARE open, SOFTWARE\ZELTA\A
        // and SOFTWARE\zelta\B yield ZELTA once, in the spelling met first.
        const QString child = rest.section(QLatin1Char('\\'), 0, 0);
        if (!child.isEmpty() && !names.contains(child, Qt::CaseInsensitive))
            names << child;
    }
    return names;
}

bool TRegistry::ValueExists(const QString &name) const
{
    return !m_current.isEmpty() && m_store.ValueExists(m_current, valueIdent(name));
}

QString TRegistry::ReadString(const QString &name) const
{
    if (m_current.isEmpty())
        return {};
    const std::optional<QString> raw = m_store.ReadRaw(m_current, valueIdent(name));
    if (!raw)
        return {};
    // Quotes are tested before the integer prefix, so the stored text "dword:5" stays a string.
    // Only the outer pair is removed, so inner quotes need no escaping: a"b is stored as "a"b" and
    // yields a"b again.
    if (isQuoted(*raw))
        return raw->mid(1, raw->size() - 2);
    if (raw->startsWith(kIntegerPrefix, Qt::CaseInsensitive))
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return *raw; // written by hand without quotes
}

int TRegistry::ReadInteger(const QString &name) const
{
    const std::optional<QString> raw =
        m_current.isEmpty() ? std::nullopt : m_store.ReadRaw(m_current, valueIdent(name));
    if (!raw)
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (!raw->startsWith(kIntegerPrefix, Qt::CaseInsensitive))
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    // At most eight hex digits get through, so the conversion below cannot overflow 32 bits.
    static const QRegularExpression hex(QStringLiteral("\\A[0-9A-Fa-f]{1,8}\\z"));
    const QString digits = raw->mid(kIntegerPrefix.size()).trimmed();
    if (!hex.match(digits).hasMatch())
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    // The unsigned value becomes an int with the same bits, which brings negatives back: ffffffff
    // is -1.
    return int(digits.toUInt(nullptr, 16));
}

void TRegistry::checkWritable(const QString &name) const
{
    if (m_current.isEmpty())
        throw ERegistryException(QStringLiteral("Failed to set data for '%1': no key is open").arg(name));
    const QString ident = valueIdent(name);
    // A name stands in front of an equals sign, so it may not hold one; a leading bracket or
    // semicolon would read as a section or a comment, and outer blanks could be lost. An empty
    // name passes, as it is stored under @.
    if (hasBreak(name) || name.contains(QLatin1Char('=')) || name.trimmed() != name
        || ident.startsWith(QLatin1Char('[')) || ident.startsWith(QLatin1Char(';')))
        throw ERegistryException(QStringLiteral("Failed to set data for '%1': the name cannot be stored").arg(name));
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    checkWritable(name);
    if (hasBreak(value))
        throw ERegistryException(QStringLiteral("Failed to set data for '%1': the text holds a line break").arg(name));
    m_store.WriteString(m_current, valueIdent(name), QLatin1Char('"') + value + QLatin1Char('"'));
}

void TRegistry::WriteInteger(const QString &name, int value)
{
    checkWritable(name);
    // The cast gives negatives their two's complement digits and the padding makes eight of them:
    // 255 is written as dword:000000ff, -1 as dword:ffffffff.
    m_store.WriteString(m_current, valueIdent(name),
                        kIntegerPrefix + QStringLiteral("%1").arg(quint32(value), 8, 16, QLatin1Char('0')));
}

bool TRegistry::DeleteValue(const QString &name)
{
    if (!ValueExists(name))
        return false;
    m_store.DeleteKey(m_current, valueIdent(name));
    return true;
}

QStringList TRegistry::GetValueNames() const
{
    if (m_current.isEmpty())
        return {};
    QStringList names = m_store.ReadSection(m_current);
    // Turns the stored @ back into the empty name, the reverse of valueIdent, so the names can go
    // straight to the read methods.
    for (QString &n : names)
        if (n == QLatin1String("@"))
            n.clear();
    return names;
}

// --- Class registry ----------------------------------------------------------

namespace {
const QString kClasses = QStringLiteral("\\Classes\\");
const QString kClsid = QStringLiteral("\\CLSID\\");
} // namespace

QString ProgIDToClassID(const QString &progId)
{
    if (progId.trimmed().isEmpty())
        return {};
    TRegistry reg;
    if (!reg.OpenKey(kClasses + progId, false))
        return {};
    // Only a well-formed class id counts; a damaged entry is unknown.
    try {
        const QString text = reg.ReadString(QStringLiteral("CLSID"));
        // Parsing and printing again brings an id written by hand in lower case into the form
        // GUIDToString gives.
        return text.isEmpty() ? QString() : GUIDToString(StringToGUID(text));
    } catch (const Exception &) {
        return {};
    }
}

QString ClassIDToProgID(const QUuid &classId)
{
    TRegistry reg;
    // RegisterClass refuses a null id, so there is no entry to look for.
    if (classId.isNull() || !reg.OpenKey(kClsid + GUIDToString(classId), false))
        return {};
    try {
        return reg.ReadString(QStringLiteral("ProgID"));
    } catch (const ERegistryException &) {
        return {};
    }
}

QString ClassIDToProgID(const QString &classId)
{
    return ClassIDToProgID(StringToGUID(classId));
}

void RegisterClass(const QString &progId, const QUuid &classId, const QString &libraryFileName)
{
    // A backslash would split the program id into nested keys below Classes.
    if (progId.trimmed().isEmpty() || progId.contains(QLatin1Char('\\')))
        throw ERegistryException(QStringLiteral("'%1' is not a program id").arg(progId));
    if (classId.isNull())
        throw ERegistryException(QStringLiteral("The class of %1 has no class id").arg(progId));
    const QString clsid = GUIDToString(classId);
    TRegistry reg;
    reg.OpenKey(kClasses + progId, true);
    reg.WriteString(QStringLiteral("CLSID"), clsid);
    reg.CloseKey();
    reg.OpenKey(kClsid + clsid, true);
    reg.WriteString(QStringLiteral("ProgID"), progId);
    // Without a file name, a Library value recorded earlier stays as it is.
    if (!libraryFileName.isEmpty())
        reg.WriteString(QStringLiteral("Library"), libraryFileName);
}

QString LocalServerLibrary(const QUuid &classId)
{
    TRegistry reg;
    if (classId.isNull() || !reg.OpenKey(kClsid + GUIDToString(classId), false))
        return {};
    try {
        return reg.ReadString(QStringLiteral("Library"));
    } catch (const ERegistryException &) {
        return {};
    }
}

// --- GUID texts ----------------------------------------------------------------

QUuid StringToGUID(const QString &text)
{
    // QUuid::fromString also takes texts without braces, so this stricter pattern decides what
    // counts as a GUID.
    static const QRegularExpression braced(QStringLiteral(
        "\\A\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}\\z"));
    if (!braced.match(text).hasMatch())
        throw EConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(text));
    return QUuid::fromString(text);
}

QString GUIDToString(const QUuid &guid)
{
    return guid.toString(QUuid::WithBraces).toUpper();
}
