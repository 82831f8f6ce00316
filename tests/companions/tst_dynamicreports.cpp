// The dynamic reports library as a screen calls it: a definition made in its
// dialog and stored in GN_DREPO, listed, run over the screen's rows into a
// PDF (read back with pdftotext), and removed.
#include "CompanionCalls.h"

#include "companions/ZCompanionContract.h"
#include "companions/kit/CompanionTable.h"
#include "companions/kit/StoredItems.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLibrary>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>


// Takes one report definition through its whole life by way of the library's C entries, against a
// real database connection. initTestCase starts the fixture and loads the library; the single test
// then cancels a creation, makes a definition, runs it into a PDF, and removes it. Each step
// relies on what the one before left in the database or the reports folder, so they cannot be
// reordered. The creating and removing entries block in a modal dialog, so the code that drives it
// is queued with enDialogo before the call.
class TestDynamicReports : public QObject {
    Q_OBJECT
    NotesFixture fx;
    // Kept for the whole run, since the entries are resolved from it.
    QLibrary lib;

    // The cast is unchecked: Fn has to match the exported function's real signature. A name the
    // library does not export gives a null pointer.
    template <class Fn>
    Fn entry(const char *name)
    {
        return reinterpret_cast<Fn>(lib.resolve(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fx.start());
        QVERIFY2(cargar(lib, QStringLiteral("ZOpDReport")), qPrintable(lib.errorString()));
    }
    void cleanupTestCase() { fx.stop(); }

    void definitionStoredListedRunAndRemoved()
    {
        // Holds the rows for the calls below, so it has to outlive the last one that gets
        // filas.get().
        const TCompanionDatasetHolder filas(afiliados());
        const std::u16string mod = u"ZTstRepo", usr = u"ADMIN", vacio = u"", sql = u"SELECT * FROM BP_SINDA";
        auto crear = entry<ZCrearReporteDinamicoFn>("CrearReporteDinamico");
        QVERIFY(crear);
        // Cancelled: nothing stored, nothing changed.
        bool cambio = true;
        // Queued first, because crear does not return until its dialog is closed.
        enDialogo([](QDialog *d) { d->reject(); });
        crear(0, nullptr, static_cast<TCustomRemoteServer *>(fx.conn.get()), 1, mod.c_str(), usr.c_str(),
              vacio.c_str(), vacio.c_str(), vacio.c_str(), false, const_cast<ZCompanionDataset *>(filas.get()),
              sql.c_str(), &cambio);
        // cambio started as true, so a cancelled dialog must write false and not just leave the
        // flag alone.
        QVERIFY(!cambio);
        QVERIFY(StoredItems::Listar(*fx.conn, TStoredKind::Reporte, QStringLiteral("ZTstRepo")).isEmpty());

        // The quota before the member, grouped by branch, the quota summed.
        enDialogo([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("EdtTitulo"))->setText(QStringLiteral("Cuotas por seccional"));
            auto *cols = d->findChild<QListWidget *>(QStringLiteral("LstColumnas"));
            // Rows 0 and 2 are NOM_EMPL and CUOTA, in the order of the table's fields. SECCIONAL
            // stays unticked as a column and is used only for grouping.
            cols->item(0)->setCheckState(Qt::Checked);
            cols->item(2)->setCheckState(Qt::Checked);
            cols->setCurrentRow(2);
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("Subir")) {
                    // The first click moves CUOTA from row 2 to 1, the second from 1 to 0, which
                    // puts it before NOM_EMPL.
                    b->click();
                    b->click();
                }
            auto *grupo = d->findChild<QComboBox *>(QStringLiteral("CmbGrupo"));
            // Found by field name and not by position, so other entries in the box do not matter.
            grupo->setCurrentIndex(grupo->findData(QStringLiteral("SECCIONAL")));
            // The totals list is separate from the columns list, so CUOTA is still at row 2 here
            // despite the move above.
            d->findChild<QListWidget *>(QStringLiteral("LstTotales"))->item(2)->setCheckState(Qt::Checked);
            d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        crear(0, nullptr, static_cast<TCustomRemoteServer *>(fx.conn.get()), 1, mod.c_str(), usr.c_str(),
              vacio.c_str(), vacio.c_str(), vacio.c_str(), false, const_cast<ZCompanionDataset *>(filas.get()),
              sql.c_str(), &cambio);
        // The cancelled call left the flag false, so true can only come from this one.
        QVERIFY(cambio);
        const QList<TStoredItem> items = StoredItems::Listar(*fx.conn, TStoredKind::Reporte, QStringLiteral("ZTstRepo"));
        QCOMPARE(items.size(), 1);
        // Numbering within a screen starts at 1; the entries below use this number to pick the
        // report.
        QCOMPARE(items[0].numero, 1);
        QCOMPARE(items[0].nombre, QStringLiteral("Cuotas por seccional"));
        TStoredItem leido;
        QVERIFY(StoredItems::Leer(*fx.conn, TStoredKind::Reporte, QStringLiteral("ZTstRepo"), 1, leido));
        QCOMPARE(leido.sql, QStringLiteral("SELECT * FROM BP_SINDA"));
        // The stored order is the order on screen after the two moves, and the unticked field is
        // absent.
        QCOMPARE(leido.definicion.value(QStringLiteral("columnas")).toVariant().toStringList(),
                 QStringList({QStringLiteral("CUOTA"), QStringLiteral("NOM_EMPL")}));
        // Reads the table directly to see that the user passed to the entry was recorded with the
        // row.
        QCOMPARE(fx.scalar(QStringLiteral("SELECT ACT_USUA FROM GN_DREPO WHERE FOR_DREP = 'ZTstRepo' AND RMT_DREP = 1")).toString(),
                 QStringLiteral("ADMIN"));

        // Run: a PDF with the title, the rows by branch and the totals.
        auto abrir = entry<ZAbrirReporteDinamicoFn>("AbrirReporteDinamico");
        QVERIFY(abrir);
        abrir(0, nullptr, static_cast<TCustomRemoteServer *>(fx.conn.get()), 1, mod.c_str(), usr.c_str(),
              vacio.c_str(), vacio.c_str(), 1, const_cast<ZCompanionDataset *>(filas.get()), sql.c_str());
        const QDir carpeta(fx.demo->root().path() + QStringLiteral("/zdblocal/Reportes"));
        const QStringList pdfs = carpeta.entryList({QStringLiteral("*.pdf")}, QDir::Files);
        // Exactly one file, so pdfs[0] below is the report just made.
        QCOMPARE(pdfs.size(), 1);
        const QString texto = pdfText(carpeta.filePath(pdfs[0]));
        QVERIFY2(texto.contains(QStringLiteral("Cuotas por seccional")), qPrintable(texto));
        QVERIFY(texto.contains(QStringLiteral("Seccional: Norte")));
        QVERIFY(texto.contains(QStringLiteral("Ana Pérez")));
        QVERIFY(texto.contains(QStringLiteral("Marta Díaz")));
        QVERIFY(texto.contains(QStringLiteral("Luis Gómez")));
        // Luis comes before Marta in the rows. Grouping brings Marta up to Ana under Norte, ahead
        // of Sur.
        QVERIFY(texto.indexOf(QStringLiteral("Marta Díaz")) < texto.indexOf(QStringLiteral("Luis Gómez")));
        // Norte is Ana's 1200.5 plus Marta's 1000, so 2,200.50. pdftotext keeps the layout, hence
        // the variable run of blanks before the label.
        QVERIFY2(QRegularExpression(QStringLiteral("2,200.50\\s+Subtotal")).match(texto).hasMatch(),
                 qPrintable(texto));   // Norte's
        // Adds Luis's 800 to Norte's 2,200.50.
        QVERIFY(QRegularExpression(QStringLiteral("3,000.50\\s+Total")).match(texto).hasMatch());
        // Optional: only when the variable names a folder is the first page saved there as a
        // picture. The test result does not depend on it.
        if (const QString dir = qEnvironmentVariable("ZELTA_SCREENSHOT_DIR"); !dir.isEmpty())
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                           QStringLiteral("-singlefile"), carpeta.filePath(pdfs[0]),
                                                           QDir(dir).filePath(QStringLiteral("reporte-dinamico"))});

        // A number no longer stored makes no file.
        abrir(0, nullptr, static_cast<TCustomRemoteServer *>(fx.conn.get()), 1, mod.c_str(), usr.c_str(),
              vacio.c_str(), vacio.c_str(), 9, const_cast<ZCompanionDataset *>(filas.get()), sql.c_str());
        // Still the one file from the first run.
        QCOMPARE(carpeta.entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 1);

        // Removed: picked from the list of the screen's reports.
        auto eliminar = entry<ZEliminarReporteDinamicoFn>("EliminarReporteDinamico");
        enDialogo([](QDialog *d) {
            // The list shows the number and the name with a blank between them.
            QCOMPARE(d->findChild<QListWidget *>(QStringLiteral("LstItems"))->item(0)->text(),
                     QStringLiteral("1 Cuotas por seccional"));
            d->accept();
        });
        // Cleared because the creation left it true, which would make the check after the removal
        // meaningless.
        cambio = false;
        eliminar(0, nullptr, static_cast<TCustomRemoteServer *>(fx.conn.get()), 1, mod.c_str(), usr.c_str(),
                 vacio.c_str(), vacio.c_str(), vacio.c_str(), &cambio);
        QVERIFY(cambio);
        QVERIFY(StoredItems::Listar(*fx.conn, TStoredKind::Reporte, QStringLiteral("ZTstRepo")).isEmpty());
    }
};

QTEST_MAIN(TestDynamicReports)
#include "tst_dynamicreports.moc"
