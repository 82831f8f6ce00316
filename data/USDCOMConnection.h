#pragma once
// SDCOMConnection: the module's connection to the application server. It
// activates the server class named by ServerGUID / ServerName, on the
// computer of ComputerName ("host[:port]") through the remote transport, or
// on this machine as an in-process component, and hands the server object to
// the client datasets that name it (they connect it on first use).
//
// A second identity, ServerGUIDNet / ServerNameNet, names the local server
// component; it is kept coupled through the class registry the same way as
// the first pair, and is read by the companion libraries and the host.

#include "data/AppServer.h"
#include "data/DBClient.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

// What carries the calls to one activated server object.
class IAppServerTransport {
public:
    virtual ~IAppServerTransport() = default;
    virtual IAppServer &Server() = 0;
};

// Everything a transport needs to activate the server class.
struct ServerActivation {
    QString computerName;  // trimmed; empty: this machine
    QUuid classId;
    QString progId;
};

// Creates the remote transport (connects, or raises Exception with the
// reason). Installed by the program that links the remote client.
using RemoteTransportFactory = std::function<std::unique_ptr<IAppServerTransport>(const ServerActivation &)>;
// Creates an in-process server object of a registered class.
using InProcessServerFactory = std::function<std::unique_ptr<IAppServer>()>;

// The in-process components of this program, by class id. A class is created
// in-process only when the class registry also knows it.
void RegisterInProcessServer(const QUuid &classId, InProcessServerFactory factory);
void UnregisterInProcessServer(const QUuid &classId);

class SDCOMConnection : public TCustomRemoteServer {
public:
    explicit SDCOMConnection(QString name = QStringLiteral("DCOMCnction"));
    ~SDCOMConnection() override;
    SDCOMConnection(const SDCOMConnection &) = delete;
    SDCOMConnection &operator=(const SDCOMConnection &) = delete;

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    // While loading from a description, setting the identity does not close
    // the connection.
    bool Loading() const { return m_loading; }
    void SetLoading(bool loading) { m_loading = loading; }

    const QString &ComputerName() const { return m_computerName; }
    void SetComputerName(const QString &name);

    // Class id in braces (upper case), empty when zero. Setting it looks up
    // the program id; a malformed text raises EConvertError.
    QString ServerGUID() const;
    void SetServerGUID(const QString &guid);
    const QString &ServerName() const { return m_serverName; }
    void SetServerName(const QString &progId);

    QString ServerGUIDNet() const;
    void SetServerGUIDNet(const QString &guid);
    const QString &ServerNameNet() const { return m_serverNameNet; }
    void SetServerNameNet(const QString &progId);

    const QString &PublicKeyToken() const { return m_publicKeyToken; }
    void SetPublicKeyToken(const QString &token) { m_publicKeyToken = token; }

    bool Connected() const { return m_transport != nullptr; }
    // Opens or closes. A failure of the general error class is raised again
    // as the composed message "SDCOM <name>. Non successful connection
    // Server!..." ending with the original text; other errors pass unchanged.
    void SetConnected(bool connected);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    // The server object of the open connection; Exception when closed. A link
    // lost during one of its calls (EServerLinkLost from the transport) is
    // raised again as the composed connection message.
    IAppServer &AppServer();
    // TCustomRemoteServer: connects first when closed.
    IAppServer &GetServer() override;

    // The remote transport of this program (none by default).
    static void SetRemoteTransportFactory(RemoteTransportFactory factory);

private:
    void DoConnect();
    void DoDisconnect();
    QString ComposedError(const QString &message) const;
    IAppServer &ReportingServer();

    QString m_name;
    bool m_loading = false;
    QString m_computerName;
    QUuid m_serverGuid;
    QString m_serverName;
    QUuid m_serverGuidNet;
    QString m_serverNameNet;
    QString m_publicKeyToken;
    std::unique_ptr<IAppServerTransport> m_transport;
    std::unique_ptr<IAppServer> m_reporting;   // m_transport's server, composing lost-link errors
};
