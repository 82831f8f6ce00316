// The profile string the host builds from the user's rights, and the login
// the host accepts to send.
#include "host/HostProfile.h"
#include "host/LoginData.h"
#include "platform/Exceptions.h"
#include "server/DemoData.h"
#include "server/Sessions.h"

#include <QRegularExpression>
#include <QtTest>

// Checks the text that carries a user's rights, in both directions, and the rules for the login
// data. Build joins company, letter, nine flags and a handshake number; FromServerProfile takes
// the server's text, which has no number, apart again. The tables pair each input with its
// expected text or error word, and the slot of the same name runs once per row. The last test
// changes an environment variable of the process and puts it back.
class TstHostProfile : public QObject {
    Q_OBJECT
private slots:
    void buildsFromRights_data();
    void buildsFromRights();
    void refusesABadHandshakeNumber_data();
    void refusesABadHandshakeNumber();
    void readsTheServersProfile_data();
    void readsTheServersProfile();
    void handshakeNumbersFitTheRegistry();
    void validatesTheLogin_data();
    void validatesTheLogin();
    void demoLoginComesFromTheDemoSettings();
};

void TstHostProfile::buildsFromRights_data()
{
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("derechos");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("perfil");
    // The parts are joined with no separator: "12", "D", "NNNNNSNSN" and "123" give
    // "12DNNNNNSNSN123".
    QTest::newRow("delegate, group rights mixed")
        << "12" << "D" << "NNNNNSNSN" << "123" << "12DNNNNNSNSN123";
    QTest::newRow("common user") << "1" << "C" << "SSNSSSNSN" << "42" << "1CSSNSSSNSN42";
    QTest::newRow("auditor") << "3" << "A" << "NNNSSNNNN" << "7" << "3ANNNSSNNNN7";
    // Both the user letter and the flags come out in capitals, so "d" with "ssssSSSSs" reads "D"
    // with nine S.
    QTest::newRow("lower-case letters are the same rights")
        << "2" << "d" << "ssssSSSSs" << "9" << "2DSSSSSSSSS9";
    // Flags count all together or not at all. Five S are not padded with N but replaced by nine N,
    // giving "7CNNNNNNNNN1"; ten flags or a strange letter end the same way.
    QTest::newRow("five flags grant nothing") << "7" << "C" << "SSSSS" << "1" << "7CNNNNNNNNN1";
    QTest::newRow("ten flags grant nothing") << "7" << "C" << "SSSSSSSSSS" << "1" << "7CNNNNNNNNN1";
    QTest::newRow("a letter that is no flag grants nothing")
        << "7" << "C" << "SSSSXSSSS" << "1" << "7CNNNNNNNNN1";
    QTest::newRow("no rights row at all") << "1" << "D" << "" << "5" << "1DNNNNNNNNN5";
    // Twenty digits is the longest number accepted; 21 are refused in the next table. The digits
    // must come out unchanged, though this value is beyond a signed 64-bit integer.
    QTest::newRow("twenty-digit number") << "1" << "C" << "SSSSSSSSS" << "12345678901234567890"
                                         << "1CSSSSSSSSS12345678901234567890";
}

void TstHostProfile::buildsFromRights()
{
    QFETCH(QString, empresa);
    QFETCH(QString, tipo);
    QFETCH(QString, derechos);
    QFETCH(QString, numero);
    QFETCH(QString, perfil);
    QCOMPARE(HostProfile::Build({empresa, tipo, derechos}, numero), perfil);
}

void TstHostProfile::refusesABadHandshakeNumber_data()
{
    QTest::addColumn<QString>("numero");
    QTest::newRow("empty") << "";
    QTest::newRow("not digits") << "12a";
    // "-5" would pass a plain conversion to a number, so this row holds Build to digits alone.
    QTest::newRow("signed") << "-5";
    QTest::newRow("21 digits") << "123456789012345678901";
}

void TstHostProfile::refusesABadHandshakeNumber()
{
    QFETCH(QString, numero);
    // Company, letter and flags are good here, so the number is what must raise the error.
    QVERIFY_THROWS_EXCEPTION(EConvertError, HostProfile::Build({"1", "C", "SSSSSSSSS"}, numero));
}

// The server answers company, letter and nine flags; what it answers for a
// user must come back whole when the host adds its number.
void TstHostProfile::readsTheServersProfile_data()
{
    QTest::addColumn<QString>("perfil");
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("derechos");
    // The input comes from the server's own profileString, so a change of format on either side
    // shows up here.
    QTest::newRow("delegate") << Sessions::profileString(1, "D", "SSSSSSSSS") << "1" << "D" << "SSSSSSSSS";
    QTest::newRow("auditor") << Sessions::profileString(12, "A", "NNNSSNNNN") << "12" << "A" << "NNNSSNNNN";
    // Empty rights on the server's side read back as nine N, never as an empty text.
    QTest::newRow("no rights") << Sessions::profileString(2, "C", "") << "2" << "C" << "NNNNNNNNN";
    QTest::newRow("empty answer") << "" << "" << "" << "";
    // Without a letter after the digits nothing is kept, not even the company "15".
    QTest::newRow("digits only") << "15" << "" << "" << "";
}

void TstHostProfile::readsTheServersProfile()
{
    QFETCH(QString, perfil);
    QFETCH(QString, empresa);
    QFETCH(QString, tipo);
    QFETCH(QString, derechos);
    const TUserRights r = HostProfile::FromServerProfile(perfil);
    QCOMPARE(r.empresa, empresa);
    QCOMPARE(r.tipoUsuario, tipo);
    QCOMPARE(r.derechos, derechos);
    // Rows that gave no letter have nothing to rebuild. For the others, reading and building again
    // must return the same text with 99 behind it.
    if (!tipo.isEmpty())
        QCOMPARE(HostProfile::Build(r, "99"), perfil + "99");
}

void TstHostProfile::handshakeNumbersFitTheRegistry()
{
    const QRegularExpression positive(QStringLiteral("^[1-9][0-9]{0,9}$"));
    // A set drops repeats, so its size counts the different numbers. More than 45 out of 50 leaves
    // room for up to four chance repeats.
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString n = HostProfile::NewHandshakeNumber();
        QVERIFY2(positive.match(n).hasMatch(), qPrintable(n));
        bool ok = false;
        // The pattern allows ten digits, up to 9999999999, while toInt fails above 2147483647.
        // Together they hold the number between 1 and the largest signed 32-bit value.
        QVERIFY(n.toInt(&ok) > 0 && ok);
        seen.insert(n);
    }
    // Drawn at random: a launch cannot be answered with a number seen before.
    QVERIFY(seen.size() > 45);
}

void TstHostProfile::validatesTheLogin_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<QString>("protocolo");
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("error");
    QTest::newRow("local") << "ADMIN" << "1" << "LOCAL" << "" << "";
    QTest::newRow("remote with its server") << "ADMIN" << "1" << "DCOM" << "srv:50051" << "";
    // The protocol is matched without regard to case, and a server made of one blank counts as
    // missing.
    QTest::newRow("remote in lower case needs the server too") << "ADMIN" << "1" << "dcom" << " " << "servidor";
    QTest::newRow("no user") << "  " << "1" << "LOCAL" << "" << "usuario";
    QTest::newRow("company not a number") << "ADMIN" << "1a" << "LOCAL" << "" << "empresa";
    QTest::newRow("no company") << "ADMIN" << "" << "LOCAL" << "" << "empresa";
    QTest::newRow("no protocol") << "ADMIN" << "1" << "" << "" << "protocolo";
}

void TstHostProfile::validatesTheLogin()
{
    QFETCH(QString, usuario);
    QFETCH(QString, empresa);
    QFETCH(QString, protocolo);
    QFETCH(QString, servidor);
    QFETCH(QString, error);
    // The password is the same in every row, so the outcome depends on the other four values.
    TLoginData login{usuario, QStringLiteral("x"), empresa, protocolo, servidor};
    // An empty answer means the login may be sent; otherwise the text has to name the field at
    // fault.
    const QString why = LoginData::Validate(login);
    if (error.isEmpty())
        QVERIFY2(why.isEmpty(), qPrintable(why));
    else
        QVERIFY2(why.contains(error), qPrintable(why));
}

void TstHostProfile::demoLoginComesFromTheDemoSettings()
{
    const QByteArray previous = qgetenv("ZELTA_DEMO_PASSWORD");
    qputenv("ZELTA_DEMO_PASSWORD", "otra-clave");
    const TLoginData demo = LoginData::Demo();
    // The variable goes back before the first comparison, because a failed QCOMPARE leaves the
    // function at once and later code would still see the changed password.
    if (previous.isEmpty())
        qunsetenv("ZELTA_DEMO_PASSWORD");
    else
        qputenv("ZELTA_DEMO_PASSWORD", previous);
    QCOMPARE(demo.clave, QStringLiteral("otra-clave"));
    QCOMPARE(demo.empresa, QString::number(DemoData::kCompany));
    QVERIFY(!demo.remoto());
    // The demo login has to pass the same validation as a typed one.
    QVERIFY(LoginData::Validate(demo).isEmpty());
}

QTEST_GUILESS_MAIN(TstHostProfile)
#include "tst_hostprofile.moc"
