/*
 * Drives a lookup pick from the button's settings, through the dialog's list, search boxes and
 * accept button, to the values returned and the row written. The class opens the database,
 * connects and logs in once, then gives each test a new dialog. A test configures a button with
 * entidades or empleados and then takes one of two paths: it queues a driver and calls Capturar(),
 * or it calls mostrar() and works the dialog itself, ending with Terminar() where the result
 * matters. The driver has to be queued before Capturar(), which blocks in the modal loop. Tests
 * share the connection, the demo data, the company in Application().Tag, the format settings and
 * the two global permission strings.
 */
#pragma once
// The capture dialog against the local server component on the demo
// database, one body for each engine: tst_captura.cpp on the embedded SQLite
// file, tst_pg_captura.cpp with the server settings pointing at PostgreSQL.
// Lookup buttons are configured as the unions screen configures them; picks
// run through the button's entry with the modal dialog driven from a queued
// call, or step by step on a dialog shown without its modal loop.

#include "ScriptedPrompt.h"
#include "DemoDatabase.h"
#include "DemoLogin.h"
#include "controls/UZNavegador.h"
#include "controls/UZeltaDBgrid.h"
#include "controls/ZPField.h"
#include "controls/ZsCmCod.h"
#include "qbe/ZDBQBE.h"
#include "data/USDCOMConnection.h"
#include "platform/Application.h"
#include "platform/SysUtils.h"
#include "server/DemoData.h"
#include "server/LocalComponent.h"
#include "tests/qbe/QbeDialogDriver.h"
#include "unions/DBpSindi.h"
#include "unions/DLLUFORM.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

// Runs `drive` on the capture dialog once its modal loop runs; the dialog is
// cancelled if the code leaves it open.
inline void driveNextCaptura(std::function<void(TCaptura &)> drive)
{
    // The zero timer fires when an event loop next runs, so this must be called just before the
    // code that opens the dialog. The lambda keeps its own copy of drive, but locals that drive
    // captures by reference have to live until the modal loop has run.
    QTimer::singleShot(0, [drive] {
        auto *dialog = qobject_cast<TCaptura *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTest::qFail("no capture dialog is open", __FILE__, __LINE__);
            return;
        }
        drive(*dialog);
        // A failed check inside drive returns from drive alone and leaves the dialog open.
        // Rejecting it here ends the modal loop, so the test fails instead of hanging.
        if (dialog->isVisible()) {
            QTest::qFail("the capture dialog is still open after the test drove it", __FILE__, __LINE__);
            dialog->reject();
        }
    });
}

// Counts what goes to the server.
class CountingServer : public TCustomRemoteServer, public IAppServer {
public:
    // Only a reference to the inner server is kept, so that server must outlive this object.
    explicit CountingServer(TCustomRemoteServer &inner) : m_inner(inner) {}
    QStringList commands;
    // Answering with itself instead of the inner server is what routes the calls through this
    // class; the inner server is reached only from the three methods below.
    IAppServer &GetServer() override { return *this; }
    DataPacket GetRecords(const QString &provider, const QString &commandText, const ParamList &params) override
    {
        // Recorded before it is passed on, so a query the server refuses still counts. Updates and
        // method calls are forwarded without being recorded.
        commands << commandText;
        return m_inner.GetServer().GetRecords(provider, commandText, params);
    }
    ReconcileErrors ApplyUpdates(const QString &provider, const QString &commandText, const Delta &delta,
                                 int maxErrors) override
    {
        return m_inner.GetServer().ApplyUpdates(provider, commandText, delta, maxErrors);
    }
    Variant Call(const QString &method, VariantArray &args) override { return m_inner.GetServer().Call(method, args); }

private:
    TCustomRemoteServer &m_inner;
};

// Holds the test bodies for both engines. The constructor's flag decides which engine DemoDatabase
// is asked for and whether initTestCase first looks for a ready PostgreSQL; the bodies themselves
// do not branch on it.
class CapturaTests : public QObject {
    Q_OBJECT
public:
    explicit CapturaTests(bool postgres) : m_pg(postgres) {}

private:
    bool m_pg;
    // Members are destroyed in reverse order of declaration: the dialog goes before the connection
    // it reads through, and the connection before the database. cleanupTestCase keeps the same
    // order, so keep these three as they are.
    std::unique_ptr<DemoDatabase> m_demo;
    std::unique_ptr<SDCOMConnection> m_conn;
    std::unique_ptr<TCaptura> m_captura;
    TFormatSettings m_savedSettings;

    // --- the lists of the unions screen ------------------------------------------

    static QString empresa() { return QString::number(Application().Tag); }

    // The company is read from Application().Tag when the text is built, so this is of use only
    // after initTestCase has set the tag. The query is one string and not a list of lines:
    // emptyListCannotBeAccepted takes first() and replaces ('SIN') in it.
    static QStringList sqlEntidades()
    {
        return {QStringLiteral("SELECT TIP_ENTI, COD_ENTI, NOM_ENTI, OBS_ERVA FROM NM_ENTID WHERE COD_EMPR = ")
                + empresa() + QStringLiteral(" ") + QStringLiteral("  AND TIP_ENTI IN ('SIN') ")
                + QStringLiteral("  AND COD_SUCU = 0")};
    }
    // The column order counts: tests choose the search column by index, 1 for NOM_EMPL, 2 for
    // APE_EMPL and 4 for COD_INTE, and titulosEmpleados lists its headings in the same order. The
    // query by example test also looks for the name A.NOM_EMPL, with its prefix.
    static QStringList sqlEmpleados()
    {
        return {QStringLiteral("SELECT A.COD_EMPL, A.NOM_EMPL, A.APE_EMPL, B.NRO_CONT, A.COD_INTE"),
                QStringLiteral("FROM BI_EMPLE A, NM_CONTR B "),
                QStringLiteral("WHERE A.COD_EMPR = B.COD_EMPR"),
                QStringLiteral("  AND A.COD_EMPL = B.COD_EMPL"),
                QStringLiteral("  AND A.COD_EMPR = ") + empresa(),
                QStringLiteral("  AND B.IND_ACTI = ") + QStringLiteral("'A'")};
    }
    static QStringList titulosEntidades()
    {
        return {QStringLiteral("Tipo"), QStringLiteral("C\u00f3digo"), QStringLiteral("Nombre"),
                QStringLiteral("Observaciones")};
    }
    static QStringList titulosEmpleados()
    {
        return {QStringLiteral("Identificaci\u00f3n"), QStringLiteral("Nombres"), QStringLiteral("Apellidos"),
                QStringLiteral("Nro. Contrato"), QStringLiteral("Cod. Interno")};
    }

    // ZPFNmTmarc of the unions screen, on `ds`.
    void entidades(TZPField &b, TDataSet *ds)
    {
        // A null ds is allowed: tests pass one when only the dialog or the returned values matter
        // and no row is to be written.
        b.setObjectName(QStringLiteral("ZPFNmTmarc"));
        b.SetServidor(m_conn.get());
        b.SetDataSet(ds);
        b.SetDataBaseName(QStringLiteral("DBZelta"));
        // Variables names columns of the query and Destino the fields of ds that receive them,
        // paired by position, so both lists need the same length and order.
        b.SetVariables({QStringLiteral("TIP_ENTI"), QStringLiteral("COD_ENTI")});
        b.SetDestino({QStringLiteral("TIP_ENTI"), QStringLiteral("COD_ENTI")});
        // This is only starting content. An accepted pick replaces it with the picked values, here
        // "SIN" and the entity's number.
        b.SetValores({QStringLiteral("COD_ENTI"), QStringLiteral("NOM_ENTI")});
        b.SetTitulo(QStringLiteral("Entidades"));
        b.SetTitulos(titulosEntidades());
        b.SetSQL(sqlEntidades());
    }
    // ZPFldCOD_EMPL of the unions screen, on `ds`.
    void empleados(TZPField &b, TDataSet *ds)
    {
        b.setObjectName(QStringLiteral("ZPFldCOD_EMPL"));
        b.SetServidor(m_conn.get());
        b.SetDataSet(ds);
        b.SetDataBaseName(QStringLiteral("DBZelta"));
        b.SetVariables({QStringLiteral("COD_EMPL")});
        b.SetDestino({QStringLiteral("COD_EMPL")});
        b.SetTitulo(QStringLiteral("Empleados Activos"));
        b.SetTitulos(titulosEmpleados());
        b.SetSQL(sqlEmpleados());
    }

    // The condition is pasted right after the company number, so it must start with a space and
    // AND. For company 1, " AND 1 = 0" gives "COD_EMPR = 1 AND 1 = 0 ORDER BY RMT_SIND", which
    // opens the dataset with its fields but no rows. The caller owns the module and with it the
    // dataset that the buttons point at.
    std::unique_ptr<TDtmBpSindi> dataModule(const QString &where = QString())
    {
        auto dm = std::make_unique<TDtmBpSindi>();
        dm->SetRemoteServer(m_conn.get());
        dm->SetCodUsua(QStringLiteral("ADMIN"));
        dm->QryBpSindi.SetCommandText(
            QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = %1%2 ORDER BY RMT_SIND").arg(empresa(), where));
        dm->QryBpSindi.Open();
        return dm;
    }

    // One value through the server, read by plain SQL.
    QString leer(const QString &sql)
    {
        // Asks the server directly instead of an open dataset, so the answer is what has been
        // stored. Only the first column of the first row is returned; no rows gives an empty
        // string, which toInt() turns into 0.
        const DataPacket p = m_conn->AppServer().GetRecords(QStringLiteral("DtsPTemporal"), sql, {});
        return p.rows.empty() ? QString() : p.rows.at(0).at(0).toString();
    }

    TCaptura &captura() { return *m_captura; }

    // The capture dialog shown without its modal loop, on a pick prepared for `b`.
    void mostrar(TZPField &b)
    {
        TCaptura &c = captura();
        // Preparar opens the list without rows, which is enough for columns and titles. The rows
        // come once the dialog is shown, so the zero count holds only up to show(). A failed check
        // leaves this helper, not the test that called it.
        c.Preparar(b.Servidor(), b.DataSet(), b.SQL(), b.Titulo(), b.Titulos(), b.Destino(), b.Variables());
        QVERIFY(c.CdsTmp.Active());
        QCOMPARE(c.CdsTmp.RecordCount(), 0);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
    }

    // Reads the headings from the grid's model, while items() reads the combo box. Both derive
    // from the button's titles, so tests compare them separately to see that neither falls behind.
    static QStringList cabeceras(const TCaptura &c)
    {
        QStringList out;
        const QAbstractItemModel *m = c.DBGrid1->model();
        for (int i = 0; i < m->columnCount(); ++i)
            out << m->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }
    static QStringList items(const TCaptura &c) { return c.CmbCampos->Items(); }
    static QString actual(TCaptura &c, const char *campo)
    {
        return c.CdsTmp.FieldByName(QString::fromLatin1(campo)).AsString();
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase keeps the test functions from running, so a machine without a
        // ready PostgreSQL reports a skip and not a row of failures.
        if (m_pg && !DemoDatabase::postgresReady())
            QSKIP(DemoDatabase::kSkipMessage);
        m_demo = std::make_unique<DemoDatabase>(m_pg, QStringLiteral("zt_captura"));
        // Registered before the connection opens, because the connection names the server
        // component by its class id and program id.
        LocalComponent::RegisterServerClasses();
        m_conn = std::make_unique<SDCOMConnection>();
        m_conn->SetComputerName(QString());
        m_conn->SetServerGUID(QString::fromLatin1(LocalComponent::kClassId));
        m_conn->SetServerName(QString::fromLatin1(LocalComponent::kProgId));
        m_conn->Open();
        VariantArray answer;
        QCOMPARE(DemoLogin::ProgramLogin(m_conn->AppServer(), answer), 0);
        // The date format the server's engine reads, as the master form sets it.
        m_savedSettings = FormatSettings();
        TFormatSettings fs = m_savedSettings;
        // The login's answer carries the short date format at index 13, so the login has to come
        // before this. An empty format would leave dates to be written in a form the engine may
        // not read, hence the check.
        fs.ShortDateFormat = answer.at(13).toString();
        QVERIFY(!fs.ShortDateFormat.isEmpty());
        SetFormatSettings(fs);
        Application().Tag = DemoData::kCompany;
    }

    void cleanupTestCase()
    {
        m_captura.reset();
        m_conn.reset();
        // The format settings are shared by the whole process, so the ones saved before the
        // login's date format was applied are put back.
        SetFormatSettings(m_savedSettings);
        m_demo.reset();
    }

    void init()
    {
        // The dialog registers itself as the current capture service when it is built, so it must
        // exist before a button's Capturar(). The permission strings are globals; emptying them
        // here and in cleanup keeps one test's "S" from deciding what the next one writes.
        m_captura = std::make_unique<TCaptura>();
        gStCapturaInserta.clear();
        gStCapturaModifica.clear();
    }
    void cleanup()
    {
        // A test that fails halfway can leave its dialog on screen; it is closed before it is
        // destroyed.
        if (m_captura && m_captura->isVisible())
            m_captura->reject();
        m_captura.reset();
        gStCapturaInserta.clear();
        gStCapturaModifica.clear();
    }

    // --- the instance and its look ----------------------------------------------

    void oneInstanceServesTheButtons()
    {
        QCOMPARE(TCaptura::Instancia(), m_captura.get());
        // The cast gives both sides of QCOMPARE the same type and compares the interface's
        // address, which can differ from the dialog's own address when a class has several bases.
        QCOMPARE(CaptureService::Current(), static_cast<ICaptureService *>(m_captura.get()));
        // Destroying the dialog has to clear both ways of finding it, or a button would reach a
        // dead object. The new one built below must then take its place, and it also gives the
        // rest of the test and cleanup() a dialog to work on.
        m_captura.reset();
        QCOMPARE(CaptureService::Current(), nullptr);
        QCOMPARE(TCaptura::Instancia(), nullptr);
        m_captura = std::make_unique<TCaptura>();
        QCOMPARE(CaptureService::Current(), static_cast<ICaptureService *>(m_captura.get()));

        TCaptura &c = captura();
        QCOMPARE(c.ZSDBQbe1->text(), QStringLiteral("Query     "));
        QVERIFY(c.ZSDBQbe1->Refrescar());
        QVERIFY(!c.ZSDBQbe1->PermiteFiltro());
        QVERIFY(c.ZSDBQbe1->SQLUpperCase());
        QCOMPARE(c.CmbCampos->maxVisibleItems(), 15);
        QCOMPARE(c.CdsTmp.ProviderName(), QStringLiteral("DtsPTemporal"));
        QVERIFY(!c.CdsTmp.SAuditFields());
        QVERIFY(c.BtnAceptar->isDefault());
        QVERIFY(!(c.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(c.ImgZelta->toolTip(), QStringLiteral("Acerca de Zelta"));
        // The version is the last two digits of the year, then ".0" and the full year: 2024 gives
        // "24.0 2024". This first date shows that the year is used, since its day is 9 and its
        // month 3; in the second date the day is 31 as well.
        QCOMPARE(TCaptura::TextoVersion(QDate(2024, 3, 9)), QStringLiteral("Versi\u00f3n 24.0 2024"));
        QCOMPARE(TCaptura::TextoVersion(QDate(2031, 12, 31)), QStringLiteral("Versi\u00f3n 31.0 2031"));
    }

    // --- a pick end to end ----------------------------------------------------------

    // A new union gets its entity and its validating employee from two lookup
    // buttons; the employee is found by typing the start of a first name.
    void pickOfEntityAndEmployeeLandsInTheNewUnion()
    {
        ScopedScriptedPrompt prompt;
        std::unique_ptr<TDtmBpSindi> dm = dataModule();
        // Declared after dm, so it is destroyed first, and the buttons it owns go before the
        // dataset they point at.
        QWidget form;
        auto *zpEntidad = new TZPField(&form);
        auto *zpEmpleado = new TZPField(&form);
        entidades(*zpEntidad, &dm->QryBpSindi);
        empleados(*zpEmpleado, &dm->QryBpSindi);
        zpEntidad->SetLookUpField(QStringLiteral("NOM_ENTI"));
        // With the dataset already inserting, the picks write into the new row although both
        // permission strings are empty. In browse state the same picks would fill Valores only.
        dm->QryBpSindi.Insert();

        QString nombreEntidad;
        // The captures by reference are sound because the lambda runs inside Capturar(), while
        // these locals are alive. One driver handles one dialog, so the second pick queues its
        // own.
        driveNextCaptura([&](TCaptura &c) {
            QCOMPARE(c.windowTitle(), QStringLiteral("Entidades"));
            QCOMPARE(c.CdsTmp.RecordCount(), 1);
            QCOMPARE(cabeceras(c), titulosEntidades());
            QCOMPARE(items(c), titulosEntidades());
            QCOMPARE(c.CmbCampos->Codigos(),
                     (QStringList{"TIP_ENTI", "COD_ENTI", "NOM_ENTI", "OBS_ERVA"}));
            QCOMPARE(c.CmbCampos->currentIndex(), 0);
            QCOMPARE(c.LblVersion->text(), TCaptura::TextoVersion(QDate::currentDate()));
            QVERIFY(!c.ZSDBQbe1->autoRaise());
            QVERIFY(c.BtnAceptar->isEnabled());
            nombreEntidad = actual(c, "NOM_ENTI");
            c.BtnAceptar->click();
        });
        QVERIFY(zpEntidad->Capturar());
        QCOMPARE(zpEntidad->Valores(), (QStringList{"SIN", QString::number(DemoData::kUnionEntity)}));
        QCOMPARE(zpEntidad->LookUpValue(), nombreEntidad);
        QVERIFY(!nombreEntidad.isEmpty());
        QCOMPARE(dm->QryBpSindi.FieldByName(QStringLiteral("TIP_ENTI")).AsString(), QStringLiteral("SIN"));
        QCOMPARE(dm->QryBpSindi.FieldByName(QStringLiteral("COD_ENTI")).AsInteger(), DemoData::kUnionEntity);
        // Ending the pick closes the list, so the next pick opens its own query on the same
        // dialog.
        QVERIFY(!captura().CdsTmp.Active());

        QString elegido, prefijo;
        driveNextCaptura([&](TCaptura &c) {
            QCOMPARE(c.windowTitle(), QStringLiteral("Empleados Activos"));
            QVERIFY(c.CdsTmp.RecordCount() > 50);
            QCOMPARE(items(c), titulosEmpleados());
            // Search by first name, typed in lower case.
            c.CmbCampos->setCurrentIndex(1);
            QCOMPARE(c.CmbCampos->CodigoSeleccionado(), QStringLiteral("NOM_EMPL"));
            // The name comes from the last row and the search starts from the first, so the cursor
            // normally has to move to reach a match. An earlier employee may share the three
            // letters, which is why the test looks at the prefix and not at the full name.
            c.CdsTmp.Last();
            const QString nombre = actual(c, "NOM_EMPL");
            prefijo = nombre.left(3).toLower();
            c.CdsTmp.First();
            c.edtBusqueda->setFocus();
            QTest::keyClicks(c.edtBusqueda, prefijo);
            QCOMPARE(c.edtBusqueda->text(), prefijo);
            QVERIFY2(actual(c, "NOM_EMPL").startsWith(prefijo, Qt::CaseInsensitive), qPrintable(actual(c, "NOM_EMPL")));
            const int rec = c.CdsTmp.RecNo();
            // The search must stop at the first match. RecNo counts from 1 and r from 0, so with
            // RecNo 5 the loop reads r = 0 to 3, the four rows ahead, and none may begin with the
            // prefix. With RecNo 1 there is nothing to look at. The reader makes the dataset
            // answer from row r while it is in scope.
            for (int r = 0; r + 1 < rec; ++r) {
                TDataSet::RecordReader reader(c.CdsTmp, r);
                QVERIFY(!actual(c, "NOM_EMPL").startsWith(prefijo, Qt::CaseInsensitive));
            }
            elegido = actual(c, "COD_EMPL");
            c.BtnAceptar->click();
        });
        QVERIFY(zpEmpleado->Capturar());
        QCOMPARE(zpEmpleado->Valores(), QStringList{elegido});
        QVERIFY(!elegido.isEmpty());
        TDataSet &u = dm->QryBpSindi;
        QCOMPARE(u.FieldByName(QStringLiteral("COD_EMPL")).AsString(), elegido);
        QVERIFY2(u.FieldByName(QStringLiteral("DtfNmbEmple")).AsString().startsWith(prefijo, Qt::CaseInsensitive),
                 qPrintable(u.FieldByName(QStringLiteral("DtfNmbEmple")).AsString()));

        u.Post();
        // Read after Post(), so the number is the one the row was stored under, and the queries
        // below find that row on the server.
        const QString rmt = u.FieldByName(QStringLiteral("RMT_SIND")).AsString();
        const QString where = QStringLiteral(" FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = ") + rmt;
        QCOMPARE(leer(QStringLiteral("SELECT TIP_ENTI") + where), QStringLiteral("SIN"));
        QCOMPARE(leer(QStringLiteral("SELECT COD_ENTI") + where).toInt(), DemoData::kUnionEntity);
        // Compared as numbers, because the text form of a numeric column need not be the same in
        // the field and in the server's answer.
        QCOMPARE(leer(QStringLiteral("SELECT COD_EMPL") + where).toDouble(), elegido.toDouble());
        QVERIFY(prompt->records().isEmpty());
    }

    // Tag 1: the query by example comes first, and the rows it lets through are all the list holds.
    void queryByExampleFirstNarrowsTheList()
    {
        ScopedScriptedPrompt prompt;
        QWidget form;
        auto *b = new TZPField(&form);
        empleados(*b, nullptr);
        b->Tag = 1;
        // A marker: the pick ends in a cancel, and finding this text afterwards proves that a
        // cancelled pick leaves the earlier values alone.
        b->SetValores({QStringLiteral("previo")});
        const QString nombre = leer(QStringLiteral("SELECT MIN(NOM_EMPL) FROM BI_EMPLE WHERE COD_EMPR = 1"));
        const int esperadas =
            leer(QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE A, NM_CONTR B WHERE A.COD_EMPR = B.COD_EMPR AND "
                                "A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = 1 AND B.IND_ACTI = 'A' AND A.NOM_EMPL = '")
                 + nombre + QStringLiteral("'"))
                .toInt();
        // The smallest name could belong to an employee without an active contract. The expected
        // count would then be 0, and a filter that lost all rows would pass unnoticed.
        QVERIFY(esperadas > 0);

        bool vioQbe = false;
        // No row count can be -1, so this value still standing at the end means the capture dialog
        // was not driven.
        int filas = -1;
        driveNextQbe([&](TZQBE &d) {
            vioQbe = true;
            // The capture's query has not fetched anything yet.
            QCOMPARE(captura().CdsTmp.RecordCount(), 0);
            QVERIFY(typeInto(d.StringGrid1, gridRowOf(d, QStringLiteral("A.NOM_EMPL")), 1, nombre));
            d.BtnAceptar->click();
            // Queued only after the query dialog has accepted. Queued earlier, it would fire in
            // that dialog's own modal loop, find an active window that is no capture dialog, and
            // fail the test.
            driveNextCaptura([&](TCaptura &c) {
                filas = c.CdsTmp.RecordCount();
                for (c.CdsTmp.First(); !c.CdsTmp.Eof(); c.CdsTmp.Next())
                    QCOMPARE(actual(c, "NOM_EMPL"), nombre);
                c.BtnCancelar->click();
            });
        });
        QVERIFY(!b->Capturar());
        QVERIFY(vioQbe);
        QCOMPARE(filas, esperadas);
        QCOMPARE(b->Valores(), QStringList{QStringLiteral("previo")});
        QVERIFY(!captura().FBoAbrir());
    }

    // --- accepting --------------------------------------------------------------------

    void destinationStateDecidesWhatIsWritten_data()
    {
        // The columns are the two permission strings, whether the destination starts without rows,
        // the dataset state after accepting, and whether COD_EMPL received the picked value.
        QTest::addColumn<QString>("inserta");
        QTest::addColumn<QString>("modifica");
        QTest::addColumn<bool>("vacio");
        QTest::addColumn<int>("estado");
        QTest::addColumn<bool>("escrito");
        QTest::newRow("browsing, no permission: Valores only") << "" << "" << false << int(dsBrowse) << false;
        QTest::newRow("browsing, modification allowed: an edit") << "" << "S" << false << int(dsEdit) << true;
        QTest::newRow("empty, insertion allowed: an insertion") << "S" << "" << true << int(dsInsert) << true;
        // With no row there is nothing to edit, and the permission to modify does not stretch to
        // adding one, so the dataset stays in browse state.
        QTest::newRow("empty, only modification allowed: nothing") << "" << "S" << true << int(dsBrowse) << false;
    }
    void destinationStateDecidesWhatIsWritten()
    {
        QFETCH(QString, inserta);
        QFETCH(QString, modifica);
        QFETCH(bool, vacio);
        QFETCH(int, estado);
        QFETCH(bool, escrito);
        ScopedScriptedPrompt prompt;
        std::unique_ptr<TDtmBpSindi> dm = dataModule(vacio ? QStringLiteral(" AND 1 = 0") : QString());
        TDataSet &u = dm->QryBpSindi;
        QCOMPARE(u.IsEmpty(), vacio);
        // On the dataset without rows this is an empty text, which is also what the last case
        // expects to find again after accepting.
        const QString antes = u.FieldByName(QStringLiteral("COD_EMPL")).AsString();
        gStCapturaInserta = inserta;
        gStCapturaModifica = modifica;

        QWidget form;
        auto *b = new TZPField(&form);
        empleados(*b, &u);
        mostrar(*b);
        TCaptura &c = captura();
        c.CdsTmp.Last();
        const QString elegido = actual(c, "COD_EMPL");
        // If the picked code equalled the old one, a written and an unwritten field would look the
        // same and the comparison further down would prove nothing.
        QVERIFY(elegido != antes);
        c.BtnAceptar->click();
        QVERIFY(!c.isVisible());
        QStringList valores;
        // Without a modal loop the test has to finish the pick itself, handing Terminar the result
        // that the accept button left in the dialog.
        QVERIFY(c.Terminar(c.result(), valores));
        QCOMPARE(valores, QStringList{elegido});
        QCOMPARE(int(u.State()), estado);
        QCOMPARE(u.FieldByName(QStringLiteral("COD_EMPL")).AsString(), escrito ? elegido : antes);
        // An edit or insertion still open is dropped, so the demo data the other tests share stays
        // as it was.
        if (u.State() != dsBrowse)
            u.Cancel();
    }

    void acceptStopsAtTheFirstConfigurationError_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QStringList>("destino");
        QTest::addColumn<QString>("lookUp");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QStringList>("valores");
        QTest::addColumn<QStringList>("variablesDespues");
        // Names are trimmed and put in upper case as they are reached: " tip_enti " becomes
        // "TIP_ENTI" and the blank one "". The message counts from 1, so index 1 is "Linea (2)".
        // The first column was handled before the error, so "SIN" remains.
        QTest::newRow("empty second column name")
            << QStringList{" tip_enti ", "  "} << QStringList{"TIP_ENTI", "COD_ENTI"} << ""
            << "[Error en VARIABLES][Linea (2) vacia ]" << QStringList{"SIN"} << QStringList{"TIP_ENTI", ""};
        QTest::newRow("column not in the query")
            << QStringList{"TIP_ENTI", "nom_xxxx"} << QStringList{"TIP_ENTI", "COD_ENTI"} << ""
            << "[Error en VARIABLES][no existe variable <NOM_XXXX> en Query ]" << QStringList{"SIN"}
            << QStringList{"TIP_ENTI", "NOM_XXXX"};
        // Valores still holds "SIN" here: the value is taken from the list before its destination
        // is looked at. The loop ends there, so the second column is not reached.
        QTest::newRow("empty first destination")
            << QStringList{"TIP_ENTI", "COD_ENTI"} << QStringList{" ", "COD_ENTI"} << ""
            << "[Error en DESTINO][Linea (1) vacia ]" << QStringList{"SIN"} << QStringList{"TIP_ENTI", "COD_ENTI"};
        // This error does not end the loop: both columns are gathered, and "1" is the entity's
        // number.
        QTest::newRow("LookUpField not in the query: reported, the loop goes on")
            << QStringList{"TIP_ENTI", "COD_ENTI"} << QStringList{"TIP_ENTI", "COD_ENTI"} << "NOM_XXXX"
            << " Error de parametrizaci\u00f3n de componente [ZPFNmTmarc] campo LookUpField [NOM_XXXX] no encontrado "
               "en query de consulta "
            << QStringList{"SIN", "1"} << QStringList{"TIP_ENTI", "COD_ENTI"};
    }
    void acceptStopsAtTheFirstConfigurationError()
    {
        QFETCH(QStringList, variables);
        QFETCH(QStringList, destino);
        QFETCH(QString, lookUp);
        QFETCH(QString, mensaje);
        QFETCH(QStringList, valores);
        QFETCH(QStringList, variablesDespues);
        ScopedScriptedPrompt prompt;
        std::unique_ptr<TDtmBpSindi> dm = dataModule();
        TDataSet &u = dm->QryBpSindi;
        u.Insert();
        QWidget form;
        auto *b = new TZPField(&form);
        entidades(*b, &u);
        b->SetVariables(variables);
        b->SetDestino(destino);
        b->SetLookUpField(lookUp);

        // Only the LookUpField case fills lookUp, so this one flag gives both the number of boxes,
        // two for its two columns, and the type of box expected.
        const bool errorBox = !lookUp.isEmpty();
        // The box repeats for each column written.
        for (int i = 0; i < (errorBox ? 2 : 1); ++i)
            prompt->expectMessage(mbOK, mensaje);
        driveNextCaptura([](TCaptura &c) { c.BtnAceptar->click(); });
        QVERIFY(b->Capturar());   // accepted with what was gathered
        QCOMPARE(prompt->last().text, mensaje);
        QCOMPARE(prompt->last().type, errorBox ? TMsgDlgType::Error : TMsgDlgType::Custom);
        QCOMPARE(b->Valores(), valores);
        QCOMPARE(captura().FVariables(), variablesDespues);
        // COD_ENTI is the second column, so it holds a value only if the loop got that far; with
        // one value gathered it must still be null.
        QCOMPARE(u.FieldByName(QStringLiteral("COD_ENTI")).IsNull(), valores.size() < 2);
        u.Cancel();
    }

    void emptyListCannotBeAccepted()
    {
        ScopedScriptedPrompt prompt;
        QWidget form;
        auto *b = new TZPField(&form);
        entidades(*b, nullptr);
        // sqlEntidades() returns a fresh list, so the replacement changes this copy alone. The
        // query remains valid but matches no entity, which gives an open list with no rows instead
        // of an error.
        b->SetSQL({sqlEntidades().first().replace(QStringLiteral("('SIN')"), QStringLiteral("('XXX')"))});
        mostrar(*b);
        TCaptura &c = captura();
        QVERIFY(c.CdsTmp.Active());
        QVERIFY(c.CdsTmp.IsEmpty());
        QVERIFY(!c.BtnAceptar->isEnabled());
        // Calls the handler directly, then sends a real double click on the empty area of the
        // grid. Neither may close the dialog, set the double click flag or gather values.
        c.DBGrid1->OnDblClick(c.DBGrid1);
        QTest::mouseDClick(c.DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(c.isVisible());
        QVERIFY(!c.DobleClick());
        QVERIFY(c.FValores().isEmpty());
        c.reject();
        QStringList valores{QStringLiteral("previo")};
        // A rejected result returns false and leaves the caller's list untouched, which the marker
        // text shows.
        QVERIFY(!c.Terminar(c.result(), valores));
        QCOMPARE(valores, QStringList{QStringLiteral("previo")});
    }

    void doubleClickOnARowAccepts()
    {
        ScopedScriptedPrompt prompt;
        QWidget form;
        auto *b = new TZPField(&form);
        entidades(*b, nullptr);
        mostrar(*b);
        TCaptura &c = captura();
        QVERIFY(c.BtnAceptar->isEnabled());
        // visualRect gives viewport coordinates, so the click has to go to the viewport and not to
        // the grid itself. The demo list has a single entity, so row 0 is the union's entity
        // compared below.
        const QRect celda = c.DBGrid1->visualRect(c.DBGrid1->model()->index(0, 0));
        QTest::mouseDClick(c.DBGrid1->viewport(), Qt::LeftButton, {}, celda.center());
        QVERIFY(!c.isVisible());
        QVERIFY(c.DobleClick());
        QStringList valores;
        QVERIFY(c.Terminar(QDialog::Rejected, valores));   // the flag accepts whatever the result
        QCOMPARE(valores, (QStringList{"SIN", QString::number(DemoData::kUnionEntity)}));
    }

    // --- titles -------------------------------------------------------------------------

    void withoutTitlesTheColumnNamesShow()
    {
        ScopedScriptedPrompt prompt;
        QWidget form;
        auto *b = new TZPField(&form);
        entidades(*b, nullptr);
        // Titulos() gives access to the button's own list, so this undoes what entidades set. An
        // empty list is a valid setting that falls back to the column names, while a list that is
        // merely too short is reported, as in the next test.
        b->Titulos().clear();
        mostrar(*b);
        const QStringList nombres{"TIP_ENTI", "COD_ENTI", "NOM_ENTI", "OBS_ERVA"};
        QCOMPARE(cabeceras(captura()), nombres);
        QCOMPARE(items(captura()), nombres);
        QCOMPARE(captura().CmbCampos->Codigos(), nombres);
    }

    void threeTitlesForFourColumnsAreReported()
    {
        ScopedScriptedPrompt prompt;
        QWidget form;
        auto *b = new TZPField(&form);
        entidades(*b, nullptr);
        b->Titulos().removeLast();
        // Reported on the opening without rows and again when the rows come.
        prompt->expectMessage(mbOK, QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
        prompt->expectMessage(mbOK, QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
        mostrar(*b);
        QCOMPARE(prompt->records().size(), 2);
        QCOMPARE(prompt->last().text, QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
        // One missing title discards the other three as well: the fourth column does not stand
        // alone with its field name, the whole grid shows field names.
        QCOMPARE(cabeceras(captura()), (QStringList{"TIP_ENTI", "COD_ENTI", "NOM_ENTI", "OBS_ERVA"}));
    }

    // --- searching ------------------------------------------------------------------------

    void incrementalSearchFollowsTheColumnType()
    {
        ScopedScriptedPrompt prompt;
        QWidget form;
        auto *b = new TZPField(&form);
        empleados(*b, nullptr);
        mostrar(*b);
        TCaptura &c = captura();
        QCOMPARE(c.CmbCampos->CodigoSeleccionado(), QStringLiteral("COD_EMPL"));

        // A numeric column: digits search, a letter puts the previous text back.
        c.CdsTmp.Last();
        const QString codigo = actual(c, "COD_EMPL");
        // Put there so that the empty box expected after the refused letter shows that something
        // was cleared.
        c.edtValor->setText(QStringLiteral("algo"));
        c.edtBusqueda->setFocus();
        // Typed in two steps to see the search narrow: a code such as 1234 is first sought as
        // "123", where a row with that beginning will do, and then the final 4 must lead to the
        // exact row.
        QTest::keyClicks(c.edtBusqueda, codigo.left(codigo.size() - 1));
        QVERIFY(actual(c, "COD_EMPL").startsWith(codigo.left(codigo.size() - 1)));
        QTest::keyClicks(c.edtBusqueda, codigo.right(1));
        QCOMPARE(actual(c, "COD_EMPL"), codigo);
        // The navigator follows the row found.
        QVERIFY(c.ZNavegador1->Button(nbFirst)->isEnabled());
        // Kept to show that the refused letter restores the text without moving the cursor off the
        // row found.
        const int rec = c.CdsTmp.RecNo();
        QTest::keyClicks(c.edtBusqueda, QStringLiteral("x"));
        QCOMPARE(c.edtBusqueda->text(), codigo);
        QCOMPARE(c.TextoAnterior(), codigo);
        QCOMPARE(c.edtValor->text(), QString());
        QCOMPARE(c.CdsTmp.RecNo(), rec);

        // Another column empties both boxes.
        c.edtValor->setText(QStringLiteral("algo"));
        c.CmbCampos->setCurrentIndex(2);
        QCOMPARE(c.edtBusqueda->text(), QString());
        QCOMPARE(c.edtValor->text(), QString());

        // A text column: letters search, without regard to case.
        c.CdsTmp.Last();
        const QString apellido = actual(c, "APE_EMPL");
        c.CdsTmp.First();
        QTest::keyClicks(c.edtBusqueda, apellido.left(4).toUpper());
        QVERIFY2(actual(c, "APE_EMPL").startsWith(apellido.left(4), Qt::CaseInsensitive), qPrintable(actual(c, "APE_EMPL")));
        // Nothing starts with this: the row stays.
        const int antes = c.CdsTmp.RecNo();
        // The keys are added to the four letters already in the box, so the text sought is the
        // start of the surname followed by "zzzz". The test relies on no surname matching that.
        QTest::keyClicks(c.edtBusqueda, QStringLiteral("zzzz"));
        QCOMPARE(c.CdsTmp.RecNo(), antes);
    }

    void searchByValueCopiesTheValueIntoTheSearchBox()
    {
        ScopedScriptedPrompt prompt;
        QWidget form;
        auto *b = new TZPField(&form);
        empleados(*b, nullptr);
        mostrar(*b);
        TCaptura &c = captura();
        c.CmbCampos->setCurrentIndex(4);   // COD_INTE, text
        c.CdsTmp.Last();
        const QString interno = actual(c, "COD_INTE");
        c.CdsTmp.First();
        // A known text in the search box before the copy; TextoAnterior() must give it back
        // afterwards, as the text that the value replaced.
        c.edtBusqueda->setText(QStringLiteral("E"));
        c.edtValor->setText(interno);
        c.SpeedButton1->click();
        QCOMPARE(c.edtBusqueda->text(), interno);
        QCOMPARE(c.TextoAnterior(), QStringLiteral("E"));
        QCOMPARE(actual(c, "COD_INTE"), interno);

        // In a numeric column a value with letters is refused the same way.
        c.CmbCampos->setCurrentIndex(0);
        c.edtBusqueda->setText(QStringLiteral("10"));
        // "10A" is copied into the search box and refused for its letter: the box returns to the
        // earlier "10" and the value box is emptied, as when a letter is typed.
        c.edtValor->setText(QStringLiteral("10A"));
        c.SpeedButton1->click();
        QCOMPARE(c.edtBusqueda->text(), QStringLiteral("10"));
        QCOMPARE(c.edtValor->text(), QString());
    }

    // --- with validation mode and the server ----------------------------------------------

    // A pick writes a watched field without a validation query; a typed value
    // is checked with its text as a literal, quotes and all.
    void watchedFieldTakesPicksUncheckedAndChecksTypedText()
    {
        ScopedScriptedPrompt prompt;
        std::unique_ptr<TDtmBpSindi> dm = dataModule();
        TDataSet &u = dm->QryBpSindi;
        // Declared before the form, so it outlives the button that is given its address.
        CountingServer contador(*m_conn);
        QWidget form;
        auto *b = new TZPField(&form);
        entidades(*b, &u);
        // Replaces the connection set by entidades for this button alone. The data module keeps
        // using m_conn, so its own queries do not enter the count.
        b->SetServidor(&contador);
        b->SetValidate(true);
        b->AssignSQL = [b](QObject *) { b->SetSQL(sqlEntidades()); };
        TZPField::Conectar_Eventos({&form});
        QCOMPARE(TZPField::Registrados(), 1);
        u.Edit();

        driveNextCaptura([](TCaptura &c) { c.BtnAceptar->click(); });
        QVERIFY(b->Capturar());
        // The list with no rows, then with all of them: no validation query.
        QCOMPARE(contador.commands.size(), 2);
        QCOMPARE(u.FieldByName(QStringLiteral("TIP_ENTI")).Tag(), 1);
        QCOMPARE(u.FieldByName(QStringLiteral("TIP_ENTI")).AsString(), QStringLiteral("SIN"));

        // Assigning the text the field already holds still counts as typing: the value does not
        // change, but a third command goes out to check it.
        u.FieldByName(QStringLiteral("TIP_ENTI")).SetAsString(QStringLiteral("SIN"));
        QCOMPARE(contador.commands.size(), 3);
        QVERIFY2(contador.commands.last().contains(QStringLiteral("WHERE TIP_ENTI = 'SIN'  and  COD_EMPR = ")),
                 qPrintable(contador.commands.last()));

        prompt->expectMessage(mbOK, QStringLiteral(" Valor para campo ["));
        // The quote is doubled, so S'N reaches the server as 'S''N', one literal that matches no
        // entity. The refusal shows the message, leaves the assignment with EAbort and empties the
        // field; it does not go back to "SIN".
        QVERIFY_THROWS_EXCEPTION(EAbort, u.FieldByName(QStringLiteral("TIP_ENTI")).SetAsString(QStringLiteral("S'N")));
        QVERIFY2(contador.commands.last().contains(QStringLiteral("TIP_ENTI = 'S''N'")), qPrintable(contador.commands.last()));
        QVERIFY(u.FieldByName(QStringLiteral("TIP_ENTI")).IsNull());
        u.Cancel();
    }

    // --- failures ---------------------------------------------------------------------------

    void rejectedQueryEndsThePick()
    {
        ScopedScriptedPrompt prompt;
        QWidget form;
        auto *b = new TZPField(&form);
        entidades(*b, nullptr);
        b->SetSQL({QStringLiteral("SELECT NADA FROM NO_EXISTE")});
        // No driver is queued, because the query has to fail before the modal loop starts. The
        // exception passes through Capturar() to the caller, and the list must be left closed so
        // that the dialog can serve another pick.
        QVERIFY_THROWS_EXCEPTION(Exception, b->Capturar());
        QVERIFY(!captura().isVisible());
        QVERIFY(!captura().CdsTmp.Active());
    }

    void pickWithoutColumnsIsRefused()
    {
        QWidget form;
        auto *b = new TZPField(&form);
        entidades(*b, nullptr);
        // Empties the button's own list after entidades filled it. The query is still valid, so
        // the exception can only come from having no column to return.
        b->Variables().clear();
        QVERIFY_THROWS_EXCEPTION(Exception, b->Capturar());
        QVERIFY(!captura().isVisible());
    }
};
