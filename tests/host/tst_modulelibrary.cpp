// The host's main window with the real module library, loaded the way the host
// loads it (libDArOzoru.so by file, its entries resolved by name), on the
// local server component over the embedded demo database. The layers inside
// the library are its own copies: its application object, prompt service and
// reconcile dialog are not this program's, so what the screen shows is driven
// here as a user would, through its real dialogs (ModalDriver) and widgets
// found by name.
#include "ModalDriver.h"
#include "ScriptedPrompt.h"
#include "TempRoot.h"
#include "host/FrmAdmon.h"
#include "host/ModuleExports.h"
#include "platform/Registry.h"
#include "platform/gui/HostChannel.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

const QString kClave = QStringLiteral("SOFTWARE\\ZELTA\\ZAzOredo");

// Where the pictures go (ZELTA_SCREENSHOT_DIR), when a run asks for them.
QString shotPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("ZELTA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return QString();
    QDir().mkpath(dir);
    return QDir(dir).filePath(name + QStringLiteral(".png"));
}

// The host's window with `dialog` drawn over its middle, as the user sees it.
void saveShot(QWidget &host, QWidget &dialog, const QString &name)
{
    const QString path = shotPath(name);
    if (path.isEmpty())
        return;
    QPixmap picture = host.grab();
    const QPixmap over = dialog.grab();
    QPainter p(&picture);
    p.drawPixmap((picture.width() - over.width()) / 2, (picture.height() - over.height()) / 2, over);
    p.end();
    picture.save(path);
}

// The test's own connection to the embedded database (named apart from the
// connections of the host's and the library's copies of the server).
class Check {
public:
    explicit Check(const QString &name = QStringLiteral("tst_modulelibrary")) : m_name(name)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(qEnvironmentVariable("ZELTA_ROOT") + QStringLiteral("/zdblocal/zelta.db"));
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        m_db.open();
    }
    ~Check()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool exec(const QString &sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql)) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return false;
        }
        return true;
    }
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(m_db);
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }

private:
    QString m_name;
    QSqlDatabase m_db;
};

TLoginData demoUser(const QString &usuario)
{
    TLoginData login = LoginData::Demo();
    login.usuario = usuario;
    return login;
}

// The load entry of a host whose user is made inactive between the host's own
// check of the login and the screen's login, and which leaves no handshake key
// (as a launcher of the suite that is not this host): the screen's own check
// refuses the user.
ZOpLoadDllWFn g_realLoad = nullptr;
QString g_inactive;   // empty: the entry is the library's, untouched

ZOpWindowHandle loadForAnInactiveUser(ZOpWindowHandle host, const ZWideChar *protocolo, const ZWideChar *login,
                                      const ZWideChar *servidor, const ZWideChar *usuario, const ZWideChar *clave,
                                      const ZWideChar *perfil, const ZWideChar *condicion,
                                      const ZWideChar *versionFecha)
{
    if (!g_inactive.isEmpty()) {
        Check(QStringLiteral("tst_modulelibrary_admin"))
            .exec(QStringLiteral("UPDATE GN_USUAR SET EST_USUA = 'I' WHERE COD_USUA = '%1'").arg(g_inactive));
        TRegistry().DeleteKey(kClave);
    }
    return g_realLoad(host, protocolo, login, servidor, usuario, clave, perfil, condicion, versionFecha);
}

} // namespace

class TstModuleLibrary : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void refusedDirectorThroughTheRealDialog_data();
    void refusedDirectorThroughTheRealDialog();
    void refusedUnionEditIsToldOnce();
    void inactiveUsersStartUpEndsWithTheScreenClosed();
    void twoLoginsInOneHostProcess();
    void unsavedEditsAreAskedFor_data();
    void unsavedEditsAreAskedFor();

private:
    // Launches `usuario` in a new host window, with the screen embedded.
    void launch(const QString &usuario = QStringLiteral("ADMIN"));
    // Opens the company's unions through the query by example.
    void openUnions();
    // Types into a cell of the current row of `grid`, as a user does.
    void typeInCell(QTableView *grid, const QString &title, const QString &text);
    // Types into an edit of the screen.
    void typeIn(const QString &edit, const QString &text);
    QWidget *screen() const { return m_frm->Pantalla(); }
    QAbstractButton *navButton(const QString &navigator, const char *button) const;
    QTableView *grid(const QString &name) const { return screen()->findChild<QTableView *>(name); }
    static int columnTitled(QTableView *grid, const QString &title);
    // The periods tab with the national directors.
    QTableView *nationalDirectors();

    std::unique_ptr<TempRoot> m_root;
    std::unique_ptr<ScopedScriptedPrompt> m_hostPrompt;
    std::unique_ptr<ModalDriver> m_modals;
    std::unique_ptr<TFrmAdmon> m_frm;
    std::unique_ptr<Check> m_check;
};

void TstModuleLibrary::init()
{
    m_root = std::make_unique<TempRoot>();
    // The host itself shows nothing in these tests: any message of its own
    // (a second box for a failure the screen told already) fails them.
    m_hostPrompt = std::make_unique<ScopedScriptedPrompt>();
    m_modals = std::make_unique<ModalDriver>();
}

void TstModuleLibrary::cleanup()
{
    const QString seen = m_modals->describe();
    const QStringList unexpected = m_modals->unexpected();
    if (m_frm)
        m_frm->CerrarModulo();
    m_frm.reset();
    m_check.reset();
    m_modals.reset();
    m_hostPrompt.reset();
    m_root.reset();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; ")) + QStringLiteral(" / ") + seen));
}

void TstModuleLibrary::launch(const QString &usuario)
{
    if (!m_frm) {
        m_frm = std::make_unique<TFrmAdmon>();
        m_frm->resize(1280, 800);
        m_frm->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frm.get()));
    }
    QVERIFY(m_frm->Lanzar(demoUser(usuario)));
    QVERIFY(screen());
    QCOMPARE(QLatin1String(screen()->metaObject()->className()), QLatin1String("TFrmBpSindi"));
    if (!m_check)
        m_check = std::make_unique<Check>();
}

void TstModuleLibrary::openUnions()
{
    m_modals->click(QStringLiteral("BtnAceptar")).answer(QMessageBox::Yes);
    screen()->findChild<QAbstractButton *>(QStringLiteral("DBQbe1"))->click();
    QVERIFY2(m_modals->done(), qPrintable(m_modals->describe()));
}

QAbstractButton *TstModuleLibrary::navButton(const QString &navigator, const char *button) const
{
    QWidget *nav = screen()->findChild<QWidget *>(navigator);
    return nav ? nav->findChild<QAbstractButton *>(QLatin1String(button)) : nullptr;
}

int TstModuleLibrary::columnTitled(QTableView *grid, const QString &title)
{
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == title)
            return c;
    return -1;
}

QTableView *TstModuleLibrary::nationalDirectors()
{
    auto *tabs = screen()->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    tabs->setCurrentWidget(screen()->findChild<QWidget *>(QStringLiteral("TabSheet2")));
    return grid(QStringLiteral("DBGrid3"));
}

void TstModuleLibrary::typeInCell(QTableView *grid, const QString &title, const QString &text)
{
    const int column = columnTitled(grid, title);
    QVERIFY2(column >= 0, qPrintable(title));
    grid->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(grid->window()));
    grid->setFocus();
    const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
    grid->setCurrentIndex(grid->model()->index(row, column));
    QTest::keyClicks(grid, text.left(1));
    QWidget *editor = QApplication::focusWidget();
    QVERIFY2(qobject_cast<QLineEdit *>(editor), qPrintable(title));
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

void TstModuleLibrary::typeIn(const QString &name, const QString &text)
{
    auto *edit = screen()->findChild<QLineEdit *>(name);
    QVERIFY2(edit, qPrintable(name));
    edit->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(edit->window()));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QCoreApplication::processEvents();
}

// --- fault 1: a refused row is shown once, and comes back for correcting ---------------------

void TstModuleLibrary::refusedDirectorThroughTheRealDialog_data()
{
    QTest::addColumn<QString>("action");   // the radio button chosen, empty: none
    QTest::addColumn<bool>("ok");          // OK, else the dialog's Cancel
    QTest::addColumn<bool>("editing");     // the row is back in editing afterwards
    QTest::addColumn<int>("rows");         // rows of the grid afterwards
    QTest::newRow("skip: back to correct it") << "" << true << true << 4;
    QTest::newRow("cancel: the row goes") << "rbCancel" << true << false << 3;
    QTest::newRow("closed without OK") << "" << false << true << 4;
}

void TstModuleLibrary::refusedDirectorThroughTheRealDialog()
{
    QFETCH(QString, action);
    QFETCH(bool, ok);
    QFETCH(bool, editing);
    QFETCH(int, rows);
    launch();
    openUnions();
    QTableView *directores = nationalDirectors();
    QVERIFY(directores);
    QCOMPARE(directores->model()->rowCount(), 3);

    // A new national director with the employee and the position only: the
    // table also requires the appointment's and taking office's dates and
    // resolutions, which the screen leaves to the server.
    navButton(QStringLiteral("ZNvgNacionales"), "nbInsert")->click();
    typeInCell(directores, QStringLiteral("Código Empleado"), QStringLiteral("1010000097"));
    typeInCell(directores, QStringLiteral("Código Cargo"), QStringLiteral("2"));
    QAbstractButton *post = navButton(QStringLiteral("ZNvgNacionales"), "nbPost");
    QTRY_VERIFY(post->isEnabled());

    QString caption, message;
    m_modals->then(QStringLiteral("the reconcile dialog"), [&](QDialog &d) {
        caption = d.windowTitle();
        if (d.objectName() != QLatin1String("ReconcileErrorForm")) {
            d.reject();
            return;
        }
        if (auto *text = d.findChild<QPlainTextEdit *>(QStringLiteral("ErrorMsg")))
            message = text->toPlainText();
        if (QTest::currentDataTag() == QLatin1String("skip: back to correct it"))
            saveShot(*m_frm, d, QStringLiteral("reconcile-director-refused"));
        if (!action.isEmpty())
            d.findChild<QRadioButton *>(action)->click();
        auto *buttons = d.findChild<QDialogButtonBox *>(QStringLiteral("Buttons"));
        buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    post->click();
    QTest::qWait(100);

    // One failure, one box: the reconcile dialog, nothing after it.
    QCOMPARE(m_modals->pending(), 0);
    QCOMPARE(m_modals->seen().size(), 3);   // the query by example, its question, the reconcile dialog
    QCOMPARE(m_modals->seen().last().objectName, QStringLiteral("ReconcileErrorForm"));
    QCOMPARE(caption, QStringLiteral("Update Error"));
    // The server's reason for refusing the row, in Spanish, naming the field
    // by its label.
    QCOMPARE(message, QStringLiteral("Falta el valor de Fecha Nombramiento: escríbalo y guarde de nuevo."));
    QCOMPARE(post->isEnabled(), editing);
    QCOMPARE(directores->model()->rowCount(), rows);
    QCOMPARE(m_check->scalar(QStringLiteral("SELECT COUNT(*) FROM BP_SINDN WHERE COD_EMPL = 1010000097 AND "
                                            "RMT_CARG = 2")).toInt(),
             0);
    QVERIFY(m_hostPrompt->prompt().records().isEmpty());
}

void TstModuleLibrary::refusedUnionEditIsToldOnce()
{
    // Two users on one union: the other user changed the operating
    // authorisation while this one edits it (the resolution is read-only in
    // the demo union's workflow process). The union's data module applies the
    // union in its own after-post handling; the refusal must not be applied
    // and asked again.
    launch();
    openUnions();
    QVERIFY(m_check->exec(QStringLiteral("UPDATE BP_SINDI SET AUT_FUNC = 'Del otro usuario' WHERE COD_EMPR = 1 "
                                         "AND RMT_SIND = 1")));
    typeIn(QStringLiteral("DBEAUT_FUNC"), QStringLiteral("RES. 77"));
    QAbstractButton *post = navButton(QStringLiteral("ZNvgdrFrm"), "nbPost");
    QTRY_VERIFY(post->isEnabled());
    m_modals->then(QStringLiteral("the reconcile dialog"), [](QDialog &d) {
        if (d.objectName() != QLatin1String("ReconcileErrorForm")) {
            d.reject();
            return;
        }
        d.findChild<QDialogButtonBox *>(QStringLiteral("Buttons"))->button(QDialogButtonBox::Ok)->click();
    });
    // Asked again, the user gives up on the change (which ends the asking).
    m_modals->setUnexpectedStep([](QDialog &d) {
        if (auto *cancel = d.findChild<QRadioButton *>(QStringLiteral("rbCancel")))
            cancel->click();
        if (auto *buttons = d.findChild<QDialogButtonBox *>(QStringLiteral("Buttons")))
            buttons->button(QDialogButtonBox::Ok)->click();
        else
            d.reject();
    });
    post->click();
    QTest::qWait(200);
    QCOMPARE(m_modals->seen().size(), 3);
    QCOMPARE(m_modals->seen().last().title, QStringLiteral("Update Error"));
    QVERIFY(m_modals->unexpected().isEmpty());
    // Back in editing with the user's text; the database keeps the other user's.
    QVERIFY(post->isEnabled());
    QCOMPARE(screen()->findChild<QLineEdit *>(QStringLiteral("DBEAUT_FUNC"))->text(), QStringLiteral("RES. 77"));
    QCOMPARE(m_check->scalar(QStringLiteral("SELECT AUT_FUNC FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = 1"))
                 .toString(),
             QStringLiteral("Del otro usuario"));
    navButton(QStringLiteral("ZNvgdrFrm"), "nbCancel")->click();
}

// --- fault 2: a refused start-up reaches the host, which closes the screen -------------------

void TstModuleLibrary::inactiveUsersStartUpEndsWithTheScreenClosed()
{
    m_frm = std::make_unique<TFrmAdmon>();
    m_frm->resize(1280, 800);
    m_frm->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frm.get()));
    QList<int> messages;
    connect(m_frm.get(), &TFrmAdmon::hostMessageReceived, this, [&messages](int m, quintptr) { messages << m; });
    g_inactive = QStringLiteral("OPERADOR");
    m_frm->setExportsProvider([] {
        TModuleExports e = ModuleExports::Resolve();
        g_realLoad = e.ZOpLoadDllW;
        e.ZOpLoadDllW = &loadForAnInactiveUser;
        return e;
    });
    QString told;
    m_modals->then(QStringLiteral("the screen's refusal"), [&told](QDialog &d) {
        auto *box = qobject_cast<QMessageBox *>(&d);
        told = box ? box->text() : d.windowTitle();
        d.reject();
    });
    QVERIFY(!m_frm->Lanzar(demoUser(QStringLiteral("OPERADOR"))));

    // The user was told once, by the screen.
    QCOMPARE(told, QStringLiteral("Zelta\rEl usuario OPERADOR está inactivo"));
    QVERIFY(m_hostPrompt->prompt().records().isEmpty());
    // The termination request reached the host, which closed the screen and stayed.
    QVERIFY(messages.contains(HostMessage::Terminate));
    QCOMPARE(m_frm->Pantalla(), nullptr);
    QVERIFY(!m_frm->ModuloCargado());
    QVERIFY(m_frm->isVisible());
    QTest::qWait(50);
    QVERIFY(m_frm->isVisible());
    QVERIFY2(m_frm->statusBar()->currentMessage().contains(QStringLiteral("no pudo iniciar")),
             qPrintable(m_frm->statusBar()->currentMessage()));

    // Active again, the user logs in from the same host.
    g_inactive.clear();
    m_check = std::make_unique<Check>();
    QVERIFY(m_check->exec(QStringLiteral("UPDATE GN_USUAR SET EST_USUA = 'A' WHERE COD_USUA = 'OPERADOR'")));
    QVERIFY(m_frm->Lanzar(demoUser(QStringLiteral("OPERADOR"))));
    QVERIFY(screen()->isVisible());
}

// --- fault 3: the session values of one login do not reach the next --------------------------

void TstModuleLibrary::twoLoginsInOneHostProcess()
{
    // The fields the query by example offers (an auditor's offers the audit
    // columns, anybody else's does not).
    const auto qbeFields = [this] {
        QStringList fields;
        m_modals->then(QStringLiteral("the query by example"), [&fields](QDialog &d) {
            for (QTableView *t : d.findChildren<QTableView *>())
                for (int r = 0; r < t->model()->rowCount(); ++r)
                    for (int c = 0; c < t->model()->columnCount(); ++c)
                        fields << t->model()->index(r, c).data().toString();
            d.reject();
        });
        screen()->findChild<QAbstractButton *>(QStringLiteral("DBQbe1"))->click();
        return fields;
    };
    launch(QStringLiteral("AUDITOR"));
    QStringList fields = qbeFields();
    QVERIFY2(fields.contains(QStringLiteral("ACT_USUA")), qPrintable(fields.join(QLatin1Char(','))));
    QVERIFY(navButton(QStringLiteral("ZNvgdrFrm"), "nbInsert")->isHidden());

    // The same host process, the administrator next: nothing of the auditor's.
    launch(QStringLiteral("ADMIN"));
    fields = qbeFields();
    QVERIFY2(!fields.isEmpty(), "the query by example offered nothing");
    QVERIFY2(!fields.contains(QStringLiteral("ACT_USUA")), qPrintable(fields.join(QLatin1Char(','))));
    QVERIFY(!navButton(QStringLiteral("ZNvgdrFrm"), "nbInsert")->isHidden());
    QVERIFY(m_modals->done());
}

// --- fault 8: a record being edited is not thrown away ---------------------------------------

void TstModuleLibrary::unsavedEditsAreAskedFor_data()
{
    QTest::addColumn<bool>("closing");     // the host closes; else the screen is opened again from the menu
    QTest::addColumn<bool>("detail");      // a director is edited; else the union
    QTest::addColumn<int>("answer");
    QTest::newRow("reopen, save") << false << false << int(QMessageBox::Yes);
    QTest::newRow("reopen, discard") << false << true << int(QMessageBox::No);
    QTest::newRow("reopen, go back") << false << false << int(QMessageBox::Cancel);
    QTest::newRow("close, save") << true << true << int(QMessageBox::Yes);
    QTest::newRow("close, discard") << true << false << int(QMessageBox::No);
    QTest::newRow("close, go back") << true << true << int(QMessageBox::Cancel);
}

void TstModuleLibrary::unsavedEditsAreAskedFor()
{
    QFETCH(bool, closing);
    QFETCH(bool, detail);
    QFETCH(int, answer);
    launch();
    openUnions();
    // Both columns take capitals only.
    const QString typed = QStringLiteral("CAMBIO SIN GUARDAR");
    QString valor;   // what the database holds for the edited column
    const auto enBase = [&] {
        return detail ? m_check
                            ->scalar(QStringLiteral("SELECT RES_NOMB FROM BP_SINDN WHERE COD_EMPR = 1 AND "
                                                    "COD_EMPL = 1010000097 AND RMT_CARG = 1 ORDER BY RMT_VIGE"))
                            .toString()
                      : m_check
                            ->scalar(QStringLiteral("SELECT AUT_FUNC FROM BP_SINDI WHERE COD_EMPR = 1 AND "
                                                    "RMT_SIND = 1"))
                            .toString();
    };
    valor = enBase();
    QString navigator;
    if (detail) {
        QTableView *directores = nationalDirectors();
        directores->setCurrentIndex(directores->model()->index(0, 0));
        typeInCell(directores, QStringLiteral("Nro. Resol. Nombramiento"), typed.left(12));
        navigator = QStringLiteral("ZNvgNacionales");
    } else {
        typeIn(QStringLiteral("DBEAUT_FUNC"), typed);
        navigator = QStringLiteral("ZNvgdrFrm");
    }
    QTRY_VERIFY(navButton(navigator, "nbPost")->isEnabled());
    QPointer<QWidget> pantalla = screen();

    QString question;
    m_modals->then(QStringLiteral("the question"), [&](QDialog &d) {
        auto *box = qobject_cast<QMessageBox *>(&d);
        question = box ? box->text() : QString();
        if (QTest::currentDataTag() == QLatin1String("reopen, save"))
            saveShot(*m_frm, d, QStringLiteral("save-changes-question"));
        if (box)
            box->button(QMessageBox::StandardButton(answer))->click();
    });
    int logins = 0;
    m_frm->setLoginProvider([&logins]() -> std::optional<TLoginData> {
        ++logins;
        return std::nullopt;
    });
    bool closed = false;
    if (closing)
        closed = m_frm->close();
    else
        m_frm->findChild<QAction *>(QStringLiteral("MnuSindicatos"))->trigger();
    QCOMPARE(m_modals->pending(), 0);
    QCOMPARE(question, QStringLiteral("¿Desea guardar los cambios del registro?"));

    const QString saved = detail ? typed.left(12) : typed;
    if (answer == QMessageBox::Cancel) {
        // Back to the record: the host and the screen as they were.
        QVERIFY(!closed);
        QVERIFY(m_frm->isVisible());
        QCOMPARE(logins, 0);
        QCOMPARE(m_frm->Pantalla(), pantalla.data());
        QVERIFY(navButton(navigator, "nbPost")->isEnabled());
        QCOMPARE(enBase(), valor);
        navButton(navigator, "nbCancel")->click();
        return;
    }
    QCOMPARE(enBase(), answer == QMessageBox::Yes ? saved : valor);
    QVERIFY(!pantalla);
    QCOMPARE(m_frm->Pantalla(), nullptr);
    if (closing) {
        QVERIFY(closed);
        QVERIFY(!m_frm->isVisible());
    } else {
        QCOMPARE(logins, 1);
        QVERIFY(m_frm->isVisible());
    }
}

QTEST_MAIN(TstModuleLibrary)
#include "tst_modulelibrary.moc"
