// zelta-host as a program: its help on a machine without a display, and the
// title the window system shows for its main window (on a virtual X server,
// when the machine has one).
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The program is looked for beside the test's own executable, so both must be built into the same
// directory. applicationDirPath() needs the application object, which the guiless main makes
// before any slot runs.
QString hostProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zelta-host"));
}

} // namespace

// Runs the host as a child process and judges it by its output and by how it ended. The
// environment is changed in a copy for the child only, and ZELTA_ROOT points to a temporary
// directory, so no run touches the data of another.
class TstHostProgram : public QObject {
    Q_OBJECT
private slots:
    void helpNeedsNoDisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("long") << "--help";
        QTest::newRow("short") << "-h";
    }
    void helpNeedsNoDisplay()
    {
        QFETCH(QString, option);
        QTemporaryDir root;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these variables the child has no display to find and no platform plugin forced
        // on it, so a help option that first opened the GUI would fail here.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("ZELTA_ROOT"), root.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(hostProgram(), {option});
        QVERIFY2(p.waitForFinished(30000), "zelta-host did not end");
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        // The way it ended is checked first: an exit code means something only after a normal
        // exit.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(out.startsWith(QLatin1String("Usage: zelta-host")), qPrintable(out));
        for (const char *listed : {"--demo", "--screenshot", "--help"})
            QVERIFY2(out.contains(QLatin1String(listed)), listed);
        // Nothing was started: the data root stays empty.
        QVERIFY(QDir(root.path()).isEmpty());
    }

    void titleAsTheWindowSystemShowsIt()
    {
        // Both tools are optional on a build machine; where either is absent the test is skipped
        // and not failed.
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
        if (xvfb.isEmpty() || xwininfo.isEmpty())
            QSKIP("needs xvfb-run and xwininfo");
        QTemporaryDir root;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELTA_ROOT"), root.path());
        // xcb is named outright so that the window goes to the virtual X server even when the
        // machine's own session uses Wayland.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("ZELTA_HOST"), hostProgram());
        // Lists the windows once the main window is mapped, then ends the host.
        const QString script = QStringLiteral(
            "\"$ZELTA_HOST\" & pid=$!; "
            "for i in $(seq 100); do xwininfo -root -tree | grep -q '(\"zelta-host\" \"zelta-host\")' && break; "
            "sleep 0.1; done; sleep 0.3; xwininfo -root -tree; kill $pid; wait $pid 2>/dev/null; true");
        QProcess p;
        p.setProcessEnvironment(env);
        // With -a, xvfb-run looks for a free server number, so parallel runs do not collide.
        p.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24 -nolisten tcp"),
                       QStringLiteral("sh"), QStringLiteral("-c"), script});
        // The script polls at most 100 times with 0.1 s between tries, about ten seconds, so a
        // minute leaves ample time for starting and ending the server.
        QVERIFY2(p.waitForFinished(60000), "the virtual X server did not end");
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QString title;
        for (const QString &line : out.split(QLatin1Char('\n'))) {
            if (line.contains(QLatin1String("(\"zelta-host\" \"zelta-host\")"))) {
                const qsizetype a = line.indexOf(QLatin1Char('"'));
                // The line reads "title": ("zelta-host" "zelta-host"). The title starts one past
                // the first quote, and the length is the distance to the closing quote and colon
                // less one, which leaves both quotes out.
                title = line.mid(a + 1, line.indexOf(QLatin1String("\":"), a) - a - 1);
            }
        }
        // If no window matched, title is still empty and the comparison fails.
        QCOMPARE(title, QStringLiteral("Zelta - Administración"));
    }
};

QTEST_GUILESS_MAIN(TstHostProgram)
#include "tst_hostprogram.moc"
