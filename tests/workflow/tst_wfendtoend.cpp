// One run end to end: zelta-appserver on the demo database serving its
// workflow service, and the unions screen from libDArOzoru.so loaded the
// host's way (by file, entries resolved by name) over the remote protocol,
// launched on the demo union. The screen's panel shows the case's next steps
// from the service, and "Aplicar" moves the case in the daemon's WF_NTARE
// and writes its document. The library carries its own copy of every layer:
// the test reaches the screen only through its widgets.
#include "TempRoot.h"

#include "module/VOdOvidu.h"
#include "server/DemoData.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLibrary>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

// Runs the product's own pieces together: a daemon in a process of its own, a screen library
// loaded into this one, and a database file that both the daemon and the test open. The setup
// prepares the database, starts the daemon, reads its port from its output and opens the screen.
// The single test then presses the screen's button and looks for the effects in the daemon's
// tables and folder. The cleanup closes the screen before the daemon stops.
class TestWfEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void aplicarThroughTheProductService();

private:
    // Reads over the test's own connection to the daemon's file. A query that fails or finds no
    // row gives an invalid value, which matches none of the results expected below.
    QVariant scalar(const QString &sql)
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("prueba"));
        QSqlQuery q(db);
        q.exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }
    std::unique_ptr<TempRoot> m_root;
    QTemporaryDir m_serverRoot;
    QProcess m_daemon;
    QLibrary m_lib;
    // The widget belongs to the library; this pointer turns null by itself if the library destroys
    // it.
    QPointer<QWidget> m_form;
    // Set only once a window has been opened, so that the cleanup does not call the library's
    // unload entry after a setup that stopped halfway.
    bool m_loaded = false;
    QString m_dbFile;
};

void TestWfEndToEnd::initTestCase()
{
    m_root = std::make_unique<TempRoot>();
    m_dbFile = m_serverRoot.filePath(QStringLiteral("zelta.db"));
    const QString appserver = QCoreApplication::applicationDirPath() + QStringLiteral("/zelta-appserver");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZELTA_ROOT"), m_serverRoot.path());
    QProcess setup;
    setup.setProcessEnvironment(env);
    setup.start(appserver, {"--database", "sqlite:" + m_dbFile, "--demo", "--setup-only"});
    // The setup run must have ended before going on: the UPDATE below needs the tables it creates,
    // and the daemon started later opens the same file.
    QVERIFY(setup.waitForFinished(120000));
    QCOMPARE(setup.exitCode(), 0);

    // Listening without a port number makes the system pick a free one. The number is needed
    // before the daemon starts, because the service's address has to be in the database by then,
    // and the probe is closed so that the daemon can take the port.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 wfPort = probe.serverPort();
    probe.close();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("prueba"));
        db.setDatabaseName(m_dbFile);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = 'http://127.0.0.1:%1/WSWF/Service.asmx' "
                                      "WHERE TIP_SERV = 'W'").arg(wfPort)));
    }
    m_daemon.setProcessEnvironment(env);
    m_daemon.setStandardErrorFile(m_serverRoot.filePath(QStringLiteral("appserver.log")));
    // The main port is given as 0 and left to the daemon, so its number can only be learnt from
    // what the daemon prints.
    m_daemon.start(appserver, {"--database", "sqlite:" + m_dbFile, "--port", "0", "--workflow-port",
                               QString::number(wfPort)});
    QVERIFY(m_daemon.waitForStarted(10000));
    QByteArray out;
    // Output arrives in pieces of any size, so it is gathered until the workflow line shows up.
    // The wait also fails when the process ends, which keeps a daemon that died from holding the
    // loop.
    while (!out.contains("workflow on")) {
        QVERIFY2(m_daemon.waitForReadyRead(60000), "the daemon named no ports");
        out += m_daemon.readAllStandardOutput();
    }
    const auto m = QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)")).match(QString::fromLatin1(out));
    QVERIFY2(m.hasMatch(), out.constData());
    QVERIFY2(out.contains(QByteArray("workflow on 127.0.0.1:") + QByteArray::number(wfPort)), out.constData());

    // Written before the library is loaded, so the setting is in place whenever the library's own
    // copy of the client code first asks for it.
    m_root->write(QStringLiteral("appclient.ini"), "[Workflow]\nTimeoutMs=20000\n");
    m_lib.setFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/libDArOzoru.so"));
    QVERIFY2(m_lib.load(), qPrintable(m_lib.errorString()));
    auto loadW = reinterpret_cast<ZOpLoadDllWFn>(m_lib.resolve("ZOpLoadDllW"));
    QVERIFY(loadW);
    const std::u16string clave = DemoData::demoPassword().toStdU16String();
    const std::u16string servidor = (QStringLiteral("127.0.0.1:") + m.captured(1)).toStdU16String();
    // Launched on the flow of the case, as the task administrator does.
    const std::u16string condicion =
        QStringLiteral("AND|RMT_SIND=%1|AND|COD_FLUJ=1").arg(DemoData::kUnion).toStdU16String();
    // The entry takes pointers to UTF-16 text, kept alive by the locals above. It returns zero on
    // failure and leaves the reason in a property of the application object, which is printed
    // here.
    const ZOpWindowHandle window = loadW(0, u"DCOM", u"host-login", servidor.c_str(), u"ADMIN", clave.c_str(),
                                         u"1DSSSSSSSSS", condicion.c_str(), u"5.2.1;2015-01-31");
    QVERIFY2(window != 0, qPrintable(qApp->property(ZOP_LAST_ERROR_PROPERTY).toString()));
    m_loaded = true;
    // The window's number leads back to a widget because the library and the test share one Qt in
    // one process.
    m_form = QWidget::find(WId(window));
    QVERIFY(m_form);
}

// The screen is unloaded while its server still answers, then the daemon is stopped, and the
// connection is removed last, when no query uses it.
void TestWfEndToEnd::cleanupTestCase()
{
    if (m_loaded)
        reinterpret_cast<ZOpUnLoadDllFn>(m_lib.resolve("ZOpUnLoadDll"))();
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(10000);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("prueba"));
}

void TestWfEndToEnd::aplicarThroughTheProductService()
{
    auto *destinos = m_form->findChild<QComboBox *>(QStringLiteral("WCBProNext"));
    QVERIFY(destinos);
    QVERIFY(destinos->isVisible());
    // The list has two entries, and the second is chosen by its position after its text has been
    // checked.
    QCOMPARE(destinos->count(), 2);
    QCOMPARE(destinos->itemText(1), QStringLiteral("Aprobar"));
    destinos->setCurrentIndex(1);

    // The observations dialog: typed and accepted as the user does.
    auto tries = std::make_shared<int>(0);
    // The click further down does not return while the observations dialog is open, so the answer
    // must come from a timer started before it. Each run looks for the dialog by its object name
    // and, if it is not there, tries again 10 ms later, at most 1000 times: about ten seconds.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [tries, poll] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (d && d->objectName() == QLatin1String("FrmWfObserva")) {
            d->findChild<QPlainTextEdit *>(QStringLiteral("MmObserva"))->setPlainText(QStringLiteral("Aprobado"));
            d->findChild<QPushButton *>(QStringLiteral("BtnAceptar"))->click();
            return;
        }
        if (++*tries < 1000)
            QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
    m_form->findChild<QPushButton *>(QStringLiteral("WBtnAplica"))->click();

    // click() has returned, so the dialog is closed and the transition is over: the daemon's
    // tables can be read without waiting.
    QCOMPARE(scalar(QStringLiteral("SELECT COD_PROC FROM WF_NTARE WHERE CAS_CONT = 1")).toInt(), 3);
    QCOMPARE(scalar(QStringLiteral("SELECT OBS_ERVA FROM WF_NTARE WHERE CAS_CONT = 1")).toString(),
             QStringLiteral("Aprobado"));
    QCOMPARE(scalar(QStringLiteral("SELECT ACT_USUA FROM WF_NTARE WHERE CAS_CONT = 1")).toString(),
             QStringLiteral("ADMIN"));
    // The destinations reloaded for the new process; its document was written.
    QCOMPARE(destinos->count(), 1);
    QCOMPARE(destinos->itemText(0), QStringLiteral("Cerrar el caso"));
    QVERIFY(QFile::exists(m_serverRoot.filePath(QStringLiteral("WSWF/Documentos/1/Caso_1.pdf"))));
}

QTEST_MAIN(TestWfEndToEnd)
#include "tst_wfendtoend.moc"
