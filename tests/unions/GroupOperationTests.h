/*
 * Drives the unions screen through its menu actions and then checks the stored rows over a second
 * database connection, so the screen's own data is not taken as proof. A screen test selects
 * unions through the query form, queues the expected prompts and, for an update, schedules code
 * that will work the dialog, and then triggers the action, which blocks until the run ends. Those
 * preparations therefore have to come before the trigger. Errors that reach the application's
 * handler gather in one shared list, which a test must empty if it expects them, because the
 * clean-up fails on leftovers.
 */
#pragma once
// The master form's group delete and group update on the unions screen, one
// body for each engine: tst_groupoperations.cpp on the embedded SQLite file,
// tst_pg_groupoperations.cpp with the server on PostgreSQL. The screen is
// started by the module's load on the local server component. Each test
// starts from the same fixture: unions 901 to 905 of company 1 in the city
// "Cali", union 905 with a row in every detail table, and unions 903 and 905
// of company 2 (905 with its details too); plain SQL reads what reached the
// database.

#include "ScriptedPrompt.h"
#include "DemoDatabase.h"
#include "DemoLogin.h"

#include "dialogs/UGnUpdate.h"
#include "framework/NotesButton.h"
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
#include "unions/UBpSindi.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <memory>

class GroupOperationTests : public QObject {
    Q_OBJECT
public:
    explicit GroupOperationTests(bool postgres) : m_pg(postgres) {}

private:
    // Chooses the engine for the database, the check connection, the clock query and the picture
    // names. The test bodies themselves do not branch on it.
    bool m_pg;
    // Created before the module loads and released last in cleanupTestCase, after the screen is
    // unloaded and the check connection is closed.
    std::unique_ptr<DemoDatabase> m_demo;
    // Connection for fixture and checks. Changes made through it also play the part of another
    // user, since the screen does not learn of them.
    QSqlDatabase m_check;
    QStringList m_errores;   // errors that reached the application's handler
    TExceptionEvent m_handlerAnterior;

    // Besides the order, the list fixes what the delete test inspects: a detail table added to the
    // fixture belongs here too, ahead of the tables it refers to. It needs COD_EMPR and RMT_SIND
    // columns, because init() and filas() filter on them.
    static const QStringList &tablasDeSindicato()
    {
        // Rows that name others first, so that no reference blocks a delete.
        static const QStringList t{"BP_SINDO", "BP_SINDL", "BP_SINDN", "BP_SINDE", "BP_SINDV",
                                   "BP_SINDA", "BP_SINDC", "BP_SINDS", "BP_SINDR", "BP_SINDI"};
        return t;
    }

    // The text is run as it stands, so callers write quotes around text values themselves.
    QSqlQuery sql(const QString &text) { return ServerSql::run(m_check, text); }
    // Without a row the result is an invalid QVariant, and a NULL also converts to 0 or an empty
    // string. Callers rely on this to treat "nothing found" as 0 or empty.
    QVariant scalar(const QString &text)
    {
        QSqlQuery q = sql(text);
        return q.next() ? q.value(0) : QVariant();
    }
    int filas(const QString &tabla, int empresa, int sindicato)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EMPR = %2 AND RMT_SIND = %3")
                          .arg(tabla).arg(empresa).arg(sindicato))
            .toInt();
    }
    // Company 1 only, in union order. A missing union shortens the list, so comparing it with five
    // names also proves that all five rows are still there.
    QStringList ciudades()
    {
        QStringList out;
        QSqlQuery q = sql(QStringLiteral("SELECT CIU_SIND FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND BETWEEN 901 "
                                         "AND 905 ORDER BY RMT_SIND"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // The time comes from the database and not from the test process, in local time and whole
    // seconds, so that it can be compared with the stamps in ACT_HORA and FEC_LOGB. The two
    // engines return different types, which fromDb turns into one.
    QDateTime ahora()
    {
        return SqlDialect::fromDb(scalar(m_pg ? QStringLiteral("SELECT LOCALTIMESTAMP(0)")
                                              : QStringLiteral("SELECT datetime('now', 'localtime')")),
                                  ColType::DateTime)
            .toDateTime();
    }
    // Highest log key so far. Tests keep it before acting and then read rows with a greater
    // RMT_LOGB, so entries of earlier tests do not count. On an empty log MAX gives NULL, which
    // becomes 0, and every positive key is then new.
    int ultimoLog() { return scalar(QStringLiteral("SELECT MAX(RMT_LOGB) FROM GN_LOGBO")).toInt(); }

    // Dereferences the cast without a check; initTestCase() has verified that the form exists and
    // has this type. It may not be called after Module::Unload().
    static TFrmBpSindi &form() { return *qobject_cast<TFrmBpSindi *>(Module::FrmBpSindi()); }
    static SClientDataSet &sindi() { return form().Dtm.QryBpSindi; }
    // The condition begins with AND because it continues a WHERE clause. A failed QVERIFY here
    // marks the test as failed but returns from this helper alone, so the calling test still runs
    // on.
    static void seleccionar(const QString &condicion)
    {
        form().DBQbe1->Kquery(condicion);
        QVERIFY(sindi().Active());
    }

    // Writes one union and, on request, one row in each of its nine detail tables. The old stamp
    // and the state 'A' are fixed so that an update, which sets the current time and 'M', can be
    // told apart from the fixture.
    void sembrar(int empresa, int sindicato, bool conDetalle)
    {
        const QString audit = QStringLiteral("ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND");
        const QString head = QStringLiteral("'ADMIN', '2024-05-02 09:00:00', 'A', %1, %2").arg(empresa).arg(sindicato);
        // Puts the five shared columns in front of the table's own, so a call passes just what is
        // specific to its table. The order of names in audit must match the order of values in
        // head.
        auto insert = [&](const char *table, const char *columns, const QString &values) {
            sql(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, %5)")
                    .arg(QLatin1String(table), audit, QLatin1String(columns), head, values));
        };
        // The entity code follows from the number: 901 gives 11 and 905 gives 15. None of them is
        // 7 or 0, the values the tests later look for in COD_ENTI.
        insert("BP_SINDI", "TIP_ENTI, COD_ENTI, DIR_SIND, CIU_SIND",
               QStringLiteral("'SIN', %1, 'Calle 1', 'Cali'").arg(sindicato - 890));
        if (!conDetalle)
            return;
        // The rows name real employees, contracts and tree nodes of the
        // company: the database keeps those references whole.
        QSqlQuery empleados = sql(QStringLiteral("SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = %1 AND NRO_CONT = '1' "
                                                 "ORDER BY COD_EMPL").arg(empresa));
        // Two different employees are needed: the first goes into BP_SINDA and BP_SINDN, the
        // second into BP_SINDE.
        QVERIFY(empleados.next());
        const QString primero = empleados.value(0).toString();
        QVERIFY(empleados.next());
        const QString segundo = empleados.value(0).toString();
        const QString nodo = scalar(QStringLiteral("SELECT MIN(RMT_ANIV) FROM GN_ANIVE WHERE COD_EMPR = %1 AND "
                                                   "COD_ARBO = 1 AND IDE_ARBO = 'OR'").arg(empresa)).toString();
        // MIN returns a row even when no node matches, but with NULL in it, so the missing node
        // shows up as an empty string.
        QVERIFY(!nodo.isEmpty());
        // From here on the order matters, as rows that are referred to come first: the region
        // before BP_SINDS and BP_SINDA, the post and the term before BP_SINDN and BP_SINDE. The
        // number 1 in RMT_REGI, RMT_CARG and RMT_VIGE ties them together.
        insert("BP_SINDO", "SIN_OBJE", QStringLiteral("'Objetivos'"));
        insert("BP_SINDL", "SIN_LOGO", QStringLiteral("NULL"));
        insert("BP_SINDR", "RMT_REGI, NOM_REGI", QStringLiteral("1, 'Regional Norte'"));
        insert("BP_SINDS", "RMT_REGI, COD_ARBO, IDE_ARBO, RMT_NIVE", QStringLiteral("1, 1, 'OR', %1").arg(nodo));
        insert("BP_SINDA", "RMT_REGI, COD_EMPL, NRO_CONT, EST_VIGE", QStringLiteral("1, %1, '1', 'A'").arg(primero));
        insert("BP_SINDC", "RMT_CARG, NOM_CARG", QStringLiteral("1, 'Presidente'"));
        insert("BP_SINDV", "RMT_VIGE, FEC_INIC, FEC_FINA, EST_VIGE", QStringLiteral("1, '2023-01-01', '2026-12-31', 'A'"));
        insert("BP_SINDN", "RMT_VIGE, COD_EMPL, RMT_CARG, MAN_FUER, FEC_NOMB, RES_NOMB, FEC_POSE, RES_POSE",
               QStringLiteral("1, %1, 1, 'S', '2023-01-02', 'Acta 1', '2023-01-03', 'Res 1'").arg(primero));
        insert("BP_SINDE", "RMT_VIGE, RMT_REGI, COD_EMPL, RMT_CARG, MAN_FUER", QStringLiteral("1, 1, %1, 1, 'S'").arg(segundo));
    }

    // Runs `drive` on the group-update dialog once it is shown modally.
    static void alDialogo(std::function<void(TFrmGnUpdate &)> drive)
    {
        // Counter and function live on the heap because the timer calls come after alDialogo() has
        // returned.
        auto intentos = std::make_shared<int>(0);
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [intentos, poll, drive] {
            if (auto *d = qobject_cast<TFrmGnUpdate *>(QApplication::activeModalWidget())) {
                drive(*d);
                // The driver is expected to close the dialog itself. If it does not, for instance
                // because a check in it failed and returned early, rejecting the dialog ends its
                // modal loop; otherwise the trigger call would never come back and the whole run
                // would hang.
                if (d->isVisible()) {
                    QTest::qFail("the group-update dialog is still open", __FILE__, __LINE__);
                    d->reject();
                }
                return;
            }
            // With 10 ms between tries, 300 tries give the dialog about three seconds to open
            // before the test is failed.
            if (++(*intentos) > 300) {
                QTest::qFail("the group-update dialog did not open", __FILE__, __LINE__);
                return;
            }
            QTimer::singleShot(10, *poll);
        };
        // Nothing runs yet: the timer fires once an event loop turns, which is normally the
        // dialog's own modal loop. So call alDialogo() before the action is triggered, as the
        // trigger does not return while the dialog is open.
        QTimer::singleShot(0, *poll);
    }
    // Types a value into the field's cell as the user does.
    static void teclear(TFrmGnUpdate &d, const QString &campo, const QString &valor)
    {
        QTableWidget *g = d.StrngGrdUpdate;
        // Column 1 holds the field name and column 3 the value to be typed. The row is searched by
        // name, so the tests do not depend on the order of the fields in the grid.
        for (int r = 0; r < g->rowCount(); ++r) {
            if (g->item(r, 1)->text() != campo)
                continue;
            g->setFocus();
            g->setCurrentCell(r, 3);
            // Gives the grid the chance to open an editor by itself for the new current cell and
            // to close the one of the cell before.
            QCoreApplication::processEvents();
            // The cell's editor: the one shown (a closed one waits hidden for its deletion).
            const auto abierto = [g] {
                for (QLineEdit *e : g->viewport()->findChildren<QLineEdit *>())
                    if (e->isVisible())
                        return e;
                return static_cast<QLineEdit *>(nullptr);
            };
            // Opened by hand only when the selection has not already done so, since asking for a
            // second editor on the same cell would fail.
            if (!abierto())
                g->editItem(g->item(r, 3));
            QLineEdit *editor = abierto();
            QVERIFY(editor);
            // Typing then replaces what the cell held instead of adding to it. No Enter follows:
            // the text is still in the open editor on return, so clicking BtnSi directly
            // afterwards also tests a value whose editing was not finished.
            editor->selectAll();
            QTest::keyClicks(editor, valor);
            return;
        }
        QFAIL(qPrintable(QStringLiteral("no row for %1 in the dialog").arg(campo)));
    }
    // Saves a picture only if ZELTA_SCREENSHOT_DIR is set and otherwise returns a null string, so
    // ordinary runs write no files. The suffix keeps the two engines from overwriting each other's
    // pictures.
    QString grab(QWidget *w, const QString &name)
    {
        const QString dir = qEnvironmentVariable("ZELTA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return QString();
        QCoreApplication::processEvents();
        const QString path = QDir(dir).filePath(name + (m_pg ? QStringLiteral("-pg.png") : QStringLiteral(".png")));
        w->grab().save(path);
        return path;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase leaves out all the tests of the class, so a machine without a
        // PostgreSQL server does not report failures.
        if (m_pg && !DemoDatabase::postgresReady())
            QSKIP(DemoDatabase::kSkipMessage);
        m_demo = std::make_unique<DemoDatabase>(m_pg, QStringLiteral("zt_groupops"));
        Application().clearTermination();
        ClearSessionValues();
        ResetFormatSettings();
        const TLoadArguments a = DemoLogin::ScreenArguments();
        QVERIFY(Module::Load(a) != 0);
        QVERIFY(qobject_cast<TFrmBpSindi *>(Module::FrmBpSindi()));
        m_check = m_pg ? Database::openPostgres(m_demo->url()) : Database::openEmbedded();
        QVERIFY(m_check.isOpen());
        form().resize(1150, 720);
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
        // From here errors are collected instead of going to the previous handler. The new handler
        // captures this object, so the old one has to be put back before the object goes away.
        m_handlerAnterior = Application().OnException;
        Application().OnException = [this](QObject *, const Exception &e) { m_errores << e.message(); };
    }

    void cleanupTestCase()
    {
        Application().OnException = m_handlerAnterior;
        Module::Unload();
        // Set-up may have ended before the connection was opened, by a skip or a failed check. An
        // open one is closed before the database it belongs to is released.
        if (m_check.isOpen())
            Database::close(m_check);
        m_demo.reset();
    }

    // Runs before each test and each data row, so what one test changed or deleted cannot reach
    // the next.
    void init()
    {
        // There is no filter on the company, so the rows of companies 1 and 2 both go.
        for (const QString &t : tablasDeSindicato())
            sql(QStringLiteral("DELETE FROM %1 WHERE RMT_SIND BETWEEN 901 AND 905").arg(t));
        for (int n = 901; n <= 905; ++n)
            sembrar(1, n, n == 905);
        // Company 2 gets the same numbers on purpose: a statement that filtered on RMT_SIND alone
        // would hit these rows, and the tests would see it.
        sembrar(2, 903, false);
        sembrar(2, 905, true);
        // The rights are global values, and eachEntryChecksItsRight() leaves one of them at "N".
        gStPermBorrar = gStPermModificar = QStringLiteral("S");
        m_errores.clear();
    }

    void cleanup()
    {
        // Lets queued events run first, so that an error raised late still counts against the test
        // that caused it.
        QCoreApplication::processEvents();
        QVERIFY2(m_errores.isEmpty(), qPrintable(m_errores.join(QLatin1Char('\n'))));
        // An edit left open by a failed test is dropped here; the dataset is shared by all the
        // tests.
        if (sindi().Active() && (sindi().State() == dsEdit || sindi().State() == dsInsert))
            sindi().Cancel();
    }

    // --- rights and refusals -------------------------------------------------------------

    void eachEntryChecksItsRight_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<bool>("borrado");   // the delete right is taken away, else the modify right
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<bool>("conTitulo"); // a message box captioned with the screen's title
        QTest::newRow("delete record by record") << "LogRegistro1" << true << "Usuario No Tiene Permiso De Borrado"
                                                 << false;
        QTest::newRow("delete whole query") << "LogGeneral1" << true << "Usuario No Tiene Permiso De Borrado" << true;
        QTest::newRow("update record by record")
            << "LogRegistro2" << false << "Usuario No Tiene Permiso De Actualización en Grupo" << true;
        QTest::newRow("update whole query")
            << "LogGeneral2" << false << "Usuario No Tiene Permiso De Actualización en Grupo" << true;
    }
    void eachEntryChecksItsRight()
    {
        QFETCH(QString, entrada);
        QFETCH(bool, borrado);
        QFETCH(QString, mensaje);
        QFETCH(bool, conTitulo);
        // The query runs while both rights are still granted, so the refusal below can come only
        // from the action itself.
        seleccionar(QStringLiteral(" AND RMT_SIND BETWEEN 901 AND 905"));
        (borrado ? gStPermBorrar : gStPermModificar) = QStringLiteral("N");
        {
            ScopedScriptedPrompt prompt;
            prompt->expectMessage(mbOK, mensaje);
            form().findChild<QAction *>(entrada)->trigger();
            QCOMPARE(prompt->last().text, mensaje);
            QCOMPARE(prompt->last().type, TMsgDlgType::Warning);
            QCOMPARE(prompt->last().caption, conTitulo ? form().NotasZelta->TituloForma : QString());
        }
        QCOMPARE(ciudades(), QStringList(5, QStringLiteral("Cali")));
        QCOMPARE(filas(QStringLiteral("BP_SINDI"), 1, 905), 1);
        QVERIFY(sindi().Active());
    }

    // A query over two tables: the whole-query delete refuses it, the
    // record-by-record update answers as without the right.
    void queryOverTwoTables()
    {
        seleccionar(QStringLiteral(" AND RMT_SIND BETWEEN 901 AND 905"));
        // Kept to be put back at the end, because the dataset outlives this test.
        const QString propia = sindi().CommandText();
        sindi().SetCommandText(QStringLiteral("SELECT A.* FROM BP_SINDI A, BP_SINDA B WHERE A.COD_EMPR = 1 AND "
                                              "A.RMT_SIND = B.RMT_SIND"));
        {
            ScopedScriptedPrompt prompt;
            form().LogGeneral1->trigger();
            // This refusal arrives as an exception in the handler and not as a prompt. The list is
            // emptied so that cleanup() does not report the expected error.
            QCOMPARE(m_errores, QStringList{QStringLiteral("La consulta principal debe ser de una única tabla.")});
            m_errores.clear();
            // init() has granted the modify right, so this answer is due to the two tables in the
            // query.
            prompt->expectMessage(mbOK, QStringLiteral("Usuario No Tiene Permiso De Actualización en Grupo"));
            form().LogRegistro2->trigger();
        }
        sindi().SetCommandText(propia);
        QCOMPARE(filas(QStringLiteral("BP_SINDI"), 1, 905), 1);
    }

    // --- whole query ------------------------------------------------------------------

    void wholeQueryUpdateOfFiveUnions()
    {
        seleccionar(QStringLiteral(" AND RMT_SIND BETWEEN 901 AND 905"));
        QCOMPARE(sindi().RecordCount(), 5);
        const int logAntes = ultimoLog();
        const QDateTime antes = ahora();
        ScopedScriptedPrompt prompt;
        prompt->expectQuestion(mbOK, QStringLiteral("Realmente Desea Actualizar Toda La Selección?"));
        alDialogo([this](TFrmGnUpdate &d) {
            QCOMPARE(d.windowTitle(),
                     QStringLiteral("Zelta %1 - Actualización en Grupo.").arg(QDate::currentDate().year()));
            teclear(d, QStringLiteral("CIU_SIND"), QStringLiteral("Pasto"));
            teclear(d, QStringLiteral("COD_ENTI"), QStringLiteral("7"));
            // Filled in after both values were typed: the checks below require that both are still
            // saved.
            d.EdtCampos->setText(QStringLiteral("ciudad"));
            grab(&d, QStringLiteral("group-update-dialog"));
            d.BtnSi->click();
        });
        form().LogGeneral2->trigger();
        // A successful run leaves the dataset closed, which is why the results are read with SQL.
        QVERIFY(!sindi().Active());

        QCOMPARE(ciudades(), QStringList(5, QStringLiteral("Pasto")));
        QSqlQuery q = sql(QStringLiteral("SELECT COD_ENTI, ACT_USUA, ACT_ESTA, ACT_HORA FROM BP_SINDI "
                                         "WHERE COD_EMPR = 1 AND RMT_SIND BETWEEN 901 AND 905"));
        int n = 0;
        while (q.next()) {
            ++n;
            QCOMPARE(q.value(0).toInt(), 7);
            QCOMPARE(q.value(1).toString().trimmed(), QStringLiteral("ADMIN"));
            QCOMPARE(q.value(2).toString().trimmed(), QStringLiteral("M"));
            const QDateTime hora = SqlDialect::fromDb(q.value(3), ColType::DateTime).toDateTime();
            // The stamp must lie between the time read before the run and 60 seconds later; the
            // fixture's 2024 stamp falls outside.
            QVERIFY2(hora >= antes && hora <= antes.addSecs(60), qPrintable(hora.toString(Qt::ISODate)));
        }
        // Without this count the loop would pass on an empty result.
        QCOMPARE(n, 5);
        // The other company's union of the same number is not touched.
        QCOMPARE(scalar(QStringLiteral("SELECT CIU_SIND FROM BP_SINDI WHERE COD_EMPR = 2 AND RMT_SIND = 903")).toString(),
                 QStringLiteral("Cali"));

        QSqlQuery log = sql(QStringLiteral("SELECT OPE_LOGB, USU_LOGB, FEC_LOGB, TAB_LOGB, DES_LOGB FROM GN_LOGBO "
                                           "WHERE RMT_LOGB > %1").arg(logAntes));
        QVERIFY(log.next());
        QCOMPARE(log.value(0).toString(), QStringLiteral("E"));
        QCOMPARE(log.value(1).toString().trimmed(), QStringLiteral("ADMIN"));
        QVERIFY(SqlDialect::fromDb(log.value(2), ColType::DateTime).toDateTime() >= antes);
        QCOMPARE(log.value(3).toString().trimmed(), QStringLiteral("BP_SINDI"));
        const QString sentencia = log.value(4).toString();
        // COD_ENTI comes first although the city was typed first, so the statement does not follow
        // the order of typing. The number stands without quotes and the text with them, while the
        // time stays in the log as the parameter name :P_ACT_HORA.
        QVERIFY2(sentencia.startsWith(QLatin1String("Update BP_SINDI set  COD_ENTI = 7,  CIU_SIND = 'Pasto', "
                                                    "ACT_USUA = 'ADMIN', ACT_HORA = :P_ACT_HORA, ACT_ESTA = 'M' WHERE")),
                 qPrintable(sentencia));
        // One entry for the whole statement, not one for each of the five unions.
        QVERIFY(!log.next());
    }

    void wholeQueryDeleteTakesTheUnionsOwnRows()
    {
        seleccionar(QStringLiteral(" AND RMT_SIND = 905"));
        QCOMPARE(sindi().RecordCount(), 1);
        const int logAntes = ultimoLog();
        QStringList L;
        // Generated before the action runs, to be compared with the log afterwards: the two parts
        // joined by a line break and trimmed must equal DES_LOGB.
        form().GenerarSqlBorrado(L);
        QCOMPARE(L.size(), 2);
        QCOMPARE(L.at(0), QStringLiteral(" DELETE "));
        QVERIFY2(L.at(1).startsWith(QLatin1String("BP_SINDI WHERE")), qPrintable(L.at(1)));
        {
            ScopedScriptedPrompt prompt;
            prompt->expectQuestion(mbYes, QStringLiteral("Realmente Desea Borrar Toda La Selección?"));
            form().LogGeneral1->trigger();
        }
        QVERIFY(!sindi().Active());
        // The statement names BP_SINDI alone, yet the nine detail tables must be empty for this
        // union too, while company 2 keeps its one row in each.
        for (const QString &t : tablasDeSindicato()) {
            QCOMPARE(filas(t, 1, 905), 0);
            QCOMPARE(filas(t, 2, 905), 1);
        }
        QCOMPARE(filas(QStringLiteral("BP_SINDI"), 1, 904), 1);
        QSqlQuery log = sql(QStringLiteral("SELECT OPE_LOGB, TAB_LOGB, DES_LOGB FROM GN_LOGBO WHERE RMT_LOGB > %1")
                                .arg(logAntes));
        QVERIFY(log.next());
        QCOMPARE(log.value(0).toString(), QStringLiteral("D"));
        QCOMPARE(log.value(1).toString().trimmed(), QStringLiteral("BP_SINDI"));
        QCOMPARE(log.value(2).toString(), (L.join(QLatin1Char('\n')).trimmed()));
    }

    // A value the database refuses (longer than the city's 50 characters):
    // nothing changes, the server's message is shown and the screen keeps its data.
    void wholeQueryUpdateTheServerRefuses()
    {
        seleccionar(QStringLiteral(" AND RMT_SIND BETWEEN 901 AND 905"));
        const int logAntes = ultimoLog();
        ScopedScriptedPrompt prompt;
        prompt->expectQuestion(mbOK, QStringLiteral("Actualizar Toda"));
        alDialogo([](TFrmGnUpdate &d) {
            // A valid value goes along with the refused one, so that a partly applied update would
            // show up as "Nueva" in DIR_SIND.
            teclear(d, QStringLiteral("DIR_SIND"), QStringLiteral("Nueva"));
            teclear(d, QStringLiteral("CIU_SIND"), QString(60, QLatin1Char('x')));
            d.BtnSi->click();
        });
        form().LogGeneral2->trigger();
        QCOMPARE(m_errores.size(), 1);
        const QString error = m_errores.takeFirst();
        QVERIFY2(error.startsWith(QStringLiteral("No fue posible actualizar la selección: \r")), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("\rError al actualizar los Registros seleccionados: \r")), qPrintable(error));
        // The two headings above take at most 92 characters together, so a length over 120 proves
        // that the message carries further text.
        QVERIFY(error.size() > 120);
        QCOMPARE(ciudades(), QStringList(5, QStringLiteral("Cali")));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM BP_SINDI WHERE DIR_SIND = 'Nueva'")).toInt(), 0);
        QCOMPARE(ultimoLog(), logAntes);
        // Unlike after a successful update, the dataset stays open with its five records.
        QVERIFY(sindi().Active());
        QCOMPARE(sindi().RecordCount(), 5);
    }

    // The server's side of EjecutarSQL: every statement of a call or none,
    // and only rows of the session's company.
    void serverRunsAGroupCallWhole()
    {
        IAppServer &server = form().DCOMCnction.AppServer();
        // The arguments are the statements, their parameters (none here) and a text the server
        // fills in on failure. The first statement would work alone; the second names an unknown
        // column. The call must return 1 and union 903 must not keep "Tunja".
        VariantArray args{Variant(VariantArray{
                              QStringLiteral("UPDATE BP_SINDI SET CIU_SIND = 'Tunja' WHERE RMT_SIND = 903"),
                              QStringLiteral("UPDATE BP_SINDI SET CIU_SIND = 'Neiva', NO_SUCH_COLUMN = 1")}),
                          Variant(VariantArray{}), QString()};
        QCOMPARE(server.Call(QStringLiteral("EjecutarSQL"), args).toInt(), 1);
        QVERIFY(!args[2].toString().isEmpty());
        QCOMPARE(ciudades(), QStringList(5, QStringLiteral("Cali")));

        // The same first statement alone returns 0 and changes 903. It does not mention a company,
        // so company 2's 903 staying in "Cali" shows that the server narrows the update itself.
        VariantArray solo{Variant(VariantArray{
                              QStringLiteral("UPDATE BP_SINDI SET CIU_SIND = 'Tunja' WHERE RMT_SIND = 903")}),
                          Variant(VariantArray{}), QString()};
        QCOMPARE(server.Call(QStringLiteral("EjecutarSQL"), solo).toInt(), 0);
        QCOMPARE(ciudades(), (QStringList{"Cali", "Cali", "Tunja", "Cali", "Cali"}));
        QCOMPARE(scalar(QStringLiteral("SELECT CIU_SIND FROM BP_SINDI WHERE COD_EMPR = 2 AND RMT_SIND = 903")).toString(),
                 QStringLiteral("Cali"));

        // Moving a row to another company is refused. Company 2 has no union 901 in the fixture,
        // so a duplicate key cannot be the cause.
        VariantArray empresa{Variant(VariantArray{QStringLiteral("UPDATE BP_SINDI SET COD_EMPR = 2 WHERE RMT_SIND = 901")}),
                             Variant(VariantArray{}), QString()};
        QCOMPARE(server.Call(QStringLiteral("EjecutarSQL"), empresa).toInt(), 1);
        QVERIFY2(empresa[2].toString().contains(QLatin1String("COD_EMPR")), qPrintable(empresa[2].toString()));
        QCOMPARE(filas(QStringLiteral("BP_SINDI"), 1, 901), 1);
    }

    // --- the dialog's refusals --------------------------------------------------------------

    void dialogRefusesAWordForANumberAndNothing()
    {
        seleccionar(QStringLiteral(" AND RMT_SIND BETWEEN 901 AND 905"));
        ScopedScriptedPrompt prompt;
        // Only the message about the number is queued. The refusal for an empty dialog comes
        // through the error handler, and leaving with BtnNo asks nothing, so one prompt record is
        // expected in all.
        prompt->expectMessage(mbOK, QStringLiteral("Código Entidad"));
        alDialogo([this, &prompt](TFrmGnUpdate &d) {
            // Nothing typed: the dialog says so and stays.
            d.BtnSi->click();
            QCOMPARE(m_errores, QStringList{QStringLiteral("No Existen Modificaciones Para Actualizar!!!")});
            m_errores.clear();
            QVERIFY(d.isVisible());
            teclear(d, QStringLiteral("COD_ENTI"), QStringLiteral("doce"));
            d.BtnSi->click();
            QVERIFY(d.isVisible());
            QCOMPARE(prompt->last().type, TMsgDlgType::Warning);
            QVERIFY2(prompt->last().text.contains(QStringLiteral("número")), qPrintable(prompt->last().text));
            // The grid's current row is the field that was refused, so the user can correct it at
            // once.
            QCOMPARE(d.StrngGrdUpdate->item(d.StrngGrdUpdate->currentRow(), 1)->text(), QStringLiteral("COD_ENTI"));
            d.BtnNo->click();
        });
        form().LogGeneral2->trigger();
        QCOMPARE(prompt->records().size(), 1);
        QVERIFY(sindi().Active());
        // A word turned into a number without a check would be stored as 0. The fixture's codes
        // run from 11 to 15, so a 0 could come only from the dialog.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM BP_SINDI WHERE COD_EMPR = 1 AND COD_ENTI = 0")).toInt(), 0);
    }

    // --- record by record ----------------------------------------------------------------------

    // The third record was changed by someone else since the screen read it:
    // the run stops there, the first two keep their change, and the report
    // names the third with the server's message.
    void recordByRecordUpdateStopsAtTheThird()
    {
        seleccionar(QStringLiteral(" AND RMT_SIND BETWEEN 901 AND 905"));
        // The order is read from the screen and not assumed, because "the third" means the third
        // record as the run meets it.
        QList<int> orden;
        for (sindi().First(); !sindi().Eof(); sindi().Next())
            orden << sindi().FieldByName(QStringLiteral("RMT_SIND")).AsInteger();
        QCOMPARE(orden.size(), 5);
        // Made over the check connection after the screen has read its records, so the screen
        // still holds "Cali" for this union.
        sql(QStringLiteral("UPDATE BP_SINDI SET CIU_SIND = 'Otra' WHERE COD_EMPR = 1 AND RMT_SIND = %1").arg(orden[2]));
        const int logAntes = ultimoLog();

        ScopedScriptedPrompt prompt;
        prompt->expectQuestion(mbOK, QStringLiteral("Realmente Desea Actualizar Toda La Selección?"));
        prompt->expectMessage(mbOK, QStringLiteral("No se pudo actualizar el registro 3"));
        alDialogo([](TFrmGnUpdate &d) {
            teclear(d, QStringLiteral("CIU_SIND"), QStringLiteral("Tunja"));
            d.BtnSi->click();
        });
        form().LogRegistro2->trigger();
        const PromptRecord informe = prompt->last();
        QCOMPARE(informe.type, TMsgDlgType::Warning);
        QVERIFY2(informe.text.startsWith(QStringLiteral("Actualización en grupo detenida: 2 de 5 registros actualizados.")),
                 qPrintable(informe.text));
        QVERIFY2(informe.text.contains(QStringLiteral("registro 3 (Empresa = 1, Código = %1)").arg(orden[2])), qPrintable(informe.text));
        QVERIFY2(informe.text.contains(QStringLiteral("cambió o eliminó")), qPrintable(informe.text));
        // The dataset is closed here even though the run stopped halfway; the cities are therefore
        // read from the database.
        QVERIFY(!sindi().Active());

        auto ciudad = [this](int n) {
            return scalar(QStringLiteral("SELECT CIU_SIND FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = %1").arg(n))
                .toString();
        };
        QCOMPARE(ciudad(orden[0]), QStringLiteral("Tunja"));
        QCOMPARE(ciudad(orden[1]), QStringLiteral("Tunja"));
        QCOMPARE(ciudad(orden[2]), QStringLiteral("Otra"));
        QCOMPARE(ciudad(orden[3]), QStringLiteral("Cali"));
        QCOMPARE(ciudad(orden[4]), QStringLiteral("Cali"));
        // Each record went through the audit log, which writes its row before
        // the post reaches the server: the two changed and the third.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GN_LOGBO WHERE RMT_LOGB > %1 AND OPE_LOGB = 'E'")
                            .arg(logAntes)).toInt(),
                 3);

        // The report as the user sees it.
        QMessageBox caja(QMessageBox::Warning, informe.caption, informe.text, QMessageBox::Ok);
        // Shown without a modal loop, so the test goes on and takes the picture without anyone
        // having to answer.
        caja.show();
        grab(&caja, QStringLiteral("group-update-failure-report"));
    }

    // The second union was changed by someone else: the first is deleted,
    // the run stops at the second, which stays on the server and on the
    // screen, and the report names it.
    void recordByRecordDeleteStopsAtARejectedRecord()
    {
        seleccionar(QStringLiteral(" AND RMT_SIND BETWEEN 901 AND 903"));
        QList<int> orden;
        for (sindi().First(); !sindi().Eof(); sindi().Next())
            orden << sindi().FieldByName(QStringLiteral("RMT_SIND")).AsInteger();
        QCOMPARE(orden.size(), 3);
        sql(QStringLiteral("UPDATE BP_SINDI SET DIR_SIND = 'Otra' WHERE COD_EMPR = 1 AND RMT_SIND = %1").arg(orden[1]));
        ScopedScriptedPrompt prompt;
        // One question for the whole run, then one for each record reached. The run stops at the
        // second record, so the third is never asked about.
        prompt->expectQuestion(mbOK, QStringLiteral("Realmente Desea Borrar Toda La Selección ?"));
        prompt->expectQuestion(mbOK, QStringLiteral("Eliminar Registro ?"));
        prompt->expectQuestion(mbOK, QStringLiteral("Eliminar Registro ?"));
        prompt->expectMessage(mbOK, QStringLiteral("No se pudo eliminar el registro 2"));
        form().LogRegistro1->trigger();
        const QString informe = prompt->last().text;
        QVERIFY2(informe.startsWith(QLatin1String("Borrado en grupo detenido: 1 de 3 registros eliminados.")),
                 qPrintable(informe));
        QVERIFY2(informe.contains(QStringLiteral("(Empresa = 1, Código = %1)").arg(orden[1])), qPrintable(informe));
        QCOMPARE(filas(QStringLiteral("BP_SINDI"), 1, orden[0]), 0);
        QCOMPARE(filas(QStringLiteral("BP_SINDI"), 1, orden[1]), 1);
        QCOMPARE(filas(QStringLiteral("BP_SINDI"), 1, orden[2]), 1);
        QCOMPARE(sindi().RecordCount(), 2);
        // The rejected delete must not stay behind as a pending change, or a later post could send
        // it again.
        QCOMPARE(sindi().ChangeCount(), 0);
        QVERIFY(sindi().Locate(QStringLiteral("RMT_SIND"), Variant(orden[1])));
    }

    // Every delete asks "Eliminar Registro ?"; refusing the third ends the run
    // with the two deleted before it, and the report says so.
    void recordByRecordDeleteAsksForEachRecord()
    {
        seleccionar(QStringLiteral(" AND RMT_SIND BETWEEN 903 AND 905"));
        QCOMPARE(sindi().RecordCount(), 3);
        // The cursor starts on the last record; two deletions are still expected, so the run
        // cannot just go from the cursor to the end.
        sindi().Last();
        ScopedScriptedPrompt prompt;
        prompt->expectQuestion(mbOK, QStringLiteral("Realmente Desea Borrar Toda La Selección ?"));
        prompt->expectQuestion(mbOK, QStringLiteral("Eliminar Registro ?"));
        prompt->expectQuestion(mbOK, QStringLiteral("Eliminar Registro ?"));
        prompt->expectQuestion(mbCancel, QStringLiteral("Eliminar Registro ?"));
        prompt->expectMessage(mbOK, QStringLiteral("Borrado en grupo detenido por el usuario: 2 de 3 registros eliminados."));
        form().LogRegistro1->trigger();
        QCOMPARE(prompt->records().at(0).buttons, TMsgDlgButtons(mbNo | mbOK));
        QCOMPARE(sindi().RecordCount(), 1);
        // Counts what is left instead of naming a union, so the check does not depend on the order
        // in which the records were deleted.
        int quedan = 0;
        for (int n = 903; n <= 905; ++n)
            quedan += filas(QStringLiteral("BP_SINDI"), 1, n);
        QCOMPARE(quedan, 1);
        QCOMPARE(filas(QStringLiteral("BP_SINDI"), 2, 903), 1);
    }
};
