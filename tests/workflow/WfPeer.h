#pragma once
// The workflow service peer of the tests (wfpeer.py, a spyne service) as a
// child process on a free port of 127.0.0.1, with the record of what it saw.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

class TWfPeer {
public:
    // Starts the peer; with a certificate and key it speaks https.
    bool Start(const QString &cert = {}, const QString &key = {})
    {
        m_record = m_dir.filePath(QStringLiteral("record.jsonl"));
        const QString portFile = m_dir.filePath(QStringLiteral("port"));
        QStringList args{QStringLiteral(ZELTA_WFPEER), m_record, portFile};
        if (!cert.isEmpty())
            args << cert << key;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        if (!m_process.waitForStarted(10000))
            return false;
        for (int i = 0; i < 300 && !QFile::exists(portFile); ++i) {
            if (m_process.state() != QProcess::Running)
                return false;
            QThread::msleep(50);
        }
        QFile f(portFile);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        m_port = f.readAll().trimmed().toInt();
        return m_port > 0;
    }
    ~TWfPeer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    int Port() const { return m_port; }
    // What the peer answers from now on, by operation (JSON object).
    void SetAnswers(const QByteArray &json) const
    {
        QFile f(m_record + QStringLiteral(".answers"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(json);
    }
    QString Url(const QString &scheme = QStringLiteral("http"), const QString &host = QStringLiteral("127.0.0.1")) const
    {
        return QStringLiteral("%1://%2:%3/WSWF/Service.asmx").arg(scheme, host).arg(m_port);
    }
    // Every request the peer recorded, oldest first.
    QList<QJsonObject> Requests() const
    {
        QList<QJsonObject> out;
        QFile f(m_record);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                out << QJsonDocument::fromJson(line).object();
        return out;
    }
    QJsonObject Last() const
    {
        const auto all = Requests();
        return all.isEmpty() ? QJsonObject() : all.last();
    }
    int Count() const { return int(Requests().size()); }

private:
    QTemporaryDir m_dir;
    QString m_record;
    QProcess m_process;
    int m_port = 0;
};
