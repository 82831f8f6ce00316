// The alert mail against a real SMTP server on 127.0.0.1 (Debian's aiosmtpd,
// started by the test on a free port): in the clear, with STARTTLS and over
// TLS from the start, always with a login; the server's certificate is made
// for the test and verified through CAFILE. The message received carries the
// subject, the sender, the body lines in order, the attachments and the
// recipient; a wrong password and a server that is not there give their
// messages, and the note is saved in every case.
#include "NotesFixture.h"

#include "controls/DBChoiceControls.h"
#include "controls/UZNavegador.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QToolButton>

namespace {

// iniciar() writes this script to disk and runs it with six arguments: mode, output directory,
// certificate, key, user and password. Port 0 makes the system pick a free port, which goes back
// to the test as "PORT n" on standard output. The script then blocks reading standard input, so
// closing that pipe is the signal to stop. Each message is written as mailN.json.tmp and renamed
// when complete, so a reader looking for mail*.json never meets half a file. The modes differ in
// whether TLS and a login are demanded; "lento" holds back its answer for 1.5 seconds.
const char *const kServidorSmtp = R"PY(
import asyncio, json, os, socket, ssl, sys, time, base64
from email import policy
from email.parser import BytesParser
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

mode, outdir, cert, key, user, password = sys.argv[1:7]

class Handler:
    def __init__(self):
        self.n = 0
    async def handle_DATA(self, server, session, envelope):
        if mode == 'lento':
            await asyncio.sleep(1.5)
        msg = BytesParser(policy=policy.default).parsebytes(envelope.content)
        body = msg.get_body(preferencelist=('plain',))
        out = {
            'mail_from': envelope.mail_from,
            'authenticated': bool(session.authenticated),
            'rcpt_tos': envelope.rcpt_tos,
            'subject': str(msg['subject']),
            'from': str(msg['from']),
            'to': str(msg['to']),
            'body': body.get_content() if body is not None else '',
            'attachments': [{'filename': p.get_filename(),
                             'content': base64.b64encode(p.get_payload(decode=True)).decode()}
                            for p in msg.iter_attachments()],
        }
        self.n += 1
        path = os.path.join(outdir, 'mail%d.json' % self.n)
        with open(path + '.tmp', 'w', encoding='utf-8') as f:
            json.dump(out, f, ensure_ascii=False)
        os.rename(path + '.tmp', path)
        return '250 OK'

def auth(server, session, envelope, mechanism, auth_data):
    ok = auth_data.login.decode() == user and auth_data.password.decode() == password
    return AuthResult(success=ok, handled=False)

s = socket.socket(); s.bind(('127.0.0.1', 0)); port = s.getsockname()[1]; s.close()
ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(cert, key)
kw = dict(hostname='127.0.0.1', port=port, authenticator=auth, auth_required=True)
if mode == 'abierto':
    # A relay that takes mail without a login.
    kw.update(auth_required=False, auth_require_tls=False)
elif mode in ('plain', 'lento'):
    kw.update(auth_require_tls=False)
elif mode == 'starttls':
    kw.update(tls_context=ctx, require_starttls=True)
elif mode == 'smtps':
    # The whole session is over TLS already.
    kw.update(ssl_context=ctx, auth_require_tls=False)
c = Controller(Handler(), **kw)
c.start()
print('PORT %d' % port, flush=True)
try:
    sys.stdin.read()
finally:
    c.stop()
)PY";

const QString kBuzon = QStringLiteral("admin@indandina.example");
// The same pair is handed to the server as the accepted login and stored as ADMIN's mailbox, so
// both sides must change together. The spaces and the accented letter make the login carry more
// than plain ASCII; the script decodes it as UTF-8.
const QString kClave = QStringLiteral("clave del buzón 7");

} // namespace

// All tests share one fixture and one note, number 1 of FrmCorreo, whose state carries over from
// save to save. Tests that alter a user's own mailbox data or the note's recipient therefore put
// ADMIN's mailbox and OPERADOR back at their end. Each save writes a text of its own into the
// third line, which lets guardada() tell it from the save before.
class TestAlertMail : public QObject {
    Q_OBJECT
    NotesFixture fx;
    // Paths under the temporary data root, set in initTestCase(). The certificate is self-signed,
    // so the one file serves both as the server's certificate and as the authority named in
    // CAFILE.
    QString m_cert, m_key, m_adjunto;

    // An SMTP server in one mode, for as long as the object lives.
    struct Servidor {
        QProcess proceso;
        int port = 0;
        // Directory where this server drops its messages; it stays empty as a string when no
        // server was started, which the failure test relies on.
        QString buzon;
        ~Servidor()
        {
            if (proceso.state() != QProcess::NotRunning) {
                // End of input ends the script's read, and its finally block then stops the
                // controller. Only a process still running after five seconds is killed.
                proceso.closeWriteChannel();
                if (!proceso.waitForFinished(5000))
                    proceso.kill();
                // kill() does not wait, so this gives the process time to end before QProcess is
                // destroyed. It returns at once if the script has already finished.
                proceso.waitForFinished(2000);
            }
        }
    };

    // Returns true only when the script has announced its port, so the caller can connect straight
    // away. The certificate and key must already exist.
    bool iniciar(Servidor &s, const QString &modo)
    {
        // The counter lives across tests, so two servers in the same mode never share a directory:
        // from 0, mode "plain" gives buzon-plain-1/. Without it, mails of an earlier test would be
        // counted in a later one.
        static int servidores = 0;
        s.buzon = fx.demo->root().file(QStringLiteral("buzon-%1-%2/").arg(modo).arg(++servidores));
        QDir().mkpath(s.buzon);
        const QString script = fx.demo->root().file(QStringLiteral("smtp.py"));
        fx.demo->root().write(QStringLiteral("smtp.py"), kServidorSmtp);
        // Keeps Python's error output out of the stream where the PORT line is expected, and lets
        // the warning below print it separately.
        s.proceso.setProcessChannelMode(QProcess::SeparateChannels);
        s.proceso.start(QStringLiteral("/usr/bin/python3"),
                        {script, modo, s.buzon, m_cert, m_key, kBuzon, kClave});
        if (!s.proceso.waitForStarted(5000))
            return false;
        // Waits in steps of 100 ms, at most about ten seconds. A read may bring only part of the
        // line, so the pieces are joined until the newline arrives.
        QByteArray linea;
        for (int i = 0; i < 100 && !linea.contains('\n'); ++i)
            if (s.proceso.waitForReadyRead(100) || s.proceso.canReadLine())
                linea += s.proceso.readLine();
        if (!linea.startsWith("PORT "))
            qWarning("%s", s.proceso.readAllStandardError().constData());
        // "PORT 40213\n" loses its first five characters and the newline, leaving 40213. A missing
        // or different line converts to 0, which is reported as failure.
        s.port = linea.mid(5).trimmed().toInt();
        return s.port > 0;
    }

    // Writes the client's mail settings anew, so nothing from an earlier test remains, such as a
    // CAFILE line taken out. It has to run after iniciar() and before the save, because the port
    // changes with each server.
    void textos(int port, bool ssl, bool tls, bool sinLogin = false)
    {
        // The first arg() fills %1 with the port; the second fills %2 to %5 in a single pass, in
        // the order ssl, sinLogin, tls, certificate path.
        const QByteArray ini =
            QStringLiteral("[CORREO]\nSERVIDOR=127.0.0.1\nPORT=%1\nUSEASSL=%2\nUSEAEXCHANGE=%3\nUSETLS=%4\n"
                           "CAFILE=%5\n")
                .arg(port)
                .arg(ssl ? "S" : "N", sinLogin ? "S" : "N", tls ? "S" : "N", m_cert)
                .toUtf8();
        fx.demo->root().write(QStringLiteral("Version/Textos.ini"), ini);
    }

    // Reads the directory again on each call. Sorting by name gives the order of arrival for up to
    // nine mails; mail10 would come before mail2.
    static QList<QJsonObject> recibidos(const QString &buzon)
    {
        QList<QJsonObject> out;
        for (const QString &n : QDir(buzon).entryList({QStringLiteral("mail*.json")}, QDir::Files, QDir::Name)) {
            QFile f(QDir(buzon).filePath(n));
            if (f.open(QIODevice::ReadOnly))
                out << QJsonDocument::fromJson(f.readAll()).object();
        }
        return out;
    }
    static bool esperarCorreos(const QString &buzon, int n)
    {
        // Polls 100 times with 50 ms between, so it gives up after roughly five seconds. qWait()
        // keeps the event loop turning meanwhile.
        for (int i = 0; i < 100; ++i) {
            if (recibidos(buzon).size() >= n)
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    // Opens the notes of FrmCorreo, edits note 1 with the mail ticked and
    // saves it; `linea` goes into its third line.
    void guardarConCorreo(const QString &linea)
    {
        TFrmNotas f;
        // The steps are queued before PGenerarNotas() is called, since that call does not return
        // until the form closes. A failed QVERIFY in here leaves only this lambda: alMostrar()
        // still closes the form, and the calling test goes on to its own checks.
        NotesFixture::alMostrar(f, [&] {
            TDataSet &n = f.QryGnNotas;
            QVERIFY(n.Locate(QStringLiteral("RMT_NOTA"), Variant(1)));
            // The two GN_NFILE rows made in initTestCase(), which follow the note just located.
            QCOMPARE(f.QryGnNfile.RecordCount(), 2);
            f.ZNvgNotas->Button(nbEdit)->click();
            QCOMPARE(n.State(), dsEdit);
            // Only the first save finds the alert off. Later ones read 'S' from the saved note and
            // must skip the click, which would switch the alert off again. The date and the
            // priority set here come out in the mail as "Fecha: 2026-03-15" and "Prioridad: Alta".
            if (n.FieldByName(QStringLiteral("ALE_NOTA")).AsString() != QLatin1String("S")) {
                f.DBCBALE_NOTA->click();
                n.FieldByName(QStringLiteral("FEC_ALER")).SetAsDateTime(QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
                n.FieldByName(QStringLiteral("PRI_ALER")).SetAsString(QStringLiteral("0"));
            }
            // The click toggles the box, so it is made only when the mail is not yet ticked from
            // an earlier save.
            if (!f.DBCBCOR_ALER->isChecked())
                f.DBCBCOR_ALER->click();
            n.FieldByName(QStringLiteral("DES_NOT3")).SetAsString(linea);
            f.ZNvgNotas->Button(nbPost)->click();
            // Checked right after the click: the dataset must have left edit mode even when the
            // mail failed and a message was shown.
            QCOMPARE(n.State(), dsBrowse);
        });
        // "Correo de alertas" is also the caption that the sending error message is expected to
        // carry.
        f.PGenerarNotas(nullptr, fx.conn.get(), QStringLiteral("ADMIN"), QStringLiteral("FrmCorreo"),
                        QStringLiteral("Correo de alertas"), QString(), QString(), QString());
    }

    // Reads through the fixture's own connection, so it shows what reached the table and not what
    // the form still holds in memory.
    QString guardada()
    {
        return fx.scalar(QStringLiteral("SELECT DES_NOT3 FROM GN_NOTAS WHERE FOR_NOTA = 'FrmCorreo' AND RMT_NOTA = 1"))
            .toString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fx.start());
        m_cert = fx.demo->root().file(QStringLiteral("cert.pem"));
        m_key = fx.demo->root().file(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=localhost",
                       "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", m_key, "-out", m_cert});
        QVERIFY(openssl.waitForFinished(30000));
        QCOMPARE(openssl.exitCode(), 0);
        // The sender's mailbox and its password; the recipient is OPERADOR's.
        fx.sql(QStringLiteral("UPDATE GN_USUAR SET USU_MBOX = :M, PAS_MBOX = :P WHERE COD_USUA = 'ADMIN'"),
               {{"M", kBuzon}, {"P", kClave}});
        m_adjunto = fx.demo->root().file(QStringLiteral("docs/acta.txt"));
        fx.demo->root().write(QStringLiteral("docs/acta.txt"), "Acta de la asamblea\n");
        fx.nota(QStringLiteral("FrmCorreo"), 1, QStringLiteral("ADMIN"), QStringLiteral("U"), QVariant(), QVariant(),
                QStringLiteral("Renovación de la junta"));
        // nota() sets the alternate user to the author, ADMIN, so the recipient is changed here.
        // The second line is left unset, which is why the expected body goes from "1:" to "3:".
        fx.sql(QStringLiteral("UPDATE GN_NOTAS SET USU_ALTE = 'OPERADOR', DES_NOT1 = 'Primera línea', "
                              "LIT_NOTA = :T WHERE FOR_NOTA = 'FrmCorreo'"),
               {{"T", QStringLiteral("Texto libre\nsegunda línea")}});
        const QVariant hora = fx.fecha(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
        // Only acta.txt is written to disk. The second path never exists, so one note covers both
        // an attached file and one that can only be mentioned in the body.
        for (const auto &[ruta, desc] : {std::pair{m_adjunto, QStringLiteral("Acta firmada")},
                                         std::pair{fx.demo->root().file(QStringLiteral("docs/perdido.pdf")),
                                                   QStringLiteral("Archivo que ya no está")}})
            fx.sql(QStringLiteral("INSERT INTO GN_NFILE (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_NOTA, RMT_NOTA, RUT_FILE, "
                                  "DES_FILE) VALUES ('ADMIN', :H, 'A', 'FrmCorreo', 1, :R, :D)"),
                   {{"H", hora}, {"R", ruta}, {"D", desc}});
    }
    void cleanupTestCase() { fx.stop(); }

    // Each row pairs a server mode with the client settings it needs; ssl and tls are never both
    // on.
    void mailReachesTheAlternateUser_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<bool>("tls");
        QTest::newRow("in the clear") << "plain" << false << false;
        QTest::newRow("STARTTLS") << "starttls" << false << true;
        QTest::newRow("TLS from the start") << "smtps" << true << false;
    }
    void mailReachesTheAlternateUser()
    {
        QFETCH(QString, modo);
        QFETCH(bool, ssl);
        QFETCH(bool, tls);
        Servidor s;
        QVERIFY(iniciar(s, modo));
        textos(s.port, ssl, tls);
        ScopedScriptedPrompt prompt;
        guardarConCorreo(QStringLiteral("modo ") + modo);
        QVERIFY(esperarCorreos(s.buzon, 1));
        const QJsonObject m = recibidos(s.buzon).first();
        QCOMPARE(m.value("subject").toString(), QStringLiteral("Renovación de la junta"));
        QCOMPARE(m.value("mail_from").toString(), kBuzon);
        QCOMPARE(m.value("authenticated").toBool(), true);
        QCOMPARE(m.value("from").toString(), QStringLiteral("Administrador del Sistema <%1>").arg(kBuzon));
        QCOMPARE(m.value("rcpt_tos").toArray().toVariantList(), QVariantList{"bienestar@indandina.example"});
        QCOMPARE(m.value("to").toString(), QStringLiteral("bienestar@indandina.example"));
        // Mail lines end in CR LF, so the CR is removed before splitting at LF.
        const QStringList body = m.value("body").toString().remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
        const QStringList esperado{"", "Fecha: 2026-03-15", "Prioridad: Alta", "", "1: Primera línea",
                                   "3: modo " + modo, "Texto: ", "Texto libre", "segunda línea", "",
                                   "Archivo: acta.txt", "Acta firmada", "Archivo: perdido.pdf",
                                   "Archivo que ya no está",
                                   "(No se adjuntó: el archivo \""
                                       + fx.demo->root().file(QStringLiteral("docs/perdido.pdf"))
                                       + "\" no existe o no se puede leer.)"};
        // Compares just the first 15 lines, so whatever the body's ending adds after the last
        // expected line does not matter.
        QCOMPARE(body.mid(0, esperado.size()), esperado);
        const QJsonArray adjuntos = m.value("attachments").toArray();
        // Two files belong to the note but one is missing, hence a single attachment.
        QCOMPARE(adjuntos.size(), 1);
        QCOMPARE(adjuntos[0].toObject().value("filename").toString(), QStringLiteral("acta.txt"));
        QCOMPARE(QByteArray::fromBase64(adjuntos[0].toObject().value("content").toString().toLatin1()),
                 QByteArray("Acta de la asamblea\n"));
        QCOMPARE(guardada(), QStringLiteral("modo ") + modo);
        // No prompt at all when the mail goes out.
        QVERIFY(prompt->records().isEmpty());
    }

    // The server does not ask for a login here, and USEAEXCHANGE=S makes the client skip it
    // although ADMIN has a password stored. The sender's address is still the mailbox.
    void withoutLoginTheMailGoesUnauthenticated()
    {
        Servidor s;
        QVERIFY(iniciar(s, QStringLiteral("abierto")));
        textos(s.port, false, false, true);
        ScopedScriptedPrompt prompt;
        guardarConCorreo(QStringLiteral("sin login"));
        QVERIFY(esperarCorreos(s.buzon, 1));
        QCOMPARE(recibidos(s.buzon).first().value("authenticated").toBool(), false);
        QCOMPARE(recibidos(s.buzon).first().value("mail_from").toString(), kBuzon);
    }

    // The save must wait for the slow server's answer and yet keep the event loop alive. The
    // elapsed time proves the first, the ticks of a 50 ms timer the second.
    void theScreenKeepsPaintingWhileTheMailGoes()
    {
        Servidor s;
        QVERIFY(iniciar(s, QStringLiteral("lento")));
        textos(s.port, false, false);
        ScopedScriptedPrompt prompt;
        int latidos = 0;
        QTimer reloj;
        connect(&reloj, &QTimer::timeout, [&] { ++latidos; });
        reloj.start(50);
        QElapsedTimer t;
        t.start();
        guardarConCorreo(QStringLiteral("servidor lento"));
        // Taken before esperarCorreos(), so that its waiting does not count as time spent in the
        // save.
        const qint64 ms = t.elapsed();
        reloj.stop();
        QVERIFY(esperarCorreos(s.buzon, 1));
        // The server sleeps 1500 ms; 1400 leaves a little room. In that time the timer could tick
        // about 30 times, and half of that is enough below.
        QVERIFY2(ms >= 1400, QByteArray::number(ms).constData());
        // The user interface thread ran its timers during the transfer.
        QVERIFY2(latidos >= 15, QByteArray::number(latidos).constData());
    }

    void everySaveSendsTheMailAgain()
    {
        Servidor s;
        QVERIFY(iniciar(s, QStringLiteral("starttls")));
        textos(s.port, false, true);
        ScopedScriptedPrompt prompt;
        guardarConCorreo(QStringLiteral("primera vez"));
        guardarConCorreo(QStringLiteral("segunda vez"));
        // The wait is satisfied by two or more mails; the next check rules out a third.
        QVERIFY(esperarCorreos(s.buzon, 2));
        QCOMPARE(recibidos(s.buzon).size(), 2);
    }

    void failuresAreShownAndTheNoteIsSaved_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("motivo");   // part of the error text
        QTest::newRow("wrong password") << "clave" << "contraseña";
        QTest::newRow("no server on the port") << "puerto" << "PORT";
        QTest::newRow("certificate of no trusted authority") << "certificado" << "certificado";
    }
    // All three cases ask for STARTTLS and fail before a message is accepted. They share the
    // opening of the error text and differ in the reason, motivo.
    void failuresAreShownAndTheNoteIsSaved()
    {
        QFETCH(QString, caso);
        QFETCH(QString, motivo);
        const bool claveErrada = caso == QLatin1String("clave");
        Servidor s;
        int port = 0;
        if (caso == QLatin1String("certificado")) {
            QVERIFY(iniciar(s, QStringLiteral("starttls")));
            port = s.port;
        } else if (claveErrada) {
            QVERIFY(iniciar(s, QStringLiteral("starttls")));
            port = s.port;
            // The server was started with kClave and keeps expecting it, so changing only the
            // stored password makes the login fail.
            fx.sql(QStringLiteral("UPDATE GN_USUAR SET PAS_MBOX = 'otra' WHERE COD_USUA = 'ADMIN'"));
        } else {
            // Borrows a free port and gives it up when the block ends, so nothing is listening
            // there when the client connects.
            QTcpServer libre;
            QVERIFY(libre.listen(QHostAddress::LocalHost));
            port = libre.serverPort();
        }
        textos(port, false, true);
        if (caso == QLatin1String("certificado")) {
            // Verified against the system's authorities, which never signed it.
            QString ini = QString::fromUtf8(fx.demo->root().read(QStringLiteral("Version/Textos.ini")));
            // The dot does not match a newline, so exactly the CAFILE line goes and the other
            // settings stay.
            ini.replace(QRegularExpression(QStringLiteral("CAFILE=.*\n")), QString());
            fx.demo->root().write(QStringLiteral("Version/Textos.ini"), ini.toUtf8());
        }
        ScopedScriptedPrompt prompt;
        // The expected answer is registered first, because the message appears in the middle of
        // the save.
        prompt->expectMessage(mbOK, QStringLiteral("Imposible conectar con el servidor \"127.0.0.1\"\n"));
        const QString linea = QStringLiteral("caso ") + caso;
        guardarConCorreo(linea);
        QCOMPARE(guardada(), linea);
        // With no message recorded, value(0) gives an empty record, and the check for motivo fails
        // instead of the test reading past the end.
        const QString texto = prompt->records().value(0).text;
        // The password is never part of what the user is shown.
        QVERIFY(!texto.contains(QStringLiteral("otra")) && !texto.contains(kClave));
        QVERIFY2(texto.contains(motivo), qPrintable(texto));
        if (!s.buzon.isEmpty())
            QVERIFY(recibidos(s.buzon).isEmpty());
        if (claveErrada) {
            // The tests that follow log in with this password again.
            fx.sql(QStringLiteral("UPDATE GN_USUAR SET PAS_MBOX = :P WHERE COD_USUA = 'ADMIN'"), {{"P", kClave}});
        }
    }

    // Here the connection and login work and the failure comes from the missing recipient, so the
    // message is the one for sending and not the one for connecting.
    void anAlternateUserWithoutMailboxGivesTheSendingMessage()
    {
        Servidor s;
        QVERIFY(iniciar(s, QStringLiteral("plain")));
        textos(s.port, false, false);
        fx.sql(QStringLiteral("UPDATE GN_NOTAS SET USU_ALTE = 'AUDITOR' WHERE FOR_NOTA = 'FrmCorreo'"));
        fx.sql(QStringLiteral("UPDATE GN_USUAR SET USU_MBOX = NULL WHERE COD_USUA = 'AUDITOR'"));
        ScopedScriptedPrompt prompt;
        prompt->expectMessage(mbOK, QStringLiteral("Error enviando correo electrónico. \nESmtpError: "));
        guardarConCorreo(QStringLiteral("sin destinatario"));
        QCOMPARE(prompt->records().value(0).caption, QStringLiteral("Correo de alertas"));
        QCOMPARE(prompt->records().value(0).type, TMsgDlgType::Error);
        QCOMPARE(guardada(), QStringLiteral("sin destinatario"));
        QVERIFY(recibidos(s.buzon).isEmpty());
        // Gives the note its usual recipient back for the tests after this one.
        fx.sql(QStringLiteral("UPDATE GN_NOTAS SET USU_ALTE = 'OPERADOR' WHERE FOR_NOTA = 'FrmCorreo'"));
    }

    void aSenderWithoutMailboxSendsNothingAndSaysNothing()
    {
        Servidor s;
        QVERIFY(iniciar(s, QStringLiteral("plain")));
        textos(s.port, false, false);
        fx.sql(QStringLiteral("UPDATE GN_USUAR SET USU_MBOX = NULL, PAS_MBOX = NULL WHERE COD_USUA = 'ADMIN'"));
        ScopedScriptedPrompt prompt;
        guardarConCorreo(QStringLiteral("sin buzón"));
        QCOMPARE(guardada(), QStringLiteral("sin buzón"));
        // Leaves time for a mail that should not exist to arrive before the directory is checked.
        QTest::qWait(200);
        QVERIFY(recibidos(s.buzon).isEmpty());
        fx.sql(QStringLiteral("UPDATE GN_USUAR SET USU_MBOX = :M, PAS_MBOX = :P WHERE COD_USUA = 'ADMIN'"),
               {{"M", kBuzon}, {"P", kClave}});
    }
};

// The application object must exist before the tests create any widget. qExec() returns the number
// of failed tests, which becomes the exit code, so 0 means success.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestAlertMail t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_alertmail.moc"
