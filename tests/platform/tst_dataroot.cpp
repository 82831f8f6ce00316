// The data root and the mapping of the suite's Windows paths into it.
#include "platform/DataRoot.h"
#include "platform/Exceptions.h"

#include "TempRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

// Checks how the suite's Windows paths turn into local paths below the folder given by ZELTA_ROOT.
// The slots that need a root build a TempRoot, which points that variable at a fresh folder, and
// derive the expected paths from root.path(). Accepted spellings go through MapWindowsPath alone,
// while refused ones go through both it and MapWindowsPathForWrite, because the second also
// creates folders. The mapping reads the environment at each call, so a slot that changes a
// variable must put it back for the slots after it.
class TstDataRoot : public QObject {
    Q_OBJECT
private slots:
    void rootFromEnvironment();
    void rootDefaultsToHome();
    void mapsSuitePaths_data();
    void mapsSuitePaths();
    void refusesPaths_data();
    void refusesPaths();
    void writeCreatesTheFolder();
};

void TstDataRoot::rootFromEnvironment()
{
    TempRoot root;
    QCOMPARE(ZeltaRoot(), QDir::cleanPath(root.path()));
    // A relative or untidy value still gives one absolute, clean folder.
    qputenv("ZELTA_ROOT", (root.path() + QStringLiteral("/a/../b/")).toUtf8());
    // The folder part a/.. cancels out and the last slash goes, so root/a/../b/ gives root/b,
    // although this slot creates neither folder.
    QCOMPARE(ZeltaRoot(), QDir::cleanPath(root.path() + QStringLiteral("/b")));
    qputenv("ZELTA_ROOT", "rel");
    // A relative value counts from the current directory, so rel becomes the current path plus
    // /rel.
    QCOMPARE(ZeltaRoot(), QDir::cleanPath(QDir::currentPath() + QStringLiteral("/rel")));
}

void TstDataRoot::rootDefaultsToHome()
{
    TempRoot root; // restores ZELTA_ROOT afterwards
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", root.path().toUtf8());
    qunsetenv("ZELTA_ROOT");
    const QString unset = ZeltaRoot();
    // A variable that is set but empty must act like one that is not set, or the root would become
    // the current directory.
    qputenv("ZELTA_ROOT", "");
    const QString empty = ZeltaRoot();
    // HOME goes back before the comparisons because a failing QCOMPARE leaves the function at
    // once, and TempRoot restores only ZELTA_ROOT.
    qputenv("HOME", home);
    QCOMPARE(unset, QDir::cleanPath(root.path()) + QStringLiteral("/.zelta"));
    QCOMPARE(empty, unset);
}

void TstDataRoot::mapsSuitePaths_data()
{
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QString>("relative"); // below the root; empty: the root itself

    QTest::newRow("texts") << "C:\\ZELTA\\Version\\Textos.ini" << "Version/Textos.ini";
    QTest::newRow("help") << "c:\\Zelta\\Version\\help.ini" << "Version/help.ini";
    QTest::newRow("query folder") << "c:\\Zelta\\Consultas\\TFrmBpSindi" << "Consultas/TFrmBpSindi";
    QTest::newRow("query folder, trailing slash") << "c:\\Zelta\\Consultas\\TFrmBpSindi\\"
                                                  << "Consultas/TFrmBpSindi";
    QTest::newRow("saved query") << "c:\\Zelta\\Consultas\\TFrmBpSindi\\Activos.zqb"
                                 << "Consultas/TFrmBpSindi/Activos.zqb";
    QTest::newRow("error help") << "c:\\zelta\\zdblocal\\errayuda.html" << "zdblocal/errayuda.html";
    // The first folder below Zelta takes its one known spelling, so VERSION becomes Version. On a
    // file system that tells case apart, the two would be different folders.
    QTest::newRow("folder case is canonical") << "D:\\zElTa\\VERSION\\Textos.ini" << "Version/Textos.ini";
    QTest::newRow("zdblocal upper") << "C:\\ZELTA\\ZDBLOCAL\\x.html" << "zdblocal/x.html";
    QTest::newRow("consultas lower") << "c:\\zelta\\consultas\\F\\q.zqb" << "Consultas/F/q.zqb";
    QTest::newRow("file name case kept") << "C:\\ZELTA\\Version\\TEXTOS.INI" << "Version/TEXTOS.INI";
    QTest::newRow("forward slashes") << "c:/Zelta/Version/help.ini" << "Version/help.ini";
    QTest::newRow("no drive") << "\\Zelta\\Version\\help.ini" << "Version/help.ini";
    QTest::newRow("doubled slashes and dots") << "C:\\\\ZELTA\\.\\Version\\\\help.ini" << "Version/help.ini";
    QTest::newRow("other folder kept as given") << "C:\\ZELTA\\Otros\\A.txt" << "Otros/A.txt";
    // Only the first folder is respelled. VERSION below Otros stays as given.
    QTest::newRow("known name deeper is kept") << "C:\\ZELTA\\Otros\\VERSION\\a" << "Otros/VERSION/a";
    QTest::newRow("dots inside names") << "C:\\ZELTA\\Consultas\\F\\a..b.zqb" << "Consultas/F/a..b.zqb";
    QTest::newRow("root itself") << "C:\\ZELTA\\" << "";
}

void TstDataRoot::mapsSuitePaths()
{
    QFETCH(QString, windows);
    QFETCH(QString, relative);
    TempRoot root;
    const QString base = QDir::cleanPath(root.path());
    // For the root itself nothing is appended, not even a slash.
    QCOMPARE(MapWindowsPath(windows), relative.isEmpty() ? base : base + QLatin1Char('/') + relative);
}

void TstDataRoot::refusesPaths_data()
{
    QTest::addColumn<QString>("windows");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "   ";
    QTest::newRow("up and out") << "C:\\ZELTA\\Consultas\\..\\..\\etc\\passwd";
    // This path would end up inside the root, at Version/x, and is still refused: a step up is an
    // error wherever it leads.
    QTest::newRow("up inside") << "C:\\ZELTA\\Consultas\\..\\Version\\x";
    QTest::newRow("up from a query name") << "c:\\Zelta\\Consultas\\F\\..\\..\\..\\x.zqb";
    QTest::newRow("forward up") << "c:/Zelta/../x";
    QTest::newRow("not under Zelta") << "C:\\Windows\\win.ini";
    QTest::newRow("Zelta not first") << "C:\\Data\\Zelta\\x";
    QTest::newRow("prefix only alike") << "C:\\ZeltaX\\Version\\x";
    QTest::newRow("unix absolute") << "/etc/passwd";
    // System file calls end a name at the NUL, so they would open Version/a and not the name that
    // was checked.
    QTest::newRow("nul") << QStringLiteral("C:\\ZELTA\\Version\\a") + QChar(0) + QStringLiteral("b");
}

void TstDataRoot::refusesPaths()
{
    QFETCH(QString, windows);
    TempRoot root;
    try {
        const QString mapped = MapWindowsPath(windows);
        QFAIL(qPrintable(QStringLiteral("mapped to %1").arg(mapped)));
    } catch (const Exception &e) {
        QVERIFY(e.message().contains(QStringLiteral("The path '")));
    }
    // The writing variant must refuse before it makes a folder, which the empty listing below
    // confirms.
    QVERIFY_THROWS_EXCEPTION(Exception, MapWindowsPathForWrite(windows));
    // Nothing was created for a refused path.
    QCOMPARE(QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TstDataRoot::writeCreatesTheFolder()
{
    TempRoot root;
    const QString local = MapWindowsPathForWrite(QStringLiteral("c:\\Zelta\\Consultas\\TFrmBpSindi\\a.zqb"));
    QVERIFY(QFileInfo(QFileInfo(local).absolutePath()).isDir());
    QVERIFY(!QFileInfo::exists(local)); // only the folder
    QVERIFY(local.startsWith(QDir::cleanPath(root.path()) + QLatin1Char('/')));

    // A file where the folder should be: the folder cannot be made.
    root.write(QStringLiteral("Version"), "not a folder");
    // A plain file named Version now occupies the folder's place, so a valid path fails with
    // EOutOfResources.
    QVERIFY_THROWS_EXCEPTION(EOutOfResources, MapWindowsPathForWrite(QStringLiteral("C:\\ZELTA\\Version\\Textos.ini")));
}

QTEST_APPLESS_MAIN(TstDataRoot)
#include "tst_dataroot.moc"
