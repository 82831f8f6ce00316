#pragma once
// The local component end to end: the class registry entries, the connection
// creating the server core in-process, and the database of the settings.
// tst_appserver_local.cpp runs it on the default embedded database,
// tst_pg_appserver_local.cpp with the settings pointing at PostgreSQL.

#include "DemoDatabase.h"
#include "DemoLogin.h"
#include "data/DBClient.h"
#include "data/USDCOMConnection.h"
#include "platform/Registry.h"
#include "server/DemoData.h"
#include "server/LocalComponent.h"
#include "server/ServerSettings.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

class LocalComponentTests : public QObject {
    Q_OBJECT
public:
    explicit LocalComponentTests(bool postgres) : m_pg(postgres) {}

private:
    bool m_pg;
    std::unique_ptr<DemoDatabase> m_demo;

    static void connectLocal(SDCOMConnection &c)
    {
        // As the master form sets it up for a protocol other than "DCOM".
        c.SetComputerName(QString());
        c.SetServerGUID(QString::fromLatin1(LocalComponent::kClassId));
        c.SetServerGUIDNet(QString::fromLatin1(LocalComponent::kClassId));
        c.SetServerName(QString::fromLatin1(LocalComponent::kProgId));
        c.SetServerNameNet(QString::fromLatin1(LocalComponent::kProgId));
        c.SetConnected(true);
    }

    static int login(IAppServer &s, VariantArray &answer)
    {
        VariantArray set{QStringLiteral("LOCAL"), QString()};
        s.Call(QStringLiteral("Set_Appserver"), set);
        return DemoLogin::ProgramLogin(s, answer);
    }

private slots:
    void initTestCase()
    {
        if (m_pg && !DemoDatabase::postgresReady())
            QSKIP(DemoDatabase::kSkipMessage);
        m_demo = std::make_unique<DemoDatabase>(m_pg, QStringLiteral("zt_local"),
                                                QStringLiteral("[Limits]\nStatementTimeoutMs=5000\n"));
        LocalComponent::RegisterServerClasses();
    }

    void cleanupTestCase()
    {
        m_demo.reset();
    }

    void bothClassesAreRegistered()
    {
        QCOMPARE(ProgIDToClassID(QString::fromLatin1(LocalComponent::kProgId)),
                 QString::fromLatin1(LocalComponent::kClassId));
        QCOMPARE(ClassIDToProgID(QString::fromLatin1(LocalComponent::kRemoteClassId)),
                 QString::fromLatin1(LocalComponent::kRemoteProgId));
        // Registering again keeps the entries.
        LocalComponent::RegisterServerClasses();
        QCOMPARE(ProgIDToClassID(QString::fromLatin1(LocalComponent::kRemoteProgId)),
                 QString::fromLatin1(LocalComponent::kRemoteClassId));
    }

    void connectionServesTheSettingsDatabase()
    {
        SDCOMConnection c;
        connectLocal(c);
        QVERIFY(c.Connected());
        // The embedded file is created, with the demo data, on first use.
        QCOMPARE(QFile::exists(m_demo->root().path() + QStringLiteral("/zdblocal/zelta.db")), !m_pg);
        VariantArray answer;
        QCOMPARE(login(c.AppServer(), answer), 0);
        QCOMPARE(answer[0].toString(), m_pg ? QStringLiteral("PG") : QStringLiteral("SQLITE"));
        if (m_pg)
            QCOMPARE(answer[1].toString(), m_demo->database());
        else
            QCOMPARE(answer[1].toString(), QStringLiteral("zelta.db"));

        TClientDataSet ds;
        ds.SetRemoteServer(&c);
        ds.SetProviderName(QStringLiteral("DtsPBpSindi"));
        ds.SetCommandText(QStringLiteral("SELECT * FROM BP_SINDI\r\n WHERE COD_EMPR = 1"));
        ds.Open();
        QCOMPARE(ds.RecordCount(), 1);
        ds.Edit();
        ds.FieldByName(QStringLiteral("CIU_SIND")).SetAsString(QStringLiteral("MEDELLIN"));
        ds.Post();
        QCOMPARE(ds.ApplyUpdates(-1), 0);
    }

    // Closing ends the session; a new connection is a new session on the same data.
    void reconnectingStartsANewSession()
    {
        SDCOMConnection c;
        connectLocal(c);
        VariantArray none;
        QVERIFY_THROWS_EXCEPTION(Exception, c.AppServer().Call(QStringLiteral("BuscarFechaServidor"), none));
        VariantArray answer;
        QCOMPARE(login(c.AppServer(), answer), 0);
        const DataPacket p = c.AppServer().GetRecords(QStringLiteral("DtsPTemporal"),
                                                      QStringLiteral("SELECT CIU_SIND FROM BP_SINDI WHERE COD_EMPR = 1"), {});
        QCOMPARE(p.rows.at(0).at(0).toString(), QStringLiteral("MEDELLIN"));
        c.Close();
        c.Open();
        QVERIFY_THROWS_EXCEPTION(Exception, c.AppServer().Call(QStringLiteral("BuscarFechaServidor"), none));
    }

    // A database that cannot be opened is a connection error naming the connection.
    void unreachableDatabaseIsAConnectionError()
    {
        m_demo->root().write(QStringLiteral("appserver.ini"),
                             QByteArray("[Database]\nUrl=postgresql://nobody@127.0.0.1:1/nothing?connect_timeout=2\n"));
        SDCOMConnection c;
        try {
            connectLocal(c);
            QFAIL("connected");
        } catch (const Exception &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("SDCOM DCOMCnction. Non successful connection Server!")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("Cannot open the PostgreSQL database")), qPrintable(e.message()));
        }
        QVERIFY(!c.Connected());
    }
};
