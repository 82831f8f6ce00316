// The about box as the user sees it, offscreen: the values it is handed, the
// title rule, and the memory and free disk of this very machine, read here
// from /proc/meminfo and the file system on our own.
#include "dialogs/UGnAcerc.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTimer>
#include <QtTest>

namespace {

// "16303468" -> "16.303.468".
QString grouped(qint64 n)
{
    QString digits = QString::number(n);
    // Inserting at i leaves every position to its left unchanged, so the index stays valid from
    // right to left: the eight digits take dots at 5 and then at 2. Stopping before 0 keeps "123"
    // from becoming ".123".
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char('.'));
    return digits;
}

// Value of one /proc/meminfo entry, or -1 when the file cannot be opened or has no such key. The
// colon is part of the match, so a key cannot match a longer name that starts with it. "MemTotal:
// 16303468 kB" is cut after the colon, trimmed and split at the blank, which gives 16303468.
qint64 meminfoKb(const QByteArray &key)
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The number at the start of a label: "1.234 MB libres" -> 1234.
qint64 leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^([0-9.]+)"));
    // The dots are dropped as thousand separators, so this fits the settings made in init(). "53
    // %" gives 53, and a text that starts with anything but a digit or a dot gives -1.
    const auto m = number.match(text);
    return m.hasMatch() ? m.captured(1).remove(QLatin1Char('.')).toLongLong() : -1;
}

// A missing label comes back as a text that names it, so a failed comparison says which widget is
// absent instead of crashing on a null pointer.
QString label(const TFrmGnAcerc &dlg, const char *name)
{
    auto *l = dlg.findChild<QLabel *>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<no label %1>").arg(QLatin1String(name));
}

} // namespace

class TestFrmGnAcerc : public QObject {
    Q_OBJECT
private slots:
    void init();
    void showsTheSessionAndTheMachine();
    void titleRule_data();
    void titleRule();
    void withoutFileNameShowsTheProgram();
    void closeButtonClosesTheModalBox();
};

// QtTest runs this before every test function and every data row. The settings are global, and the
// dots that grouped() inserts match the labels just because the thousand separator is fixed here.
void TestFrmGnAcerc::init()
{
    TFormatSettings fs;
    fs.ThousandSeparator = QLatin1Char('.');
    fs.DecimalSeparator = QLatin1Char(',');
    SetFormatSettings(fs);
}

void TestFrmGnAcerc::showsTheSessionAndTheMachine()
{
    TFrmGnAcerc dlg;
    // Two arguments are not shown as passed: the screen name keeps the part after its dash, and
    // the file name turns to lower case. The dates and versions reach their labels unchanged.
    dlg.PGn_Acercade(QStringLiteral("Bienestar de Personal - Sindicatos"), QStringLiteral("ZAzOredo"),
                     QStringLiteral("2015-01-31"), QStringLiteral("5.2.1"), QStringLiteral("2026-12-25 07:50:00"),
                     QStringLiteral("1.0"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    QCOMPARE(dlg.windowTitle(), QStringLiteral("Acerca de ZELTA HCM"));
    QCOMPARE(dlg.size(), QSize(357, 424));
    // Equal minimum and maximum sizes mean the user cannot resize the box.
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    QCOMPARE(label(dlg, "LblCaption"), QStringLiteral("Sindicatos"));
    QCOMPARE(label(dlg, "lblArchivo"), QStringLiteral("zazoredo"));
    QCOMPARE(label(dlg, "LblFechaCliente"), QStringLiteral("2015-01-31"));
    QCOMPARE(label(dlg, "LblFechaServidor"), QStringLiteral("2026-12-25 07:50:00"));
    QCOMPARE(label(dlg, "nVersionCliente"), QStringLiteral("5.2.1"));
    QCOMPARE(label(dlg, "nVersionServidor"), QStringLiteral("1.0"));

    // Installed memory, exactly: MemTotal is already in kilobytes.
    const qint64 total = meminfoKb("MemTotal");
    // Catches both the -1 of a failed read and a zero, since the total is the divisor of the load
    // below.
    QVERIFY(total > 0);
    QCOMPARE(label(dlg, "LblMemoriaTotal"), grouped(total) + QStringLiteral(" KB"));

    // Memory load and free disk move while the test runs: near what we read.
    const QString usada = label(dlg, "LblMemoriaUsada");
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]{1,3} %$")).match(usada).hasMatch(), qPrintable(usada));
    const qint64 disponible = meminfoKb("MemAvailable");
    // Load as the share of memory that is not available: a total of 16000000 with 12000000
    // available gives 25.
    const qint64 carga = qRound(double(total - disponible) * 100.0 / double(total));
    // Five percentage points of slack, because the dialog and the test read the system at
    // different moments.
    QVERIFY2(qAbs(leadingNumber(usada) - carga) <= 5, qPrintable(usada + QStringLiteral(" vs %1").arg(carga)));

    const QString libre = label(dlg, "lblLibre");
    QVERIFY2(libre.endsWith(QStringLiteral(" MB libres")), qPrintable(libre));
    // Whole mebibytes of the file system that holds the current directory, cut down by the two
    // integer divisions: 5368709120 bytes give 5120.
    const qint64 megas = QStorageInfo(QDir::currentPath()).bytesAvailable() / 1024 / 1024;
    // From 1000 up the number must show its thousand separator; below that there is none to look
    // for.
    QVERIFY2(megas < 1000 || libre.contains(QLatin1Char('.')), qPrintable(libre));
    QVERIFY2(qAbs(leadingNumber(libre) - megas) <= 256, qPrintable(libre + QStringLiteral(" vs %1").arg(megas)));

    // A failed QVERIFY leaves the test function, so the next line does not dereference a null
    // button.
    QVERIFY(dlg.findChild<QPushButton *>(QStringLiteral("BtnCerrar")));
    QCOMPARE(dlg.findChild<QPushButton *>(QStringLiteral("BtnCerrar"))->text(), QStringLiteral("&Cerrar"));
    QVERIFY(!dlg.findChild<QLabel *>(QStringLiteral("LblLegal"))->text().isEmpty());

    const QString shots = qEnvironmentVariable("ZELTA_SHOT_DIR");
    // The picture is taken on request, when the variable names a directory. Pending events run
    // first so that layout and painting are done before the grab.
    if (!shots.isEmpty()) {
        QApplication::processEvents();
        QVERIFY(dlg.grab().save(shots + QStringLiteral("/about-box.png")));
    }
}

void TestFrmGnAcerc::titleRule_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("no dash: whole, trimmed") << " Sindicatos " << "Sindicatos";
    QTest::newRow("several dashes: the last part") << "Zelta - Bienestar -  Sindicatos " << "Sindicatos";
}

void TestFrmGnAcerc::titleRule()
{
    QFETCH(QString, nombre);
    QFETCH(QString, titulo);
    TFrmGnAcerc dlg;
    // The file name is filled in on purpose: with an empty one the box keeps its design title, as
    // withoutFileNameShowsTheProgram() checks, and the rule would not be seen.
    dlg.PGn_Acercade(nombre, QStringLiteral("ZAzOredo"), {}, {}, {}, {});
    dlg.show();
    QCOMPARE(label(dlg, "LblCaption"), titulo);
}

void TestFrmGnAcerc::withoutFileNameShowsTheProgram()
{
    TFrmGnAcerc dlg;
    dlg.PGn_Acercade(QStringLiteral("Bienestar - Sindicatos"), QString(), {}, {}, {}, {});
    dlg.show();
    // Without a file name the label falls back to the path of the running program, in lower case
    // like a name passed in.
    QCOMPARE(label(dlg, "lblArchivo"), QCoreApplication::applicationFilePath().toLower());
    // The title keeps what the box was designed with.
    QCOMPARE(label(dlg, "LblCaption"), TFrmGnAcerc::TituloDiseno());
}

void TestFrmGnAcerc::closeButtonClosesTheModalBox()
{
    TFrmGnAcerc dlg;
    dlg.PGn_Acercade(QStringLiteral("Sindicatos"), QStringLiteral("ZAzOredo"), {}, {}, {}, {});
    bool seen = false;
    // exec() blocks until the box closes, so the click has to be queued beforehand; the timer
    // fires once the modal loop runs. Having the dialog as context drops the call if the dialog is
    // gone.
    QTimer::singleShot(0, &dlg, [&] {
        // The state is stored and checked after exec(), because by then the click has closed the
        // box and it could no longer be seen.
        seen = QApplication::activeModalWidget() == &dlg && dlg.isVisible();
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("BtnCerrar")), Qt::LeftButton);
    });
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QVERIFY(seen);
    QVERIFY(!dlg.isVisible());
}

QTEST_MAIN(TestFrmGnAcerc)
#include "tst_frmgnacerc.moc"
