#pragma once
// nginx as the gRPC reverse proxy in front of zelta-appserver daemons, run by
// the test as itself: its own prefix, configuration, pid file and logs in a
// temporary folder, TLS towards the clients with a throwaway certificate,
// plain gRPC towards the daemons on 127.0.0.1. Each front is one listening
// port with its upstream group; a group of several daemons is routed by the
// client's route key (consistent hash), as the README shows.

#include "RpcFixture.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace RpcFixture {

struct ProxyFront {
    QString name;             // the upstream group's name
    QList<int> daemonPorts;   // one: round robin of one; more: hashed by route key
    int port = 0;             // where nginx listens for the clients (set by start)
};

// A free port of 127.0.0.1 at the time of asking.
inline int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// nginx.conf for the fronts; `dir` holds the certificate and the logs.
inline QString nginxConfig(const QString &dir, const QList<ProxyFront> &fronts)
{
    QString c;
    // Run by root (a CI container), nginx would hand its workers to a user
    // who cannot enter the temporary folder.
    if (geteuid() == 0)
        c += QStringLiteral("user %1;\n").arg(QString::fromLocal8Bit(getpwuid(geteuid())->pw_name));
    c += QStringLiteral("daemon off;\nworker_processes 4;\npid %1/nginx.pid;\nerror_log %1/error.log warn;\n"
                        "events { worker_connections 1024; }\nhttp {\n  access_log off;\n")
             .arg(dir);
    for (const char *temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        c += QStringLiteral("  %1_temp_path %2/%1;\n").arg(QLatin1String(temp), dir);
    for (const ProxyFront &front : fronts) {
        // The zone shares the daemons' failures among the workers.
        c += QStringLiteral("  upstream %1 {\n    zone %1 64k;\n").arg(front.name);
        if (front.daemonPorts.size() > 1)
            c += QStringLiteral("    hash $http_zelta_route consistent;\n");
        for (const int port : front.daemonPorts)
            c += QStringLiteral("    server 127.0.0.1:%1 max_fails=1 fail_timeout=5s;\n").arg(port);
        c += QStringLiteral("    keepalive 32;\n");
        c += QStringLiteral("  }\n");
        c += QStringLiteral("  server {\n    listen 127.0.0.1:%1 ssl http2;\n"
                            "    ssl_certificate %2/server.pem;\n    ssl_certificate_key %2/server.key;\n"
                            "    client_max_body_size 64m;\n"
                            // A client's session is bound to its connection to nginx:
                            // the connection lasts as long as the client.
                            "    keepalive_requests 1000000;\n    keepalive_time 24h;\n"
                            "    grpc_set_header Zelta-Client-Address $remote_addr;\n"
                            "    grpc_set_header Zelta-Client-Port $remote_port;\n"
                            "    error_page 502 503 504 = @unavailable;\n"
                            "    location / {\n      grpc_pass grpc://%3;\n      grpc_read_timeout 10m;\n    }\n"
                            "    location = /zelta.rpc.AppServer/Watch {\n      grpc_pass grpc://%3;\n"
                            "      grpc_read_timeout 24h;\n    }\n"
                            "    location @unavailable {\n      default_type application/grpc;\n"
                            "      add_header grpc-status 14 always;\n"
                            "      add_header grpc-message \"no application server answers\" always;\n"
                            "      add_header content-length 0 always;\n      return 204;\n    }\n  }\n")
                 .arg(front.port)
                 .arg(dir, front.name);
    }
    c += QStringLiteral("}\n");
    return c;
}

class NginxProxy {
public:
    ~NginxProxy() { stop(); }

    // Writes the configuration, starts nginx and waits until every front
    // accepts connections; empty text on success.
    QString start(QList<ProxyFront> &fronts)
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString binary = QStringLiteral("/usr/sbin/nginx");
        if (!QFile::exists(binary))
            return QStringLiteral("nginx is not installed (scripts/packages.txt names it)");
        const QString certError = makeCertificate(m_dir.path());
        if (!certError.isEmpty())
            return certError;
        for (ProxyFront &front : fronts)
            front.port = freePort();
        QFile conf(m_dir.filePath(QStringLiteral("nginx.conf")));
        if (!conf.open(QIODevice::WriteOnly) || conf.write(nginxConfig(m_dir.path(), fronts).toUtf8()) < 0)
            return QStringLiteral("cannot write nginx.conf");
        conf.close();
        m_process = std::make_unique<QProcess>();
        m_process->setProgram(binary);
        m_process->setArguments({QStringLiteral("-p"), m_dir.path(), QStringLiteral("-e"),
                                 m_dir.filePath(QStringLiteral("error.log")), QStringLiteral("-c"), conf.fileName()});
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start();
        if (!m_process->waitForStarted(10000))
            return QStringLiteral("nginx did not start: ") + m_process->errorString();
        for (const ProxyFront &front : fronts) {
            bool up = false;
            for (int i = 0; i < 100 && !up && m_process->state() == QProcess::Running; ++i) {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, quint16(front.port));
                up = probe.waitForConnected(100);
                if (!up)
                    QThread::msleep(100);
            }
            if (!up)
                return QStringLiteral("nginx does not listen on %1: %2 %3")
                    .arg(front.port)
                    .arg(QString::fromLocal8Bit(m_process->readAll()), QString::fromLocal8Bit(log()));
        }
        return QString();
    }

    void stop()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(10000)) {
                m_process->kill();
                m_process->waitForFinished(5000);
            }
        }
        m_process.reset();
    }

    QString caFile() const { return m_dir.filePath(QStringLiteral("server.pem")); }
    QByteArray log() const { return readAll(m_dir.filePath(QStringLiteral("error.log"))); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
};

} // namespace RpcFixture
