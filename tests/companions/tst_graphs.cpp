// The graphs library as a screen calls it: a graph defined in its dialog and
// stored in GN_DGRAF, opened from its number in a window with its chart
// (rendered offscreen to a PNG), and the stored ones edited and removed.
#include "CompanionCalls.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>

namespace {

// Looks among the visible top-level windows, so a graph already closed but not yet deleted is
// passed over. Null means that no graph is on screen.
QWidget *ventanaGrafica()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("FrmGrafica") && w->isVisible())
            return w;
    return nullptr;
}

void cerrarVentanas()
{
    // The loop ends because close() hides the window: ventanaGrafica skips hidden ones, so the
    // next pass finds another graph or null.
    while (QWidget *w = ventanaGrafica()) {
        w->close();
        // Deferred deletions normally wait for the event loop. They are pushed through here, so a
        // window that deletes itself on closing is gone before the test goes on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Type and aggregate are given as positions in their combos, while the two columns are looked up
// by item data and so do not depend on the order in which the dialog lists them.
void definir(QDialog *d, const QString &titulo, int tipo, const QString &categoria, const QString &valor, int agregado)
{
    d->findChild<QLineEdit *>(QStringLiteral("EdtTitulo"))->setText(titulo);
    d->findChild<QComboBox *>(QStringLiteral("CmbTipo"))->setCurrentIndex(tipo);
    auto *c = d->findChild<QComboBox *>(QStringLiteral("CmbCategoria"));
    c->setCurrentIndex(c->findData(categoria));
    auto *v = d->findChild<QComboBox *>(QStringLiteral("CmbValor"));
    v->setCurrentIndex(v->findData(valor));
    d->findChild<QComboBox *>(QStringLiteral("CmbAgregado"))->setCurrentIndex(agregado);
    // Clicking the button, instead of calling accept(), goes through whatever the dialog has
    // connected to OK.
    d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

} // namespace

// Qt Test runs the slots in the order they are declared, and both tests share one database: the
// second edits and removes the graph that the first one stored, so it cannot run by itself.
class TestGraphs : public QObject {
    Q_OBJECT
    NotesFixture fx;
    QLibrary lib;
    // Kept as members so that the pointers from c_str() stay valid through the calls. The module
    // must spell the same name as the one given to StoredItems::Listar.
    const std::u16string mod = u"ZTstGraf", usr = u"ADMIN";

    // The cast checks nothing: Fn has to match the exported function's signature, and a name the
    // library does not export gives a null pointer.
    template <class Fn>
    Fn entry(const char *name)
    {
        return reinterpret_cast<Fn>(lib.resolve(name));
    }
    TCustomRemoteServer *conn() { return fx.conn.get(); }

private slots:
    void initTestCase()
    {
        QVERIFY(fx.start());
        QVERIFY2(cargar(lib, QStringLiteral("ZOprGrafica")), qPrintable(lib.errorString()));
    }
    void cleanupTestCase() { fx.stop(); }
    // Runs after each test function, also a failed one, so a window left open by a failed check is
    // not found by the next test.
    void cleanup() { cerrarVentanas(); }

    void barGraphStoredAndOpenedByNumber()
    {
        const TCompanionDatasetHolder filas(afiliados());
        auto generar = entry<ZFGenerarGraficaFn>("FGenerarGrafica");
        QVERIFY(generar);
        // Set up before the call, because generar returns when its dialog is already closed.
        enDialogo([](QDialog *d) {
            definir(d, QStringLiteral("Cuotas por seccional"), 0, QStringLiteral("SECCIONAL"), QStringLiteral("CUOTA"), 0);
        });
        QVERIFY(generar(0, conn(), const_cast<ZCompanionDataset *>(filas.get()), mod.c_str(), usr.c_str()));
        const QList<TStoredItem> items = StoredItems::Listar(*fx.conn, TStoredKind::Grafica, QStringLiteral("ZTstGraf"));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].nombre, QStringLiteral("Cuotas por seccional"));
        // With the earlier windows gone, the one found after abrir must be the one it opened.
        cerrarVentanas();

        auto abrir = entry<ZFAbrirGraficaDinamicaFn>("FAbrirGraficaDinamica");
        QVERIFY(abrir(0, conn(), items[0].numero, const_cast<ZCompanionDataset *>(filas.get()), mod.c_str()));
        QWidget *w = ventanaGrafica();
        QVERIFY(w);
        QVERIFY(w->findChild<QPushButton *>(QStringLiteral("BtnGuardarPng")));
        auto *vista = w->findChild<QChartView *>(QStringLiteral("ChartView"));
        QVERIFY(vista);
        QCOMPARE(vista->chart()->title(), QStringLiteral("Cuotas por seccional"));
        // value(0) gives null for a chart without series, so an empty chart fails the check below
        // instead of crashing.
        auto *barras = qobject_cast<QBarSeries *>(vista->chart()->series().value(0));
        QVERIFY(barras);
        QBarSet *set = barras->barSets().value(0);
        // There is one bar for each SECCIONAL, not one for each record: the counting pie in the
        // next test finds two records for Norte and one for Sur.
        QCOMPARE(set->count(), 2);
        QCOMPARE(set->at(0), 2200.5);   // Norte
        QCOMPARE(set->at(1), 800.0);    // Sur
        // Rendered offscreen: a picture with the bars drawn on it.
        QCoreApplication::processEvents();
        const QImage imagen = vista->grab().toImage();
        QVERIFY(!imagen.isNull());
        // A blank view would show hardly any different colours. Sampling every fourth pixel both
        // ways looks at about a sixteenth of the picture.
        QSet<QRgb> colores;
        for (int y = 0; y < imagen.height(); y += 4)
            for (int x = 0; x < imagen.width(); x += 4)
                colores.insert(imagen.pixel(x, y));
        QVERIFY(colores.size() > 3);
        if (const QString dir = qEnvironmentVariable("ZELTA_SCREENSHOT_DIR"); !dir.isEmpty())
            QVERIFY(w->grab().save(QDir(dir).filePath(QStringLiteral("grafica-barras.png"))));

        // A number no longer stored opens nothing.
        cerrarVentanas();
        QVERIFY(!abrir(0, conn(), 99, const_cast<ZCompanionDataset *>(filas.get()), mod.c_str()));
        QVERIFY(!ventanaGrafica());
    }

    void editedIntoACountingPieAndRemoved()
    {
        const TCompanionDatasetHolder filas(afiliados());
        auto editar = entry<ZFEditarGraficaDinamicaFn>("FEditarGraficaDinamica");
        // Two dialogs follow each other. accept() just ends the first, and editar goes on to the
        // second after this handler returns, so the nested enDialogo is still in time.
        enDialogo([](QDialog *d) {
            d->accept();   // the list of stored graphs: the first one
            enDialogo([](QDialog *e) {
                definir(e, QStringLiteral("Afiliados por seccional"), 2, QStringLiteral("SECCIONAL"), QString(), 1);
            });
        });
        QVERIFY(editar(0, conn(), mod.c_str()));
        QList<TStoredItem> items = StoredItems::Listar(*fx.conn, TStoredKind::Grafica, QStringLiteral("ZTstGraf"));
        // Still one item: editing replaced the stored graph and did not add another.
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].nombre, QStringLiteral("Afiliados por seccional"));
        QVERIFY(entry<ZFAbrirGraficaDinamicaFn>("FAbrirGraficaDinamica")(
            0, conn(), items[0].numero, const_cast<ZCompanionDataset *>(filas.get()), mod.c_str()));
        auto *pie = qobject_cast<QPieSeries *>(
            ventanaGrafica()->findChild<QChartView *>(QStringLiteral("ChartView"))->chart()->series().value(0));
        QVERIFY(pie);
        QCOMPARE(pie->count(), 2);
        QCOMPARE(pie->slices()[0]->label(), QStringLiteral("Norte"));
        QCOMPARE(pie->slices()[0]->value(), 2.0);
        QCOMPARE(pie->slices()[1]->value(), 1.0);

        enDialogo([](QDialog *d) { d->accept(); });
        QVERIFY(entry<ZFEliminarGraficaDinamicaFn>("FEliminarGraficaDinamica")(0, conn(), mod.c_str()));
        QVERIFY(StoredItems::Listar(*fx.conn, TStoredKind::Grafica, QStringLiteral("ZTstGraf")).isEmpty());
    }
};

QTEST_MAIN(TestGraphs)
#include "tst_graphs.moc"
