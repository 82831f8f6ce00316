#pragma once
// The workflow service on HTTP, or HTTPS with the daemon's certificate:
// POST WSWF/Service.asmx with a SOAP 1.1 request. Each request must carry, in
// its <SessionToken> header, a token that a logged-in session of this daemon
// obtained (method TokenFlujo); the work is done for that session's user and
// company. Malformed requests, missing or stale tokens and refused steps are
// answered with SOAP faults.
//
// GET WSWF/Documentos/<name> answers a case document of the session's
// company. The token comes in the header "Authorization: Bearer <token>",
// never in the address: an address ends up in logs, histories and command
// lines. Refusals are plain text (401 without a valid token, 400 for a name
// that is not a document of the folder, 404 for a document the company does
// not have).
//
// The HTTP server runs in a thread of its own with its own database
// connection, beside the daemon's gRPC service.

#include <QByteArray>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

class QThread;

class TWfHttpService {
public:
    using DatabaseFactory = std::function<QSqlDatabase()>;
    // `documents`: the folder of the case documents.
    TWfHttpService(DatabaseFactory database, QString documents, QString ns = QStringLiteral("urn:zelta:wswf/"));
    ~TWfHttpService();

    // Serves HTTPS from the next Start, with this certificate chain and
    // private key (PEM). False, with the reason in `why`, when they cannot be
    // read; the service then stays as it was.
    bool UseTls(const QByteArray &certificatePem, const QByteArray &privateKeyPem, QString &why);
    bool Tls() const { return m_tls; }

    // Listens on address:port (0: a free port); the port, 0 when it cannot.
    quint16 Start(const QHostAddress &address, quint16 port);
    void Stop();

    // One request as the route handles it: the answer's HTTP status and body.
    QByteArray Handle(const QByteArray &body, int &status);

    struct TReply {
        int Status = 500;
        QByteArray ContentType;
        QByteArray Body;
    };
    // One document request: its decoded path and its Authorization header.
    TReply Document(const QString &path, const QByteArray &authorization) const;

private:
    DatabaseFactory m_factory;
    QString m_documents;
    QString m_ns;
    QSqlDatabase m_db;
    bool m_tls = false;
    QSslConfiguration m_tlsConfiguration;
    struct TServer;
    std::unique_ptr<TServer> m_server;
};
