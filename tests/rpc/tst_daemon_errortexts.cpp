// What zelta-appserver tells a client of an error, on the embedded engine:
// the server's inner faults come as a generic message with a reference
// number that the daemon's log gives beside the detail, before and after the
// login; the texts written for the user (a company out of reach, a value
// left empty, a right missing) and the database's answer to the user's own
// query come in their own words.

#include "RpcFixture.h"

#include "platform/Exceptions.h"
#include "rpc/LogText.h"
#include "rpc/RemoteAppServer.h"
#include "server/LocalComponent.h"
#include "server/SessionRights.h"
#include "TempRoot.h"

using namespace RpcFixture;

class TstDaemonErrorTexts : public QObject {
    Q_OBJECT

    TempRoot m_root;
    QTemporaryDir m_dir;
    Daemon m_daemon;

    std::unique_ptr<RemoteAppServer> client(const QString &user)
    {
        RemoteOptions o;
        o.host = QStringLiteral("127.0.0.1");
        o.port = m_daemon.port();
        o.serverName = QString::fromLatin1(LocalComponent::kRemoteProgId);
        auto s = std::make_unique<RemoteAppServer>(o);
        s->connect();
        if (!user.isEmpty() && login(*s, user, DemoData::demoPassword()) != 0)
            return nullptr;
        return s;
    }

    // The union's row with `column` set to `value`, applied; the reconcile
    // errors' texts.
    static QStringList applyChange(IAppServer &server, const QString &column, const Variant &value)
    {
        const QString sql = QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = 1");
        const DataPacket p = server.GetRecords(QStringLiteral("DtsPBpSindi"), sql, {});
        Delta d;
        d.fields = p.fields;
        DeltaRow change{TUpdateKind::ukModify, p.rows.at(0), p.rows.at(0)};
        change.current[std::size_t(p.indexOf(column))] = value;
        d.rows.push_back(std::move(change));
        QStringList texts;
        for (const ReconcileError &e : server.ApplyUpdates(QStringLiteral("DtsPBpSindi"), sql, d, -1))
            texts << e.message;
        return texts;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        LocalComponent::RegisterServerClasses();
        const QString error = m_daemon.start({QStringLiteral("--database"),
                                              QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("z.db")),
                                              QStringLiteral("--demo"), QStringLiteral("--port"), QStringLiteral("0")});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanupTestCase() { m_daemon.stop(); }

    // user: who logs in first (empty: nobody); request: what is asked;
    // told: what the client reads (empty: the generic message); logged: the
    // detail the log gives beside the reference (never told to the client).
    void errorsToldOrReferenced_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("logged");
        QTest::newRow("an unknown method") << "ADMIN" << "call BorrarTodo" << "" << "Unknown method 'BorrarTodo'";
        QTest::newRow("a method given too many arguments")
            << "ADMIN" << "call BuscarFechaServidor 2" << "" << "BuscarFechaServidor takes 0 argument(s), 2 given";
        QTest::newRow("a read before the login") << "" << "read DtsPBpSindi" << ""
                                                 << "DtsPBpSindi: no session; log in with ProgramLogin first";
        QTest::newRow("a login request too short") << "" << "short login" << ""
                                                   << "ProgramLogin expects a request of 8 values";
        QTest::newRow("a company out of the user's reach")
            << "ADMIN" << "company 7" << "El usuario ADMIN no tiene acceso a la empresa 7" << "";
        QTest::newRow("the database's answer to the user's query")
            << "ADMIN" << "read DtsPTemporal SELECT NO_SUCH FROM BP_SINDI" << "no such column: NO_SUCH" << "";
        QTest::newRow("a required value left empty")
            << "ADMIN" << "apply TIP_ENTI" << "Falta el valor de TIP_ENTI: escríbalo y guarde de nuevo." << "";
        QTest::newRow("a change without the right")
            << "AUDITOR" << "apply DIR_SIND" << QString::fromUtf8(Rights::kNoModify) << "";
    }
    void errorsToldOrReferenced()
    {
        QFETCH(QString, user);
        QFETCH(QString, request);
        QFETCH(QString, told);
        QFETCH(QString, logged);
        auto server = client(user);
        QVERIFY(server);
        const QStringList words = request.split(QLatin1Char(' '));
        QString message;
        try {
            if (words[0] == QLatin1String("call")) {
                VariantArray args(words.size() > 2 ? std::size_t(words[2].toInt()) : 0, Variant(1));
                server->Call(words[1], args);
            } else if (words[0] == QLatin1String("read")) {
                server->GetRecords(words[1], words.mid(2).join(QLatin1Char(' ')), {});
            } else if (words[0] == QLatin1String("short")) {
                VariantArray args{Variant(VariantArray{Variant(QStringLiteral("login"))}), Variant(), Variant()};
                server->Call(QStringLiteral("ProgramLogin"), args);
            } else if (words[0] == QLatin1String("company")) {
                VariantArray args{Variant(VariantArray{Variant(words[1].toInt())})};
                server->Call(QStringLiteral("AsignaEmpresa"), args);
            } else {
                message = applyChange(*server, words[1],
                                      words[1] == QLatin1String("TIP_ENTI") ? Variant() : Variant(QStringLiteral("X")))
                              .join(QLatin1Char('\n'));
            }
        } catch (const ERemoteConnection &e) {
            QFAIL(qPrintable(QStringLiteral("taken for a connection error: ") + e.message()));
        } catch (const Exception &e) {
            message = e.message();
        }
        QVERIFY2(!message.isEmpty(), "no error");
        if (!told.isEmpty()) {
            QVERIFY2(message.contains(told), qPrintable(message));
            QVERIFY2(!message.contains(QStringLiteral("referencia")), qPrintable(message));
            // The database's words alone: no statement after them.
            QVERIFY2(!message.contains(QStringLiteral("Sentencia:")) && !message.contains(QStringLiteral("FROM BP_SINDI")),
                     qPrintable(message));
        } else {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^El servidor de aplicaciones no pudo atender la petición "
                                                  "\\(referencia (\\d+)\\)\\. Vuelva a intentarlo"))
                    .match(message);
            QVERIFY2(m.hasMatch(), qPrintable(message));
            QVERIFY2(!message.contains(logged), qPrintable(message));
            // The log writes the detail as it writes any outside text.
            const QString line =
                QStringLiteral(" error reference %1: %2").arg(m.captured(1), logText(logged.toStdString(), 2000));
            QTRY_VERIFY2(QString::fromUtf8(m_daemon.log()).contains(line), qPrintable(line));
        }
        // The session serves on.
        if (!user.isEmpty()) {
            VariantArray none;
            QCOMPARE(server->Call(QStringLiteral("BuscarFechaServidor"), none).type(), Variant::Type::DateTime);
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TstDaemonErrorTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_daemon_errortexts.moc"
