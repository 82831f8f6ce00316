#pragma once
// The workflow service on HTTP: POST WSWF/Service.asmx with a SOAP 1.1
// request. Each request must carry, in its <SessionToken> header, a token
// that a logged-in session of this daemon obtained (method TokenFlujo);
// the work is done for that session's user and company. Malformed requests,
// missing or stale tokens and refused steps are answered with SOAP faults.
//
// The HTTP server runs in a thread of its own with its own database
// connection, beside the daemon's gRPC service.

#include <QByteArray>
#include <QHostAddress>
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

    // Listens on address:port (0: a free port); the port, 0 when it cannot.
    quint16 Start(const QHostAddress &address, quint16 port);
    void Stop();

    // One request as the route handles it: the answer's HTTP status and body.
    QByteArray Handle(const QByteArray &body, int &status);

private:
    DatabaseFactory m_factory;
    QString m_documents;
    QString m_ns;
    QSqlDatabase m_db;
    struct TServer;
    std::unique_ptr<TServer> m_server;
};
