// The reports, graphs and merges of the unions screen as the host sees them:
// the module library loaded by file with its own copy of every layer, the
// screen started on the demo database, the submenus of "Herramientas" built
// by the first query from the demo's stored items, a stored report run into
// a PDF by the companion library, and the report manager listing them.
#include "TempRoot.h"

#include "module/VOdOvidu.h"
#include "server/DemoData.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLibrary>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Separators are written as "-", so one list comparison checks the texts, their order and the
// place of the dividing line.
QStringList rotulos(const QMenu *menu)
{
    QStringList l;
    for (const QAction *a : menu->actions())
        l << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return l;
}

// The match is on the exact text, including the "&" of the shortcut and the leading number. The
// first match wins, and null means there is none.
QAction *accion(const QMenu *menu, const QString &texto)
{
    for (QAction *a : menu->actions())
        if (a->text() == texto)
            return a;
    return nullptr;
}

} // namespace

// The tests share one screen and depend on their order: the first query builds the submenu entries
// the second test triggers, and the last test counts the PDF the second one left.
class TestModuleReports : public QObject {
    Q_OBJECT
    QLibrary m_lib;
    std::unique_ptr<TempRoot> m_root;
    // The module owns the screen; this pointer is only borrowed and must not be used after the
    // unload.
    QWidget *m_screen = nullptr;

    QMenu *submenu(const char *nombre) { return m_screen->findChild<QMenu *>(QLatin1String(nombre)); }

private slots:
    void initTestCase()
    {
        // The folder comes first because the screen works inside it from its start, and the
        // reports are later looked for under it.
        m_root = std::make_unique<TempRoot>();
        m_lib.setFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/libDArOzoru.so"));
        QVERIFY2(m_lib.load(), qPrintable(m_lib.errorString()));
        auto loadW = reinterpret_cast<ZOpLoadDllWFn>(m_lib.resolve("ZOpLoadDllW"));
        QVERIFY(loadW);
        // The password needs a named string: the load receives a bare pointer, which must stay
        // valid for the whole call.
        const std::u16string clave = DemoData::demoPassword().toStdU16String();
        const ZOpWindowHandle window = loadW(0, u"LOCAL", u"host-login", u"srv-app", u"ADMIN", clave.c_str(),
                                             u"1DSSSSSSSSS", u"", u"1.0;2024-01-31");
        // The library has its own copy of the error store, so the text is read from a property of
        // the application object, which both sides share through Qt.
        QVERIFY2(window != 0, qPrintable(qApp->property(ZOP_LAST_ERROR_PROPERTY).toString()));
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FrmBpSindi"))
                m_screen = w;
        QVERIFY(m_screen);
    }

    void cleanupTestCase()
    {
        // If the library could not be loaded, the lookup gives null and only the folder is
        // removed.
        if (auto unload = reinterpret_cast<ZOpUnLoadDllFn>(m_lib.resolve("ZOpUnLoadDll")))
            unload();
        // The folder goes after the unload, so the screen never loses its files while it is still
        // running.
        m_root.reset();
    }

    void submenusBuiltOnTheFirstQuery()
    {
        QMenu *reportes = submenu("Reportes1");
        QMenu *graficas = submenu("Graficas1");
        QMenu *word = submenu("CombinacionWord1");
        QVERIFY(reportes && graficas && word);
        const QStringList fijos{QStringLiteral("&Insertar"), QStringLiteral("&Eliminar"), QStringLiteral("E&ditar")};
        // Before the first query only the fixed entries.
        QCOMPARE(rotulos(reportes), fijos);
        QCOMPARE(rotulos(graficas), fijos);
        QCOMPARE(rotulos(word), fijos);

        auto *qbe = m_screen->findChild<QToolButton *>(QStringLiteral("DBQbe1"));
        QVERIFY(qbe);
        // The timer is set before the click because a modal dialog would keep click() from
        // returning; the timer then fires inside the dialog's own event loop and closes it.
        QTimer::singleShot(0, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
        });
        qbe->click();
        QCOMPARE(rotulos(reportes), (fijos + QStringList{QStringLiteral("-"), QStringLiteral("&1 Asociados por seccional")}));
        QCOMPARE(rotulos(graficas), (fijos + QStringList{QStringLiteral("-"), QStringLiteral("&1 Afiliados por regional")}));
        QCOMPARE(rotulos(word),
                 (fijos + QStringList{QStringLiteral("-"), QStringLiteral("&1 Carta de bienvenida al asociado")}));
        // The print right lets the user run reports and graphs.
        QVERIFY(reportes->menuAction()->isEnabled());
        QVERIFY(graficas->menuAction()->isEnabled());

        // A second query leaves the submenus as they are.
        QTimer::singleShot(0, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
        });
        qbe->click();
        // Three fixed entries, a separator and one stored item make five; a second build would
        // have added to them.
        QCOMPARE(rotulos(reportes).size(), 5);
    }

    void storedReportRunsIntoAPdf()
    {
        QAction *reporte = accion(submenu("Reportes1"), QStringLiteral("&1 Asociados por seccional"));
        QVERIFY(reporte);
        // The folder is read straight after this call, so the report must be finished when
        // trigger() returns.
        reporte->trigger();
        const QDir carpeta(m_root->path() + QStringLiteral("/zdblocal/Reportes"));
        const QStringList pdfs = carpeta.entryList({QStringLiteral("*.pdf")}, QDir::Files);
        // The temporary folder is new for this run, so exactly one file means one report was
        // written.
        QCOMPARE(pdfs.size(), 1);
        QProcess p;
        // The "-" sends the text to standard output, where it can be read without another file.
        // The pdftotext program must be installed.
        p.start(QStringLiteral("pdftotext"), {carpeta.filePath(pdfs[0]), QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString texto = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(texto.contains(QStringLiteral("Asociados por seccional")), qPrintable(texto));
        QVERIFY(texto.contains(QStringLiteral("registros")));
    }

    void managerListsTheScreensReportsAndGraphs()
    {
        QAction *generar = m_screen->findChild<QAction *>(QStringLiteral("GenerarReportes1"));
        QVERIFY(generar);
        generar->trigger();
        QWidget *manager = nullptr;
        // The manager is a separate top-level window, and asking for a visible one skips an
        // instance that exists but is not shown.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FrmManRepo") && w->isVisible())
                manager = w;
        QVERIFY(manager);
        auto *arbol = manager->findChild<QTreeWidget *>(QStringLiteral("TrvItems"));
        QVERIFY(arbol);
        QCOMPARE(arbol->topLevelItemCount(), 2);
        QCOMPARE(arbol->topLevelItem(0)->text(0), QStringLiteral("Reportes"));
        // The tree shows the number without the "&" that the menu needs for its shortcut.
        QCOMPARE(arbol->topLevelItem(0)->child(0)->text(0), QStringLiteral("1 Asociados por seccional"));
        QCOMPARE(arbol->topLevelItem(1)->text(0), QStringLiteral("Gráficas"));
        QCOMPARE(arbol->topLevelItem(1)->child(0)->text(0), QStringLiteral("1 Afiliados por regional"));
        // The picture is saved only when the environment names a folder, so a normal run writes
        // none.
        if (const QString dir = qEnvironmentVariable("ZELTA_SCREENSHOT_DIR"); !dir.isEmpty())
            QVERIFY(manager->grab().save(QDir(dir).filePath(QStringLiteral("administrador-reportes.png"))));
        // Running a report from it makes one more PDF.
        arbol->setCurrentItem(arbol->topLevelItem(0)->child(0));
        manager->findChild<QPushButton *>(QStringLiteral("BtnEjecutar"))->click();
        // One PDF comes from the earlier report test and one from this run, so the count holds
        // only when both tests run in order.
        QCOMPARE(QDir(m_root->path() + QStringLiteral("/zdblocal/Reportes")).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(),
                 2);
        manager->close();
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestModuleReports t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_modulereports.moc"
