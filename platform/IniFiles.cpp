/*
 * Reads and edits INI files as lists of lines, so comments, blank lines and order survive a write.
 * TIniFile keeps only the file name: each read loads the file again and finds its section and key
 * through classify(). Writes go through modify(), which takes the file's lock, loads the current
 * text, lets a callback change the lines and saves if the callback returns true. Names are
 * compared without regard to case, and the first match counts.
 */
#include "platform/IniFiles.h"

#include "platform/DataRoot.h"
#include "platform/Exceptions.h"
#include "platform/FileLock.h"
#include "platform/PrivateFiles.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <optional>

namespace {

// The text of one file, line by line, as it was read.
struct IniText {
    QStringList lines;
    // Taken from the first line and used for all lines on saving, so a file with mixed endings
    // comes out uniform.
    QString eol = QStringLiteral("\n");
    // Whether the last line ends in a line break; save() restores the same ending.
    bool finalEol = true;
    bool bom = false;
};

// What one line is.
struct IniLine {
    // Other covers blanks, comments and malformed lines: lookups pass over them, but they stay in
    // the file.
    enum Kind { Other, Section, Key } kind = Other;
    QString name;  // section or key name, trimmed
    QString value; // key: the text after "=", trimmed
};

// Works on the trimmed line. " Ancho = 12 ; x" is the key "Ancho" with value "12 ; x", since ";"
// starts a comment only at the front. "[Red] x" is the section "Red"; "[Red" and "=5" are Other.
IniLine classify(const QString &line)
{
    IniLine l;
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return l;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
            l.kind = IniLine::Section;
            l.name = t.mid(1, close - 1).trimmed();
        }
        return l;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return l;
    l.name = t.left(eq).trimmed();
    if (l.name.isEmpty())
        return l;
    l.kind = IniLine::Key;
    l.value = t.mid(eq + 1).trimmed();
    return l;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// UTF-8 is tried first because Latin-1 accepts any bytes and could not fail. A byte E9 followed by
// a plain letter is invalid UTF-8, so the whole file is then read as Latin-1 and that byte becomes
// "é". save() writes UTF-8, so the first change converts such a file.
QString decode(const QByteArray &bytes, bool &bom)
{
    bom = bytes.startsWith("\xEF\xBB\xBF");
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        bom = false;
        text = QString::fromLatin1(bytes);
    }
    return text;
}

IniText load(const QString &fileName)
{
    IniText t;
    QFile f(fileName);
    // A missing file counts as an empty one: reads find nothing and the first write creates it.
    if (!f.exists())
        return t;
    if (!f.open(QIODevice::ReadOnly))
        throw EOutOfResources(
            QStringLiteral("Cannot read the settings file %1: %2").arg(fileName, f.errorString()));
    const QString text = decode(f.readAll(), t.bom);
    // readAll() returns what it got before a failure; without this test a write could save back a
    // truncated file.
    if (f.error() != QFileDevice::NoError)
        throw EOutOfResources(
            QStringLiteral("Cannot read the settings file %1: %2").arg(fileName, f.errorString()));
    if (text.isEmpty())
        return t;
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    if (firstBreak > 0 && text.at(firstBreak - 1) == QLatin1Char('\r'))
        t.eol = QStringLiteral("\r\n");
    t.lines = text.split(QLatin1Char('\n'));
    t.finalEol = text.endsWith(QLatin1Char('\n'));
    // Splitting "a=1\n" gives "a=1" and an empty piece. The piece is dropped and finalEol
    // remembers the break.
    if (t.finalEol)
        t.lines.removeLast();
    for (QString &line : t.lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return t;
}

void save(const QString &fileName, const IniText &t)
{
    QString text = t.lines.join(t.eol);
    // With no lines left the file is written without a line break, not as one blank line.
    if (t.finalEol && !t.lines.isEmpty())
        text += t.eol;
    QByteArray bytes = text.toUtf8();
    if (t.bom)
        bytes.prepend("\xEF\xBB\xBF");
    ReplaceFileContent(fileName, bytes);
}

// The lines [begin, end) of the first section of that name: begin is the
// header's line; end is the next header or the end of the file.
struct SectionSpan {
    int header = -1;
    int end = -1;
};

std::optional<SectionSpan> findSection(const IniText &t, const QString &section)
{
    for (int i = 0; i < t.lines.size(); ++i) {
        const IniLine l = classify(t.lines.at(i));
        if (l.kind == IniLine::Section && sameName(l.name, section)) {
            // For the lines "[A]", "x=1", "[B]", section "a" gives header 0 and end 2. Without a
            // later header, end stays at the line count.
            SectionSpan s{i, int(t.lines.size())};
            for (int j = i + 1; j < t.lines.size(); ++j) {
                if (classify(t.lines.at(j)).kind == IniLine::Section) {
                    s.end = j;
                    break;
                }
            }
            return s;
        }
    }
    return std::nullopt;
}

int findKey(const IniText &t, const SectionSpan &s, const QString &ident)
{
    for (int i = s.header + 1; i < s.end; ++i) {
        const IniLine l = classify(t.lines.at(i));
        if (l.kind == IniLine::Key && sameName(l.name, ident))
            return i;
    }
    return -1;
}

// A value read: trimmed, a pair of enclosing quotes dropped.
QString unquote(const QString &value)
{
    // The length test keeps a lone quote as it is; a pair must also match, so "'12'" gives 12
    // while a value opened with one kind and closed with the other is unchanged.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.contains(QChar(0));
}

// Refuses names that classify() would not read back: "]" closes a section name early, "=" ends a
// key name, and a key starting with "[" or ";" would become a header or a comment.
void checkNames(const QString &fileName, const QString &section, const QString &ident)
{
    const QString s = section.trimmed();
    if (s.isEmpty() || hasLineBreak(section) || section.contains(QLatin1Char(']')))
        throw Exception(QStringLiteral("'%1' cannot be a section of the settings file %2").arg(section, fileName));
    const QString k = ident.trimmed();
    if (k.isEmpty() || hasLineBreak(ident) || ident.contains(QLatin1Char('='))
        || k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char(';')))
        throw Exception(QStringLiteral("'%1' cannot be a key of the settings file %2").arg(ident, fileName));
}

// The change of one write, done under the file's lock.
template <typename Change>
void modify(const QString &fileName, Change change)
{
    const QString root = ZeltaRoot();
    const QString absolute = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    // The "/" is part of the comparison, so a sibling folder such as "<root>2" does not pass as
    // being inside the root.
    if (!absolute.startsWith(root + QLatin1Char('/')))
        throw Exception(QStringLiteral("The settings file %1 is outside the data folder %2").arg(fileName, root));
    // Must come before the lock, whose own file is created in this folder.
    EnsureFolderOf(absolute);
    // Waits up to 5000 ms. The lock is held until modify() returns or throws, so it covers the
    // load, the change and the save.
    const FileLock lock(absolute, 5000);
    if (!lock.locked())
        throw EOutOfResources(QStringLiteral("No se pudo guardar el archivo de configuración %1: %2. "
                                             "Cierre los otros programas de Zelta e intente de nuevo.")
                                  .arg(fileName, lock.error()));
    // What a writer killed in the middle of a save left is no one's now.
    RemoveStaleTemporaries(absolute);
    // Loaded under the lock, not before it; otherwise what another process saved in the meantime
    // would be overwritten.
    IniText t = load(absolute);
    if (change(t))
        save(absolute, t);
}

} // namespace

TIniFile::TIniFile(QString fileName) : m_fileName(std::move(fileName)) {}

// Returns no value for a missing section or key, which differs from a key with nothing after its
// "=". Enclosing quotes are kept.
std::optional<QString> TIniFile::ReadRaw(const QString &section, const QString &ident) const
{
    const IniText t = load(m_fileName);
    const std::optional<SectionSpan> s = findSection(t, section);
    if (!s)
        return std::nullopt;
    const int i = findKey(t, *s, ident);
    if (i < 0)
        return std::nullopt;
    return classify(t.lines.at(i)).value;
}

// `def` is for a missing key only; a line "Ancho=" gives an empty text.
QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &def) const
{
    const std::optional<QString> raw = ReadRaw(section, ident);
    return raw ? unquote(*raw) : def;
}

// The quotes are already gone here, so a value written as "12" in quotes is converted like a bare
// 12; text that TryStrToInt refuses gives `def`.
int TIniFile::ReadInteger(const QString &section, const QString &ident, int def) const
{
    const QString text = ReadString(section, ident);
    int value = 0;
    return TryStrToInt(text, value) ? value : def;
}

bool TIniFile::SectionExists(const QString &section) const
{
    return findSection(load(m_fileName), section).has_value();
}

bool TIniFile::ValueExists(const QString &section, const QString &ident) const
{
    const IniText t = load(m_fileName);
    const std::optional<SectionSpan> s = findSection(t, section);
    return s && findKey(t, *s, ident) >= 0;
}

// Cutting at the first "=" gives the whole name, because classify() ends a key name there.
QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList names;
    for (const QString &line : ReadSectionValues(section))
        names << line.left(line.indexOf(QLatin1Char('=')));
    return names;
}

QStringList TIniFile::ReadSectionValues(const QString &section) const
{
    const IniText t = load(m_fileName);
    const std::optional<SectionSpan> s = findSection(t, section);
    QStringList out;
    if (!s)
        return out;
    QStringList seen;
    for (int i = s->header + 1; i < s->end; ++i) {
        const IniLine l = classify(t.lines.at(i));
        // Of repeated keys the first counts, as in findKey(): "a=1" followed by "A=2" lists only
        // "a=1".
        if (l.kind != IniLine::Key || seen.contains(l.name, Qt::CaseInsensitive))
            continue;
        seen << l.name;
        out << l.name + QLatin1Char('=') + unquote(l.value);
    }
    return out;
}

QStringList TIniFile::ReadSections() const
{
    const IniText t = load(m_fileName);
    QStringList out;
    for (const QString &line : t.lines) {
        const IniLine l = classify(line);
        // A repeated section is listed once, in the spelling and place of its first header.
        if (l.kind == IniLine::Section && !out.contains(l.name, Qt::CaseInsensitive))
            out << l.name;
    }
    return out;
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    checkNames(m_fileName, section, ident);
    // A line break in the value would put its rest on a line of its own, to be read back as
    // another key or section.
    if (hasLineBreak(value))
        throw Exception(QStringLiteral("The value of %1 in [%2] cannot hold a line break").arg(ident, section));
    modify(m_fileName, [&](IniText &t) {
        const std::optional<SectionSpan> s = findSection(t, section);
        if (!s) {
            t.lines << QLatin1Char('[') + section.trimmed() + QLatin1Char(']');
            t.lines << ident.trimmed() + QLatin1Char('=') + value;
            t.finalEol = true;
            return true;
        }
        const int i = findKey(t, *s, ident);
        if (i >= 0) {
            // Keep the key as it is spelled and the blanks around the "=".
            QString &line = t.lines[i];
            // For "Ancho =  12" and the value 15, the "=" is at 6 and `keep` moves from 7 past two
            // blanks to 9, giving "Ancho =  15".
            qsizetype keep = line.indexOf(QLatin1Char('=')) + 1;
            while (keep < line.size() && (line.at(keep) == QLatin1Char(' ') || line.at(keep) == QLatin1Char('\t')))
                ++keep;
            const QString replaced = line.left(keep) + value;
            // The same text again returns false, so the file is not rewritten.
            if (replaced == line)
                return false;
            line = replaced;
            return true;
        }
        // After the section's last line that is not blank.
        int at = s->end;
        // With "[A]", "x=1", "", "[B]", `at` goes from 3 to 2 and the new key lands before the
        // blank line. The bound keeps it below the header when the section is empty.
        while (at > s->header + 1 && t.lines.at(at - 1).trimmed().isEmpty())
            --at;
        t.lines.insert(at, ident.trimmed() + QLatin1Char('=') + value);
        // True when the new key became the last line of the file, which then gets a line break.
        if (at == t.lines.size() - 1)
            t.finalEol = true;
        return true;
    });
}

void TIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TIniFile::AddSection(const QString &section)
{
    // "x" passes the key tests, so only the section name can be refused.
    checkNames(m_fileName, section, QStringLiteral("x"));
    // Spares the lock when there is nothing to add. The callback looks again, because another
    // process may add the section before the lock is taken.
    if (SectionExists(section))
        return;
    modify(m_fileName, [&](IniText &t) {
        if (findSection(t, section))
            return false;
        t.lines << QLatin1Char('[') + section.trimmed() + QLatin1Char(']');
        t.finalEol = true;
        return true;
    });
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    // An absent key ends here, without creating the folder or the lock file.
    if (!ValueExists(section, ident))
        return;
    modify(m_fileName, [&](IniText &t) {
        const std::optional<SectionSpan> s = findSection(t, section);
        const int i = s ? findKey(t, *s, ident) : -1;
        if (i < 0)
            return false;
        t.lines.removeAt(i);
        return true;
    });
}

void TIniFile::EraseSection(const QString &section)
{
    if (!SectionExists(section))
        return;
    modify(m_fileName, [&](IniText &t) {
        const std::optional<SectionSpan> s = findSection(t, section);
        if (!s)
            return false;
        // Takes the header and everything up to the next header, comments and blank lines
        // included; the line at `end` stays.
        t.lines.erase(t.lines.begin() + s->header, t.lines.begin() + s->end);
        return true;
    });
}
