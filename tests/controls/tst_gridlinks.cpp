// Grid links without widgets: the parameter scrambler (known values, round
// trips, the length limit, malformed input, the addend setting), the filter
// clause, the program and arguments of a command-line target, the address of
// a web target, and the link list.

#include "controls/GridLinks.h"
#include "platform/Exceptions.h"
#include "platform/IniFiles.h"

#include "TempRoot.h"

#include <QtTest>

using namespace GridLinks;

// Tests turning a link's parameter into digits and back, and building the command line or web
// address that a grid link opens. Each character becomes its code plus an addend, written as three
// digits and placed in a shuffled order; decoding needs the same addend. The web address tests
// build on this: the parameter inside a target is decoded, extended with the filter clause and
// encoded again. The addend is passed explicitly in most tests, and one test checks where it comes
// from when it is left out.
class TestGridLinks : public QObject {
    Q_OBJECT
private slots:
    void scramblesKnownTexts_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("sumando");
        QTest::addColumn<QString>("digitos");
        // a=97 b=98 c=99 d=100: odd positions fill from the back, even ones from the front.
        QTest::newRow("empty") << QString() << 100 << QString();
        QTest::newRow("one") << "a" << 100 << "197";
        QTest::newRow("three") << "abc" << 100 << "198199197";
        // The digits read b, d, c, a: a goes last, b first, c second from the back and d second
        // from the front. With the addend 100 that gives 198, 200, 199, 197.
        QTest::newRow("four") << "abcd" << 100 << "198200199197";
        QTest::newRow("other addend") << "ab" << 300 << "398397";
        QTest::newRow("blank and quote") << " \"" << 100 << "134132";
    }
    // Checks both directions on each row, so a matching mistake in encoder and decoder cannot
    // cancel out as it could in a round trip.
    void scramblesKnownTexts()
    {
        QFETCH(QString, texto);
        QFETCH(int, sumando);
        QFETCH(QString, digitos);
        QCOMPARE(CodificarParametro(texto, sumando), digitos);
        QCOMPARE(DecodificarParametro(digitos, sumando), texto);
    }

    void roundTrips_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::newRow("filter") << QStringLiteral("EMP=1&TIP=\"AND COD_EMPL=80\"");
        QTest::newRow("accents") << QStringLiteral("Año de la Constitución ñÑü");
        QTest::newRow("odd length") << QStringLiteral("12345");
        // A text at exactly the length limit must pass. The replaced characters break up the run
        // of x, so a wrong order would show.
        QTest::newRow("longest") << QString(kLongitudMaxima, QLatin1Char('x')).replace(7, 3, QStringLiteral("abc"));
    }
    void roundTrips()
    {
        QFETCH(QString, texto);
        const QString digitos = CodificarParametro(texto, kSumandoPorDefecto);
        QCOMPARE(digitos.size(), texto.size() * 3);
        QCOMPARE(DecodificarParametro(digitos, kSumandoPorDefecto), texto);
    }

    void refusesWhatItCannotCarry_data()
    {
        QTest::addColumn<bool>("codificar");
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("text too long") << true << QString(kLongitudMaxima + 1, QLatin1Char('x')) << "254";
        // The euro sign has code 8364, and 8364 + 100 = 8464 needs four digits.
        QTest::newRow("character beyond three digits") << true << QStringLiteral("precio 5€") << "€";
        // Each group, 111, would decode to code 11, so the length alone is the reason for refusal.
        QTest::newRow("digits too long") << false << QString((kLongitudMaxima + 1) * 3, QLatin1Char('1')) << "254";
        QTest::newRow("not groups of three") << false << QStringLiteral("19719") << "tres cifras";
        QTest::newRow("not digits") << false << QStringLiteral("1971a7") << "1a7";
        // The first group, 197, is valid, but 050 is less than the addend 100 and would give a
        // negative code.
        QTest::newRow("below the addend") << false << QStringLiteral("197050") << "050";
        // Three characters long, and a plain integer conversion would accept it, so the digits
        // have to be checked one by one.
        QTest::newRow("signed group") << false << QStringLiteral("-97") << "-97";
    }
    void refusesWhatItCannotCarry()
    {
        QFETCH(bool, codificar);
        QFETCH(QString, entrada);
        QFETCH(QString, mensaje);
        try {
            codificar ? CodificarParametro(entrada, 100) : DecodificarParametro(entrada, 100);
            // Reached only when nothing was thrown. The message check below makes sure that the
            // refusal is for the row's own reason.
            QFAIL("no error");
        } catch (const EConvertError &e) {
            QVERIFY2(e.message().contains(mensaje), qPrintable(e.message()));
        }
    }

    void addendComesFromTheSettings()
    {
        TempRoot root;
        // No addend has been written yet, so the default applies; the next line shows that it is
        // 100, since 197 - 97 = 100.
        QCOMPARE(SumandoParametro(), kSumandoPorDefecto);
        QCOMPARE(CodificarParametro(QStringLiteral("a")), QStringLiteral("197"));
        TIniFile ini(root.file(QStringLiteral("Version/Textos.ini")));
        ini.WriteString(QStringLiteral("GRILLA"), QString::fromLatin1(kClaveSumando), QStringLiteral("not a number"));
        // An entry that is not a number counts as absent and does not raise an error.
        QCOMPARE(SumandoParametro(), kSumandoPorDefecto);
        // The section is now written in lower case and must still be found. The new value has to
        // take effect within the same process: 97 + 250 = 347.
        ini.WriteInteger(QStringLiteral("grilla"), QString::fromLatin1(kClaveSumando), 250);
        QCOMPARE(SumandoParametro(), 250);
        QCOMPARE(CodificarParametro(QStringLiteral("a")), QStringLiteral("347"));
        QCOMPARE(DecodificarParametro(QStringLiteral("347")), QStringLiteral("a"));
    }

    void clauseAndProgram()
    {
        QCOMPARE(ClausulaVinculo(QStringLiteral("COD_EMPL"), QStringLiteral("80")), QStringLiteral("AND COD_EMPL=80"));
        // An empty value gives no clause at all, not a comparison with nothing after the equals
        // sign.
        QCOMPARE(ClausulaVinculo(QStringLiteral("COD_EMPL"), QString()), QString());

        QVERIFY(!EsDireccionWeb(QStringLiteral("/opt/zelta/visor -m")));
        QVERIFY(EsDireccionWeb(QStringLiteral("hTTp://srv/app?Z=197")));

        // A value that tries to add arguments stays inside the one clause argument.
        const QString clausula = QStringLiteral("AND NOM=a\" --borrar \"b");
        // The quotes keep a program path with a blank in one piece and are then removed. The
        // clause is added as a finished last argument, not joined to the command text and split
        // again.
        const Programa p = ProgramaVinculo(QStringLiteral("\"/opt/zelta/mi visor\" -m 2"), clausula);
        QCOMPARE(p.programa, QStringLiteral("/opt/zelta/mi visor"));
        QCOMPARE(p.argumentos, (QStringList{QStringLiteral("-m"), QStringLiteral("2"), clausula}));
        // An empty clause is still passed, as one empty argument, so the program receives the same
        // number of arguments either way.
        QCOMPARE(ProgramaVinculo(QStringLiteral("visor"), QString()).argumentos, QStringList{QString()});
        // A target of blanks names no program and is refused.
        QVERIFY_THROWS_EXCEPTION(Exception, ProgramaVinculo(QStringLiteral("  "), clausula));
    }

    void webAddress_data()
    {
        QTest::addColumn<QString>("prefijo");
        QTest::addColumn<QString>("parametro");
        QTest::addColumn<QString>("clausula");
        QTest::addColumn<QString>("extendido");
        QTest::newRow("few ampersands") << "http://srv/rep.aspx?Z=" << "E=1&U=2" << "AND COD=5"
                                        << "E=1&U=2&\"AND COD=5\"";
        // Five ampersands in the parameter still join the clause with another ampersand; from the
        // six in the next row on, a blank is used.
        QTest::newRow("five ampersands") << "http://srv/r?Z=" << "a&b&c&d&e&f" << "AND X=1" << "a&b&c&d&e&f&\"AND X=1\"";
        QTest::newRow("six ampersands") << "http://srv/r?Z=" << "a&b&c&d&e&f&g" << "AND X=1"
                                        << "a&b&c&d&e&f&g \"AND X=1\"";
        // An empty clause still adds its pair of quotes, so the extra position is present in the
        // parameter.
        QTest::newRow("empty value") << "http://srv/r?Z=" << "E=1" << "" << "E=1&\"\"";
        // The marker is found in either case, and the address before it is returned exactly as
        // written.
        QTest::newRow("marker in lower case") << "HTTP://Srv/R?x=1&z=" << "E=1" << "AND Y=2" << "E=1&\"AND Y=2\"";
    }
    void webAddress()
    {
        QFETCH(QString, prefijo);
        QFETCH(QString, parametro);
        QFETCH(QString, clausula);
        QFETCH(QString, extendido);
        const QString destino = prefijo + CodificarParametro(parametro, 100);
        const QString direccion = DireccionVinculo(destino, clausula, 100);
        // Checked before the prefix is cut off by length, since otherwise the wrong part of the
        // address would be decoded.
        QVERIFY2(direccion.startsWith(prefijo), qPrintable(direccion));
        QCOMPARE(DecodificarParametro(direccion.mid(prefijo.size()), 100), extendido);
    }

    void webAddressErrors()
    {
        // Without the marker there is no parameter to extend, and the result is an empty address
        // instead of an exception.
        QCOMPARE(DireccionVinculo(QStringLiteral("http://srv/sin/marca"), QStringLiteral("AND X=1"), 100), QString());
        // A parameter the clause would push past the limit is refused, not cut.
        const QString destino = QStringLiteral("http://srv/r?Z=") + CodificarParametro(QString(250, QLatin1Char('p')), 100);
        // 250 characters, the ampersand, two quotes and the 7 of the clause make 260, over the
        // limit of 254.
        QVERIFY_THROWS_EXCEPTION(EConvertError, DireccionVinculo(destino, QStringLiteral("AND X=1"), 100));
    }

    void linkList()
    {
        TVinculos v;
        // Two fields with one path do not pair up, so the call is refused as a whole and not even
        // the first pair is kept.
        QVERIFY(!v.Crear({QStringLiteral("COD_EMPL"), QStringLiteral("NOM_EMPL")}, {QStringLiteral("visor")}));
        QVERIFY(!v.Vincular());
        QVERIFY(v.Campos().isEmpty());

        QVERIFY(v.Crear({QStringLiteral("COD_EMPL")}, {QStringLiteral("visor")}));
        // A second call appends to the list. The field cod_empl is kept although COD_EMPL is
        // already there, and the number 42 is stored as text.
        QVERIFY(v.Crear({QStringLiteral("RMT_SIND"), QStringLiteral("cod_empl")}, {QVariant(42), QStringLiteral("otro")}));
        QVERIFY(v.Vincular());
        QCOMPARE(v.Campos(), (QStringList{"COD_EMPL", "RMT_SIND", "cod_empl"}));
        QCOMPARE(v.Paths(), (QStringList{"visor", "42", "otro"}));
        // The search ignores case and returns the first match, so the later cod_empl at position 2
        // is not the one found.
        QCOMPARE(v.Indice(QStringLiteral("Cod_Empl")), 0);
        QCOMPARE(v.Indice(QStringLiteral("RMT_SIND")), 1);
        QCOMPARE(v.Indice(QStringLiteral("NOM_EMPL")), -1);
        // A failed call later keeps what is there.
        QVERIFY(!v.Crear({QStringLiteral("A")}, {}));
        QCOMPARE(v.Campos().size(), 3);
    }
};

QTEST_MAIN(TestGridLinks)
#include "tst_gridlinks.moc"
