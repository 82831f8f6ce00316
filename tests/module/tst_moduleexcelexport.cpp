// The unions screen's Excel export through the shared library loaded the
// host's way: the toolbar button, the field chooser, Qt's save dialog, the
// workbook written and handed to the desktop, read back with openpyxl.
#include "ScreenLibrary.h"
#include "TempRoot.h"
#include "WorkbookReader.h"

#include "server/DemoData.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <functional>

namespace {

// Exports one union by pressing the buttons a user would press, then compares the workbook with
// what the field chooser offered. A modal dialog runs its own event loop inside the click that
// opens it, so whenModal is armed before that click and drives the dialog from a timer. The
// chooser's driver arms a second whenModal for the save dialog in the same way. UrlRecorder takes
// the desktop's place and keeps the URL the export opens.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void abrir(const QUrl &url) { opened << url; }
};

// Runs `drive` on the next modal dialog of class T named `name` (any name when empty).
template <class T>
void whenModal(std::function<void(T &)> drive, const QString &name = QString())
{
    // The counter and the function are shared because the polling goes on after this call has
    // returned.
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [tries, poll, drive, name] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (dialog && (name.isEmpty() || dialog->objectName() == name)) {
            drive(*dialog);
            return;
        }
        // The first look comes at once and the next ones 10 ms apart; after 501 misses, about five
        // seconds, it stops without a word and `drive` never runs.
        if (++*tries > 500)
            return;
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

} // namespace

class TestModuleExcelExport : public QObject {
    Q_OBJECT
private slots:
    void unionsToAWorkbook();
};

void TestModuleExcelExport::unionsToAWorkbook()
{
    // Declared first and so destroyed last: the data root outlives the screen even when a check
    // returns early.
    TempRoot root;
    UrlRecorder desktop;
    // Qt finds the slot by this string, so it must match the name of UrlRecorder's slot.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "abrir");
    ScreenLibrary screen;
    // Opened on the demo union, as a link from another screen does.
    const ZOpWindowHandle window = screen.start(DemoData::demoPassword(),
                                                QStringLiteral("AND|RMT_SIND = %1").arg(DemoData::kUnion),
                                                QStringLiteral("5.2.1;2015-01-31"));
    QVERIFY2(window != 0, qPrintable(screen.error()));
    QWidget *form = QWidget::find(WId(window));
    QVERIFY(form);

    const QString archivo = root.file(QStringLiteral("sindicatos.xlsx"));
    QStringList ofrecidos;
    QString dialogo;
    whenModal<QDialog>(
        [&](QDialog &chooser) {
            if (auto *lista = chooser.findChild<QListWidget *>(QStringLiteral("LstDisponibles")))
                for (int i = 0; i < lista->count(); ++i)
                    ofrecidos << lista->item(i)->text();
            whenModal<QFileDialog>([&](QFileDialog &save) {
                dialogo = save.windowTitle();
                save.selectFile(archivo);
                // QFileDialog::accept() is protected; through the base class the call is allowed
                // and still reaches the override, as it is virtual.
                static_cast<QDialog &>(save).accept();
            });
            chooser.findChild<QToolButton *>(QStringLiteral("SpbTodosDerecha"))->click();
            chooser.findChild<QPushButton *>(QStringLiteral("BtnAceptar"))->click();
        },
        QStringLiteral("FrmExcelex"));
    auto *boton = form->findChild<QToolButton *>(QStringLiteral("SpExportaExcel"));
    QVERIFY(boton && boton->isEnabled());
    boton->click();

    QVERIFY(!ofrecidos.isEmpty());
    QCOMPARE(dialogo, QStringLiteral("Zelta - Exportar Excel"));
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(archivo)});
    WorkbookReader wb(archivo);
    QVERIFY2(wb.ok(), qPrintable(wb.error()));
    QCOMPARE(wb.sheetNames(), QStringList{QStringLiteral("Zelta - QryBpSindi")});
    // The title row and the one union that the opening filter selects.
    QCOMPARE(wb.rowCount(), 2);
    // Titles are the screen's labels; the constitution date is a real date.
    QStringList titulos;
    QString fecha;
    for (int c = 1; c <= wb.columnCount(); ++c) {
        // Column 1 gives A and column 3 gives C; a single letter reaches as far as Z, column 26.
        QString letra(QChar(u'A' + c - 1));
        titulos << wb.cell(letra + u'1').value;
        if (wb.cell(letra + u'2').type == QLatin1String("date") && fecha.isEmpty())
            fecha = wb.cell(letra + u'2').value;
    }
    // Equal lists mean that every offered field was exported, in the order offered.
    QCOMPARE(titulos, ofrecidos);
    QCOMPARE(fecha, QStringLiteral("date:1998-03-14T00:00:00"));
    const QString copia = qEnvironmentVariable("ZELTA_SHOT_DIR");
    if (!copia.isEmpty()) {
        // QFile::copy does not overwrite, so a copy left by an earlier run has to go first.
        QFile::remove(copia + QStringLiteral("/sindicatos.xlsx"));
        QVERIFY(QFile::copy(archivo, copia + QStringLiteral("/sindicatos.xlsx")));
    }

    screen.unload();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

QTEST_MAIN(TestModuleExcelExport)
#include "tst_moduleexcelexport.moc"
