// The texts of the about box and of the wait window, from plain values.
#include "dialogs/AboutTexts.h"
#include "dialogs/ElapsedText.h"

#include <QtTest>

// Checks three text builders row by row. Qt Test runs each _data slot first, then calls the slot
// of the same name once for every row, and QFETCH reads the columns by name, so a column name must
// match in both. The expected texts are written out in full, so a change of spacing, unit or
// separator fails a row.
class TestDialogTexts : public QObject {
    Q_OBJECT
private slots:
    void titulo_data();
    void titulo();
    void memoriaYDisco_data();
    void memoriaYDisco();
    void tiempoTranscurrido_data();
    void tiempoTranscurrido();

private:
    // The decimal separator is chosen so that it never equals the thousands one: '.' gives ',' and
    // anything else gives '.'.
    static TFormatSettings conSeparador(QChar miles)
    {
        TFormatSettings fs;
        fs.ThousandSeparator = miles;
        fs.DecimalSeparator = miles == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
        return fs;
    }
};

void TestDialogTexts::titulo_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("without dash, trimmed") << "  Sindicatos  " << "Sindicatos";
    QTest::newRow("one dash") << "Bienestar de Personal - Sindicatos" << "Sindicatos";
    // Only the text after the last dash counts, and it is trimmed: "Zelta - Bienestar - Sindicatos
    // " gives "Sindicatos".
    QTest::newRow("several dashes: the last part") << "Zelta - Bienestar - Sindicatos " << "Sindicatos";
    // Nothing follows the last dash, so the title is empty rather than the text before it.
    QTest::newRow("dash at the end") << "Sindicatos -" << "";
    QTest::newRow("empty") << "" << "";
}

void TestDialogTexts::titulo()
{
    QFETCH(QString, nombre);
    QFETCH(QString, titulo);
    QCOMPARE(AboutTexts::Titulo(nombre), titulo);
}

void TestDialogTexts::memoriaYDisco_data()
{
    QTest::addColumn<QString>("que");
    QTest::addColumn<qint64>("valor");
    QTest::addColumn<QChar>("miles");
    QTest::addColumn<QString>("texto");
    const QChar punto = QLatin1Char('.');
    const QChar coma = QLatin1Char(',');
    // The cast comes before the multiplication because the product, 16694751232 bytes, does not
    // fit in 32 bits.
    QTest::newRow("16 GB of memory") << "memoria" << qint64(16303468) * 1024 << punto << "16.303.468 KB";
    QTest::newRow("memory, comma separator") << "memoria" << qint64(16303468) * 1024 << coma << "16,303,468 KB";
    QTest::newRow("memory below a kilobyte rounds down") << "memoria" << qint64(1023) << punto << "0 KB";
    // 3048 bytes are 2.97 KB, shown as 2: the division truncates.
    QTest::newRow("memory, part of a kilobyte dropped") << "memoria" << qint64(2048 + 1000) << punto << "2 KB";
    QTest::newRow("load") << "carga" << qint64(37) << punto << "37 %";
    QTest::newRow("load full") << "carga" << qint64(100) << punto << "100 %";
    QTest::newRow("disk 1.5 TB") << "disco" << qint64(1536) * 1024 * 1024 * 1024 << punto << "1.572.864 MB libres";
    QTest::newRow("disk below a thousand") << "disco" << qint64(999) * 1024 * 1024 + 5 << punto << "999 MB libres";
    // One byte short of 2 MB still shows 1.
    QTest::newRow("disk part of a megabyte dropped") << "disco" << qint64(1024) * 1024 * 2 - 1 << coma
                                                     << "1 MB libres";
    // Zero megabytes leaves the number out and keeps the leading space, while zero memory above
    // prints "0 KB".
    QTest::newRow("disk under a megabyte: no digits") << "disco" << qint64(1000) << punto << " MB libres";
}

void TestDialogTexts::memoriaYDisco()
{
    QFETCH(QString, que);
    QFETCH(qint64, valor);
    QFETCH(QChar, miles);
    QFETCH(QString, texto);
    const TFormatSettings fs = conSeparador(miles);
    // One table serves three functions, picked by the word in que. The load ignores the
    // separators, and a word other than the first two is taken as disk space.
    if (que == QLatin1String("memoria"))
        QCOMPARE(AboutTexts::MemoriaSistema(quint64(valor), fs), texto);
    else if (que == QLatin1String("carga"))
        QCOMPARE(AboutTexts::MemoriaUsada(int(valor)), texto);
    else
        QCOMPARE(AboutTexts::EspacioLibre(valor, fs), texto);
}

void TestDialogTexts::tiempoTranscurrido_data()
{
    QTest::addColumn<qint64>("segundos");
    QTest::addColumn<QString>("texto");
    QTest::newRow("start") << qint64(0) << "0h:00m:00s";
    QTest::newRow("65 s") << qint64(65) << "0h:01m:05s";
    QTest::newRow("59 min 59 s") << qint64(3599) << "0h:59m:59s";
    QTest::newRow("one hour") << qint64(3600) << "1h:00m:00s";
    QTest::newRow("23 h 59 min 59 s") << qint64(86399) << "23h:59m:59s";
    QTest::newRow("a day: hours modulo 24") << qint64(86400) << "0h:00m:00s";
    // 90123 seconds are 25 h, 2 min and 3 s; the full day is dropped, leaving 1h.
    QTest::newRow("25 h 2 min 3 s") << qint64(25 * 3600 + 123) << "1h:02m:03s";
    // A negative span is shown as zero, not as negative parts.
    QTest::newRow("clock set back") << qint64(-5) << "0h:00m:00s";
}

void TestDialogTexts::tiempoTranscurrido()
{
    QFETCH(qint64, segundos);
    QFETCH(QString, texto);
    QCOMPARE(TiempoTranscurrido(segundos), texto);
}

QTEST_GUILESS_MAIN(TestDialogTexts)
#include "tst_dialogtexts.moc"
