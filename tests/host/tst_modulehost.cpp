// One screen as the host drives it through the module's entries (a stand-in
// table of entries), and the entries of the real library resolved by name.
#include "FakeModule.h"
#include "host/ModuleExports.h"
#include "host/ModuleHost.h"
#include "platform/Exceptions.h"

#include <QtTest>

class TstModuleHost : public QObject {
    Q_OBJECT
private slots:
    void init() { FakeModule::reset(); }
    // Hosts are locals of the tests, so their destructors have already unloaded when this reset
    // runs.
    void cleanup() { FakeModule::reset(); }

    void loadHandsTheTextsInOrder();
    void failedLoadTellsWhy_data();
    void failedLoadTellsWhy();
    void resizeForwardsTheSizesAsText_data();
    void resizeForwardsTheSizesAsText();
    void unloadsOncePerLoad();
    void aSecondLoadUnloadsTheFirst();
    void resolvesTheLibrarysEntries();
    void missingLibraryIsNamed();
};

void TstModuleHost::loadHandsTheTextsInOrder()
{
    TModuleHost host(FakeModule::exports());
    // All eight texts differ, so two of them swapped on the way would fail the list comparison
    // below.
    const TLaunchTexts t{"LOCAL", "osuser", "srv", "ADMIN", "pw", "1DSSSSSSSSS5", "AND X = 1", "0.1;2025-01-31"};
    const quintptr window = host.Load(4242, t);
    QVERIFY(window != 0);
    QCOMPARE(window, quintptr(FakeModule::state().form->winId()));
    QCOMPARE(FakeModule::state().host, quintptr(4242));
    QCOMPARE(FakeModule::state().texts,
             QStringList({"LOCAL", "osuser", "srv", "ADMIN", "pw", "1DSSSSSSSSS5", "AND X = 1", "0.1;2025-01-31"}));
    QVERIFY(host.Loaded());
    QVERIFY(host.LastError().isEmpty());
}

void TstModuleHost::failedLoadTellsWhy_data()
{
    QTest::addColumn<QString>("libraryError");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the library's text") << "Error al iniciar sesión: Usuario o clave incorrectos"
                                        << "Error al iniciar sesión: Usuario o clave incorrectos";
    // With an empty text from the library the host falls back on a sentence of its own, so a
    // failed load still has something to show.
    QTest::newRow("no text left") << "" << "El módulo no abrió ninguna pantalla.";
}

void TstModuleHost::failedLoadTellsWhy()
{
    QFETCH(QString, libraryError);
    QFETCH(QString, shown);
    FakeModule::state().giveForm = false;
    FakeModule::state().error = libraryError;
    TModuleHost host(FakeModule::exports());
    QCOMPARE(host.Load(1, {}), quintptr(0));
    QCOMPARE(host.LastError(), shown);
    // What the failed load created stays until the unload.
    QVERIFY(host.Loaded());
    host.Unload();
    QCOMPARE(FakeModule::state().unloads, 1);
}

void TstModuleHost::resizeForwardsTheSizesAsText_data()
{
    QTest::addColumn<int>("alto");
    QTest::addColumn<int>("ancho");
    QTest::addColumn<QString>("altoTexto");
    QTest::addColumn<QString>("anchoTexto");
    // Height comes first, then width. The unequal pairs catch a swap, while the zero row shows
    // that a collapsed size is forwarded and not dropped.
    QTest::newRow("window") << 600 << 800 << "600" << "800";
    QTest::newRow("large") << 2160 << 3840 << "2160" << "3840";
    QTest::newRow("collapsed") << 0 << 0 << "0" << "0";
}

void TstModuleHost::resizeForwardsTheSizesAsText()
{
    QFETCH(int, alto);
    QFETCH(int, ancho);
    QFETCH(QString, altoTexto);
    QFETCH(QString, anchoTexto);
    TModuleHost host(FakeModule::exports());
    host.Resize(alto, ancho);
    QVERIFY2(FakeModule::state().sizes.isEmpty(), "a size before the load reached the module");
    host.Load(1, {});
    host.Resize(alto, ancho);
    // Exactly one pair: the size given before the load was dropped, not kept and replayed once the
    // module was loaded.
    QCOMPARE(FakeModule::state().sizes, (QList<QPair<QString, QString>>{{altoTexto, anchoTexto}}));
    host.Unload();
    host.Resize(alto, ancho);
    QCOMPARE(FakeModule::state().sizes.size(), 1);
}

void TstModuleHost::unloadsOncePerLoad()
{
    {
        TModuleHost host(FakeModule::exports());
        // Nothing is loaded yet, so this must not reach the module; the count goes 0 here, 1 after
        // the pair of calls below, and 2 when the block ends.
        host.Unload();
        QCOMPARE(FakeModule::state().unloads, 0);
        host.Load(1, {});
        host.Unload();
        host.Unload();
        QCOMPARE(FakeModule::state().unloads, 1);
        QVERIFY(!FakeModule::state().form);
        // Left loaded on purpose, so that the destructor at the closing brace has something to
        // unload.
        host.Load(1, {});
    }
    // The host going away unloads what is still loaded.
    QCOMPARE(FakeModule::state().unloads, 2);
}

void TstModuleHost::aSecondLoadUnloadsTheFirst()
{
    TModuleHost host(FakeModule::exports());
    host.Load(1, {});
    // A QPointer turns null when its widget is destroyed, which is how the end of the first form
    // is seen after the second load.
    QPointer<QWidget> first = FakeModule::state().form;
    host.Load(1, {});
    QCOMPARE(FakeModule::state().loads, 2);
    QCOMPARE(FakeModule::state().unloads, 1);
    QVERIFY(!first);
    QVERIFY(FakeModule::state().form);
}

void TstModuleHost::resolvesTheLibrarysEntries()
{
    const TModuleExports e = ModuleExports::Resolve();
    QVERIFY(e.complete());
    // Sizes while nothing is loaded do nothing, and leave no error.
    e.CambiarTamanoW(u"600", u"800");
    QCOMPARE(TModuleHost::LibraryError(), QString());
    // Text that is not a number leaves an error even with nothing loaded, unlike the valid sizes
    // before it.
    e.CambiarTamanoW(u"6x0", u"800");
    QVERIFY(!TModuleHost::LibraryError().isEmpty());
    e.ZOpUnLoadDll();
}

void TstModuleHost::missingLibraryIsNamed()
{
    try {
        ModuleExports::Resolve(QStringLiteral("NoExiste.dll"));
        QFAIL("a missing library resolved");
    } catch (const Exception &e) {
        // Looks for the name without its extension, so the message may give the file with another
        // ending.
        QVERIFY2(e.message().contains(QStringLiteral("NoExiste")), qPrintable(e.message()));
    }
}

QTEST_MAIN(TstModuleHost)
#include "tst_modulehost.moc"
