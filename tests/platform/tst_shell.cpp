// The desktop's "open" action and starting programs.
#include "platform/Exceptions.h"
#include "platform/gui/Shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Exercises how Shell turns a target into a URL and opens it, and how it splits and starts command
// lines. For each test init puts a recording opener in place of the desktop's and cleanup puts the
// former one back, so nothing is really opened. The recorded URLs and the answer the opener gives
// are members that the open tests read or change. Programs, in contrast, are really started, and
// the tests watch for the files they leave.
class TstShell : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void urlFor_data();
    void urlFor();
    void openHandsTheUrlToTheDesktop();
    void openFailures();
    void splitCommandLine_data();
    void splitCommandLine();
    void startProgramRunsIt();
    void startProgramFailures();

private:
    QList<QUrl> m_opened;
    // What the fake opener reports back; false plays a desktop with no application for the URL.
    bool m_openerAnswer = true;
    Shell::Opener m_previous;
};

// Qt Test runs this before every test function and data row, so no URL or answer is carried over.
void TstShell::init()
{
    m_opened.clear();
    m_openerAnswer = true;
    // The lambda holds `this` and reads the answer when called, so a test can change it after
    // init. It has to be removed before the object goes away.
    m_previous = Shell::setOpener([this](const QUrl &url) {
        m_opened.append(url);
        return m_openerAnswer;
    });
}

void TstShell::cleanup()
{
    // Runs after a failed test too, so the recording opener does not stay installed.
    Shell::setOpener(m_previous);
}

void TstShell::urlFor_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("http address") << "http://wf.zelta.local/app?Z=123045"
                                  << QUrl(QStringLiteral("http://wf.zelta.local/app?Z=123045"));
    QTest::newRow("https, blanks trimmed") << "  https://zelta.local/a  "
                                           << QUrl(QStringLiteral("https://zelta.local/a"));
    QTest::newRow("mail") << "mailto:rrhh@zelta.local" << QUrl(QStringLiteral("mailto:rrhh@zelta.local"));
    // Without a scheme the text could pass for a relative file name; the www prefix makes it an
    // http address.
    QTest::newRow("www without scheme") << "www.zelta.local/ayuda"
                                        << QUrl(QStringLiteral("http://www.zelta.local/ayuda"));
    QTest::newRow("file url kept") << "file:///tmp/a.xls" << QUrl(QStringLiteral("file:///tmp/a.xls"));
    QTest::newRow("absolute path with blanks") << "/tmp/Mis datos/libro 1.xlsx"
                                               << QUrl::fromLocalFile(QStringLiteral("/tmp/Mis datos/libro 1.xlsx"));
    // A relative name is resolved against the current directory of the process.
    QTest::newRow("relative path") << "informe.html"
                                   << QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("informe.html")));
    // In a URL the hash starts the fragment. Treated as a path it stays part of the file name, so
    // the target is nota#1.txt and not nota.
    QTest::newRow("path with a hash") << "/tmp/nota#1.txt" << QUrl::fromLocalFile(QStringLiteral("/tmp/nota#1.txt"));
}

void TstShell::urlFor()
{
    QFETCH(QString, target);
    QFETCH(QUrl, url);
    QCOMPARE(Shell::urlFor(target), url);
}

void TstShell::openHandsTheUrlToTheDesktop()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("libro 1.xlsx"));
    QFile f(path);
    // The file has to exist, because open refuses a local path that is missing.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    Shell::open(path);
    Shell::open(QStringLiteral("http://zelta.local/"));
    QCOMPARE(m_opened, (QList<QUrl>{QUrl::fromLocalFile(path), QUrl(QStringLiteral("http://zelta.local/"))}));
    // The blank in the name survives the way into the URL and back.
    QCOMPARE(m_opened.first().toLocalFile(), path);
}

void TstShell::openFailures()
{
    QVERIFY_THROWS_EXCEPTION(Exception, Shell::open(QStringLiteral("   ")));
    try {
        Shell::open(QStringLiteral("/nonexistent/adjunto.pdf"));
        QFAIL("no error raised");
    } catch (const Exception &e) {
        // The user must be able to see which file was missing.
        QVERIFY2(e.message().contains(QLatin1String("/nonexistent/adjunto.pdf")), qPrintable(e.message()));
    }
    QVERIFY(m_opened.isEmpty()); // nothing reached the desktop

    m_openerAnswer = false; // no application takes it
    QVERIFY_THROWS_EXCEPTION(Exception, Shell::open(QStringLiteral("http://zelta.local/")));
    // One, not zero: the URL was handed over and turned down. The earlier failures added nothing,
    // as they were stopped before the opener.
    QCOMPARE(m_opened.size(), 1);
}

void TstShell::splitCommandLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("program alone") << "gnome-calculator" << "gnome-calculator" << QStringList();
    QTest::newRow("quoted program and argument")
        << "\"/opt/zelta app/visor\" -n \"AND COD_EMPL=10\""
        << "/opt/zelta app/visor" << QStringList{QStringLiteral("-n"), QStringLiteral("AND COD_EMPL=10")};
    // Unescaped, the argument is "say """hola"""". The first quote opens it, each run of three
    // gives one literal quote, and the last of the four at the end closes it.
    QTest::newRow("three quotes for a literal one")
        << "visor \"say \"\"\"hola\"\"\"\"" << "visor" << QStringList{QStringLiteral("say \"hola\"")};
    QTest::newRow("extra blanks") << "  visor   a  " << "visor" << QStringList{QStringLiteral("a")};
}

void TstShell::splitCommandLine()
{
    QFETCH(QString, line);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    const Shell::CommandLine c = Shell::splitCommandLine(line);
    QCOMPARE(c.program, program);
    QCOMPARE(c.arguments, arguments);
}

void TstShell::startProgramRunsIt()
{
    QTemporaryDir dir;
    const QString flag = dir.filePath(QStringLiteral("started"));
    // The double quotes keep the whole command as one argument of -c; the single quotes are for
    // the shell, around the path.
    Shell::startProgram(QStringLiteral("/bin/sh -c \"echo ok > '%1'\"").arg(flag));
    // startProgram does not wait for the program to finish, so the file is polled for instead of
    // checked once.
    QTRY_VERIFY(QFile::exists(flag));

    const QString second = dir.filePath(QStringLiteral("second"));
    // Here the arguments come as a list and need no quoting.
    Shell::startProgram(QStringLiteral("/usr/bin/touch"), {second});
    QTRY_VERIFY(QFile::exists(second));
}

void TstShell::startProgramFailures()
{
    QVERIFY_THROWS_EXCEPTION(Exception, Shell::startProgram(QString()));
    // A pair of quotes is not an empty line, but the program name it yields is empty and must be
    // refused as well.
    QVERIFY_THROWS_EXCEPTION(Exception, Shell::startProgram(QStringLiteral("\"\"")));
    try {
        Shell::startProgram(QStringLiteral("/nonexistent/calc -x"));
        QFAIL("no error raised");
    } catch (const Exception &e) {
        // The message names the program, so a wrong path in a setting can be recognised.
        QVERIFY2(e.message().contains(QLatin1String("/nonexistent/calc")), qPrintable(e.message()));
    }
}

QTEST_MAIN(TstShell)
#include "tst_shell.moc"
