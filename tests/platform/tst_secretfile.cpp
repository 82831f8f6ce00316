// A secret's file: its first line, within a bound, whatever the file holds.

#include "platform/Exceptions.h"
#include "platform/SecretFile.h"

#include <QtTest>

#include <sys/stat.h>
#include <thread>

// Checks that ReadSecretFile returns the trimmed first line of a file or pipe and raises an
// Exception with a helpful message when it cannot. The table tests write their bytes through
// fileWith into one file of the temporary directory and read it back; the others hand over a
// device or a pipe. The directory is shared by all the tests, so each pipe has a name of its own,
// since mkfifo fails on a name that exists.
class TstSecretFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString fileWith(const QByteArray &content)
    {
        const QString name = m_dir.filePath(QStringLiteral("secret"));
        QFile f(name);
        // Truncating matters because every row reuses the same name: a short content would
        // otherwise keep the tail of a longer one.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
            qFatal("cannot write the test file");
        // The QFile closes as it goes out of scope, which flushes the bytes before the caller
        // opens the file.
        return name;
    }

private slots:
    void firstLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("secret");
        QTest::newRow("one line") << QByteArray("clave\n") << "clave";
        QTest::newRow("no line break") << QByteArray("clave") << "clave";
        // The carriage return and the blanks on both sides are cut, so "  clave \r" gives "clave".
        QTest::newRow("CRLF, more lines") << QByteArray("  clave \r\notra\n") << "clave";
        QTest::newRow("UTF-8") << QByteArray("contraseña\n") << QString::fromUtf8("contraseña");
        // An empty file is not an error here; it gives an empty secret.
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("longest line") << QByteArray(kSecretFileMaxBytes, 'x') << QString(kSecretFileMaxBytes, 'x');
        // The bound applies to the first line, not to the file: 4096 bytes, a line break and
        // 100000 more are accepted.
        QTest::newRow("longest line, then a long one")
            << QByteArray(kSecretFileMaxBytes, 'x') + '\n' + QByteArray(100000, 'y') << QString(kSecretFileMaxBytes, 'x');
    }
    void firstLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, secret);
        QCOMPARE(ReadSecretFile(fileWith(content), QStringLiteral("archivo de contraseña")), secret);
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("one byte too long") << QByteArray(kSecretFileMaxBytes + 1, 'x') << "pasa de 4096 bytes";
        // The length is spelled out because QByteArray would otherwise stop at the NUL and hold
        // only "cla". The seven bytes include the NUL and the line break.
        QTest::newRow("NUL in the line") << QByteArray("cla\0ve\n", 7) << "carácter nulo";
    }
    void refused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        try {
            ReadSecretFile(fileWith(content), QStringLiteral("archivo de contraseña"));
            QFAIL("the file was read");
        } catch (const Exception &e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
            // Whatever the reason, the message also tells the user how the file should be written.
            QVERIFY(e.message().contains(QStringLiteral("Escriba la contraseña sola en la primera línea")));
        }
    }

    void deviceWithoutEndIsRefused()
    {
        try {
            // The device delivers zero bytes without end, so the read has to stop at the bound.
            // The error is the length, although the bytes are also NULs.
            ReadSecretFile(QStringLiteral("/dev/zero"), QStringLiteral("archivo de contraseña"));
            QFAIL("/dev/zero was read");
        } catch (const Exception &e) {
            QVERIFY2(e.message().contains(QStringLiteral("pasa de 4096 bytes")), qPrintable(e.message()));
        }
    }

    // A pipe gets its time to deliver the line, and no more.
    void pipeWithoutWriterIsRefused()
    {
        const QString fifo = m_dir.filePath(QStringLiteral("sin-escritor"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        try {
            // A plain blocking open of a pipe waits until a writer appears, so without the limit
            // given here the test would hang.
            ReadSecretFile(fifo, QStringLiteral("archivo de contraseña"), 200);
            QFAIL("a pipe nobody writes was read");
        } catch (const Exception &e) {
            QVERIFY2(e.message().contains(QStringLiteral("nadie escribe")), qPrintable(e.message()));
        }
    }

    void pipeWithLateWriterIsRead()
    {
        const QString fifo = m_dir.filePath(QStringLiteral("con-escritor"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        std::thread writer([fifo] {
            // Lets the reader reach the pipe first, while nobody has it open for writing.
            QThread::msleep(100);
            QFile out(fifo);
            if (out.open(QIODevice::WriteOnly)) {
                out.write("cla");
                // Sends the first half now; unflushed, it would wait in QFile's buffer and arrive
                // together with the rest. The reader must join "cla" and "ve" and leave out
                // "resto".
                out.flush();
                QThread::msleep(50);
                out.write("ve\nresto");
            }
        });
        const QString secret = ReadSecretFile(fifo, QStringLiteral("archivo de contraseña"), 5000);
        // Joined before the comparison, because a failed QCOMPARE returns from the function, and
        // destroying a thread that is still joinable ends the program.
        writer.join();
        QCOMPARE(secret, QStringLiteral("clave"));
    }
};

QTEST_GUILESS_MAIN(TstSecretFile)
#include "tst_secretfile.moc"
