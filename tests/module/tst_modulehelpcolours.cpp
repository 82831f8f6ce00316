// The help document, the about box, the calculator and the grid colours of
// the unions screen, driven through the shared library loaded the host's way
// (by file, entries resolved by name): the library carries its own copy of
// every layer, so the test reaches the screen only through its widgets, Qt's
// own dialogs and the desktop's URL handlers, as a user and a desktop would.
#include "ModalDriver.h"
#include "ScreenLibrary.h"
#include "TempRoot.h"

#include "framework/HelpDocument.h"
#include "platform/IniFiles.h"
#include "server/DemoData.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <functional>

namespace {

// Takes the desktop's "open" requests of the given schemes.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this slot at run time by the string "abrir" given to setUrlHandler,
    // so renaming it here alone would compile and still break the capture.
    void abrir(const QUrl &url) { opened << url; }
};

// A label that isn't there yields a marker such as "<no LblCaption>", so a comparison fails
// showing the name instead of crashing on a null pointer.
QString text(const QWidget &parent, const char *name)
{
    auto *l = parent.findChild<QLabel *>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

} // namespace

// The slots run in declaration order against one loaded screen. The calculator test leaves an INI
// entry that the colours test looks for, and the colours test has to stay last because it unloads
// the library.
class TestModuleHelpColours : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void helpOpensTheDocumentOrTheErrorPage();
    void aboutBoxFromTheProductPicture();
    void calculatorFromTheToolsMenu();
    void gridColoursAreSavedWhenTheHostUnloads();
    void cleanupTestCase();

private:
    // Null when the form has no action of that name, which is why callers verify the result before
    // triggering it.
    QAction *action(const char *name) const { return m_form->findChild<QAction *>(QLatin1String(name)); }
    void sql(const QString &statement);

    // Declared ahead of the screen so that it is destroyed after it: the library's data lives in
    // this folder.
    std::unique_ptr<TempRoot> m_root;
    ScreenLibrary m_screen;
    // Clears itself when the widget is destroyed; the colours test relies on this to see that the
    // unload really closed the screen.
    QPointer<QWidget> m_form;
    UrlRecorder m_desktop;
};

void TestModuleHelpColours::initTestCase()
{
    m_root = std::make_unique<TempRoot>();
    for (const char *scheme : {"file", "smb"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_desktop, "abrir");

    // The last argument carries the client's version and date, which the about box test expects
    // back as "5.2.1" and "2015-01-31".
    const ZOpWindowHandle window =
        m_screen.start(DemoData::demoPassword(), QString(), QStringLiteral("5.2.1;2015-01-31"));
    QVERIFY2(window != 0, qPrintable(m_screen.error()));
    // The handle is a native window id, and the lookup works because the library runs on the same
    // Qt as this process.
    m_form = QWidget::find(WId(window));
    QVERIFY(m_form);
    QVERIFY(m_form->isVisible());
}

void TestModuleHelpColours::cleanupTestCase()
{
    // Also covers a run in which the colours test, which unloads by itself, was not selected.
    m_screen.unload();
    for (const char *scheme : {"file", "smb"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void TestModuleHelpColours::sql(const QString &statement)
{
    // The demo database the screen's local server made under the data root.
    {
        // The inner block ends the query and the connection object before removeDatabase, which Qt
        // requires: a connection still in use there draws a warning and leaves its queries
        // invalid.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("prueba"));
        db.setDatabaseName(m_root->file(QStringLiteral("zdblocal/zelta.db")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("prueba"));
}

void TestModuleHelpColours::helpOpensTheDocumentOrTheErrorPage()
{
    // The help server's folder, with the demo screen's document in it.
    m_root->write(QStringLiteral("Version/help.ini"),
                  QStringLiteral("[AYUDAS]\nServidorWeb=%1\n").arg(m_root->file(QStringLiteral("ayudas"))).toUtf8());
    m_root->write(QStringLiteral("ayudas/Ayudas/Bienestar/Sindicatos.html"), "<html>Sindicatos</html>");
    // Emptied before each trigger, so the comparison proves that exactly one address was opened by
    // that trigger.
    m_desktop.opened.clear();
    QVERIFY(action("Ayuda1"));
    action("Ayuda1")->trigger();
    QCOMPARE(m_desktop.opened,
             QList<QUrl>{QUrl::fromLocalFile(m_root->file(QStringLiteral("ayudas/Ayudas/Bienestar/Sindicatos.html")))});

    // A screen whose program row names no document gets the error page.
    sql(QStringLiteral("UPDATE GN_PROGR SET RTF_HELP = NULL WHERE COD_PROG = 'ZAzOredo'"));
    m_desktop.opened.clear();
    action("Ayuda1")->trigger();
    // The error page is generated under the data root, so both its address and its content are
    // checked. The program row gets its document back afterwards.
    const QString page = m_root->file(QStringLiteral("zdblocal/errayuda.html"));
    QCOMPARE(m_desktop.opened, QList<QUrl>{QUrl::fromLocalFile(page)});
    QCOMPARE(m_root->read(QStringLiteral("zdblocal/errayuda.html")), HelpDocument::PaginaError());
    sql(QStringLiteral("UPDATE GN_PROGR SET RTF_HELP = 'Bienestar/Sindicatos.html' WHERE COD_PROG = 'ZAzOredo'"));
}

void TestModuleHelpColours::aboutBoxFromTheProductPicture()
{
    auto *picture = m_form->findChild<QLabel *>(QStringLiteral("ImgZelta"));
    QVERIFY(picture);
    QStringList seen;
    // Registered before the click, because the box runs modally inside it and the click returns
    // only once the handler has closed the box.
    whenModal<QDialog>(
        [&](QDialog &about) {
            seen << about.windowTitle();
            for (const char *name : {"LblCaption", "lblArchivo", "LblFechaCliente", "nVersionCliente",
                                     "nVersionServidor"})
                seen << text(about, name);
            // Values that depend on the machine or the moment are reduced to "1" or "0", so the
            // whole box can still be compared as one list.
            seen << QString::number(!text(about, "LblFechaServidor").isEmpty());
            seen << QString::number(text(about, "LblMemoriaTotal").endsWith(QStringLiteral(" KB")));
            seen << QString::number(text(about, "lblLibre").endsWith(QStringLiteral(" MB libres")));
            QTest::mouseClick(about.findChild<QPushButton *>(QStringLiteral("BtnCerrar")), Qt::LeftButton);
        },
        QStringLiteral("FrmGnAcerc"));
    QTest::mouseClick(picture, Qt::LeftButton);
    QCOMPARE(seen, QStringList({"Acerca de ZELTA HCM", "Sindicatos", "zazoredo", "2015-01-31", "5.2.1", "1.0", "1",
                                "1", "1"}));
}

void TestModuleHelpColours::calculatorFromTheToolsMenu()
{
    QTemporaryDir bin;
    const QString salida = bin.filePath(QStringLiteral("calculadora.txt"));
    const QString script = bin.filePath(QStringLiteral("calculadora"));
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script writes to a .tmp file and then renames it, so once the final file exists its
        // content is complete.
        f.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(salida).toUtf8());
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The entry is a whole command line: the script's path, a space and one argument, which the
    // script echoes back as $1.
    TIniFile(m_root->file(QStringLiteral("Version/Textos.ini")))
        .WriteString(QStringLiteral("HERRAMIENTAS"), QStringLiteral("Calculadora"), script + QStringLiteral(" --cientifica"));
    QVERIFY(action("zzz1"));
    action("zzz1")->trigger();
    // The calculator is a separate process that trigger() does not wait for, hence the polling,
    // for up to 15 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(salida), 15000);
    QFile out(salida);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll().trimmed(), QByteArray("--cientifica"));
}

void TestModuleHelpColours::gridColoursAreSavedWhenTheHostUnloads()
{
    bool asked = false;
    // Red 10, green 20 and blue 30 are 0A, 14 and 1E in hexadecimal. The INI keeps them blue
    // first, so the saved text is $001E140A.
    whenModal<QColorDialog>([&](QColorDialog &d) {
        asked = true;
        d.setCurrentColor(QColor(10, 20, 30));
        d.accept();
    });
    QVERIFY(action("ColorFilaA1"));
    action("ColorFilaA1")->trigger();
    QVERIFY(asked);

    // The unload closes the screen, which asks about the new colours.
    QString question;
    // Has to be in place before the unload, which would otherwise block on the question with
    // nobody to answer it.
    whenModal<QMessageBox>([&](QMessageBox &box) {
        question = box.text();
        box.button(QMessageBox::Yes)->click();
    });
    m_screen.unload();
    QCOMPARE(question, QStringLiteral("Desea Guardar La Nueva Configuración de Colores de La Grilla"));
    QVERIFY(!m_form);
    const TIniFile ini(m_root->file(QStringLiteral("Version/Textos.ini")));
    // Saving writes the whole section: the two colours the test never touched appear beside the
    // changed one.
    QCOMPARE(ini.ReadSectionValues(QStringLiteral("GRILLA")),
             QStringList({"ColorFilaA=$001E140A", "ColorFilaB=clInfoBk", "ColorFoco=$00FF8000"}));
    // The calculator's setting stays beside them.
    QVERIFY(ini.ValueExists(QStringLiteral("HERRAMIENTAS"), QStringLiteral("Calculadora")));
}

QTEST_MAIN(TestModuleHelpColours)
#include "tst_modulehelpcolours.moc"
