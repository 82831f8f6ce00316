// The application's hint follows the mouse over the widgets: the hint of the
// widget entered (or of the nearest ancestor with one), the one around it on
// leaving, nothing outside the windows, and a menu item's status tip.

#include "platform/Application.h"
#include "platform/gui/ApplicationHints.h"

#include <QStatusTipEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

class TestApplicationHints : public QObject {
    Q_OBJECT
private slots:
    void hintOfAWidget_data()
    {
        QTest::addColumn<QString>("statusTip");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("hint");
        QTest::newRow("status tip first") << "Largo" << "Corto" << "Largo";
        QTest::newRow("tool tip without status tip") << "" << "Exportar Excel" << "Exportar Excel";
        QTest::newRow("the long part of a two-part hint") << "" << "Excel|Exportar a Excel" << "Exportar a Excel";
        QTest::newRow("none") << "" << "" << "";
    }
    void hintOfAWidget()
    {
        QFETCH(QString, statusTip);
        QFETCH(QString, toolTip);
        QWidget w;
        w.setStatusTip(statusTip);
        w.setToolTip(toolTip);
        QTEST(ApplicationHints::HintOf(&w), "hint");
    }

    void followsEnterAndLeave()
    {
        ApplicationHints::Install();
        ApplicationHints::Install();   // once is enough
        QStringList fired;
        Application().OnHint = [&fired](QObject *) { fired << Application().Hint(); };
        QWidget window;
        window.setToolTip(QStringLiteral("Ventana"));
        auto *panel = new QWidget(&window);
        auto *inner = new QWidget(panel);   // no hint of its own: the panel's
        auto *button = new QWidget(panel);
        panel->setStatusTip(QStringLiteral("Panel de datos"));
        button->setToolTip(QStringLiteral("Grabar"));
        auto *layout = new QVBoxLayout(panel);
        layout->addWidget(inner);
        layout->addWidget(button);

        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &enter);
        QCOMPARE(Application().Hint(), QStringLiteral("Grabar"));
        QApplication::sendEvent(button, &leave);
        QCOMPARE(Application().Hint(), QStringLiteral("Panel de datos"));
        QApplication::sendEvent(inner, &enter);
        QCOMPARE(Application().Hint(), QStringLiteral("Panel de datos"));
        QApplication::sendEvent(&window, &leave);
        QCOMPARE(Application().Hint(), QString());
        // A menu item shows its status tip.
        QStatusTipEvent tip(QStringLiteral("Registro de sindicatos"));
        QApplication::sendEvent(&window, &tip);
        QCOMPARE(Application().Hint(), QStringLiteral("Registro de sindicatos"));
        // The hint event fires once per change.
        QCOMPARE(fired, QStringList({"Grabar", "Panel de datos", "", "Registro de sindicatos"}));
        Application().OnHint = nullptr;
        Application().setHint(QString());
    }
};

QTEST_MAIN(TestApplicationHints)
#include "tst_applicationhints.moc"
