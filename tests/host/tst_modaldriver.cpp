// The modal driver of the host's tests: every showing of a dialog gets one
// step, however the dialogs nest.
#include "ModalDriver.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TstModalDriver : public QObject {
    Q_OBJECT
private slots:
    void aDialogBackOnTopAfterItsBoxIsNotANewOne();
    void aDialogShownAgainIsANewShowing();
};

// The dialog opens a box, and once the box is answered stays open for several
// of the driver's polls before its own button is pressed.
void TstModalDriver::aDialogBackOnTopAfterItsBoxIsNotANewOne()
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("Outer"));
    auto *ask = new QPushButton(QStringLiteral("Ask"), &dialog);
    ask->setObjectName(QStringLiteral("Ask"));
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("OK"));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    int answer = 0;
    QObject::connect(ask, &QPushButton::clicked, &dialog, [&] {
        answer = QMessageBox::question(&dialog, QStringLiteral("t"), QStringLiteral("Sure?"));
        QTest::qWait(200);   // the dialog on top again, unattended
        ok->click();
    });

    ModalDriver modals;
    modals.click(QStringLiteral("Ask")).answer(QMessageBox::Yes);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(answer, int(QMessageBox::Yes));
    QVERIFY2(modals.done(), qPrintable(modals.describe()));
    QCOMPARE(modals.seen().size(), 2);
}

void TstModalDriver::aDialogShownAgainIsANewShowing()
{
    QDialog dialog;
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("OK"));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);

    // A showing the driver misses is closed after a while, so the test fails
    // instead of waiting for ever.
    QTimer guard;
    guard.setInterval(5000);
    QObject::connect(&guard, &QTimer::timeout, &dialog, &QDialog::reject);
    guard.start();
    ModalDriver modals;
    modals.click(QStringLiteral("OK")).click(QStringLiteral("OK"));
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY2(modals.done(), qPrintable(modals.describe()));
    QCOMPARE(modals.seen().size(), 2);
}

QTEST_MAIN(TstModalDriver)
#include "tst_modaldriver.moc"
