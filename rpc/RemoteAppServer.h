#pragma once
// The client of a remote application server: an IAppServer whose calls go to
// zelta-appserver over gRPC, optionally with TLS.
//
// connect() reaches the server and activates the class asked for (the server
// refuses a class it does not serve), which opens a session bound to this
// object's connection. Every call has a deadline. Errors the server raises
// arrive as the same error class with the server's text; a server that cannot
// be reached, or a connection that drops or times out, raises
// ERemoteConnection.
//
// After a dropped connection the next call connects again and restores the
// session by repeating the set-up calls that succeeded on the old one
// (Set_Appserver, ProgramLogin, AsignaEmpresa), then makes the call. The call
// that failed is never repeated on its own: a delta that did not arrive stays
// in the client's change log and goes with the next apply.
//
// One object serves one thread at a time.

#include "data/AppServer.h"
#include "platform/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The server cannot be reached, the connection dropped, or a call ran out of
// time: a general error that the connection reports with its composed message.
class ERemoteConnection : public EServerLinkLost {
public:
    using EServerLinkLost::EServerLinkLost;
    const char *className() const override { return "ERemoteConnection"; }
};

struct RemoteOptions {
    QString host;                     // from ComputerName
    int port = 0;                     // 0: the default port
    QString serverName;               // program id asked for
    QString serverGuid;               // class id asked for
    QByteArray rootCertificatesPem;   // not empty: TLS, trusting these roots only
    QString tlsTargetName;            // name the certificate must carry (empty: host)
    int connectTimeoutMs = 10000;
    int callTimeoutMs = 120000;

    // "host", "host:port" or "[v6-address]:port". EConvertError for an empty
    // host or a port that is not a number from 1 to 65535.
    static void parseComputerName(const QString &computerName, QString &host, int &port);

    // The options for a ComputerName, with TLS and deadlines from
    // $ZELTA_ROOT/appclient.ini:
    //   [Remote]
    //   CaFile=/path/to/ca.pem       ; TLS with this trust root (empty: no TLS)
    //   TlsName=appserver.example    ; optional certificate name to expect
    //   ConnectTimeoutMs=10000
    //   CallTimeoutMs=120000
    // The environment variable ZELTA_APPSERVER_CA overrides CaFile.
    // EOutOfResources when the trust root file cannot be read.
    static RemoteOptions configured(const QString &computerName, const QString &serverName,
                                    const QString &serverGuid);

    // "host:port" as dialled.
    QString target() const;
};

class RemoteAppServer : public IAppServer {
public:
    explicit RemoteAppServer(RemoteOptions options);
    ~RemoteAppServer() override;
    RemoteAppServer(const RemoteAppServer &) = delete;
    RemoteAppServer &operator=(const RemoteAppServer &) = delete;

    // Connects and activates the class; a new session each time.
    // ERemoteConnection when the server cannot be reached, Exception with the
    // server's text when it refuses the class.
    void connect();
    // Forgets the session and closes the connection (never raises).
    void disconnect();
    bool connected() const;
    const RemoteOptions &options() const;

    DataPacket GetRecords(const QString &provider, const QString &commandText, const ParamList &params) override;
    ReconcileErrors ApplyUpdates(const QString &provider, const QString &commandText, const Delta &delta,
                                 int maxErrors) override;
    Variant Call(const QString &method, VariantArray &args) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
