// The wait window: its elapsed-time line on a clock the test moves, its
// moving bar and timer, and that only the operation that showed it closes it.
#include "dialogs/UGnEspera.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>

class TestFrmEspera : public QObject {
    Q_OBJECT
private slots:
    void elapsedLineFollowsTheClock();
    void timerTicksRefreshTheLine();
    void looksAndMessage();
    void userCannotCloseIt();
};

void TestFrmEspera::elapsedLineFollowsTheClock()
{
    QDateTime ahora(QDate(2026, 12, 25), QTime(7, 0, 0));
    TFrmEspera espera;
    espera.SetReloj([&] { return ahora; });
    QVERIFY(!espera.Timer1->isActive());
    espera.show();
    QCOMPARE(espera.gDtHorInic, ahora);
    QVERIFY(espera.Timer1->isActive());
    QCOMPARE(espera.Timer1->interval(), 1000);

    ahora = ahora.addSecs(65);
    espera.Timer1Timer();
    QCOMPARE(espera.LblTimeEllapsed->text(), QStringLiteral("0h:01m:05s"));

    ahora = ahora.addSecs(2 * 3600 + 3);
    espera.Timer1Timer();
    QCOMPARE(espera.LblTimeEllapsed->text(), QStringLiteral("2h:01m:08s"));

    // Over a day the hours start again.
    ahora = ahora.addSecs(24 * 3600);
    espera.Timer1Timer();
    QCOMPARE(espera.LblTimeEllapsed->text(), QStringLiteral("2h:01m:08s"));
}

void TestFrmEspera::timerTicksRefreshTheLine()
{
    // The window's own timer: its next tick, while events run, shows the time
    // the clock gives then.
    QDateTime ahora(QDate(2026, 12, 25), QTime(7, 0, 0));
    TFrmEspera espera;
    espera.SetReloj([&] { return ahora; });
    espera.Label1->setText(QStringLiteral("Cargando asociados, espere un momento por favor."));
    espera.show();
    QCOMPARE(espera.LblTimeEllapsed->text(), QStringLiteral("0h:00m:00s"));
    ahora = ahora.addSecs(65);
    QTRY_COMPARE_WITH_TIMEOUT(espera.LblTimeEllapsed->text(), QStringLiteral("0h:01m:05s"), 10000);
}

void TestFrmEspera::looksAndMessage()
{
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    auto espera = TFrmEspera::Mostrar(QStringLiteral("Exportando a texto, espere un momento por favor."), &owner);
    QVERIFY(espera->isVisible());
    QVERIFY(espera->isWindow());
    QCOMPARE(espera->parentWidget(), &owner);
    QCOMPARE(espera->windowTitle(), QStringLiteral("Procesando"));
    QCOMPARE(espera->size(), QSize(267, 75));
    QCOMPARE(espera->Label1->text(), QStringLiteral("Exportando a texto, espere un momento por favor."));
    QCOMPARE(espera->Label1->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QCOMPARE(espera->LblTimeEllapsed->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    // A bar with no end moves on its own.
    QCOMPARE(espera->ProgressBar1->minimum(), 0);
    QCOMPARE(espera->ProgressBar1->maximum(), 0);
    // Minimise and maximise, no close button.
    const Qt::WindowFlags flags = espera->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    const QString shots = qEnvironmentVariable("ZELTA_SHOT_DIR");
    if (!shots.isEmpty()) {
        QApplication::processEvents();
        QVERIFY(espera->grab().save(shots + QStringLiteral("/wait-window.png")));
    }
    // Freeing it closes it.
    QPointer<TFrmEspera> guard(espera.get());
    espera.reset();
    QVERIFY(guard.isNull());
}

void TestFrmEspera::userCannotCloseIt()
{
    auto espera = TFrmEspera::Mostrar(QStringLiteral("Procesando..."));
    // The window manager's close request and Escape are refused.
    QCloseEvent porUsuario;
    QApplication::sendEvent(espera.get(), &porUsuario);
    QVERIFY(!porUsuario.isAccepted());
    QVERIFY(!espera->close());
    QTest::keyClick(espera.get(), Qt::Key_Escape);
    QVERIFY(espera->isVisible());
    QVERIFY(espera->Timer1->isActive());
    // The operation closes it.
    espera->Cerrar();
    QVERIFY(!espera->isVisible());
    QVERIFY(!espera->Timer1->isActive());
}

QTEST_MAIN(TestFrmEspera)
#include "tst_frmespera.moc"
