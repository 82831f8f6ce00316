#pragma once
// Settings files with the Windows profile rules the suite's files were written
// for: "[section]" headers and "key=value" lines, sections and keys compared
// without case, values trimmed when read (a pair of enclosing quotes dropped),
// ";" comments. A write changes one line, or adds one, and keeps every other
// line of the file as it was. Malformed lines are kept and skipped.
//
// Files are UTF-8; a file that is not valid UTF-8 is read as Latin-1 (files
// edited by hand). Every call reads the file again, so changes made by another
// process are seen; writes go to a temporary file that replaces the old one,
// under the writers' lock of the file (FileLock: it dies with its holder), and
// first remove the temporary files of saves that were cut short. Written
// files are owner-only (PrivateFiles.h). A missing file reads as empty.

#include <QString>
#include <QStringList>

#include <optional>

class TIniFile {
public:
    // `fileName` is a local path (see MapWindowsPath for the suite's paths).
    explicit TIniFile(QString fileName);

    const QString &FileName() const { return m_fileName; }

    // The trimmed value, or `def` when the section or key is missing.
    QString ReadString(const QString &section, const QString &ident, const QString &def = {}) const;
    // The value as an integer; `def` when missing or not an integer.
    int ReadInteger(const QString &section, const QString &ident, int def) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;
    // The key names of a section, in file order.
    QStringList ReadSection(const QString &section) const;
    // The section as "name=value" lines, values read as ReadString reads them.
    QStringList ReadSectionValues(const QString &section) const;
    // The section names, in file order, each once.
    QStringList ReadSections() const;
    // The value as it stands after the "=", trimmed, quotes kept; nothing when
    // the section or key is missing (for stores that keep the kind of a value).
    std::optional<QString> ReadRaw(const QString &section, const QString &ident) const;

    // Replaces the value in place, or adds the key at the end of its section,
    // or adds the section with the key at the end of the file. Exception when
    // a name or the value would break the file's lines ("=" in a key, "]" in a
    // section, a line break anywhere); EOutOfResources when the file cannot be
    // written.
    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);
    // Adds an empty section at the end of the file unless it is there.
    void AddSection(const QString &section);
    // Removes the key's line; nothing when it is missing.
    void DeleteKey(const QString &section, const QString &ident);
    // Removes the section's header and every line up to the next section.
    void EraseSection(const QString &section);

private:
    QString m_fileName;
};
