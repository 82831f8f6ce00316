// The shared library the host loads, loaded the host's way (by file, entries
// resolved by name): its export table, the server-identity getters of both
// families, and the entries that must do nothing or fail quietly.
#include "TempRoot.h"
#include "module/VOdOvidu.h"

#include <QCoreApplication>
#include <QWidget>
#include <QLibrary>
#include <QTranslator>
#include <QtTest>
#include <cstring>
#include <elf.h>

namespace {

const char *const kExports[] = {
    "ZOpLoadDll",       "ZOpLoadDllW",       "ZOpUnLoadDll",      "getServerGuidNet",
    "getServerNameNet", "getServerPublicT",  "getServerGuidNetW", "getServerNameNetW",
    "getServerPublicTW", "CambiarAltura",    "CambiarTamano",     "CambiarTamanoW",
    "PFormCreate",
};

QString lastError()
{
    return qApp->property(ZOP_LAST_ERROR_PROPERTY).toString();
}

// The functions a shared library exports: the defined function symbols of its
// dynamic symbol table, read from the file's section headers.
QStringList exportedFunctions(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray image = file.readAll();
    const char *base = image.constData();
    auto fits = [&](quint64 offset, quint64 size) {
        return offset <= quint64(image.size()) && size <= quint64(image.size()) - offset;
    };
    if (!fits(0, sizeof(Elf64_Ehdr)) || memcmp(base, ELFMAG, SELFMAG) != 0
        || base[EI_CLASS] != ELFCLASS64)
        return {};
    const auto *header = reinterpret_cast<const Elf64_Ehdr *>(base);
    if (!fits(header->e_shoff, quint64(header->e_shnum) * sizeof(Elf64_Shdr)))
        return {};
    const auto *sections = reinterpret_cast<const Elf64_Shdr *>(base + header->e_shoff);
    QStringList found;
    for (int i = 0; i < header->e_shnum; ++i) {
        const Elf64_Shdr &dynsym = sections[i];
        if (dynsym.sh_type != SHT_DYNSYM || dynsym.sh_link >= header->e_shnum
            || !fits(dynsym.sh_offset, dynsym.sh_size))
            continue;
        const Elf64_Shdr &strtab = sections[dynsym.sh_link];
        if (!fits(strtab.sh_offset, strtab.sh_size))
            continue;
        const auto *symbols = reinterpret_cast<const Elf64_Sym *>(base + dynsym.sh_offset);
        for (quint64 k = 0; k < dynsym.sh_size / sizeof(Elf64_Sym); ++k) {
            const Elf64_Sym &sym = symbols[k];
            if (sym.st_shndx != SHN_UNDEF && ELF64_ST_TYPE(sym.st_info) == STT_FUNC
                && sym.st_name < strtab.sh_size)
                found << QString::fromLatin1(base + strtab.sh_offset + sym.st_name);
        }
    }
    found.sort();
    return found;
}

} // namespace

class TestModuleExports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void exportTableIsExactlyTheEntries();
    void plainGettersGiveNewStringsEachCall_data();
    void plainGettersGiveNewStringsEachCall();
    void wideGettersGiveOneConstantText_data();
    void wideGettersGiveOneConstantText();
    void unloadAndResizeWithoutScreenDoNothing();
    void resizeTextThatIsNoNumberLeavesConversionError();
    void loadWithRefusedLoginGivesNoWindow();
    void formCreateGivesAPlainMasterForm();
    void startUpReadsQtInSpanish();

private:
    QLibrary m_lib;
    template <class Fn>
    Fn entry(const char *name)
    {
        return reinterpret_cast<Fn>(m_lib.resolve(name));
    }
};

void TestModuleExports::initTestCase()
{
    m_lib.setFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/libDArOzoru.so"));
    QVERIFY2(m_lib.load(), qPrintable(m_lib.errorString()));
}

void TestModuleExports::exportTableIsExactlyTheEntries()
{
    QStringList expected;
    for (const char *name : kExports) {
        QVERIFY2(m_lib.resolve(name), name);
        expected << QString::fromLatin1(name);
    }
    expected.sort();
    // Nothing of the layers inside leaks out as an export.
    QCOMPARE(exportedFunctions(m_lib.fileName()), expected);
}

void TestModuleExports::plainGettersGiveNewStringsEachCall_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("class id") << "getServerGuidNet" << "{F82C7D96-527C-48B0-B461-C2494B4D34EF}";
    QTest::newRow("program id") << "getServerNameNet" << "ZAzOredoBD.ZAzOredo";
    QTest::newRow("public key token") << "getServerPublicT" << "9d4e27ca63b1f58e";
}

void TestModuleExports::plainGettersGiveNewStringsEachCall()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    auto get = entry<ZOpGetServerTextFn>(qPrintable(name));
    QVERIFY(get);
    ZWideStr first = get();
    ZWideStr second = get();
    QVERIFY(first && second);
    // Each call allocates; the caller owns both and frees both.
    QVERIFY(first != second);
    QCOMPARE(WideStrLen(first), uint32_t(text.size()));
    QCOMPARE(WideStrToQString(first), text);
    WideStrFree(first);
    QCOMPARE(WideStrToQString(second), text);
    WideStrFree(second);
}

void TestModuleExports::wideGettersGiveOneConstantText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("plainName");
    QTest::newRow("class id") << "getServerGuidNetW" << "getServerGuidNet";
    QTest::newRow("program id") << "getServerNameNetW" << "getServerNameNet";
    QTest::newRow("public key token") << "getServerPublicTW" << "getServerPublicT";
}

void TestModuleExports::wideGettersGiveOneConstantText()
{
    QFETCH(QString, name);
    QFETCH(QString, plainName);
    auto getW = entry<ZOpGetServerTextWFn>(qPrintable(name));
    auto get = entry<ZOpGetServerTextFn>(qPrintable(plainName));
    QVERIFY(getW && get);
    const ZWideChar *first = nullptr;
    const ZWideChar *second = nullptr;
    getW(&first);
    getW(&second);
    QVERIFY(first);
    QCOMPARE(first, second);
    ZWideStr plain = get();
    const QString expected = WideStrToQString(plain);
    WideStrFree(plain);
    QCOMPARE(WideCharsToQString(first), expected);
    getW(nullptr); // no place to write to: nothing happens
}

void TestModuleExports::unloadAndResizeWithoutScreenDoNothing()
{
    auto unload = entry<ZOpUnLoadDllFn>("ZOpUnLoadDll");
    auto altura = entry<ZOpCambiarAlturaFn>("CambiarAltura");
    auto tamano = entry<ZOpCambiarTamanoFn>("CambiarTamano");
    auto tamanoW = entry<ZOpCambiarTamanoWFn>("CambiarTamanoW");
    unload();
    unload();
    altura(600);
    tamano(600, 800);
    tamanoW(u"600", u"800");
    QCOMPARE(lastError(), QString());
}

void TestModuleExports::resizeTextThatIsNoNumberLeavesConversionError()
{
    auto tamanoW = entry<ZOpCambiarTamanoWFn>("CambiarTamanoW");
    tamanoW(u"600", u"ochocientos");
    QCOMPARE(lastError(), QStringLiteral("'ochocientos' is not a valid integer value"));
    tamanoW(u"600", u"800");
    QCOMPARE(lastError(), QString());
}

void TestModuleExports::loadWithRefusedLoginGivesNoWindow()
{
    // The load creates the unions screen, whose start-up logs in on the local
    // server component (on the demo database of a temporary data root): a
    // refused login ends the load with its error and no window.
    TempRoot root;
    auto loadW = entry<ZOpLoadDllWFn>("ZOpLoadDllW");
    auto load = entry<ZOpLoadDllFn>("ZOpLoadDll");
    QCOMPARE(loadW(9, u"LOCAL", u"l", u"s", u"U", u"K", u"1A", u"\"AND A = 1\"", u"1;2"),
             ZOpWindowHandle(0));
    QCOMPARE(lastError(), QStringLiteral("Error al iniciar sesión: Usuario o clave incorrectos"));
    QCOMPARE(load(9, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
             ZOpWindowHandle(0));
    // No user and no profile: the start-up refuses them too.
    QVERIFY(!lastError().isEmpty());
    entry<ZOpUnLoadDllFn>("ZOpUnLoadDll")();
}

void TestModuleExports::formCreateGivesAPlainMasterForm()
{
    // A plain master form of the library's own, kept by it; the resize
    // entries reach it.
    auto formCreate = entry<ZOpPFormCreateFn>("PFormCreate");
    auto *form = static_cast<QObject *>(formCreate(9));
    QVERIFY(form);
    QCOMPARE(lastError(), QString());
    auto *widget = qobject_cast<QWidget *>(form);
    QVERIFY(widget);
    QCOMPARE(QLatin1String(form->metaObject()->className()), QLatin1String("TfrmFormaMaestro"));
    QVERIFY(!widget->isVisible());
    entry<ZOpCambiarTamanoFn>("CambiarTamano")(600, 800);
    QCOMPARE(widget->maximumSize(), QSize(798, 582));
}

// The library's start-up, on the host's application, puts Qt's own texts in
// Spanish, with one translator however many entries run it.
void TestModuleExports::startUpReadsQtInSpanish()
{
    auto formCreate = entry<ZOpPFormCreateFn>("PFormCreate");
    formCreate(9);
    formCreate(9);
    const auto translators = qApp->findChildren<QTranslator *>(QStringLiteral("zelta-qtbase-es"), Qt::FindDirectChildrenOnly);
    QCOMPARE(translators.size(), 1);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Sí"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
}

QTEST_MAIN(TestModuleExports)
#include "tst_moduleexports.moc"
