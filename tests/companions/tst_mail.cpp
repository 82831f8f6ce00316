// The mail library as a screen calls it: a mail about the screen's query,
// written in its dialog, received by a real SMTP server on 127.0.0.1
// (Debian's aiosmtpd, with a login) with the query's rows attached as CSV.
#include "CompanionCalls.h"

#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>

namespace {

// Listens on a free port, found by binding to port 0, and announces it as "PORT n" on its standard
// output; then it runs until its standard input closes. A received mail is written to a temporary
// name and renamed, so a reader polling for mail.json does not see half a file. Login is required,
// but is accepted without TLS, which matches the settings the test writes to Textos.ini.
const char *const kServidorSmtp = R"PY(
import base64, json, os, socket, sys
from email import policy
from email.parser import BytesParser
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult
outdir, user, password = sys.argv[1:4]
class Handler:
    async def handle_DATA(self, server, session, envelope):
        msg = BytesParser(policy=policy.default).parsebytes(envelope.content)
        body = msg.get_body(preferencelist=('plain',))
        out = {'mail_from': envelope.mail_from, 'rcpt_tos': envelope.rcpt_tos,
               'authenticated': bool(session.authenticated), 'subject': str(msg['subject']),
               'body': body.get_content() if body is not None else '',
               'attachments': [{'filename': p.get_filename(),
                                'content': base64.b64encode(p.get_payload(decode=True)).decode()}
                               for p in msg.iter_attachments()]}
        path = os.path.join(outdir, 'mail.json')
        with open(path + '.tmp', 'w', encoding='utf-8') as f:
            json.dump(out, f, ensure_ascii=False)
        os.rename(path + '.tmp', path)
        return '250 OK'
def auth(server, session, envelope, mechanism, auth_data):
    return AuthResult(success=auth_data.login.decode() == user and auth_data.password.decode() == password,
                      handled=False)
s = socket.socket(); s.bind(('127.0.0.1', 0)); port = s.getsockname()[1]; s.close()
c = Controller(Handler(), hostname='127.0.0.1', port=port, authenticator=auth, auth_required=True,
               auth_require_tls=False)
c.start()
print('PORT %d' % port, flush=True)
try:
    sys.stdin.read()
finally:
    c.stop()
)PY";

// Used both as the login and as the sender's address; the server script receives the same pair
// that is stored for the user ADMIN.
const QString kBuzon = QStringLiteral("admin@indandina.example");
// Has spaces and an accented letter, so a successful login also shows that the text reaches the
// server as UTF-8, which is how the script decodes it.
const QString kClave = QStringLiteral("clave del buzón 7");

} // namespace

// The tests share the server process, the mailbox directory and Textos.ini, and run in the order
// declared. A test that changes the settings has to put them back for the next one.
class TestMail : public QObject {
    Q_OBJECT
    NotesFixture fx;
    QLibrary lib;
    QProcess servidor;
    // Directory where the script leaves mail.json; it is the script's first argument.
    QString buzon;
    const std::u16string mod = u"ZAzOredo", usr = u"ADMIN", vacio = u"",
                         sql = u"SELECT RMT_SIND, DIR_SIND FROM BP_SINDI WHERE COD_EMPR = 1 ORDER BY RMT_SIND";

    // Polls up to 100 times with 50 ms between, about five seconds, since the mail is written by
    // another process. An empty object means that nothing arrived. The file is left in place, so a
    // second call would return the same mail again.
    QJsonObject recibido()
    {
        for (int i = 0; i < 100; ++i) {
            QFile f(QDir(buzon).filePath(QStringLiteral("mail.json")));
            if (f.open(QIODevice::ReadOnly))
                return QJsonDocument::fromJson(f.readAll()).object();
            QTest::qWait(50);
        }
        return QJsonObject();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fx.start());
        QVERIFY2(cargar(lib, QStringLiteral("ZOpCorreo")), qPrintable(lib.errorString()));
        buzon = fx.demo->root().file(QStringLiteral("buzon/"));
        QDir().mkpath(buzon);
        fx.demo->root().write(QStringLiteral("smtp.py"), kServidorSmtp);
        // The order of the arguments is the one the script unpacks: directory, user, password.
        servidor.start(QStringLiteral("/usr/bin/python3"), {fx.demo->root().file(QStringLiteral("smtp.py")), buzon, kBuzon, kClave});
        QVERIFY(servidor.waitForStarted(5000));
        QByteArray linea;
        // The line may come in pieces, so they are added up until the line end is there. The limit
        // of 100 rounds of 100 ms keeps a silent script from blocking the test for more than about
        // ten seconds.
        for (int i = 0; i < 100 && !linea.contains('\n'); ++i)
            if (servidor.waitForReadyRead(100) || servidor.canReadLine())
                linea += servidor.readLine();
        // Skips the five characters of "PORT ": "PORT 40213" gives 40213. Text that is not a
        // number gives 0, which the next check refuses together with a line that starts otherwise.
        const int port = linea.mid(5).trimmed().toInt();
        QVERIFY2(linea.startsWith("PORT ") && port > 0, servidor.readAllStandardError().constData());
        // Written after the server has started, since its port is not known before.
        fx.demo->root().write(QStringLiteral("Version/Textos.ini"),
                       QStringLiteral("[CORREO]\nSERVIDOR=127.0.0.1\nPORT=%1\nUSEASSL=N\nUSEAEXCHANGE=N\nUSETLS=N\n")
                           .arg(port)
                           .toUtf8());
        // The same login the script was started with; with another one its auth function would
        // refuse the session.
        fx.sql(QStringLiteral("UPDATE GN_USUAR SET USU_MBOX = :M, PAS_MBOX = :P WHERE COD_USUA = 'ADMIN'"),
               {{"M", kBuzon}, {"P", kClave}});
    }
    void cleanupTestCase()
    {
        // Closing the standard input ends the script's read, so it stops its server in the finally
        // block. Killing it is left for when that takes more than five seconds.
        servidor.closeWriteChannel();
        if (!servidor.waitForFinished(5000))
            servidor.kill();
        fx.stop();
    }

    void queryMailedWithItsRowsAttached()
    {
        auto generar = reinterpret_cast<ZFGenerarCorreoFn>(lib.resolve("FGenerarCorreo"));
        QVERIFY(generar);
        enDialogo([](QDialog *d) {
            // The proposed subject is checked before it is overwritten below.
            QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("EdtAsunto"))->text(), QStringLiteral("Consulta de ZAzOredo"));
            // Two addresses in one field, parted by a semicolon: the server must see them as two
            // recipients.
            d->findChild<QLineEdit *>(QStringLiteral("EdtPara"))->setText(QStringLiteral("rrhh@indandina.example; jefe@indandina.example"));
            d->findChild<QLineEdit *>(QStringLiteral("EdtAsunto"))->setText(QStringLiteral("Sindicatos vigentes"));
            d->findChild<QPlainTextEdit *>(QStringLiteral("MemTexto"))->setPlainText(QStringLiteral("Adjunto la consulta.\nSaludos."));
            d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        QVERIFY(generar(0, fx.conn.get(), mod.c_str(), usr.c_str(), vacio.c_str(), sql.c_str()));
        const QJsonObject m = recibido();
        QVERIFY(!m.isEmpty());
        QVERIFY(m.value(QStringLiteral("authenticated")).toBool());
        QCOMPARE(m.value(QStringLiteral("mail_from")).toString(), kBuzon);
        QCOMPARE(m.value(QStringLiteral("rcpt_tos")).toArray().size(), 2);
        QCOMPARE(m.value(QStringLiteral("subject")).toString(), QStringLiteral("Sindicatos vigentes"));
        // Looks for the sentence and not for the whole text, because line ends can change on the
        // way through the mail.
        QVERIFY(m.value(QStringLiteral("body")).toString().contains(QStringLiteral("Adjunto la consulta.")));
        const QJsonArray adjuntos = m.value(QStringLiteral("attachments")).toArray();
        QCOMPARE(adjuntos.size(), 1);
        const QJsonObject a = adjuntos[0].toObject();
        QVERIFY(a.value(QStringLiteral("filename")).toString().endsWith(QStringLiteral(".csv")));
        const QByteArray csv = QByteArray::fromBase64(a.value(QStringLiteral("content")).toString().toLatin1());
        // The file opens with the UTF-8 byte order mark, then the column names parted by
        // semicolons and a CRLF line end.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF" "RMT_SIND;DIR_SIND\r\n"));
        const QString nombre = fx.scalar(QStringLiteral("SELECT DIR_SIND FROM BP_SINDI WHERE COD_EMPR = 1 ORDER BY RMT_SIND")).toString();
        QVERIFY(!nombre.isEmpty());
        // DIR_SIND is the second column, so its value comes right after a semicolon.
        QVERIFY2(QString::fromUtf8(csv).contains(QStringLiteral(";") + nombre), csv.constData());
    }

    void serverNotThereIsNotSent()
    {
        // Kept to be put back after the call, since the settings file is shared by the tests.
        const QByteArray textos = fx.demo->root().read(QStringLiteral("Version/Textos.ini"));
        // Listening on a port chosen by the system and closing it again gives a number where
        // nothing should be listening, so the connection is refused.
        QTcpServer cerrado;
        QVERIFY(cerrado.listen(QHostAddress::LocalHost));
        const quint16 port = cerrado.serverPort();
        cerrado.close();
        fx.demo->root().write(QStringLiteral("Version/Textos.ini"),
                       QStringLiteral("[CORREO]\nSERVIDOR=127.0.0.1\nPORT=%1\nUSEASSL=N\nUSEAEXCHANGE=N\nUSETLS=N\n")
                           .arg(port)
                           .toUtf8());
        auto generar = reinterpret_cast<ZFGenerarCorreoFn>(lib.resolve("FGenerarCorreo"));
        enDialogo([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("EdtPara"))->setText(QStringLiteral("rrhh@indandina.example"));
            d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        const bool enviado = generar(0, fx.conn.get(), mod.c_str(), usr.c_str(), vacio.c_str(), sql.c_str());
        // Restored before the result is checked: a failed QVERIFY leaves the function at once and
        // would skip this line.
        fx.demo->root().write(QStringLiteral("Version/Textos.ini"), textos);
        QVERIFY(!enviado);
    }

    void cancelledMailIsNotSent()
    {
        // The first test leaves its mail here; without removing it the last check would find that
        // one.
        QFile::remove(QDir(buzon).filePath(QStringLiteral("mail.json")));
        auto generar = reinterpret_cast<ZFGenerarCorreoFn>(lib.resolve("FGenerarCorreo"));
        enDialogo([](QDialog *d) { d->reject(); });
        QVERIFY(!generar(0, fx.conn.get(), mod.c_str(), usr.c_str(), vacio.c_str(), sql.c_str()));
        // Gives a mail sent in spite of the cancelling time to reach the server and be written.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(QDir(buzon).filePath(QStringLiteral("mail.json"))));
    }
};

QTEST_MAIN(TestMail)
#include "tst_mail.moc"
