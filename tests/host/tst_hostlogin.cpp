// The host's own login for the user's rights, on the embedded demo database,
// through the local component and through the application server on loopback.
#include "TempRoot.h"
#include "host/HostLogin.h"
#include "host/HostProfile.h"
#include "rpc/RpcService.h"
#include "server/AppServerCore.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/LocalComponent.h"

#include <QtTest>

// Logs in through HostLogin against one demo database, both by the local component and through an
// RpcService on loopback. The tables repeat each case with remoto false and true, so the two ways
// must give the same rights and the same refusals. initTestCase starts the service and keeps its
// port, login() turns that port into login data, and cleanupTestCase stops the service.
class TstHostLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void rightsOfTheDemoUsers_data();
    void rightsOfTheDemoUsers();
    void refusals_data();
    void refusals();
    void unreachableServerRaises();

private:
    TLoginData login(bool remoto, const QString &usuario, const QString &clave) const;

    TempRoot m_root;
    std::unique_ptr<RpcService> m_service;
    int m_port = 0;
};

void TstHostLogin::initTestCase()
{
    const QString file = m_root.file(QStringLiteral("zdblocal/zelta.db"));
    // The file is opened and closed once before the service exists, so the service's factory is
    // not the first to open it.
    QSqlDatabase db = Database::openEmbedded(file);
    Database::close(db);
    HostLogin::PrepararServidor();
    RpcServiceOptions o;
    o.serverName = QString::fromLatin1(LocalComponent::kRemoteProgId);
    o.serverGuid = QString::fromLatin1(LocalComponent::kRemoteClassId);
    o.log = [](const QString &) {};
    // The factory opens a connection of its own for each component it makes. It captures the path
    // by value, because the service outlives this function's local variable.
    m_service = std::make_unique<RpcService>(
        [file] { return std::make_unique<AppServerCore>(Database::openEmbedded(file)); }, o);
    // Port 0 lets the system choose a free port, and start() returns the one chosen.
    m_port = m_service->start(QStringLiteral("127.0.0.1:0"));
    QVERIFY(m_port > 0);
}

void TstHostLogin::cleanupTestCase()
{
    // Qt Test calls this even when initTestCase failed, so the service may not have been made.
    if (m_service)
        m_service->stop();
}

TLoginData TstHostLogin::login(bool remoto, const QString &usuario, const QString &clave) const
{
    TLoginData l = LoginData::Initial();
    l.usuario = usuario;
    l.clave = clave;
    l.empresa = QString::number(DemoData::kCompany);
    // The local way keeps the protocol and server that Initial() gives; only the remote way
    // replaces them.
    if (remoto) {
        l.protocolo = QString::fromLatin1(LoginData::kProtocoloRemoto);
        l.servidor = QStringLiteral("127.0.0.1:%1").arg(m_port);
    }
    return l;
}

void TstHostLogin::rightsOfTheDemoUsers_data()
{
    QTest::addColumn<bool>("remoto");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("perfil");
    for (const bool remoto : {false, true}) {
        const char *via = remoto ? "remote" : "local";
        // The expected text is company 1, letter D, nine flags and the number 77 handed to Build:
        // 1 + D + SSSSSSSSS + 77.
        QTest::addRow("%s ADMIN", via) << remoto << "ADMIN" << "1DSSSSSSSSS77";
        QTest::addRow("%s AUDITOR", via) << remoto << "AUDITOR" << "1ANNNSSNNNN77";
        QTest::addRow("%s operador in lower case", via) << remoto << "operador" << "1CSSNSSSNSN77";
    }
}

void TstHostLogin::rightsOfTheDemoUsers()
{
    QFETCH(bool, remoto);
    QFETCH(QString, usuario);
    QFETCH(QString, perfil);
    const THostLoginResult r = HostLogin::Login(login(remoto, usuario, DemoData::demoPassword()), "ZAzOredo");
    QVERIFY2(r.aceptado, qPrintable(r.mensaje));
    QVERIFY(!r.bloqueado);
    QCOMPARE(HostProfile::Build(r.derechos, QStringLiteral("77")), perfil);
}

void TstHostLogin::refusals_data()
{
    QTest::addColumn<bool>("remoto");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("clave");
    for (const bool remoto : {false, true}) {
        const char *via = remoto ? "remote" : "local";
        // A wrong password and an unknown user must get the same message, so the answer does not
        // tell which of the two was wrong.
        QTest::addRow("%s wrong password", via) << remoto << "ADMIN" << DemoData::demoPassword() + "x";
        QTest::addRow("%s unknown user", via) << remoto << "NADIE" << DemoData::demoPassword();
        QTest::addRow("%s empty password", via) << remoto << "ADMIN" << "";
    }
}

void TstHostLogin::refusals()
{
    QFETCH(bool, remoto);
    QFETCH(QString, usuario);
    QFETCH(QString, clave);
    const THostLoginResult r = HostLogin::Login(login(remoto, usuario, clave), "ZAzOredo");
    // A refusal comes back as a result, not as an exception, and carries no rights.
    QVERIFY(!r.aceptado);
    QCOMPARE(r.mensaje, QStringLiteral("Usuario o clave incorrectos"));
    QCOMPARE(r.derechos.tipoUsuario, QString());
}

void TstHostLogin::unreachableServerRaises()
{
    TLoginData l = login(true, QStringLiteral("ADMIN"), DemoData::demoPassword());
    // A port nobody listens on: the one just closed by a stopped service.
    RpcService closed([] { return std::unique_ptr<IAppServer>(); }, RpcServiceOptions{});
    // start() takes a free port and stop() gives it up at once. The factory's null is never used,
    // as no client connects in between.
    const int port = closed.start(QStringLiteral("127.0.0.1:0"));
    closed.stop();
    l.servidor = QStringLiteral("127.0.0.1:%1").arg(port);
    // A server out of reach raises instead of returning a refusal, so a caller has to handle the
    // exception besides reading aceptado.
    QVERIFY_THROWS_EXCEPTION(Exception, HostLogin::Login(l, "ZAzOredo"));
}

QTEST_GUILESS_MAIN(TstHostLogin)
#include "tst_hostlogin.moc"
