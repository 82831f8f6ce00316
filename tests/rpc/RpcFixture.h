#pragma once
// Pieces shared by the tests of the remote application server: a throwaway
// TLS certificate, the login request of the demo users, client datasets on a
// connection, and a zelta-appserver process on 127.0.0.1.

#include "data/DBClient.h"
#include "server/DemoData.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sched.h>

namespace RpcFixture {

// A self-signed certificate for localhost and 127.0.0.1 in `dir`
// (server.pem, server.key); empty text on success, else what went wrong.
inline QString makeCertificate(const QString &dir, const QString &cn = QStringLiteral("localhost"))
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=") + cn, QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"), QStringLiteral("-keyout"),
                   dir + QStringLiteral("/server.key"), QStringLiteral("-out"), dir + QStringLiteral("/server.pem")});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
    return QString();
}

inline QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ProgramLogin's three arguments for a demo user of company 1.
inline VariantArray loginArgs(const QString &user, const QString &password)
{
    const VariantArray request{QStringLiteral("login"), user, password, QStringLiteral("D"), 1,
                               QString::fromLatin1(DemoData::kModule), QStringLiteral("127.0.0.1"),
                               QStringLiteral("DCOM")};
    return {Variant(request), Variant(), Variant()};
}

// ProgramLogin's status; the message when `message` is given.
inline int login(IAppServer &server, const QString &user, const QString &password, QString *message = nullptr)
{
    VariantArray args = loginArgs(user, password);
    const int status = server.Call(QStringLiteral("ProgramLogin"), args).toInt();
    if (message)
        *message = args[2].toString();
    return status;
}

inline ParamList unionParams(int company, int unionNo)
{
    return {ParamValue{QStringLiteral("CODEMPR"), TFieldType::ftSmallint, Variant(qint16(company))},
            ParamValue{QStringLiteral("RMTSIND"), TFieldType::ftInteger, Variant(unionNo)}};
}

// Appends positions numbered `first`.. of union 1 of company 1, named `name`,
// to a dataset of the union's positions (DtsPBpSindc).
inline void appendPositions(TClientDataSet &ds, int first, int count, const QString &name)
{
    for (int i = 0; i < count; ++i) {
        ds.Append();
        ds.FieldByName(QStringLiteral("COD_EMPR")).SetAsInteger(1);
        ds.FieldByName(QStringLiteral("RMT_SIND")).SetAsInteger(1);
        ds.FieldByName(QStringLiteral("RMT_CARG")).SetAsInteger(first + i);
        ds.FieldByName(QStringLiteral("NOM_CARG")).SetAsString(name);
        ds.FieldByName(QStringLiteral("ACT_USUA")).SetAsString(QStringLiteral("ADMIN"));
        ds.FieldByName(QStringLiteral("ACT_HORA")).SetValue(Variant(QDateTime(QDate(2024, 5, 2), QTime(9, 0))));
        ds.FieldByName(QStringLiteral("ACT_ESTA")).SetAsString(QStringLiteral("A"));
        ds.Post();
    }
}

inline std::unique_ptr<TClientDataSet> dataset(TCustomRemoteServer &remote, const QString &provider,
                                               const QString &commandText, const ParamList &params = {})
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->SetRemoteServer(&remote);
    ds->SetProviderName(provider);
    ds->SetCommandText(commandText);
    ds->Params().Assign(params);
    ds->Open();
    return ds;
}

// zelta-appserver started from beside the test program, on a free port of
// 127.0.0.1 unless the arguments name one.
class Daemon {
public:
    ~Daemon() { stop(); }

    // The processors the daemon runs on from its next start (empty: any),
    // for a measure of what one daemon does with a machine of its own.
    void setCpus(const QList<int> &cpus) { m_cpus = cpus; }

    // Starts and waits for the "listening on" line; empty text on success.
    // A `launcher` (a program and its arguments, as prlimit) runs the daemon
    // in its own process, the daemon's program and arguments following its.
    QString start(const QStringList &args, const QStringList &launcher = {})
    {
        m_process = std::make_unique<QProcess>();
        if (!m_cpus.isEmpty()) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (const int cpu : m_cpus)
                CPU_SET(cpu, &set);
            m_process->setChildProcessModifier([set] { sched_setaffinity(0, sizeof set, &set); });
        }
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/zelta-appserver");
        QStringList all = args;
        if (!all.contains(QStringLiteral("--port")))
            all << QStringLiteral("--port") << QString::number(m_port);
        if (!launcher.isEmpty()) {
            all = launcher.mid(1) + QStringList{program} + all;
            m_process->setProgram(launcher.first());
        } else {
            m_process->setProgram(program);
        }
        m_process->setArguments(all);
        // The log goes to a file: a pipe nobody reads while the test waits
        // on its own threads would fill up and stop the daemon.
        m_process->setStandardErrorFile(m_logDir.filePath(QStringLiteral("appserver.log")), QIODevice::Append);
        m_process->start();
        if (!m_process->waitForStarted(10000))
            return QStringLiteral("zelta-appserver did not start: ") + m_process->errorString();
        QByteArray out;
        while (!out.contains('\n')) {
            if (!m_process->waitForReadyRead(120000)) {
                m_process->waitForFinished(1000);
                return QStringLiteral("zelta-appserver gave no port: ") + QString::fromLocal8Bit(log());
            }
            out += m_process->readAllStandardOutput();
        }
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"))
                                              .match(QString::fromLatin1(out));
        if (!m.hasMatch())
            return QStringLiteral("unexpected first line: ") + QString::fromLatin1(out);
        m_port = m.captured(1).toInt();
        return QString();
    }

    // SIGTERM, and waits for the process to end; returns its log.
    QByteArray stop()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(15000)) {
                m_process->kill();
                m_process->waitForFinished(5000);
            }
        }
        m_process.reset();
        return log();
    }

    // SIGTERM without waiting; waitForExit() waits up to `ms` for the end.
    void signalStop()
    {
        if (running())
            m_process->terminate();
    }
    bool waitForExit(int ms) { return !m_process || m_process->state() == QProcess::NotRunning || m_process->waitForFinished(ms); }

    bool running() const { return m_process && m_process->state() == QProcess::Running; }
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    int port() const { return m_port; }
    QString computerName() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    // Everything the daemon logged so far (every start of this object).
    QByteArray log() const { return readAll(m_logDir.filePath(QStringLiteral("appserver.log"))); }

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;   // 0 until the first start; a restart keeps the port
    QList<int> m_cpus;
    QTemporaryDir m_logDir;
};

} // namespace RpcFixture
