// The server settings of appserver.ini: the password file the in-program
// server reads its PostgreSQL password from, as the daemon does.
#include "TempRoot.h"
#include "platform/Exceptions.h"
#include "server/ServerSettings.h"

#include <QtTest>

// Writes an appserver.ini into a temporary root, loads it with ServerSettings::load() and checks
// the password that databasePassword() gives back. The data rows drive the cases where the
// password file exists or none is named; the last test names a file that is not there. As load()
// takes no path, the ini must be in the root before it is called.
class TstServerSettings : public QObject {
    Q_OBJECT
private slots:
    void passwordFile_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<QByteArray>("content");   // empty with named: the file is missing
        QTest::addColumn<QString>("password");
        QTest::newRow("none named") << false << QByteArray() << "";
        QTest::newRow("first line") << true << QByteArray("secreto\nsegunda línea\n") << "secreto";
        // The blanks at both ends and the CR go, the blanks between words stay, and the second
        // line "x" is not part of the password.
        QTest::newRow("blanks and CRLF") << true << QByteArray("  clave con espacio \r\nx") << "clave con espacio";
        QTest::newRow("one line, no end") << true << QByteArray("sólo") << "sólo";
    }
    void passwordFile()
    {
        QFETCH(bool, named);
        QFETCH(QByteArray, content);
        QFETCH(QString, password);
        TempRoot root;
        QByteArray ini("[Database]\nUrl=postgresql://zelta@db.example:5432/rrhh\n");
        if (named) {
            root.write(QStringLiteral("secret/pg-password"), content);
            ini += "PasswordFile=" + root.file(QStringLiteral("secret/pg-password")).toUtf8() + "\n";
        }
        root.write(QStringLiteral("appserver.ini"), ini);
        const ServerSettings s = ServerSettings::load();
        // With no PasswordFile line the setting stays empty and the password is an empty string,
        // not an error.
        QCOMPARE(s.passwordFile.isEmpty(), !named);
        QCOMPARE(s.databasePassword(), password);
    }

    void missingPasswordFileIsAnError()
    {
        TempRoot root;
        const QString missing = root.file(QStringLiteral("no-hay-clave"));
        root.write(QStringLiteral("appserver.ini"),
                   "[Database]\nUrl=postgresql://zelta@db.example/rrhh\nPasswordFile=" + missing.toUtf8() + "\n");
        const ServerSettings s = ServerSettings::load();
        try {
            // load() has already accepted the missing file; the error is raised only when the
            // password is asked for.
            s.databasePassword();
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            // The message must carry both the path and the name of the setting, so that whoever
            // reads it knows what to correct.
            QVERIFY2(e.message().contains(missing), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QLatin1String("PasswordFile")), qPrintable(e.message()));
        }
        // Opening the database fails the same way, before any connection.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.openDatabase());
    }
};

QTEST_GUILESS_MAIN(TstServerSettings)
#include "tst_serversettings.moc"
