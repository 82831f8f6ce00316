// Reading the profile string, the rights it gives and the login's texts.
#include "framework/DatabaseInfo.h"
#include "framework/LoginRequest.h"
#include "framework/ProfileString.h"
#include "platform/Exceptions.h"

#include <QtTest>

// Checks plain functions with no window or server. Each slot ending in _data fills a table, and
// QtTest runs the slot of the same name once per row; QFETCH and QTEST find the columns by name,
// so a renamed column must be changed in both.
class TestProfileString : public QObject {
    Q_OBJECT
private slots:
    void handshakeNumberMatches_data();
    void handshakeNumberMatches();
    void readsProfile_data();
    void readsProfile();
    void refusesProfileWithoutUserType();
    void rightsOnTheScreen_data();
    void rightsOnTheScreen();
    void requestHoldsEightValuesInOrder();
    void requestRefusesCompanyThatIsNotANumber();
    void answerReadsFourteenValues();
    void splitsCommaText_data();
    void splitsCommaText();
    void databaseInfoCaption_data();
    void databaseInfoCaption();
};

// The handle and the text match when the text consists of digits alone and has the same value,
// whatever its length. Zeros in front therefore do no harm, even up to twenty digits.
void TestProfileString::handshakeNumberMatches_data()
{
    QTest::addColumn<qint64>("handle");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same number") << qint64(4242) << "4242" << true;
    QTest::newRow("another number") << qint64(4242) << "4243" << false;
    QTest::newRow("leading zeros") << qint64(4242) << "004242" << true;
    QTest::newRow("twenty digits, zeros first") << qint64(4242) << "00000000000000004242" << true;
    // This number is larger than 18446744073709551615, the largest unsigned 64-bit value, yet ends
    // in the handle's digits. It must be refused, not wrapped round or cut to its last digits.
    QTest::newRow("twenty digits beyond 64 bits") << qint64(4242) << "99999999999999994242" << false;
    QTest::newRow("zero") << qint64(0) << "0" << true;
    QTest::newRow("zeros only") << qint64(0) << "000" << true;
    // 4294967295 is 2^32 - 1. It does not fit a signed 32-bit integer, hence the 64-bit column.
    QTest::newRow("largest double word") << qint64(4294967295) << "4294967295" << true;
    // Qt's own number conversion accepts a plus sign and leading blanks, so this row and the next
    // require a check of the characters as well as of the value.
    QTest::newRow("a sign is no digit") << qint64(4242) << "+4242" << false;
    QTest::newRow("blanks are no digits") << qint64(4242) << " 4242" << false;
    // Paired with handle 0 on purpose: an empty text must not count as the number zero.
    QTest::newRow("empty") << qint64(0) << "" << false;
}

void TestProfileString::handshakeNumberMatches()
{
    QFETCH(qint64, handle);
    QFETCH(QString, numero);
    QTEST(HandshakeMatches(handle, numero), "matches");
}

// A profile is the company, a user type letter, nine S/N flags and then the handshake digits. The
// first five flags concern modify, insert, delete, query and print, in that order; the last four
// concern the group entries.
void TestProfileString::readsProfile_data()
{
    QTest::addColumn<QString>("perfil");
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("handshake");
    QTest::addColumn<QString>("rights");   // after the query rule
    QTest::addColumn<bool>("auditor");

    // Company 12, type D, flags NNNNNSNSN, handshake 123. Type D has its first five rights
    // whatever the flags say, so they become SSSSS, and the last four stay SNSN.
    QTest::newRow("D with group flags and handshake")
        << "12DNNNNNSNSN123" << "12" << "D" << "123" << "SSSSSSNSN" << false;
    QTest::newRow("C with nine flags") << "1CSNSSNNSNS" << "1" << "C" << "0" << "SNSSNNSNS" << false;
    // Flags count only as a full set of nine. With five of them, even though all are S, a C user
    // gets no rights at all.
    QTest::newRow("C with five flags keeps nothing") << "7CSSSSS" << "7" << "C" << "0" << "NNNNNNNNN" << false;
    // Type A has fixed rights, query and print, so it needs no flags; the next row shows that
    // flags which are present change nothing.
    QTest::newRow("A alone: query and print") << "3A" << "3" << "A" << "0" << "NNNSSNNNN" << true;
    QTest::newRow("A ignores its flags") << "3ASSSSSSSSS" << "3" << "A" << "0" << "NNNSSNNNN" << true;
    // The flags are SSSNSSSSS. The fourth, query, is N, so modify (first) and print (fifth) are
    // turned off too, while insert and delete stay: NSSNNSSSS.
    QTest::newRow("query N takes modify and print") << "1CSSSNSSSSS" << "1" << "C" << "0" << "NSSNNSSSS" << false;
    // The letter C is looked for before D, wherever they stand. Everything in front of the C then
    // counts as the company, here "4Dx".
    QTest::newRow("first C wins over an earlier D") << "4DxC" << "4Dx" << "C" << "0" << "NNNNNNNNN" << false;
    // Of the 24 digits after the flags the first 20 are kept.
    QTest::newRow("handshake of at most 20 characters")
        << "9DSSSSSSSSS123456789012345678901234" << "9" << "D" << "12345678901234567890" << "SSSSSSSSS" << false;
    // An empty profile gives empty values and no rights without raising an error, unlike a filled
    // one that lacks a type letter.
    QTest::newRow("empty profile reads nothing") << "" << "" << "" << "0" << "NNNNNNNNN" << false;
}

void TestProfileString::readsProfile()
{
    QFETCH(QString, perfil);
    // ReadProfile must run first, as it finds the position of the type letter from which both the
    // handshake and the rights are then read.
    const TProfile p = ReadProfile(perfil);
    QTEST(p.empresa, "empresa");
    QTEST(p.tipoUsuario, "tipo");
    QTEST(HandshakeNumber(perfil, p.posicion), "handshake");
    const TRights r = ReadRights(perfil, p.posicion);
    QTEST(r.text(), "rights");
    QTEST(r.auditor, "auditor");
}

void TestProfileString::refusesProfileWithoutUserType()
{
    try {
        // X is none of the letters C, D and A, so reading has to stop with an error instead of
        // returning a profile without a type.
        ReadProfile(QStringLiteral("5X"));
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(e.message(), QStringLiteral("Tipo de Usuario Invalido"));
    }
}

void TestProfileString::rightsOnTheScreen_data()
{
    QTest::addColumn<QString>("perfil");
    QTest::addColumn<uint>("hidden");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("autoEdit");
    QTest::addColumn<bool>("query");
    QTest::addColumn<bool>("print");
    QTest::addColumn<QString>("groups");   // borrado grupo/registro/general, actualizacion grupo/registro/general

    // Nine N flags hide nothing for type D, because its first five rights are given anyway; only
    // the group entries stay off.
    QTest::newRow("D keeps everything") << "1DNNNNNNNNN" << 0u << false << true << true << true << "000000";
    // A group entry is on as soon as one of the two entries under it is on. Flags SNSN give 110
    // for both deletion and update, and NSNS in the next row gives 101 for both.
    QTest::newRow("D group flags") << "12DNNNNNSNSN" << 0u << false << true << true << true << "110110";
    QTest::newRow("only general group entries") << "1DNNNNNNSNS" << 0u << false << true << true << true << "101101";
    QTest::newRow("C without nine flags hides all")
        << "7CSSSSS" << uint(rbAll) << true << false << false << false << "000000";
    // The five editing buttons go but the moves stay, and the query and print rights remain.
    QTest::newRow("auditor browses only")
        << "3A" << uint(rbInsert | rbDelete | rbEdit | rbPost | rbCancel) << true << false << true << true << "000000";
    // The flags are SSSNSNNNN. Query N removes the moves and also modify, hence the hidden edit
    // button. Insert and delete are still allowed, so the data is not read-only, but autoEdit is
    // off because an existing record may not be changed.
    QTest::newRow("no query: moves and edit go, insert stays")
        << "1CSSSNSNNNN" << uint(rbFirst | rbPrior | rbNext | rbLast | rbEdit) << false << false << false << false
        << "000000";
    // With insert alone the data must stay writable, so readOnly is false although modify and
    // delete are both refused.
    QTest::newRow("insert only") << "1CNSNSNNNNN" << uint(rbEdit | rbDelete) << false << false << true << false
                                 << "000000";
}

void TestProfileString::rightsOnTheScreen()
{
    QFETCH(QString, perfil);
    const TProfile p = ReadProfile(perfil);
    const TRightsEffect e = EffectOf(ReadRights(perfil, p.posicion));
    // QTEST needs exactly the type of the column, so the button flags are converted to uint.
    QTEST(uint(e.hiddenButtons), "hidden");
    QTEST(e.readOnly, "readOnly");
    QTEST(e.autoEdit, "autoEdit");
    QTEST(e.queryEnabled, "query");
    QTEST(e.printEnabled, "print");
    QString groups;
    // The order must match the one stated at the "groups" column, since each digit is known only
    // by its place.
    for (bool b : {e.borradoGrupo, e.borradoRegistro, e.borradoGeneral, e.actualizacionGrupo, e.actualizacionRegistro,
                   e.actualizacionGeneral})
        groups += b ? QLatin1Char('1') : QLatin1Char('0');
    QTEST(groups, "groups");
}

// The server receives the request as an array and tells the values apart by position, so the order
// is part of the contract.
void TestProfileString::requestHoldsEightValuesInOrder()
{
    TLoginRequest r{QStringLiteral("L"), QStringLiteral("ADMIN"), QStringLiteral("pw"), QStringLiteral("D"),
                    QStringLiteral("12"), QStringLiteral("ZAzOredo"), QStringLiteral("10.0.0.1"),
                    QStringLiteral("LOCAL")};
    const Variant v = r.toVariant();
    QVERIFY(v.isArray());
    QStringList texts;
    for (const Variant &item : v.toArray())
        texts << item.debugText();
    // debugText() puts texts in quotes and numbers without them. The bare 12 shows that the
    // company, held as text in the request, was converted to a number.
    QCOMPARE(texts.join(QLatin1Char(' ')),
             QStringLiteral("'L' 'ADMIN' 'pw' 'D' 12 'ZAzOredo' '10.0.0.1' 'LOCAL'"));
    QCOMPARE(v.toArray()[4].type(), Variant::Type::Int32);
}

void TestProfileString::requestRefusesCompanyThatIsNotANumber()
{
    TLoginRequest r;
    // An empty company must raise a conversion error while the request is built, not turn into
    // company 0.
    r.empresa = QString();
    QVERIFY_THROWS_EXCEPTION(EConvertError, r.toVariant());
}

void TestProfileString::answerReadsFourteenValues()
{
    // Values are taken by position counted from 0: the engine at 0, the database server at 2, the
    // lock text and its flag at 3 and 4, the companies-found flag at 6, the profile at 11 and the
    // date format at 13. The number 77 stands at 12, as valor12 says.
    VariantArray v{QStringLiteral("PG"), QStringLiteral("RRHH"), QStringLiteral("SRV1"), QStringLiteral("bloqueado"),
                   true, 5, true, QStringLiteral("1,2"), QStringLiteral("A,B"), QStringLiteral("1.0"),
                   QStringLiteral("2024-01-02"), QStringLiteral("1DSSSSSSSSS"), 77, QStringLiteral("yyyy-mm-dd")};
    const TLoginAnswer a = TLoginAnswer::fromVariant(Variant(v));
    QCOMPARE(a.motor, QStringLiteral("PG"));
    QCOMPARE(a.servidorBD, QStringLiteral("SRV1"));
    QCOMPARE(a.textoBloqueo, QStringLiteral("bloqueado"));
    QVERIFY(a.bloqueado);
    QVERIFY(a.empresasEncontradas);
    QCOMPARE(a.nombresEmpresa, QStringLiteral("A,B"));
    QCOMPARE(a.fechaServidor, QStringLiteral("2024-01-02"));
    QCOMPARE(a.perfil, QStringLiteral("1DSSSSSSSSS"));
    QCOMPARE(a.valor12.toInt(), 77);
    QCOMPARE(a.formatoFecha, QStringLiteral("yyyy-mm-dd"));

    // An answer with fewer values is accepted: what is present is read, and the rest stays empty
    // or false.
    const TLoginAnswer shortAnswer = TLoginAnswer::fromVariant(Variant(VariantArray{QStringLiteral("ORA")}));
    QCOMPARE(shortAnswer.motor, QStringLiteral("ORA"));
    QVERIFY(!shortAnswer.empresasEncontradas);
    QVERIFY(shortAnswer.formatoFecha.isEmpty());
}

void TestProfileString::splitsCommaText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    // An empty text has no items, not one empty item. Compare the last row, where a trailing comma
    // does add an empty one.
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("plain") << "1,2,30" << QStringList{"1", "2", "30"};
    // Quotes protect both blanks and commas. Without them a company name would break apart at its
    // blanks, as "A B,C" does below.
    QTest::newRow("quoted names") << "\"Industrias Andinas S.A.\",\"Servicios, del Caribe\""
                                  << QStringList{"Industrias Andinas S.A.", "Servicios, del Caribe"};
    // Inside quotes, two quote marks stand for one.
    QTest::newRow("doubled quote") << "\"La \"\"Gran\"\" Empresa\"" << QStringList{"La \"Gran\" Empresa"};
    QTest::newRow("blank separates unquoted") << "A B,C" << QStringList{"A", "B", "C"};
    QTest::newRow("empty quoted item") << "\"\",X" << QStringList{"", "X"};
    QTest::newRow("trailing comma") << "X," << QStringList{"X", ""};
}

void TestProfileString::splitsCommaText()
{
    QFETCH(QString, text);
    QTEST(SplitCommaText(text), "items");
}

void TestProfileString::databaseInfoCaption_data()
{
    QTest::addColumn<QString>("motor");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("color");
    QTest::newRow("PG") << "PG" << "RRHH" << "SRV1"
                        << "    Motor :PG  Base :RRHH  Servidor : SRV1     Protocolo: DCOM" << QColor(0, 128, 0);
    // For this engine the base name is shown as the server and the Base place stays empty; the
    // server value passed in does not appear.
    QTest::newRow("ORA") << "ORA" << "TNS1" << "ignored"
                         << "    Motor :ORA  Base :  Servidor : TNS1     Protocolo: DCOM" << QColor(Qt::red);
    QTest::newRow("MSSQL") << "MSSQL" << "RRHH" << "SQL1"
                           << "    Motor :MSSQL  Base :RRHH  Servidor : SQL1     Protocolo: DCOM" << QColor(Qt::blue);
    QTest::newRow("SQLITE") << "SQLITE" << "zelta.db" << "pc1"
                            << "    Motor :SQLITE  Base :zelta.db  Servidor : pc1     Protocolo: DCOM"
                            << QColor(128, 0, 128);
    // An engine that is not known still gets its caption, but the colour is an invalid QColor,
    // which a caller can tell with isValid().
    QTest::newRow("unknown engine") << "X" << "B" << "S" << "    Motor :X  Base :B  Servidor : S     Protocolo: DCOM"
                                    << QColor();
}

void TestProfileString::databaseInfoCaption()
{
    QFETCH(QString, motor);
    QFETCH(QString, base);
    QFETCH(QString, servidor);
    QTEST(DatabaseInfoCaption(motor, base, servidor, QStringLiteral("DCOM")), "caption");
    QTEST(EngineColor(motor), "color");
}

QTEST_GUILESS_MAIN(TestProfileString)
#include "tst_profilestring.moc"
