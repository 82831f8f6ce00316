/*
 * Feeds scripted input to the launcher's dialog and compares the resulting employee codes, and
 * often the statement text, with what is expected. initTestCase creates the demo database,
 * registers the local server, connects and logs in; the datasets of all tests then share that one
 * connection. Most tests take a launcher with an open but empty dataset from screen(), arm
 * driveNextQbe with the dialog input and call Click, which shows the dialog and, once it is
 * accepted, queries again. codes() turns the rows into a list that can be matched against
 * handWritten().
 */
#pragma once
// The query-by-example launcher on a real SClientDataSet, through the local
// server component, on the demo database: tst_zdbqbe.cpp runs it on the
// embedded SQLite file, tst_pg_zdbqbe.cpp with the server settings pointing at
// PostgreSQL. Every query the launcher builds is checked against the rows a
// hand-written query returns on the same engine.

#include "QbeDialogDriver.h"
#include "ScriptedPrompt.h"
#include "DemoDatabase.h"
#include "DemoLogin.h"
#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "platform/Exceptions.h"
#include "qbe/ZDBQBE.h"
#include "server/DemoData.h"
#include "server/LocalComponent.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

class LauncherTests : public QObject {
    Q_OBJECT
public:
    explicit LauncherTests(bool postgres) : m_pg(postgres) {}

private:
    bool m_pg;
    std::unique_ptr<DemoDatabase> m_demo;
    // Declared after m_demo so that it is destroyed first, the same order cleanupTestCase uses.
    std::unique_ptr<SDCOMConnection> m_connection;

    // Returns a closed dataset that keeps a raw pointer to the shared connection, so it can only
    // be made after initTestCase and must not be used after cleanupTestCase.
    std::unique_ptr<SClientDataSet> dataset(const QString &sql)
    {
        auto ds = std::make_unique<SClientDataSet>();
        ds->SetName(QStringLiteral("CdsQbe"));
        ds->SetRemoteServer(m_connection.get());
        ds->SetProviderName(QStringLiteral("DtsPTemporal"));
        ds->SetCommandText(sql);
        return ds;
    }

    // The employee codes of a dataset's rows, in order.
    static QStringList codes(TDataSet &ds)
    {
        QStringList out;
        // Walks the dataset's own cursor and leaves it at the end. Duplicates and row order are
        // kept, so a caller whose query has no ORDER BY sorts both lists before comparing.
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(QStringLiteral("COD_EMPL")).AsString();
        return out;
    }

    // Runs the reference query through the same connection and provider as the launcher's dataset,
    // so a difference in the lists comes from the statement and not from the way rows are fetched.
    QStringList handWritten(const QString &sql)
    {
        auto ds = dataset(sql);
        ds->Open();
        return codes(*ds);
    }

    // A launcher on BI_EMPLE as the master form holds it: a dataset with
    // persistent fields (the columns of the table), prepared, then opened
    // empty.
    struct Screen {
        std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
        std::unique_ptr<SClientDataSet> ds;
        // Not owned by this struct. The launcher holds the address of the dataset, which stays
        // valid when a Screen is moved because the dataset lives on the heap.
        TZSDBQbe *qbe = nullptr;
    };
    Screen screen(const QString &company)
    {
        Screen s;
        // The false condition returns no rows but still delivers the column definitions, which are
        // copied below as the persistent fields of the real dataset.
        auto probe = dataset(QStringLiteral("SELECT * FROM BI_EMPLE WHERE 1=0"));
        probe->Open();
        s.ds = dataset(QStringLiteral("SELECT * FROM BI_EMPLE"));
        for (const FieldDef &def : probe->FieldDefs())
            s.ds->AddField(def.name, def.type, def.size);
        s.qbe = new TZSDBQbe(s.form.get());
        s.qbe->SetDataset(s.ds.get());
        s.qbe->SetFormatoFecha(QStringLiteral("yyyy-mm-dd"));
        s.qbe->FCodEmpr = company;
        s.qbe->Inicializar(false);
        // The suffix depends on whether the base already has a WHERE. With company "1" the
        // statement becomes "... WHERE COD_EMPR = 1 AND 1=0"; with no company it is "... WHERE
        // 1=0".
        s.qbe->Kquery(company.isEmpty() ? QStringLiteral(" WHERE 1=0") : QStringLiteral(" AND 1=0"));
        return s;
    }

private slots:
    void initTestCase()
    {
        // Skipping here, before anything is created, skips every test of the class when the
        // PostgreSQL run has no server ready.
        if (m_pg && !DemoDatabase::postgresReady())
            QSKIP(DemoDatabase::kSkipMessage);
        m_demo = std::make_unique<DemoDatabase>(m_pg, QStringLiteral("zt_qbe"));
        // The class has to be registered before the connection below asks for it by GUID and name.
        LocalComponent::RegisterServerClasses();
        m_connection = std::make_unique<SDCOMConnection>();
        m_connection->SetServerGUID(QString::fromLatin1(LocalComponent::kClassId));
        m_connection->SetServerName(QString::fromLatin1(LocalComponent::kProgId));
        m_connection->SetConnected(true);
        IAppServer &s = m_connection->AppServer();
        VariantArray set{QStringLiteral("LOCAL"), QString()};
        s.Call(QStringLiteral("Set_Appserver"), set);
        VariantArray answer;
        // The login is done once on the shared server object; a result other than 0 fails the
        // setup, and the tests do not run.
        QCOMPARE(DemoLogin::ProgramLogin(s, answer), 0);
    }

    void cleanupTestCase()
    {
        // The connection goes before the database it works on. After a skipped setup both pointers
        // are empty and the resets do nothing.
        m_connection.reset();
        m_demo.reset();
    }

    void firstOpeningIsEmptyAndOffersTheFields()
    {
        Screen s = screen(QString());
        QVERIFY(s.ds->Active());
        QCOMPARE(s.ds->RecordCount(), 0);
        QCOMPARE(s.ds->CommandText().trimmed(), QStringLiteral("SELECT * FROM BI_EMPLE WHERE 1=0"));
        QCOMPARE(s.qbe->GStTabEmpr(), QStringLiteral("BI_EMPLE"));
        QVERIFY(s.qbe->FBoBiEmple());
        QStringList offered;
        for (const auto &r : s.qbe->gArCampos())
            offered << r.fieldName;
        QVERIFY(offered.contains(QStringLiteral("NOM_EMPL")));
        QVERIFY(offered.contains(QStringLiteral("FEC_NACI")));
        QVERIFY(!offered.contains(QStringLiteral("COD_EMPR")));  // only with Refrescar
        QVERIFY(!offered.contains(QStringLiteral("ACT_USUA")));  // not an auditor
    }

    // The capture dialog's way: no persistent fields, the statement analysed
    // on every query, the fields built after the first opening, COD_EMPR offered.
    void refreshingLauncherBuildsItsFieldsAfterTheFirstOpening()
    {
        ScopedScriptedPrompt prompt;
        QWidget form;
        auto ds = dataset(QStringLiteral("SELECT C.COD_EMPL, C.NRO_CONT, C.IND_ACTI FROM NM_CONTR C"));
        auto *qbe = new TZSDBQbe(&form);
        qbe->SetDataset(ds.get());
        qbe->SetRefrescar(true);
        qbe->Inicializar(false);
        // No fields exist until Kquery has opened the dataset, in contrast to screen(), which adds
        // them beforehand.
        QCOMPARE(qbe->gSiCantCampos(), 0);
        qbe->Kquery(QStringLiteral(" WHERE 1=0"));
        QStringList offered;
        for (const auto &r : qbe->gArCampos())
            offered << r.fieldName;
        // The names keep the alias as written in the select list, so the grid row is looked up
        // below as C.IND_ACTI, not IND_ACTI.
        QCOMPARE(offered, QStringList({"C.COD_EMPL", "C.NRO_CONT", "C.IND_ACTI"}));
        QCOMPARE(qbe->GStTabEmpr(), QStringLiteral("C"));
        QVERIFY(qbe->FExAlias());

        // The script must be armed before Click, since Click is what brings up the dialog it acts
        // on.
        driveNextQbe([](TZQBE &d) {
            QVERIFY(typeInto(d.StringGrid1, gridRowOf(d, QStringLiteral("C.IND_ACTI")), 1, QStringLiteral("I")));
            d.BtnAceptar->click();
        });
        qbe->Click();
        QCOMPARE(ds->CommandText().trimmed(),
                 QStringLiteral("SELECT C.COD_EMPL, C.NRO_CONT, C.IND_ACTI FROM NM_CONTR C where  (C.IND_ACTI like 'I')"));
        QStringList got = codes(*ds);
        QStringList expected = handWritten(QStringLiteral("SELECT COD_EMPL FROM NM_CONTR WHERE IND_ACTI = 'I'"));
        // Without this, two empty lists would compare equal and prove nothing.
        QVERIFY(!expected.isEmpty());
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
    }

    void criteriaReopenOnTheRowsTheySelect()
    {
        ScopedScriptedPrompt prompt;
        Screen s = screen(QStringLiteral("1"));
        QCOMPARE(s.ds->CommandText().trimmed(), QStringLiteral("SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1 AND 1=0"));
        driveNextQbe([](TZQBE &d) {
            QVERIFY(typeInto(d.StringGrid1, gridRowOf(d, QStringLiteral("NOM_EMPL")), 1, QStringLiteral("%A%")));
            // This text brings its own operator, so it has to end up as a comparison and not as a
            // like pattern.
            QVERIFY(typeInto(d.StringGrid1, gridRowOf(d, QStringLiteral("FEC_NACI")), 1,
                             QStringLiteral("> '1980-01-01'")));
            // The current cell picks the column to sort by, so it is set before the descending
            // option and the order button are clicked.
            d.StringGrid1->setCurrentCell(gridRowOf(d, QStringLiteral("COD_EMPL")), 1);
            d.RdbDesc->click();
            d.BtnOrdenar->click();
            d.BtnAceptar->click();
        });
        s.qbe->Click();

        const QStringList expected =
            handWritten(QStringLiteral("SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1 AND NOM_EMPL LIKE '%A%' "
                                       "AND FEC_NACI > '1980-01-01' ORDER BY COD_EMPL DESC"));
        // At least two rows are needed for the descending order to show, and fewer than the whole
        // company for the criteria to have filtered anything. The lists are then compared
        // unsorted, because the order is under test.
        QVERIFY(expected.size() > 1);
        QVERIFY(expected.size() < handWritten(QStringLiteral("SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1")).size());
        QCOMPARE(codes(*s.ds), expected);
        // The conditions are kept for the next click.
        driveNextQbe([](TZQBE &d) {
            QCOMPARE(d.StringGrid1->item(gridRowOf(d, QStringLiteral("NOM_EMPL")), 1)->text(), QStringLiteral("%A%"));
            d.BtnCancelar->click();
        });
        s.qbe->Click();
        QCOMPARE(codes(*s.ds), expected); // a cancelled dialog leaves the dataset as it was
    }

    void noCriteriaGivesTheBaseAndTheCompany()
    {
        ScopedScriptedPrompt prompt;
        Screen s = screen(QStringLiteral("1"));
        // Accepting an empty grid makes the launcher ask first. Answering yes drops the 1=0 of the
        // first opening and leaves just the company condition.
        prompt->expectQuestion(mbYes, QStringLiteral("Consulta Todos los Registros ?"));
        driveNextQbe([](TZQBE &d) { d.BtnAceptar->click(); });
        s.qbe->Click();
        QCOMPARE(s.ds->CommandText().trimmed(), QStringLiteral("SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1"));
        QCOMPARE(codes(*s.ds), handWritten(QStringLiteral("SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1")));
    }

    void statusFilterJoinsTheContracts()
    {
        ScopedScriptedPrompt prompt;
        Screen s = screen(QStringLiteral("1"));
        // Set before Click because the script expects the TabConsultas page to be visible.
        s.qbe->SetPermiteFiltro(true);
        driveNextQbe([](TZQBE &d) {
            QVERIFY(d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.TabConsultas)));
            d.ChkInactivos->setChecked(true);
            d.BtnAceptar->click();
        });
        s.qbe->Click();
        QCOMPARE(s.qbe->Filtros().statusLetters, QStringLiteral("I"));
        QStringList got = codes(*s.ds);
        // IN lists an employee once however many inactive contracts match. Sorting keeps
        // duplicates, so a launcher result that repeated an employee per contract would fail the
        // comparison.
        QStringList expected = handWritten(QStringLiteral(
            "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1 AND COD_EMPL IN "
            "(SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = 1 AND IND_ACTI = 'I')"));
        QVERIFY(!expected.isEmpty());
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
    }

    void rejectedConditionLeavesTheDatasetClosed()
    {
        ScopedScriptedPrompt prompt;
        Screen s = screen(QStringLiteral("1"));
        driveNextQbe([](TZQBE &d) {
            // The doubled comma is invalid SQL. The launcher passes the condition on unchanged,
            // and the error surfaces as an Exception out of Click.
            QVERIFY(typeInto(d.StringGrid1, gridRowOf(d, QStringLiteral("COD_EMPL")), 1, QStringLiteral("IN (1,,2)")));
            d.BtnAceptar->click();
        });
        QString message;
        try {
            s.qbe->Click();
        } catch (const Exception &e) {
            message = e.message();
        }
        QVERIFY(!message.isEmpty());
        QCOMPARE(message, s.qbe->FMensajeError());
        const QString statement =
            QStringLiteral("SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1 and (BI_EMPLE.COD_EMPL IN (1,,2))");
        // The database's own text, then the marker and the statement.
        const qsizetype marker = message.indexOf(QStringLiteral("\rCriterio de Busqueda :\r") + statement);
        // Greater than 0, not just found: a marker at position 0 would mean that no database text
        // comes before it.
        QVERIFY2(marker > 0, qPrintable(message));
        // 24 is the length of the marker with both carriage returns, so what is left must be the
        // statement alone, apart from outer whitespace.
        QCOMPARE(message.mid(marker + 24).trimmed(), statement);
        QVERIFY(!s.ds->Active());
    }
};
