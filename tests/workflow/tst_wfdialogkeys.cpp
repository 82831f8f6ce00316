// The workflow's dialogs without a mouse and with a screen reader: every
// widget named, the observations typed, left with Tab and accepted with
// Enter or dropped with Escape; the attachments' list closed with Escape.

#include "AccessibilityWalk.h"
#include "workflow/UWfArchivos.h"
#include "workflow/UWfObserva.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Drives two modal dialogs with key events alone. Both tests queue a zero-delay timer before
// calling exec(), so the lambda runs inside the dialog's own event loop, presses the keys there
// and leaves what it saw in captured locals. The comparisons come after exec(), once the dialog
// has closed and its result is known.
class TestWfDialogKeys : public QObject {
    Q_OBJECT
private slots:
    void observationsByKeys_data();
    void observationsByKeys();
    void attachmentsCloseWithEscape();
};

void TestWfDialogKeys::observationsByKeys_data()
{
    QTest::addColumn<int>("closing");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Tab, Enter") << int(Qt::Key_Return) << true;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
}

void TestWfDialogKeys::observationsByKeys()
{
    QFETCH(int, closing);
    QFETCH(bool, accepted);
    TFrmWfObserva dialog;
    QStringList problems;
    QString after;
    QTimer::singleShot(0, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        problems = AccessibilityWalk::Problems(&dialog);
        QWidget *memo = QApplication::focusWidget();
        QVERIFY(memo);
        QCOMPARE(memo->objectName(), QStringLiteral("MmObserva"));
        QTest::keyClicks(memo, QStringLiteral("Revisado"));
        // Tab has to move the focus and not enter a character: the text compared at the end is
        // "Revisado" with nothing after it.
        QTest::keyClick(memo, Qt::Key_Tab);
        after = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(closing));
        // A dialog still open here would keep exec() waiting, so it is closed by code and the
        // comparisons can run.
        if (dialog.isVisible())
            dialog.reject();
    });
    QCOMPARE(dialog.exec() == QDialog::Accepted, accepted);
    QCOMPARE(problems, QStringList());
    QCOMPARE(after, QStringLiteral("BtnAceptar"));
    QCOMPARE(dialog.Observaciones(), QStringLiteral("Revisado"));
}

void TestWfDialogKeys::attachmentsCloseWithEscape()
{
    TFrmWfArchivos dialog;
    dialog.CargarDatos(QString());
    QStringList problems;
    QTimer::singleShot(0, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        problems = AccessibilityWalk::Problems(&dialog);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Escape);
        // Closed with accept() because Rejected is the expected result: an Escape that did nothing
        // then fails the comparison instead of passing unnoticed.
        if (dialog.isVisible())
            dialog.accept();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(problems, QStringList());
}

QTEST_MAIN(TestWfDialogKeys)
#include "tst_wfdialogkeys.moc"
