// The notes buttons of the unions screen as the host sees them: the module
// library loaded by file with its own copy of every layer, the screen
// started on the demo database, the buttons clicked and the notes dialog
// read through Qt's own classes only.
#include "ScreenLibrary.h"
#include "TempRoot.h"

#include "server/DemoData.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

class TestModuleNotes : public QObject {
    Q_OBJECT
    ScreenLibrary m_library;
    std::unique_ptr<TempRoot> m_root;
    QWidget *m_screen = nullptr;

    // Clicks `button`; once the notes dialog is up, reads its title and how
    // many notes its grid lists, and closes it.
    static std::pair<QString, int> abrirNotas(QToolButton *button)
    {
        QString titulo;
        int filas = -1;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d || d->objectName() != QLatin1String("FrmNotas")) {
                QTest::qFail("the notes dialog did not open", __FILE__, __LINE__);
                return;
            }
            titulo = d->windowTitle();
            if (auto *grid = d->findChild<QTableView *>(QStringLiteral("DBGNotas")))
                filas = grid->model()->rowCount();
            d->reject();
        });
        button->click();
        return {titulo, filas};
    }

private slots:
    void initTestCase()
    {
        m_root = std::make_unique<TempRoot>();
        const ZOpWindowHandle window = m_library.start(DemoData::demoPassword());
        QVERIFY2(window != 0, qPrintable(m_library.error()));
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FrmBpSindi"))
                m_screen = w;
        QVERIFY(m_screen);
    }

    void cleanupTestCase()
    {
        m_library.unload();
        m_root.reset();
    }

    void screenButtonShowsAndOpensTheScreensNotes()
    {
        auto *notas = m_screen->findChild<QToolButton *>(QStringLiteral("NotasZelta"));
        QVERIFY(notas);
        QCOMPARE(notas->size(), QSize(28, 28));
        // The demo keeps one generic note of the screen.
        QCOMPARE(notas->property("MuestraNotas"), QVariant(true));
        const auto [titulo, filas] = abrirNotas(notas);
        QCOMPARE(filas, 1);
        QCOMPARE(titulo, m_screen->windowTitle());
        QCOMPARE(notas->property("MuestraNotas"), QVariant(true));
    }

    void recordButtonOpensTheNotesOfTheCurrentUnion()
    {
        auto *notas = m_screen->findChild<QToolButton *>(QStringLiteral("ZNotas1"));
        QVERIFY(notas);
        // The first opening holds no union: nothing to show, and the dialog
        // opens on an empty value of the union's number.
        QCOMPARE(notas->property("MuestraNotas"), QVariant(false));
        const auto [titulo, filas] = abrirNotas(notas);
        QCOMPARE(filas, 0);
        QVERIFY2(titulo.startsWith(m_screen->windowTitle() + QLatin1Char('-')) && titulo.endsWith(QLatin1Char('-')),
                 qPrintable(titulo));
        QCOMPARE(notas->property("MuestraNotas"), QVariant(false));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestModuleNotes t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_modulenotes.moc"
