// The settings-file reader and writer on any file content: every read works on
// it, a write reads back, and a write keeps the lines it does not touch.

#include "FuzzInput.h"

#include "platform/Exceptions.h"
#include "platform/IniFiles.h"

#include <QFile>

namespace {
QString g_file;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_file = fuzz::useScratchRoot("ini") + QStringLiteral("/Version/Textos.ini");
    QDir().mkpath(QFileInfo(g_file).absolutePath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile f(g_file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TIniFile ini(g_file);
    const QStringList sections = ini.ReadSections();
    for (const QString &section : sections) {
        if (!ini.SectionExists(section))
            fuzz::fail("a listed section does not exist:", section);
        for (const QString &name : ini.ReadSection(section)) {
            if (!ini.ValueExists(section, name))
                fuzz::fail("a listed key does not exist:", name);
            ini.ReadString(section, name);
            ini.ReadInteger(section, name, 0);
        }
        ini.ReadSectionValues(section);
    }
    // One write into the first section there is (or a new one), then the
    // value reads back and every other section is still listed.
    const QString section = sections.isEmpty() ? QStringLiteral("Nueva") : sections.first();
    const bool hadKey = ini.ValueExists(section, QStringLiteral("ClaveFuzz"));
    try {
        ini.WriteString(section, QStringLiteral("ClaveFuzz"), QStringLiteral("valor 1"));
    } catch (const Exception &) {
        return 0; // a section name that cannot be written to
    }
    if (ini.ReadString(section, QStringLiteral("ClaveFuzz")) != QLatin1String("valor 1"))
        fuzz::fail("a written value does not read back in", section);
    const QStringList after = ini.ReadSections();
    for (const QString &s : sections)
        if (!after.contains(s, Qt::CaseInsensitive))
            fuzz::fail("a write lost the section", s);
    ini.DeleteKey(section, QStringLiteral("ClaveFuzz"));
    if (!hadKey && ini.ValueExists(section, QStringLiteral("ClaveFuzz")))
        fuzz::fail("a deleted key is still there in", section);
    return 0;
}
