// Libraries loaded by the suite's file names, kept loaded once loaded.
#include "platform/Exceptions.h"
#include "platform/Libraries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

// Checks how the suite's DLL names become shared object names, where those files are searched for,
// and that a library once loaded is reused. The slots load real libraries, a small ZOpProbe with a
// call counter among them, so the counter shows whether two handles mean one copy. Loaded
// libraries stay for the whole process and slots run in the order declared. The slot that expects
// ZOpProbe not to be loaded must therefore come before others that load it.
class TstLibraries : public QObject {
    Q_OBJECT
private slots:
    void sharedObjectName_data();
    void sharedObjectName();
    void loadsBesideTheProgramAndKeepsIt();
    void moduleFolderIsSearchedAndFailuresAreNotKept();
    void systemLibraryPathIsSearched();
    void missingLibraryNamesIt();
    void missingEntryIsNull();
};

void TstLibraries::sharedObjectName_data()
{
    QTest::addColumn<QString>("suite");
    QTest::addColumn<QString>("so");
    QTest::newRow("dll") << "ZOpError.dll" << "libZOpError.so";
    QTest::newRow("DLL") << "ZOpParams.DLL" << "libZOpParams.so";
    QTest::newRow("mixed case") << "ZOprGrafica.Dll" << "libZOprGrafica.so";
    QTest::newRow("bare name") << "ZOpNota" << "libZOpNota.so";
    // A name that is already in the target form gets neither a second lib nor a second .so.
    QTest::newRow("already so") << "libZOpCorreo.so" << "libZOpCorreo.so";
    QTest::newRow("so with version") << "libQt6Core.so.6" << "libQt6Core.so.6";
    QTest::newRow("blanks") << " ZOpDReport.dll " << "libZOpDReport.so";
}

void TstLibraries::sharedObjectName()
{
    QFETCH(QString, suite);
    QFETCH(QString, so);
    QCOMPARE(Libraries::sharedObjectName(suite), so);
}

void TstLibraries::loadsBesideTheProgramAndKeepsIt()
{
    // This holds only while no earlier slot has loaded the library.
    QVERIFY(!Libraries::isLoaded(QStringLiteral("ZOpProbe.dll")));
    Libraries::THandle h = Libraries::load(QStringLiteral("ZOpProbe.dll"));
    QVERIFY(h);
    QCOMPARE(QFileInfo(h->fileName()).absolutePath(), QCoreApplication::applicationDirPath());
    // Both spellings lead to libZOpProbe.so, so the case of the extension does not matter here.
    QVERIFY(Libraries::isLoaded(QStringLiteral("ZOpProbe.DLL")));

    auto answer = Libraries::resolveAs<int (*)()>(h, "ZOpProbeAnswer");
    QVERIFY(answer);
    QCOMPARE(answer(), 42);
    auto count = Libraries::resolveAs<int (*)()>(h, "ZOpProbeCount");
    QCOMPARE(count(), 1);

    // The same library again: the same handle, the same loaded copy.
    Libraries::THandle again = Libraries::load(QStringLiteral("ZOpProbe.DLL"));
    QCOMPARE(again, h);
    // The counter goes on from 1 to 2. A second copy of the library would have started again at 1.
    QCOMPARE(Libraries::resolveAs<int (*)()>(again, "ZOpProbeCount")(), 2);
}

void TstLibraries::moduleFolderIsSearchedAndFailuresAreNotKept()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("libZOpProbeCopy.so"));
    // The copy has a name of its own and lies outside the program's folder, so only the module
    // folder can lead to it.
    QVERIFY(QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libZOpProbe.so")), copy));

    QString error;
    // This failure comes first on purpose. The same name must load below once the folder is set,
    // so a failed attempt must not be remembered.
    QVERIFY(!Libraries::tryLoad(QStringLiteral("ZOpProbeCopy.dll"), &error));
    QVERIFY2(error.contains(QLatin1String("ZOpProbeCopy.dll")), qPrintable(error));

    Libraries::setModuleFolder(dir.path());
    Libraries::THandle h = Libraries::tryLoad(QStringLiteral("ZOpProbeCopy.dll"));
    // The folder is reset before the checks, because a failing QVERIFY leaves the function and
    // later slots would still search there.
    Libraries::setModuleFolder(QString());
    QVERIFY(h);
    // Both sides are resolved to real paths, as the temporary folder may be reached through a
    // symbolic link.
    QCOMPARE(QFileInfo(h->fileName()).canonicalFilePath(), QFileInfo(copy).canonicalFilePath());
    // A separate copy of the library, with its own counter.
    QCOMPARE(Libraries::resolveAs<int (*)()>(h, "ZOpProbeCount")(), 1);
}

void TstLibraries::systemLibraryPathIsSearched()
{
    // Found neither beside the program nor in a module folder: the dynamic
    // linker's own search finds Qt's core library.
    Libraries::THandle h = Libraries::load(QStringLiteral("libQt6Core.so.6"));
    QVERIFY(h);
    // The handle keeps the bare name, without a folder, since the linker found the file.
    QCOMPARE(h->fileName(), QStringLiteral("libQt6Core.so.6"));
    QVERIFY(Libraries::resolve(h, "qVersion"));
}

void TstLibraries::missingLibraryNamesIt()
{
    try {
        Libraries::load(QStringLiteral("ZOpNoSuchLibrary.dll"));
        QFAIL("no error raised");
    } catch (const EOutOfResources &e) {
        QVERIFY2(e.message().contains(QLatin1String("ZOpNoSuchLibrary.dll")), qPrintable(e.message()));
        // The message gives both names, the one asked for and the file searched for.
        QVERIFY2(e.message().contains(QLatin1String("libZOpNoSuchLibrary.so")), qPrintable(e.message()));
    }
    QVERIFY(!Libraries::isLoaded(QStringLiteral("ZOpNoSuchLibrary.dll")));
    // The library exists beside the program, but a name with a folder part is refused.
    QVERIFY_THROWS_EXCEPTION(EOutOfResources, Libraries::load(QStringLiteral("../ZOpProbe.dll")));
    QVERIFY_THROWS_EXCEPTION(EOutOfResources, Libraries::load(QString()));
}

void TstLibraries::missingEntryIsNull()
{
    Libraries::THandle h = Libraries::load(QStringLiteral("ZOpProbe.dll"));
    QVERIFY(h);
    // An unknown entry gives null and no exception, so callers must test the result before calling
    // it.
    QVERIFY(!Libraries::resolve(h, "PGnMostrarError"));
    QVERIFY(!Libraries::resolve(nullptr, "ZOpProbeAnswer"));
    QVERIFY(!Libraries::resolve(h, nullptr));
}

QTEST_MAIN(TstLibraries)
#include "tst_libraries.moc"
