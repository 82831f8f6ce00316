// The error dialog's content: the report text and the dialog built from it.
#include "companions/ErrorReport.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {
// Checks the error report as plain text, the names of the error kinds, and the dialog that shows
// and copies the report. The fixed report built here feeds the text and dialog tests, so the
// expected text can be written out in full; only the test of ErrorReportNow uses the real clock
// and machine. Its date has one-digit month, day, minute and second, so missing zero padding would
// show. The dialogs are created without being run modally, which lets a test click their buttons
// directly.
TErrorReport sample()
{
    TErrorReport r;
    r.titulo = QStringLiteral("Sindicatos");
    r.tipo = QLatin1Char('C');
    r.clase = QStringLiteral("EConvertError");
    r.mensaje = QStringLiteral("'abc' is not a valid integer value");
    r.fecha = QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7));
    r.equipo = QStringLiteral("PC-07");
    r.usuario = QStringLiteral("ana");
    r.programa = QStringLiteral("/opt/zelta/zelta-host");
    r.sistema = QStringLiteral("Debian GNU/Linux 12");
    return r;
}
} // namespace

class TestErrorReport : public QObject {
    Q_OBJECT
private slots:
    void reportTextHasEveryFact();
    void kindNames_data();
    void kindNames();
    void reportNowFillsTheMachineFacts();
    void dialogShowsAndCopiesTheReport();
    void dialogWithoutTitleIsCalledZelta();
};

void TestErrorReport::reportTextHasEveryFact()
{
    // Compares the whole text, so the order of the lines, the labels and the lack of a final line
    // break all count. The kind line joins the letter with its name, as in C (Conversión de
    // datos).
    QCOMPARE(ErrorReportText(sample()),
             QStringLiteral("Pantalla: Sindicatos\n"
                            "Tipo: C (Conversión de datos)\n"
                            "Clase: EConvertError\n"
                            "Mensaje: 'abc' is not a valid integer value\n"
                            "Fecha: 2024-03-09 14:05:07\n"
                            "Equipo: PC-07\n"
                            "Usuario: ana\n"
                            "Programa: /opt/zelta/zelta-host\n"
                            "Sistema: Debian GNU/Linux 12"));
}

void TestErrorReport::kindNames_data()
{
    QTest::addColumn<QChar>("tipo");
    QTest::addColumn<QString>("name");
    QTest::newRow("R") << QChar(u'R') << "Recursos del sistema";
    QTest::newRow("D") << QChar(u'D') << "Base de datos";
    QTest::newRow("C") << QChar(u'C') << "Conversión de datos";
    QTest::newRow("X") << QChar(u'X') << "Error de la aplicación";
    QTest::newRow("G") << QChar(u'G') << "Error general";
    // A letter outside the known five gets a name too, so the report's kind line is never left
    // without one.
    QTest::newRow("other letter") << QChar(u'Q') << "Desconocido";
    QTest::newRow("lower case is another letter") << QChar(u'd') << "Desconocido";
}

void TestErrorReport::kindNames()
{
    QFETCH(QChar, tipo);
    // QTEST compares the result with the "name" column of the current row, so that column needs no
    // QFETCH.
    QTEST(ErrorKindName(tipo), "name");
}

void TestErrorReport::reportNowFillsTheMachineFacts()
{
    // Set back one second to leave some slack; the upper bound is read after the report is made,
    // so its date must fall between the two.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const TErrorReport r = ErrorReportNow(QStringLiteral("T"), QLatin1Char('X'),
                                          QStringLiteral("Exception"), QStringLiteral("m"));
    QVERIFY(r.fecha >= before && r.fecha <= QDateTime::currentDateTime());
    // The machine's name differs from one computer to the next, so it can only be checked for not
    // being empty.
    QVERIFY(!r.equipo.isEmpty());
    QCOMPARE(r.programa, QCoreApplication::applicationFilePath());
    QCOMPARE(r.mensaje, QStringLiteral("m"));
}

void TestErrorReport::dialogShowsAndCopiesTheReport()
{
    const TErrorReport r = sample();
    // The caller owns the dialog it gets back, so the unique_ptr deletes it even when a check
    // leaves the test early.
    std::unique_ptr<QDialog> dialog(CreateErrorDialog(r));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Sindicatos"));
    auto *message = dialog->findChild<QLabel *>(QStringLiteral("LblMensaje"));
    auto *details = dialog->findChild<QPlainTextEdit *>(QStringLiteral("MemDetalle"));
    auto *copy = dialog->findChild<QPushButton *>(QStringLiteral("BtnCopiar"));
    auto *close = dialog->findChild<QPushButton *>(QStringLiteral("BtnCerrar"));
    QVERIFY(message && details && copy && close);
    QCOMPARE(message->text(), r.mensaje);
    // Error messages may contain < or &, which plain text format shows as they are.
    QCOMPARE(message->textFormat(), Qt::PlainText);
    QCOMPARE(details->toPlainText(), ErrorReportText(r));
    QVERIFY(details->isReadOnly());

    // Puts a known text on the clipboard first, so the comparison after the click cannot pass on
    // an earlier copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
    copy->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), ErrorReportText(r));
    // Copying must leave the dialog open, so the user can go on reading.
    QVERIFY(dialog->isVisible());

    close->click();
    QVERIFY(!dialog->isVisible());
    // The close button accepts the dialog and does not reject it.
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
}

void TestErrorReport::dialogWithoutTitleIsCalledZelta()
{
    TErrorReport r = sample();
    // The window title falls back to Zelta only when the report has no title; the other test sees
    // its own title kept.
    r.titulo.clear();
    r.mensaje = QStringLiteral("<b>no es formato</b>");
    std::unique_ptr<QDialog> dialog(CreateErrorDialog(r));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Zelta"));
    // The label must hold the message unchanged, with the tags neither removed nor escaped.
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("LblMensaje"))->text(), r.mensaje);
}

QTEST_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
