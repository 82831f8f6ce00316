/*
 * Works the one live form through its own buttons, menus, grid and edits, then compares the
 * dataset, the generated query text and the prompts with what a second connection reads in plain
 * SQL. initTestCase builds the database, loads the module, opens that connection and inserts the
 * stamped rows; QtTest then runs the slots in declaration order on the same form. The form, its
 * dataset and globals such as gVrPortapapeles, gStPermAdicionar and gStSqlBase carry over from
 * slot to slot, so a slot that changes one puts it back or leaves it to cleanup(). Errors are
 * collected by a fixture-wide CapturedErrors, and a slot that expects an error nests a second one
 * on top of it.
 */
#pragma once
// The master form's record operations and quick filters on the unions screen,
// one body for each engine: tst_recordfilters.cpp on the embedded SQLite file,
// tst_pg_recordfilters.cpp with the server on PostgreSQL. The screen is
// started by the module's load on the local server component; the test adds
// five unions of its own stamped around two days of March 2024 (and one of
// another company) and reads what reaches the database with plain SQL.

#include "ScriptedPrompt.h"
#include "DemoDatabase.h"
#include "DemoLogin.h"

#include "controls/UZNavegador.h"
#include "controls/UZeltaDBgrid.h"
#include "framework/SessionValues.h"
#include "module/ModuleLifecycle.h"
#include "module/ModuleObjects.h"
#include "platform/Application.h"
#include "platform/SessionParams.h"
#include "platform/SysUtils.h"
#include "qbe/ZDBQBE.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/ServerSql.h"
#include "server/SqlDialect.h"
#include "unions/DBEditControls.h"
#include "unions/UBpSindi.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Errors that reach the application's handler while it lives, instead of the
// error library's dialog.
class CapturedErrors {
public:
    // Keeps the handler found in place and installs its own, so captures nest: while an inner one
    // lives, its errors stay out of the outer list. The lambda holds this object's address, which
    // is why copying is deleted below.
    CapturedErrors() : m_previous(Application().OnException)
    {
        Application().OnException = [this](QObject *, const Exception &e) { messages << e.message(); };
    }
    // Puts back the handler found at construction, so nested captures must end in reverse order of
    // creation. Block scopes in the slots ensure that.
    ~CapturedErrors() { Application().OnException = m_previous; }
    CapturedErrors(const CapturedErrors &) = delete;
    CapturedErrors &operator=(const CapturedErrors &) = delete;
    QStringList messages;

private:
    TExceptionEvent m_previous;
};

class RecordFilterTests : public QObject {
    Q_OBJECT
public:
    // The engine is fixed here, once for the whole run. It decides the skip test, the way the
    // checking connection is opened and the SQL that reads the server's clock.
    explicit RecordFilterTests(bool postgres) : m_pg(postgres) {}

private:
    bool m_pg;
    std::unique_ptr<DemoDatabase> m_demo;
    // The checking connection, separate from the one the form works with. What is read here has
    // therefore really reached the database and is not just held in the dataset.
    QSqlDatabase m_check;
    // Errors no test asked for (they would otherwise open the error dialog).
    std::unique_ptr<CapturedErrors> m_errores;

    // The test's unions: number and audit time, company 1.
    struct Estampa {
        // Goes into RMT_SIND, and COD_ENTI is derived from it as the number less 890, so 901 gets
        // entity 11 and 905 gets entity 15.
        int numero;
        QDateTime hora;
    };
    static QList<Estampa> estampas()
    {
        // The times sit on the edges of a day range: for 1 to 2 March, 901 is one second too
        // early, 902 is on the first instant, 904 on the last second and 905 on the first instant
        // after. Entry 1 is also used by position, to restore 902 after a post has changed its
        // stamp.
        return {{901, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))},
                {902, QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
                {903, QDateTime(QDate(2024, 3, 1), QTime(13, 30))},
                {904, QDateTime(QDate(2024, 3, 2), QTime(23, 59, 59))},
                {905, QDateTime(QDate(2024, 3, 3), QTime(0, 0))}};
    }

    QSqlQuery sql(const QString &text, const ServerSql::Params &params = {})
    {
        return ServerSql::run(m_check, text, params);
    }
    QVariant scalar(const QString &text, const ServerSql::Params &params = {})
    {
        QSqlQuery q = sql(text, params);
        return q.next() ? q.value(0) : QVariant();
    }

    // Dereferences the cast without a test, relying on initTestCase having verified that the form
    // exists. When that slot fails or skips, QtTest does not run the test slots.
    static TFrmBpSindi &form() { return *qobject_cast<TFrmBpSindi *>(Module::FrmBpSindi()); }
    static SClientDataSet &sindi() { return form().Dtm.QryBpSindi; }

    // Position of the field's column in the grid as it stands now, ignoring case, or -1 when there
    // is none. Slots use the -1 to pass over columns the grid may not have, such as CAS_CONT.
    static int columnOf(const char *field)
    {
        const TDBGridColumns &c = form().DBGFrm->Columns();
        for (int i = 0; i < c.Count(); ++i)
            if (c[i].FieldName().compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // The union numbers of the open dataset, in its order.
    static QList<int> numeros()
    {
        // Walks the form's own dataset, so the cursor moves and ends on the first record. A slot
        // that needs a particular union must locate it after this call.
        QList<int> out;
        SClientDataSet &ds = sindi();
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(QStringLiteral("RMT_SIND")).AsInteger();
        ds.First();
        return out;
    }
    // The company's unions in the table view, the focus in the grid's cell.
    void tablaDeUniones(const char *campo = "RMT_SIND")
    {
        // An empty extra condition brings back all the company's unions, whatever query the slot
        // before left open.
        form().DBQbe1->Kquery(QString());
        // SpeedButton1 toggles between the two views, so it is clicked only while the record panel
        // shows. A blind click would leave the table view if it was already up.
        if (form().ScBFrm->isVisible())
            form().SpeedButton1->click();
        // Focus counts in the slots that call this, because keys go to the focused widget. Qt
        // gives a widget the focus only in an active window, hence the wait before setFocus().
        form().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
        TZeltaDBgrid *g = form().DBGFrm;
        g->setFocus();
        g->setCurrentIndex(g->model()->index(0, columnOf(campo)));
        QCoreApplication::processEvents();
    }
    QString grab(QWidget *w, const QString &name, QMenu *popup = nullptr)
    {
        // Pictures are taken only when the variable names a folder. In an ordinary run this
        // returns an empty string and writes nothing.
        const QString dir = qEnvironmentVariable("ZELTA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return QString();
        QCoreApplication::processEvents();
        QPixmap shot = w->grab();
        if (popup && popup->isVisible()) {
            // The drop-down is a window of its own: painted where it stands.
            QPainter p(&shot);
            p.drawPixmap(w->mapFromGlobal(popup->pos()), popup->grab());
        }
        const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
        shot.save(path);
        return path;
    }
    void escribirConsulta(const QString &nombre, const QByteArray &contenido)
    {
        m_demo->root().write(QStringLiteral("Consultas/TFrmBpSindi/") + nombre, contenido);
    }
    // Opens the filter button's drop-down and returns its entries' captions.
    QStringList entradasFiltro()
    {
        // The captions are read after popup(), so files written since the last opening are in the
        // list. The menu stays open, and callers hide it themselves.
        QMenu *menu = form().PpFiltro;
        menu->popup(form().TBtnFiltro->mapToGlobal(QPoint(0, form().TBtnFiltro->height())));
        QCoreApplication::processEvents();
        QStringList out;
        for (QAction *a : menu->actions())
            out << a->text();
        return out;
    }
    // Searches the menu as it is at this moment and returns nullptr for an unknown caption.
    // Callers trigger the result directly, so they first open the menu with entradasFiltro() to
    // have the current files listed.
    QAction *entradaFiltro(const QString &caption)
    {
        for (QAction *a : form().PpFiltro->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }
    // Types into a date field of the audit panel as the user does.
    static void teclearFecha(QLineEdit *campo, const QString &texto)
    {
        // Selecting the whole text first makes the typing replace the date already there. The text
        // goes in as key presses, so it passes the field's key handling, which setText() would
        // bypass.
        campo->setFocus();
        campo->selectAll();
        QTest::keyClicks(campo, texto);
    }

private slots:
    void initTestCase()
    {
        if (m_pg && !DemoDatabase::postgresReady())
            QSKIP(DemoDatabase::kSkipMessage);
        // The demo database has to exist before Module::Load, since the screen starts on it. The
        // calls that follow clear process-wide state that would otherwise carry into the load.
        m_demo = std::make_unique<DemoDatabase>(m_pg, QStringLiteral("zt_recordfilters"));
        Application().clearTermination();
        ClearSessionValues();
        ResetFormatSettings();

        const TLoadArguments a = DemoLogin::ScreenArguments();
        QVERIFY(Module::Load(a) != 0);
        QVERIFY(qobject_cast<TFrmBpSindi *>(Module::FrmBpSindi()));

        m_check = m_pg ? Database::openPostgres(m_demo->url()) : Database::openEmbedded();
        QVERIFY(m_check.isOpen());
        const QString insert = QStringLiteral(
            "INSERT INTO BP_SINDI (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, TIP_ENTI, COD_ENTI, CIU_SIND) "
            "VALUES ('ADMIN', :P_HORA, 'A', :PSM_EMPR, :PIN_SIND, 'SIN', :PSM_ENTI, 'Cali')");
        // One insert text serves both engines, with the time bound as a QDateTime so that the
        // driver writes it in the engine's own form.
        for (const Estampa &e : estampas())
            sql(insert, {{QStringLiteral("P_HORA"), e.hora},
                         {QStringLiteral("PSM_EMPR"), 1},
                         {QStringLiteral("PIN_SIND"), e.numero},
                         {QStringLiteral("PSM_ENTI"), e.numero - 890}});
        // Another company's union stamped inside the range.
        sql(insert, {{QStringLiteral("P_HORA"), QDateTime(QDate(2024, 3, 1), QTime(12, 0))},
                     {QStringLiteral("PSM_EMPR"), 2},
                     {QStringLiteral("PIN_SIND"), 903},
                     {QStringLiteral("PSM_ENTI"), 1}});
        form().resize(1150, 720);
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
        // Installed once the form is up. From here to cleanupTestCase an error that no nested
        // capture takes ends in this list, and cleanup() fails the slot that caused it.
        m_errores = std::make_unique<CapturedErrors>();
    }

    // Undoes the setup in reverse: handler, module, connection, database. The module goes before
    // the database it works on. QtTest calls this after a skip too, when both pointers are null
    // and m_check is a default connection that is not open.
    void cleanupTestCase()
    {
        m_errores.reset();
        Module::Unload();
        if (m_check.isOpen())
            Database::close(m_check);
        m_demo.reset();
    }

    void cleanup()
    {
        // Delivers events still queued by the slot, so a late error is counted against the slot
        // that raised it and not against the next one.
        QCoreApplication::processEvents();
        if (m_errores) {
            QVERIFY2(m_errores->messages.isEmpty(), qPrintable(m_errores->messages.join(QLatin1Char('\n'))));
            m_errores->messages.clear();
        }
        // Drops an edit or insert the slot left pending, so the next slot's query does not start
        // with a half-changed record.
        if (sindi().Active() && (sindi().State() == dsEdit || sindi().State() == dsInsert))
            sindi().Cancel();
        // Gives back the insert right that one slot takes away; without it the later slots would
        // run as a user who cannot add.
        gStPermAdicionar = QStringLiteral("S");
        // Unions pasted by a test go again.
        sql(QStringLiteral("DELETE FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND > 905"));
    }

    // --- views, Edit button, record count -------------------------------------------------

    void viewsToggleAndTheFirstQueryBuildsTheSubmenus()
    {
        TFrmBpSindi &f = form();
        QVERIFY(f.ScBFrm->isVisible());
        // The toggle also changes the grid's focus policy. The starting value is kept to prove
        // that a second click restores it exactly.
        const Qt::FocusPolicy antes = f.DBGFrm->focusPolicy();
        f.SpeedButton1->click();
        QVERIFY(f.ScBFrm->isHidden());
        QVERIFY(f.DBGFrm->isVisible());
        QVERIFY(f.DBGFrm->focusPolicy() != antes);
        f.SpeedButton1->click();
        QVERIFY(f.ScBFrm->isVisible());
        QCOMPARE(f.DBGFrm->focusPolicy(), antes);
        f.Tabla1->trigger();
        QVERIFY(f.ScBFrm->isHidden());
        // A double click on the table shows the record again.
        f.DBQbe1->Kquery(QString());
        QCoreApplication::processEvents();
        const QRect celda = f.DBGFrm->visualRect(f.DBGFrm->model()->index(0, 0));
        // The click goes to the viewport, whose coordinates visualRect() uses. The query and the
        // processEvents() before it ensure that cell 0,0 exists and is laid out.
        QTest::mouseDClick(f.DBGFrm->viewport(), Qt::LeftButton, {}, celda.center());
        QVERIFY(f.ScBFrm->isVisible());

        // The first query after the form was shown builds the submenus once;
        // every query goes to the table view.
        int construidos = 0;
        f.ConstruirSubmenusDinamicos = [&construidos] { ++construidos; };
        // Still set although Kquery has already run above. It is DBQbe1Click that clears it, so
        // two clicks build the submenus once.
        QVERIFY(f.Bandera);
        f.DBQbe1Click(f.DBQbe1);
        f.DBQbe1Click(f.DBQbe1);
        // The hook refers to the local counter, so it is removed before the slot returns; a later
        // query would otherwise write to a dead variable.
        f.ConstruirSubmenusDinamicos = nullptr;
        QCOMPARE(construidos, 1);
        QVERIFY(!f.Bandera);
        QVERIFY(f.ScBFrm->isHidden());
        // The queries left the table view showing. This click returns to the record panel.
        f.SpeedButton1->click();
    }

    void editButtonFollowsTheRecordCount()
    {
        TFrmBpSindi &f = form();
        // A condition that is never true gives an open but empty dataset: the count reads 0, and
        // both ways into an edit, the button and AutoEdit, are shut. The plain query below must
        // open both again.
        f.DBQbe1->Kquery(QStringLiteral(" AND 1=0"));
        QCOMPARE(f.Panel4->text(), QStringLiteral("0"));
        QVERIFY(!f.ZNvgdrFrm->Button(nbEdit)->isEnabled());
        QVERIFY(!f.dtsFrm.AutoEdit());
        f.DBQbe1->Kquery(QString());
        const int unions = scalar(QStringLiteral("SELECT COUNT(*) FROM BP_SINDI WHERE COD_EMPR = 1")).toInt();
        QCOMPARE(sindi().RecordCount(), unions);
        QCOMPARE(f.Panel4->text(), QString::number(unions));
        QVERIFY(f.ZNvgdrFrm->Button(nbEdit)->isEnabled());
        QVERIFY(f.dtsFrm.AutoEdit());
    }

    // --- copy and paste ----------------------------------------------------------------------

    void pasteAfterCopyMakesANewUnion()
    {
        // The order under test is copy, unsaved edit, paste, post. The edit sits in between to
        // show that pasting discards it and takes the address from the clipboard, not from the
        // changed field.
        TFrmBpSindi &f = form();
        f.DBQbe1->Kquery(QString());
        QVERIFY(sindi().Locate(QStringLiteral("RMT_SIND"), Variant(1)));
        const QString direccion = sindi().FieldByName(QStringLiteral("DIR_SIND")).AsString();
        QVERIFY(!direccion.isEmpty());
        f.SpeedButton2->click();
        // One element per field and one more.
        QCOMPARE(int(gVrPortapapeles.size()), sindi().FieldCount() + 1);
        // Clipboard elements stand at their field's Index() in the dataset, so a value is found by
        // position and not by name.
        QCOMPARE(gVrPortapapeles[std::size_t(sindi().FieldByName(QStringLiteral("TIP_ENTI")).Index())].toString(),
                 QStringLiteral("SIN"));

        // A pending edit is dropped before the new record starts.
        sindi().Edit();
        sindi().FieldByName(QStringLiteral("DIR_SIND")).SetAsString(QStringLiteral("Editada sin grabar"));
        // The lower bound for the new stamp comes from the engine's clock, not the test's, because
        // on PostgreSQL the two may differ. Both queries give whole seconds in local time, and
        // fromDb turns the driver's value into a date and time.
        const QDateTime antes = SqlDialect::fromDb(scalar(m_pg ? QStringLiteral("SELECT LOCALTIMESTAMP(0)")
                                                              : QStringLiteral("SELECT datetime('now', 'localtime')")),
                                                   ColType::DateTime)
                                    .toDateTime();
        f.SpeedButton4->click();
        QCOMPARE(sindi().State(), dsInsert);
        // Reads the current record at the moment of the call. The same helper therefore sees the
        // unsaved insert first and the posted union after nbPost.
        auto campo = [](const char *name) { return sindi().FieldByName(QLatin1String(name)).Value(); };
        QCOMPARE(campo("COD_EMPR").toInt(), 1);
        QCOMPARE(campo("TIP_ENTI").toString(), QStringLiteral("SIN"));
        QCOMPARE(campo("DIR_SIND").toString(), direccion);
        // The audit fields are checked apart from the copied ones: the new record must carry the
        // user, state and time of the paste, so ACT_HORA has to lie within a minute of the clock
        // read above.
        QCOMPARE(campo("ACT_USUA").toString(), QStringLiteral("ADMIN"));
        QCOMPARE(campo("ACT_ESTA").toString(), QStringLiteral("A"));
        QVERIFY2(campo("ACT_HORA").toDateTime() >= antes, qPrintable(campo("ACT_HORA").debugText()));
        QVERIFY(campo("ACT_HORA").toDateTime() <= antes.addSecs(60));

        f.ZNvgdrFrm->BtnClick(nbPost);
        QCOMPARE(sindi().State(), dsBrowse);
        const int nuevo = campo("RMT_SIND").toInt();
        // The highest number company 1 holds is 905, so the new union gets 906. Being above 905,
        // it is the row cleanup() deletes; a paste left behind would shift the counts and sums of
        // later slots.
        QCOMPARE(nuevo, 906);
        QSqlQuery q = sql(QStringLiteral("SELECT TIP_ENTI, COD_ENTI, DIR_SIND, ACT_USUA, ACT_ESTA, CIU_SIND FROM "
                                         "BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = 906"));
        QVERIFY(q.next());
        QSqlQuery original = sql(QStringLiteral("SELECT TIP_ENTI, COD_ENTI, DIR_SIND, CIU_SIND FROM BP_SINDI WHERE "
                                                "COD_EMPR = 1 AND RMT_SIND = 1"));
        QVERIFY(original.next());
        // trimmed() evens out the trailing blanks that a fixed-width character column can return
        // on one engine and not on the other.
        QCOMPARE(q.value(0).toString().trimmed(), original.value(0).toString().trimmed());
        QCOMPARE(q.value(1).toInt(), original.value(1).toInt());
        QCOMPARE(q.value(2).toString(), direccion);
        QCOMPARE(q.value(3).toString().trimmed(), QStringLiteral("ADMIN"));
        QCOMPARE(q.value(4).toString().trimmed(), QStringLiteral("A"));
        QCOMPARE(q.value(5).toString(), original.value(3).toString());
        // The edit of the copied union never reached the database.
        QCOMPARE(original.value(2).toString(), direccion);
    }

    void pasteWithTheStartClipboardKeepsTheNewRecordsDefaults()
    {
        // Before any copy the clipboard holds two empty elements: the fields
        // it has no element for keep what the new record got.
        TFrmBpSindi &f = form();
        f.DBQbe1->Kquery(QString());
        // Set outright, because the copy slot before this one leaves a full clipboard that would
        // fill TIP_ENTI.
        gVrPortapapeles = VariantArray(2);
        f.SpbPegar->trigger();
        QCOMPARE(sindi().State(), dsInsert);
        QCOMPARE(sindi().FieldByName(QStringLiteral("ACT_USUA")).AsString(), QStringLiteral("ADMIN"));
        QCOMPARE(sindi().FieldByName(QStringLiteral("ACT_ESTA")).AsString(), QStringLiteral("A"));
        QCOMPARE(sindi().FieldByName(QStringLiteral("COD_EMPR")).AsInteger(), 1);
        QVERIFY(sindi().FieldByName(QStringLiteral("TIP_ENTI")).IsNull());
        sindi().Cancel();
    }

    // Cutting fills the clipboard first and then blanks the fields in an edit that is not posted.
    // Cancel() therefore brings 'Cali' back, and union 903 stays intact for the filter slots that
    // look for it.
    void cutEmptiesTheRecordIntoTheClipboard()
    {
        TFrmBpSindi &f = form();
        f.DBQbe1->Kquery(QString());
        QVERIFY(sindi().Locate(QStringLiteral("RMT_SIND"), Variant(903)));
        f.SpbCortar->trigger();
        QCOMPARE(sindi().State(), dsEdit);
        QCOMPARE(gVrPortapapeles[std::size_t(sindi().FieldByName(QStringLiteral("RMT_SIND")).Index())].toInt(), 903);
        QVERIFY(sindi().FieldByName(QStringLiteral("TIP_ENTI")).IsNull());
        QVERIFY(sindi().FieldByName(QStringLiteral("CIU_SIND")).IsNull());
        sindi().Cancel();
        QCOMPARE(sindi().FieldByName(QStringLiteral("CIU_SIND")).AsString(), QStringLiteral("Cali"));
    }

    // Sends a post through BeforePostMaestro, which looks the dataset up in ListaBeforePost, runs
    // the handler registered for it and sets ACT_HORA from the server. The 2001 date written by
    // hand must not survive that. The second half makes the same call with an empty list, where
    // the date must stay.
    void registeredPostsTakeTheServerTime()
    {
        TFrmBpSindi &f = form();
        f.DBQbe1->Kquery(QString());
        QVERIFY(sindi().Locate(QStringLiteral("RMT_SIND"), Variant(902)));
        int anteriores = 0;
        // The form's own handler is kept and called from inside the registered one, because the
        // next assignment takes its place on the dataset. Its work still happens during this post.
        const TDataSetNotifyEvent propio = sindi().BeforePost;
        f.ListaBeforePost.push_back({&sindi(), [&anteriores, propio](TDataSet &ds) {
                                         ++anteriores;
                                         if (propio)
                                             propio(ds);
                                     }});
        sindi().BeforePost = [&f](TDataSet &ds) { f.BeforePostMaestro(ds); };
        sindi().Edit();
        sindi().FieldByName(QStringLiteral("CIU_SIND")).SetAsString(QStringLiteral("Pasto"));
        const QDateTime viejo(QDate(2001, 1, 1), QTime(0, 0));
        sindi().FieldByName(QStringLiteral("ACT_HORA")).SetAsDateTime(viejo);
        sindi().Post();
        // Both are undone before any check, since a failed check returns at once. The list entry
        // also refers to the local counter and must not outlive the slot.
        sindi().BeforePost = propio;
        f.ListaBeforePost.clear();
        QCOMPARE(anteriores, 1);
        const QDateTime hora = SqlDialect::fromDb(scalar(QStringLiteral("SELECT ACT_HORA FROM BP_SINDI WHERE "
                                                                        "COD_EMPR = 1 AND RMT_SIND = 902")),
                                                  ColType::DateTime)
                                   .toDateTime();
        // The year tells the server's time apart from both old values, the 2001 one typed here and
        // the March 2024 stamp of the row.
        QVERIFY2(hora.date().year() >= 2025, qPrintable(hora.toString(Qt::ISODate)));
        // Back to the stamp the filters look for.
        sql(QStringLiteral("UPDATE BP_SINDI SET ACT_HORA = :P_HORA, CIU_SIND = 'Cali' WHERE COD_EMPR = 1 AND "
                           "RMT_SIND = 902"),
            {{QStringLiteral("P_HORA"), estampas()[1].hora}});
        // A dataset the list does not name posts as before.
        sindi().Edit();
        sindi().FieldByName(QStringLiteral("ACT_HORA")).SetAsDateTime(viejo);
        // Called directly instead of through Post(), so the 2001 date never reaches the table and
        // Cancel() is enough to drop it.
        f.BeforePostMaestro(sindi());
        QCOMPARE(sindi().FieldByName(QStringLiteral("ACT_HORA")).AsDateTime(), viejo);
        sindi().Cancel();
    }

    // --- the table view's keys and columns -------------------------------------------------------

    void withoutTheInsertRightDownNeverAppends()
    {
        tablaDeUniones();
        TZeltaDBgrid *g = form().DBGFrm;
        const int total = sindi().RecordCount();
        // The demo union and the five added ones make at least six rows, enough for Down to have a
        // next row at the top and none at the bottom.
        QVERIFY(total >= 6);
        gStPermAdicionar = QStringLiteral("N");
        sindi().First();
        // Down from record 1 must still reach record 2: losing the right blocks the append, not
        // the movement.
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(sindi().RecNo(), 2);
        QCOMPARE(sindi().State(), dsBrowse);
        sindi().Last();
        QCoreApplication::processEvents();
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(sindi().State(), dsBrowse);
        QCOMPARE(sindi().RecNo(), total);
        QCOMPARE(sindi().RecordCount(), total);
        // Tab in the last column of the last row is dropped: the cell stays.
        const int ultima = g->Columns().Count() - 1;
        g->setCurrentIndex(g->model()->index(total - 1, ultima));
        QCoreApplication::processEvents();
        // Sent to whatever holds the focus, because a cell being edited hands it to an editor and
        // the grid itself would not get the key.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(sindi().State(), dsBrowse);
        QCOMPARE(sindi().RecordCount(), total);
        QCOMPARE(g->currentIndex().row(), total - 1);
        QCOMPARE(g->currentIndex().column(), ultima);

        // With the right the grid starts a new row past the last one.
        gStPermAdicionar = QStringLiteral("S");
        g->setCurrentIndex(g->model()->index(total - 1, columnOf("RMT_SIND")));
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(sindi().State(), dsInsert);
        sindi().Cancel();
    }

    // A field whose Tag is 1 gets its typed letters in upper case, for a to z alone. Typing b, ñ,
    // é, a, z must give BñéAZ: b, a and z are raised, while ñ and é pass unchanged.
    void upperCaseColumnTakesOnlyAToZ()
    {
        tablaDeUniones("CIU_SIND");
        QVERIFY(sindi().Locate(QStringLiteral("RMT_SIND"), Variant(901)));
        TZeltaDBgrid *g = form().DBGFrm;
        QCoreApplication::processEvents();
        // Locate() moved the record, and the grid's current row follows it. Here the row is kept
        // and the column is set back to the city.
        g->setCurrentIndex(g->model()->index(g->currentIndex().row(), columnOf("CIU_SIND")));
        TField &ciudad = sindi().FieldByName(QStringLiteral("CIU_SIND"));
        ciudad.SetTag(1);
        QWidget *editor = QApplication::focusWidget();
        auto *edit = qobject_cast<QLineEdit *>(editor);
        // Without an editor in the cell, the first key on the grid opens one and starts its text.
        // With one already open, the old text is selected so that b replaces it. Either way the
        // cell then holds just that letter.
        if (!edit) {
            QTest::keyClick(g, 'b');
            edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        } else {
            edit->selectAll();
            QTest::keyClick(edit, 'b');
        }
        QVERIFY2(edit, "no editor in the cell");
        for (const QChar ch : QStringLiteral("ñéa")) {
            // These events carry the letter as text with an unknown key code, so the column's rule
            // has to go by the text.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
        }
        QTest::keyClick(edit, 'z');
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
        // Cleared before the comparison, so a failure there does not leave the column in upper
        // case for later slots.
        ciudad.SetTag(0);
        QCOMPARE(ciudad.AsString(), QStringLiteral("BñéAZ"));
        sindi().Cancel();
    }

    void popupEntrySelectsItsColumn()
    {
        tablaDeUniones();
        QAction *ciudad = form().PpMGrilla->findChild<QAction *>(QStringLiteral("Columna_Ciudad"));
        QVERIFY(ciudad);
        QCOMPARE(ciudad->text(), QStringLiteral("Ciudad"));
        // The entries follow the colour commands and a separator, titles in order.
        QStringList entradas;
        // Turns true at the first separator and stays so; the colour commands before it are left
        // out of the list.
        bool columnas = false;
        for (QAction *a : form().PpMGrilla->actions()) {
            if (a->isSeparator())
                columnas = true;
            else if (columnas)
                entradas << a->text();
        }
        // TitulosGrilla() gives the titles in its own order, so they are sorted with QString's
        // plain comparison before they are matched against the menu.
        QStringList ordenados = form().TitulosGrilla();
        std::sort(ordenados.begin(), ordenados.end());
        QCOMPARE(entradas, ordenados);
        form().PpMGrilla->popup(form().DBGFrm->viewport()->mapToGlobal(QPoint(40, 30)));
        grab(&form(), QStringLiteral("grilla-popup-columnas"), form().PpMGrilla);
        form().PpMGrilla->hide();
        ciudad->trigger();
        QCOMPARE(form().DBGFrm->SelectedIndex(), columnOf("CIU_SIND"));
    }

    // --- column sum -------------------------------------------------------------------------------

    void columnSumOfANumberAndRefusalOfText()
    {
        tablaDeUniones("RMT_SIND");
        // Company 1 holds union 1 and 901 to 905, which add up to 4516. The expected text goes
        // through the same FormatFloat mask as the screen's, so the check does not depend on the
        // separators in force.
        const double esperado = scalar(QStringLiteral("SELECT SUM(RMT_SIND) FROM BP_SINDI WHERE COD_EMPR = 1")).toDouble();
        {
            ScopedScriptedPrompt prompt;
            prompt->expectMessage(mbOK, QStringLiteral("Código : "));
            form().SumatoriaColumna1->trigger();
            QCOMPARE(prompt->records().size(), 1);
            QCOMPARE(prompt->last().text, QStringLiteral("Código : ") + FormatFloat(QStringLiteral("#,###.##"), esperado));
        }
        // A text column is refused with the message the user reads.
        form().DBGFrm->SetSelectedIndex(columnOf("TIP_ENTI"));
        {
            CapturedErrors errores;
            form().SumatoriaColumna1->trigger();
            QCOMPARE(errores.messages, QStringList{QStringLiteral("Funcionalidad No Aplica Para Este Tipo de Dato!!!")});
        }
        // A calculated column is left alone.
        if (columnOf("DtfNmbEntid") >= 0) {
            form().DBGFrm->SetSelectedIndex(columnOf("DtfNmbEntid"));
            ScopedScriptedPrompt prompt;
            CapturedErrors errores;
            form().SumatoriaColumna1->trigger();
            QVERIFY(errores.messages.isEmpty());
            QCOMPARE(prompt->records().size(), 0);
        }
        // The field of a data-aware edit of the record panel.
        form().SpeedButton1->click();
        // With the focus in a data-aware edit, the sum takes that edit's field instead of the
        // grid's selected column.
        form().DBECOD_ENTI->setFocus();
        const double entidades = scalar(QStringLiteral("SELECT SUM(COD_ENTI) FROM BP_SINDI WHERE COD_EMPR = 1")).toDouble();
        {
            ScopedScriptedPrompt prompt;
            prompt->expectMessage(mbOK, QStringLiteral("Código Entidad : "));
            form().SumatoriaColumna1->trigger();
            QCOMPARE(prompt->records().size(), 1);
            QCOMPARE(prompt->last().text,
                     QStringLiteral("Código Entidad : ") + FormatFloat(QStringLiteral("#,###.##"), entidades));
        }
        // Nothing to sum on an empty query.
        form().DBQbe1->Kquery(QStringLiteral(" AND 1=0"));
        {
            ScopedScriptedPrompt prompt;
            form().SumatoriaColumna1->trigger();
            QCOMPARE(prompt->records().size(), 0);
        }
    }

    // --- saved filters ------------------------------------------------------------------------

    void savedFiltersFromTheScreensFiles()
    {
        TFrmBpSindi &f = form();
        // No folder yet: the drop-down is empty.
        QCOMPARE(entradasFiltro(), QStringList());
        f.PpFiltro->hide();

        // What follows the first equals sign is the criterion: SIN becomes TIP_ENTI='SIN', and
        // >900 keeps its operator as RMT_SIND>900. FEC_CONS still holds the bare date mask and
        // adds no condition. The order entry "RMT_SIND - DESC" turns into ORDER BY RMT_SIND DESC.
        escribirConsulta(QStringLiteral("Entidad SIN.zqb"),
                         "[SQL]\nTIP_ENTI=SIN\nRMT_SIND=>900\nFEC_CONS=yyyy-mm-dd\n[ORDER]\n0=RMT_SIND - DESC\n");
        escribirConsulta(QStringLiteral("De 903 a 905.zqb"), "[SQL]\nRMT_SIND=BETWEEN 903 AND 905\n");
        escribirConsulta(QStringLiteral("Campo ajeno.zqb"), "[SQL]\nXYZ_ABCD=3\n");
        escribirConsulta(QStringLiteral("Solo orden.zqb"), "[SQL]\nFEC_CONS=yyyy-mm-dd\n[ORDER]\n0=RMT_SIND - DESC\n");
        escribirConsulta(QStringLiteral("notas.txt"), "[SQL]\nRMT_SIND=1\n");
        // The captions are the file names without .zqb, in alphabetical order, and the .txt file
        // is passed over.
        QCOMPARE(entradasFiltro(), (QStringList{"Campo ajeno", "De 903 a 905", "Entidad SIN", "Solo orden"}));
        grab(&f, QStringLiteral("filtros-guardados"), f.PpFiltro);

        // The base query begins its WHERE clause with the company condition.
        const QString base = gStSqlBase;
        QCOMPARE(base, QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = 1 AND 1=0\r\n"));
        // The saved criteria take the place of what follows the company condition in the base
        // query. Its "AND 1=0" has to vanish, or no filter would ever find a row.
        entradaFiltro(QStringLiteral("Entidad SIN"))->trigger();
        f.PpFiltro->hide();
        QCOMPARE(sindi().CommandText(), QStringLiteral("SELECT * FROM BP_SINDI  Where cod_empr = 1 and TIP_ENTI='SIN' "
                                                       "and RMT_SIND>900 ORDER BY RMT_SIND DESC\r\n"));
        QVERIFY(sindi().Active());
        QCOMPARE(numeros(), (QList<int>{905, 904, 903, 902, 901}));
        QCOMPARE(f.Panel4->text(), QStringLiteral("5"));

        // A base query with a condition of its own before the company's keeps it.
        gStSqlBase = QStringLiteral("SELECT * FROM BP_SINDI WHERE CIU_SIND = 'Cali' AND COD_EMPR = 1");
        entradasFiltro();
        entradaFiltro(QStringLiteral("De 903 a 905"))->trigger();
        f.PpFiltro->hide();
        QCOMPARE(sindi().CommandText(), QStringLiteral("SELECT * FROM BP_SINDI WHERE CIU_SIND = 'Cali' AND   cod_empr "
                                                       "= 1 and RMT_SIND BETWEEN 903 AND 905 \r\n"));
        QCOMPARE(numeros(), (QList<int>{903, 904, 905}));
        // The base query is a global that the later filters build on, so the altered one must not
        // outlive this check.
        gStSqlBase = base;

        // Without criteria the current company's unions only, in the saved order.
        entradasFiltro();
        entradaFiltro(QStringLiteral("Solo orden"))->trigger();
        f.PpFiltro->hide();
        // The five added unions and the demo one, highest first. Company 2's 903 would show as a
        // second 903 if the company condition were lost.
        QCOMPARE(numeros(), (QList<int>{905, 904, 903, 902, 901, 1}));
        for (sindi().First(); !sindi().Eof(); sindi().Next())
            QCOMPARE(sindi().FieldByName(QStringLiteral("COD_EMPR")).AsInteger(), 1);

        // A criterion on a field the screen does not have ends the run.
        entradasFiltro();
        {
            CapturedErrors errores;
            entradaFiltro(QStringLiteral("Campo ajeno"))->trigger();
            f.PpFiltro->hide();
            QCOMPARE(errores.messages.size(), 1);
            QVERIFY2(errores.messages[0].contains(QStringLiteral("XYZ_ABCD")), qPrintable(errores.messages[0]));
        }
        // The refused run leaves the dataset closed. The plain query after it opens it again for
        // the next slot.
        QVERIFY(!sindi().Active());
        f.DBQbe1->Kquery(QString());
    }

    // --- audit-date filter ------------------------------------------------------------------------

    void auditDateFilterSelectsTheStampedDays_data()
    {
        // The column names must match the QFETCH names in the test itself. A range covers whole
        // days, the last one included, so equal dates select one full day.
        QTest::addColumn<QString>("desde");
        QTest::addColumn<QString>("hasta");
        QTest::addColumn<QList<int>>("unions");
        QTest::newRow("two days, rows just before and after left out")
            << "2024-03-01" << "2024-03-02" << QList<int>{902, 903, 904};
        QTest::newRow("one day, midnight to midnight") << "2024-03-01" << "2024-03-01" << QList<int>{902, 903};
        QTest::newRow("the leap day's last second") << "2024-02-29" << "2024-02-29" << QList<int>{901};
        QTest::newRow("the demo union's day") << "2024-01-15" << "2024-01-15" << QList<int>{1};
        QTest::newRow("nothing stamped") << "2023-05-01" << "2023-05-31" << QList<int>{};
    }

    void auditDateFilterSelectsTheStampedDays()
    {
        QFETCH(QString, desde);
        QFETCH(QString, hasta);
        QFETCH(QList<int>, unions);
        TFrmBpSindi &f = form();
        // Starts each data row from the full list, so a row cannot pass on the result of the one
        // before.
        f.DBQbe1->Kquery(QString());
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.SpFiltroFecha->click();
        QVERIFY(f.PnlFecFilt->isVisible());
        const QString hoy = DateToStr(QDate::currentDate());
        QCOMPARE(f.EdtFecIfil->text(), hoy);
        QCOMPARE(f.EdtFecFfil->text(), hoy);
        // Letters are dropped, the format's separator is taken.
        teclearFecha(f.EdtFecIfil, desde.left(4) + QStringLiteral("x") + desde.mid(4));
        // The text typed was "2024x-03-01". The x is refused and both hyphens are kept, leaving
        // the date as given.
        QCOMPARE(f.EdtFecIfil->text(), desde);
        teclearFecha(f.EdtFecFfil, hasta);
        grab(&f, QStringLiteral("filtro-fecha-auditoria"));
        f.SpFecFiltr->click();
        QVERIFY(f.PnlFecFilt->isHidden());
        QVERIFY(sindi().Active());
        // The upper bound is the midnight after the last day and is left out: with 2 March as the
        // end, 904 at 23:59:59 is in and 905 at 3 March 00:00:00 is not. Company 2's 903, stamped
        // at noon on 1 March, would appear as a second 903 without the company parameter.
        QCOMPARE(numeros(), unions);
        // The dates and the company travel as parameters.
        const QString texto = sindi().CommandText();
        QCOMPARE(texto, QStringLiteral("SELECT * FROM BP_SINDI  WHERE COD_EMPR = :P_COD_EMPR AND ACT_HORA >= "
                                       ":P_FEC_INIC AND ACT_HORA < :P_FEC_FINA ORDER BY ACT_HORA\r\n"));
        QCOMPARE(sindi().ParamByName(QStringLiteral("P_COD_EMPR")).AsInteger(), 1);
        QCOMPARE(sindi().ParamByName(QStringLiteral("P_FEC_FINA")).DataType(), TFieldType::ftDateTime);
    }

    void columnSumOverTheAuditDateFilter()
    {
        // The sum runs over the filtered query, with its parameters.
        TFrmBpSindi &f = form();
        f.SpFiltroFecha->click();
        teclearFecha(f.EdtFecIfil, QStringLiteral("2024-03-01"));
        teclearFecha(f.EdtFecFfil, QStringLiteral("2024-03-02"));
        f.SpFecFiltr->click();
        QCOMPARE(numeros(), (QList<int>{902, 903, 904}));
        if (f.ScBFrm->isVisible())
            f.SpeedButton1->click();
        // The focus goes to the grid so that the sum takes its selected column; a focused edit
        // would decide the field instead.
        f.DBGFrm->setFocus();
        f.DBGFrm->SetSelectedIndex(columnOf("RMT_SIND"));
        {
            ScopedScriptedPrompt prompt;
            prompt->expectMessage(mbOK, QStringLiteral("Código : "));
            f.SumatoriaColumna1->trigger();
            QCOMPARE(prompt->records().size(), 1);
            // 902 + 903 + 904 = 2709. A sum over the unfiltered company would give 4516.
            QCOMPARE(prompt->last().text, QStringLiteral("Código : ") + FormatFloat(QStringLiteral("#,###.##"), 2709));
        }
        // None of them has a workflow case: the sum is null and nothing is shown.
        if (columnOf("CAS_CONT") >= 0) {
            f.DBGFrm->SetSelectedIndex(columnOf("CAS_CONT"));
            ScopedScriptedPrompt prompt;
            f.SumatoriaColumna1->trigger();
            QCOMPARE(prompt->records().size(), 0);
        }
    }

    // Goes through three refusals: dates in the wrong order, an impossible date on applying, and
    // one on leaving the field. The panel has to stay open after each, and the last two must put
    // the focus back in the faulty field.
    void auditDateErrorsKeepThePanelOpen()
    {
        TFrmBpSindi &f = form();
        f.DBQbe1->Kquery(QString());
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.SpFiltroFecha->click();
        {
            CapturedErrors errores;
            teclearFecha(f.EdtFecIfil, QStringLiteral("2024-03-02"));
            teclearFecha(f.EdtFecFfil, QStringLiteral("2024-03-01"));
            f.SpFecFiltr->click();
            QCOMPARE(errores.messages, QStringList{QStringLiteral("Fechas de Auditoria inconsistentes: La fecha "
                                                                   "inicial no puede ser mayor a la final")});
        }
        QVERIFY(f.PnlFecFilt->isVisible());
        {
            CapturedErrors errores;
            // Set directly, so the impossible month and day are first judged when the filter is
            // applied.
            f.EdtFecIfil->setText(QStringLiteral("2024-13-45"));
            f.SpFecFiltr->click();
            QCOMPARE(errores.messages, QStringList{QStringLiteral("Formato de Fecha no válido")});
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.EdtFecIfil));
        }
        // Leaving a field that holds no date brings the focus back to it.
        {
            CapturedErrors errores;
            f.EdtFecIfil->setFocus();
            // 2024 is a leap year, yet February ends on the 29th, so this is well-formed text that
            // is no date.
            f.EdtFecIfil->setText(QStringLiteral("2024-02-30"));
            f.EdtFecFfil->setFocus(Qt::TabFocusReason);
            // The check is retried while events run, because the error may arrive after the focus
            // change returns. This message ends in "Válido" with a capital, unlike the one given
            // on applying, so the two texts are not interchangeable.
            QTRY_COMPARE(errores.messages, QStringList{QStringLiteral("Formato de Fecha no Válido")});
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.EdtFecIfil));
        }
        QVERIFY(f.PnlFecFilt->isVisible());
        QVERIFY(sindi().Active());
        // Two valid dates let the panel close, so the form is not left with a faulty field that
        // would raise its error again at the next focus change.
        f.EdtFecIfil->setText(DateToStr(QDate::currentDate()));
        f.EdtFecFfil->setText(DateToStr(QDate::currentDate()));
        f.SpFecFiltr->click();
        QVERIFY(f.PnlFecFilt->isHidden());
    }
};
