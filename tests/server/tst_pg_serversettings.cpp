// The in-program server on PostgreSQL with the password of the file that
// PasswordFile of appserver.ini names: the connection it opens carries that
// password, for a role of the test's own. (The test cluster trusts every
// local connection, so what is checked is the password handed to libpq.)
#include "PgAdmin.h"
#include "TempRoot.h"
#include "server/Database.h"
#include "server/ServerSettings.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QtTest>

class TstPgServerSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("ZELTA_TEST_PG") != QLatin1String("1"))
            QSKIP("PostgreSQL tests need ZELTA_TEST_PG=1 and the PG* variables of a running cluster");
        m_name = QStringLiteral("zt_clave_%1").arg(QCoreApplication::applicationPid());
        RunPgAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_name));
        RunPgAdmin(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_name));
        RunPgAdmin(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'secreto-del-archivo'").arg(m_name));
        RunPgAdmin(QStringLiteral("CREATE DATABASE %1 OWNER %1").arg(m_name));
    }
    void cleanupTestCase()
    {
        if (m_name.isEmpty())
            return;
        RunPgAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_name));
        RunPgAdmin(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_name));
    }

    void passwordOfTheFileReachesTheConnection()
    {
        TempRoot root;
        root.write(QStringLiteral("pg-password"), "secreto-del-archivo\n");
        const QString url = QStringLiteral("postgresql://%1@%2:%3/%1")
                                .arg(m_name, qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT"));
        root.write(QStringLiteral("appserver.ini"), QStringLiteral("[Database]\nUrl=%1\nPasswordFile=%2\n")
                                                       .arg(url, root.file(QStringLiteral("pg-password")))
                                                       .toUtf8());
        QSqlDatabase db = ServerSettings::load().openDatabase();
        QVERIFY(db.isOpen());
        QCOMPARE(db.password(), QStringLiteral("secreto-del-archivo"));
        QCOMPARE(db.userName(), m_name);
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT current_user")) && q.next());
        QCOMPARE(q.value(0).toString(), m_name);
        Database::close(db);
    }

private:
    QString m_name;
};

QTEST_GUILESS_MAIN(TstPgServerSettings)
#include "tst_pg_serversettings.moc"
