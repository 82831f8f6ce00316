// The registry store read from any file content: every key listed opens, its
// values read or raise the registry error, and a value written reads back.

#include "FuzzInput.h"

#include "platform/Exceptions.h"
#include "platform/Registry.h"

#include <QFile>

namespace {
QString g_store;
}

// The fuzzer calls this once before the first input, so the scratch root is set before any
// TRegistry is built.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_store = fuzz::useScratchRoot("registry") + QStringLiteral("/registry.ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        // The inner block closes the file, which flushes the bytes before the registry reads them.
        // Truncating also drops whatever the previous input left behind.
        QFile f(g_store);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TRegistry reg;
    const QStringList keys = reg.GetKeyNames();
    for (const QString &key : keys) {
        if (!reg.KeyExists(key))
            fuzz::fail("a listed key does not exist:", key);
        // A second object opens the key, so the one that listed the names stays where it was.
        // Passing false keeps the check from creating the key it looks for.
        TRegistry sub;
        if (!sub.OpenKey(key, false))
            fuzz::fail("a listed key does not open:", key);
        sub.GetKeyNames();
        for (const QString &name : sub.GetValueNames()) {
            // Each read has its own try, so a refused text read does not skip the integer read.
            // Any other exception escapes and stops the fuzzer.
            try {
                sub.ReadString(name);
            } catch (const ERegistryException &) {
            }
            try {
                sub.ReadInteger(name);
            } catch (const ERegistryException &) {
            }
        }
    }
    // The class lookups the host makes on the store.
    ProgIDToClassID(QStringLiteral("Zelta.AppServer"));
    TRegistry reg2;
    if (reg2.OpenKey(QStringLiteral("\\SOFTWARE\\ZELTA\\Fuzz"), true)) {
        // The equals sign, semicolon and quotes could be mistaken for the store's own syntax, so
        // this text tests that they survive writing.
        reg2.WriteString(QStringLiteral("Texto"), QStringLiteral("a=b;\"c\""));
        reg2.WriteInteger(QStringLiteral("Numero"), -5);
        if (reg2.ReadString(QStringLiteral("Texto")) != QLatin1String("a=b;\"c\""))
            fuzz::fail("a written text does not read back");
        if (reg2.ReadInteger(QStringLiteral("Numero")) != -5)
            fuzz::fail("a written number does not read back");
    }
    return 0;
}
