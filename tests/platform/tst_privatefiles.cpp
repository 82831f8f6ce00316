// The files of the data root stay the user's: owner-only folders and files
// under the usual umask, a lock left by a killed writer that blocks nothing,
// and no temporary file left by a save.

#include "platform/Exceptions.h"
#include "platform/FileLock.h"
#include "platform/IniFiles.h"
#include "platform/Registry.h"

#include <QDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// A child process that takes the writers' lock of `file` and tells the parent
// through a pipe; it then waits to be killed. Returns its pid.
pid_t childHoldingLock(const QString &file)
{
    int ready[2];
    if (::pipe(ready) != 0)
        qFatal("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        FileLock lock(file, 0);
        const char c = lock.locked() ? '1' : '0';
        (void)!::write(ready[1], &c, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    if (c != '1')
        qFatal("the child did not take the lock");
    return pid;
}

void killAndReap(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

} // namespace

class TstPrivateFiles : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_root;
    mode_t m_umask = 0;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_umask = ::umask(022);
        // A root that does not exist yet, with a folder above it that neither does.
        m_root = m_dir.filePath(QStringLiteral("home-%1/zelta").arg(QTest::currentTestFunction()));
        qputenv("ZELTA_ROOT", QFile::encodeName(m_root));
    }
    void cleanup()
    {
        ::umask(m_umask);
        qunsetenv("ZELTA_ROOT");
    }

    void rootFoldersAndFilesAreOwnerOnly()
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey(QStringLiteral("\\SOFTWARE\\ZELTA"), true));
        reg.WriteString(QStringLiteral("Usuario"), QStringLiteral("ADMIN"));
        TIniFile texts(m_root + QStringLiteral("/Version/Textos.ini"));
        texts.WriteString(QStringLiteral("CORREO"), QStringLiteral("Servidor"), QStringLiteral("smtp"));

        QCOMPARE(modeOf(QFileInfo(m_root).absolutePath()), 0700);
        QCOMPARE(modeOf(m_root), 0700);
        QCOMPARE(modeOf(m_root + QStringLiteral("/Version")), 0700);
        for (const char *file : {"/registry.ini", "/Version/Textos.ini"})
            QCOMPARE(modeOf(m_root + QLatin1String(file)), 0600);
    }

    void rewrittenFileBecomesOwnerOnly()
    {
        QVERIFY(QDir().mkpath(m_root));
        const QString name = m_root + QStringLiteral("/help.ini");
        QFile old(name);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[Ayuda]\nA=1\n");
        old.close();
        QCOMPARE(modeOf(name), 0644); // written by another program under the umask
        TIniFile(name).WriteString(QStringLiteral("Ayuda"), QStringLiteral("B"), QStringLiteral("2"));
        QCOMPARE(modeOf(name), 0600);
        QCOMPARE(TIniFile(name).ReadString(QStringLiteral("Ayuda"), QStringLiteral("A")), QStringLiteral("1"));
    }

    // A settings file that is a link to another place stays a link.
    void linkedFileStaysLinked()
    {
        QVERIFY(QDir().mkpath(m_root));
        const QString target = m_dir.filePath(QStringLiteral("shared-Textos.ini"));
        const QString link = m_root + QStringLiteral("/Textos.ini");
        QFile shared(target);
        QVERIFY(shared.open(QIODevice::WriteOnly));
        shared.write("[CORREO]\n");
        shared.close();
        QVERIFY(QFile::link(target, link));
        TIniFile(link).WriteString(QStringLiteral("CORREO"), QStringLiteral("Puerto"), QStringLiteral("587"));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(shared.open(QIODevice::ReadOnly));
        QCOMPARE(shared.readAll(), QByteArray("[CORREO]\nPuerto=587\n"));
        QCOMPARE(QDir(m_root).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList(QStringLiteral("Textos.ini")));
    }

    // A writer killed while it held the lock blocks no later write.
    void lockOfKilledWriterIsNoLock()
    {
        const QString name = m_root + QStringLiteral("/registry.ini");
        TIniFile ini(name);
        ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
        killAndReap(childHoldingLock(name));
        ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"));
        QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("2"));
    }

    // Lock files other writers left: empty (killed between creating and
    // filling it) or naming a process that is gone.
    void leftLockFilesBlockNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("dead process") << QByteArray("999999\nzelta-host\nhost\n");
    }
    void leftLockFilesBlockNothing()
    {
        QFETCH(QByteArray, content);
        QVERIFY(QDir().mkpath(m_root));
        const QString name = m_root + QStringLiteral("/registry.ini");
        QFile lock(name + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        lock.close();
        TIniFile(name).WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
        QCOMPARE(TIniFile(name).ReadString(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("1"));
        QVERIFY(!lock.exists());
    }

    // A writer at work still keeps the others out, and the file as it was.
    void liveWriterKeepsOthersOut()
    {
        const QString name = m_root + QStringLiteral("/registry.ini");
        TIniFile ini(name);
        ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
        const pid_t holder = childHoldingLock(name);
        QCOMPARE(modeOf(name + QStringLiteral(".lock")), 0600);
        try {
            ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"));
            killAndReap(holder);
            QFAIL("written while another process held the lock");
        } catch (const EOutOfResources &e) {
            killAndReap(holder);
            QVERIFY2(e.message().contains(QStringLiteral("otro programa lo está escribiendo")), qPrintable(e.message()));
        }
        QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("1"));
    }

    // The next write removes what a save cut short left, and its own save
    // leaves nothing but the file.
    void interruptedSaveLeavesNothing()
    {
        QVERIFY(QDir().mkpath(m_root));
        const QString name = m_root + QStringLiteral("/registry.ini");
        const QString leftover = name + QStringLiteral(".0123456789abcdef.tmp");
        QFile part(leftover);
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write("[A]\nx=medio");
        part.close();
        QFile other(m_root + QStringLiteral("/registry.ini.copia.tmp")); // not a save's: stays
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        TIniFile ini(name);
        for (int i = 0; i < 20; ++i)
            ini.WriteInteger(QStringLiteral("A"), QStringLiteral("x"), i);
        QCOMPARE(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("x"), -1), 19);
        const QStringList left = QDir(m_root).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QCOMPARE(left, (QStringList{QStringLiteral("registry.ini"), QStringLiteral("registry.ini.copia.tmp")}));
    }
};

QTEST_GUILESS_MAIN(TstPrivateFiles)
#include "tst_privatefiles.moc"
