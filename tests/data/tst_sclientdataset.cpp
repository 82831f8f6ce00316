// The module's dataset: auto-apply, the SQL mirror of the command text, the
// inert properties and the two reconcile handlers.

#include "MemoryAppServer.h"

#include "data/ReconcileDialog.h"
#include "data/USClientDataSet.h"

#include <QtTest>

namespace {

// The fixture stores its table in the server under this name, and the dataset asks for its rows by
// the same name, so both sides must keep using this constant.
const QString kProvider = QStringLiteral("DtsPBpSindi");

// Answers the reconcile question from preset values, so a refused row can be tested without a
// user. The action is written when accept is true; with accept false the caller's action keeps the
// value it came with, as when a dialog is closed without OK.
class ScriptedReconcileDialog : public IReconcileDialog {
public:
    bool accept = true;
    TReconcileAction answer = raSkip;
    std::vector<ReconcileRequest> asked;
    bool Execute(const ReconcileRequest &request, TReconcileAction &action) override
    {
        // Recorded before accept is looked at, so a question that ends without OK is counted too.
        asked.push_back(request);
        if (accept)
            action = answer;
        return accept;
    }
};

// An open dataset over a two-row table in memory. The order of the members matters: remote points
// to server and ds is given the address of remote. Members are destroyed in reverse order, so the
// dataset goes before the objects it depends on.
struct Fixture {
    MemoryAppServer server;
    TDirectServer remote{&server};
    SClientDataSet ds;
    Fixture()
    {
        MemoryAppServer::Table t;
        t.fields = {{"RMT_SIND", TFieldType::ftInteger, 0, true, false, true},
                    {"DIR_SIND", TFieldType::ftString, 150, false, false, false}};
        // Values follow the order of the fields: index 0 is RMT_SIND and index 1 is DIR_SIND. The
        // tests rely on this when they read rows[1][1], the address in the second row.
        t.rows = {{Variant(1), Variant("Calle 1")}, {Variant(2), Variant("Calle 2")}};
        server.tables[kProvider] = t;
        ds.SetName("QryBpSindi");
        ds.SetRemoteServer(&remote);
        ds.SetProviderName(kProvider);
        // The final line break matters to changingTheCommandCloses: SetSQL with this one line
        // yields the same text, break included, and so must not count as a change.
        ds.SetCommandText("SELECT * FROM BP_SINDI\r\n");
        ds.Open();
    }
    // Post is the step that sends the change while AutoApply is on. An error raised by that apply
    // passes through here to the caller, where the failure tests catch it.
    void editFirst(const QString &text)
    {
        ds.First();
        ds.Edit();
        ds.FieldByName("DIR_SIND").SetAsString(text);
        ds.Post();
    }
    // Reads the server's table and not the dataset, so it shows whether a change was really
    // applied.
    QString serverFirst() const { return server.tables.at(kProvider).rows[0][1].toString(); }
};

} // namespace

class TstSClientDataSet : public QObject {
    Q_OBJECT
private slots:
    void defaults()
    {
        SClientDataSet ds;
        QVERIFY(ds.AutoApply());
        QVERIFY(!ds.SAuditFields());
        QVERIFY(ds.SMainTable().isEmpty());
        QCOMPARE(ds.SQL().Count(), 0);
        // These three properties accept a value and drop it: after writing 3, "x" and "y" the
        // getters still return 0 and empty strings.
        ds.SetCompany(3);
        ds.SetCriteria("x");
        ds.SetSortCriteria("y");
        QCOMPARE(ds.Company(), 0);
        QVERIFY(ds.Criteria().isEmpty());
        QVERIFY(ds.SortCriteria().isEmpty());
        // A new dataset already has a reconcile handler. The dialog tests depend on it, because
        // the fixture assigns none.
        QVERIFY(bool(ds.OnReconcileError));
    }

    void postAndDeleteApplyAtOnce()
    {
        Fixture f;
        f.editFirst("Carrera 7");
        QCOMPARE(f.ds.ChangeCount(), 0);
        QCOMPARE(f.serverFirst(), QString("Carrera 7"));
        f.ds.Last();
        f.ds.Delete();
        QCOMPARE(f.ds.ChangeCount(), 0);
        // The deleted row was the second, so one of the two rows is left. The edit and the
        // deletion each sent a delta of their own, which makes two deltas below.
        QCOMPARE(f.server.tables.at(kProvider).rows.size(), std::size_t(1));
        QCOMPARE(f.server.deltas.size(), std::size_t(2));
    }

    void applyHappensBeforeAfterDelete()
    {
        Fixture f;
        std::size_t sentWhenAfterDelete = 0;
        // The count is taken inside the event, because after Delete returns it would be 1
        // whichever came first. Seeing 1 here proves that the apply ran before AfterDelete.
        f.ds.AfterDelete = [&](TDataSet &) { sentWhenAfterDelete = f.server.deltas.size(); };
        f.ds.Delete();
        QCOMPARE(sentWhenAfterDelete, std::size_t(1));
    }

    void autoApplyOffSendsNothing()
    {
        Fixture f;
        f.ds.SetAutoApply(false);
        f.editFirst("Carrera 7");
        // With auto-apply off the edit stays in the change log: one change pending, no delta sent
        // and the old address on the server.
        QCOMPARE(f.ds.ChangeCount(), 1);
        QVERIFY(f.server.deltas.empty());
        QCOMPARE(f.serverFirst(), QString("Calle 1"));
    }

    void applyFailureIsPrefixedAndNothingIsLost()
    {
        Fixture f;
        // A non-empty failApply makes the apply as a whole fail, unlike rejectKey, which refuses a
        // single row.
        f.server.failApply = "ORA-03113: end-of-file on communication channel";
        try {
            f.editFirst("Carrera 7");
            QFAIL("no error");
        } catch (const Exception &e) {
            // The class name is compared as well, because a catch by base reference would also
            // accept a derived error.
            QCOMPARE(QString::fromLatin1(e.className()), QString("Exception"));
            QCOMPARE(e.message(), QString("QryBpSindi: ORA-03113: end-of-file on communication channel"));
        }
        // The local post was complete before the apply failed. The dataset is therefore back in
        // browse state, with the new value in the row and the change still in the log.
        QCOMPARE(f.ds.State(), dsBrowse);
        QCOMPARE(f.ds.ChangeCount(), 1);
        QCOMPARE(f.ds.FieldByName("DIR_SIND").AsString(), QString("Carrera 7"));
        // The next successful apply sends the change that stayed in the log.
        f.server.failApply.clear();
        f.ds.Last();
        f.ds.Edit();
        f.ds.FieldByName("DIR_SIND").SetAsString("Avenida 2");
        f.ds.Post();
        // One post empties a log of two changes: the address left over from the first row and the
        // new one of the second. Both are then checked on the server.
        QCOMPARE(f.ds.ChangeCount(), 0);
        QCOMPARE(f.serverFirst(), QString("Carrera 7"));
        QCOMPARE(f.server.tables.at(kProvider).rows[1][1].toString(), QString("Avenida 2"));
    }

    void deleteFailureKeepsTheDeletion()
    {
        Fixture f;
        f.server.failApply = "down";
        QVERIFY_THROWS_EXCEPTION(Exception, f.ds.Delete());
        // The row is gone locally although the server still has it. The log holds the deletion,
        // and the later ApplyUpdates sends it without a second Delete.
        QCOMPARE(f.ds.RecordCount(), 1);
        QCOMPARE(f.ds.ChangeCount(), 1);
        QCOMPARE(f.ds.State(), dsBrowse);
        f.server.failApply.clear();
        QCOMPARE(f.ds.ApplyUpdates(-1), 0);
        QCOMPARE(f.server.tables.at(kProvider).rows.size(), std::size_t(1));
    }

    // The column how picks the way the text is written, and the other two give what both views
    // must show afterwards. In the command text each line ends with a CR LF pair, which the list
    // of lines leaves out.
    void commandTextAndSql_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("commandText");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one-line command") << "command" << "SELECT 1\r\n" << QStringList{"SELECT 1"};
        QTest::newRow("command without final break") << "commandBare" << "SELECT 1\r\n" << QStringList{"SELECT 1"};
        QTest::newRow("two SQL lines") << "sql" << "SELECT *\r\nFROM T\r\n" << QStringList{"SELECT *", "FROM T"};
        QTest::newRow("adding a line") << "add" << "SELECT *\r\nWHERE 1 = 1\r\n" << QStringList{"SELECT *", "WHERE 1 = 1"};
        QTest::newRow("empty command") << "empty" << "" << QStringList{};
    }
    void commandTextAndSql()
    {
        QFETCH(QString, how);
        QFETCH(QString, commandText);
        QFETCH(QStringList, lines);
        SClientDataSet ds;
        if (how == "command")
            ds.SetCommandText("SELECT 1\r\n");
        else if (how == "commandBare")
            ds.SetCommandText("SELECT 1");
        else if (how == "sql")
            ds.SetSQL({"SELECT *", "FROM T"});
        else if (how == "add") {
            // The line is added through the list that SQL() returns and not through a setter, so
            // the list itself has to carry the change back to the command text.
            ds.SetSQL({"SELECT *"});
            ds.SQL().Add("WHERE 1 = 1");
        } else {
            // A command is set first, so that the empty text has something to clear. The result
            // must be no lines at all, not one empty line.
            ds.SetSQL({"SELECT 1"});
            ds.SetCommandText(QString());
        }
        QCOMPARE(ds.CommandText(), commandText);
        QCOMPARE(ds.SQL().Lines(), lines);
    }

    void changingTheCommandCloses()
    {
        Fixture f;
        f.ds.SetSQL({"SELECT * FROM BP_SINDI"});   // same text: stays open
        QVERIFY(f.ds.Active());
        // The new text brings a parameter marked by the colon, and the parameter list is rebuilt
        // from it even though the dataset has just closed.
        f.ds.SetSQL({"SELECT * FROM BP_SINDI WHERE RMT_SIND = :PIN_RMT_SIND"});
        QVERIFY(!f.ds.Active());
        QCOMPARE(f.ds.Params().Names(), QStringList{"PIN_RMT_SIND"});
        // Opened again so that the next check means something: on a dataset already closed,
        // SetCommandText could not be seen to close it.
        f.ds.Open();
        f.ds.SetCommandText("SELECT 2");
        QVERIFY(!f.ds.Active());
        QCOMPARE(f.ds.Params().Count(), 0);
    }

    void loadedCopiesTheCommandIntoSql()
    {
        SClientDataSet ds;
        // As a description sets it: the command text alone.
        ds.TClientDataSet::SetCommandText("SELECT * FROM BP_SINDR\r\n");
        QCOMPARE(ds.SQL().Count(), 0);
        ds.Loaded();
        QCOMPARE(ds.SQL().Lines(), QStringList{"SELECT * FROM BP_SINDR"});
        QCOMPARE(ds.CommandText(), QString("SELECT * FROM BP_SINDR\r\n"));
    }

    // Expected state and pending changes for each answer. After merge the row is in editing but
    // the log is empty; after cancel the edit is gone from both.
    void orvelShowsTheDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("changes");
        QTest::newRow("skip") << true << int(raSkip) << int(dsEdit) << 1;
        QTest::newRow("correct") << true << int(raCorrect) << int(dsEdit) << 1;
        QTest::newRow("merge") << true << int(raMerge) << int(dsEdit) << 0;
        QTest::newRow("cancel") << true << int(raCancel) << int(dsBrowse) << 0;
        // The preset answer differs from the expected outcome on purpose: if raCancel were used in
        // spite of accept being false, the result would be dsBrowse with 0 changes.
        QTest::newRow("closed without OK aborts") << false << int(raCancel) << int(dsEdit) << 1;
    }
    void orvelShowsTheDialog()
    {
        QFETCH(bool, accept);
        QFETCH(int, answer);
        QFETCH(int, state);
        QFETCH(int, changes);
        auto dialog = std::make_shared<ScriptedReconcileDialog>();
        dialog->accept = accept;
        dialog->answer = TReconcileAction(answer);
        // The installed dialog is shared by the whole program, so the test takes it out again at
        // its end. The local pointer keeps the recorded questions readable after the post.
        ReconcileDialog::install(dialog);
        Fixture f;
        f.server.rejectKey[2] = "ORA-00001: unique constraint violated";
        // A label is given to one field alone, so that the request shows both cases: RMT_SIND
        // falls back to its name.
        f.ds.FieldByName("DIR_SIND").SetDisplayLabel("Dirección");
        f.ds.Last();
        f.ds.Edit();
        f.ds.FieldByName("DIR_SIND").SetAsString("otra");
        f.ds.Post();
        QCOMPARE(dialog->asked.size(), std::size_t(1));
        const ReconcileRequest &r = dialog->asked[0];
        QCOMPARE(r.caption, QString("Update Error"));
        // Each field by its label, in the order of the fields; a field
        // without one by its name.
        QCOMPARE(r.labels, QStringList({"RMT_SIND", "Dirección"}));
        QCOMPARE(r.kind, TUpdateKind::ukModify);
        QCOMPARE(r.message, QString("ORA-00001: unique constraint violated"));
        QCOMPARE(r.original[1].toString(), QString("Calle 2"));
        QCOMPARE(r.current[1].toString(), QString("otra"));
        QCOMPARE(int(f.ds.State()), state);
        // The cursor has to stay on the refused row, key 2, so that the user corrects the right
        // record.
        QCOMPARE(f.ds.FieldByName("RMT_SIND").AsInteger(), 2);
        QCOMPARE(f.ds.ChangeCount(), changes);
        ReconcileDialog::install(nullptr);
    }

    // A data module that needs the row on the server before its details
    // applies it in the after-post event (the unions data module does). A row
    // the server refuses is then told once, and comes back for correcting,
    // instead of the post applying it again (asking again, and again).
    void refusalInsideThePostIsToldOnce_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("changes");
        QTest::newRow("skip") << true << int(raSkip) << int(dsEdit) << 1;
        QTest::newRow("cancel") << true << int(raCancel) << int(dsBrowse) << 0;
        QTest::newRow("closed without OK") << false << int(raSkip) << int(dsEdit) << 1;
    }
    void refusalInsideThePostIsToldOnce()
    {
        QFETCH(bool, accept);
        QFETCH(int, answer);
        QFETCH(int, state);
        QFETCH(int, changes);
        auto dialog = std::make_shared<ScriptedReconcileDialog>();
        dialog->accept = accept;
        dialog->answer = TReconcileAction(answer);
        ReconcileDialog::install(dialog);
        Fixture f;
        int applies = 0;
        // AutoApply is still on, so this Post involves the handler's apply as well as the
        // dataset's own. From the fourth call on the answer becomes raCancel, which ends a
        // repeating loop and lets the counts below report it.
        f.ds.AfterPost = [&f, &applies, dialog](TDataSet &) {
            // Stops a loop that asks again and again: its asking is the fault.
            if (++applies > 3) {
                dialog->answer = raCancel;
                dialog->accept = true;
            }
            f.ds.ApplyUpdates(0);
        };
        f.server.rejectKey[2] = "changed by another user";
        f.ds.Last();
        f.ds.Edit();
        f.ds.FieldByName("DIR_SIND").SetAsString("otra");
        f.ds.Post();
        QCOMPARE(dialog->asked.size(), std::size_t(1));
        QCOMPARE(applies, 1);
        QCOMPARE(int(f.ds.State()), state);
        QCOMPARE(f.ds.ChangeCount(), changes);
        // Whatever the answer was, the refused value must not have reached the server.
        QCOMPARE(f.server.tables.at(kProvider).rows[1][1].toString(), QString("Calle 2"));
        ReconcileDialog::install(nullptr);
    }

    // A row refused by the auto-apply itself: one question, the row back in
    // editing, nothing raised after it.
    void refusalOfTheAutoApplyRaisesNothing()
    {
        auto dialog = std::make_shared<ScriptedReconcileDialog>();
        ReconcileDialog::install(dialog);
        Fixture f;
        f.server.rejectKey[2] = "constraint";
        f.ds.Last();
        f.ds.Edit();
        f.ds.FieldByName("DIR_SIND").SetAsString("otra");
        f.ds.Post();
        QCOMPARE(dialog->asked.size(), std::size_t(1));
        QCOMPARE(int(f.ds.State()), int(dsEdit));
        // Corrected and posted again: the server takes it, nobody is asked.
        f.server.rejectKey.clear();
        // No Edit is needed here, since the refusal left the dataset in dsEdit.
        f.ds.FieldByName("DIR_SIND").SetAsString("corregida");
        f.ds.Post();
        QCOMPARE(dialog->asked.size(), std::size_t(1));
        QCOMPARE(int(f.ds.State()), int(dsBrowse));
        QCOMPARE(f.ds.ChangeCount(), 0);
        QCOMPARE(f.server.tables.at(kProvider).rows[1][1].toString(), QString("corregida"));
        ReconcileDialog::install(nullptr);
    }

    // A transport failure is no refusal: it is raised (once, with the
    // dataset's name), nobody is asked, and the change waits in the log.
    void transportFailureIsRaised()
    {
        auto dialog = std::make_shared<ScriptedReconcileDialog>();
        ReconcileDialog::install(dialog);
        Fixture f;
        f.server.failApply = "connection lost";
        int raised = 0;
        try {
            f.editFirst("otra");
        } catch (const Exception &e) {
            ++raised;
            QCOMPARE(e.message(), QString("QryBpSindi: connection lost"));
        }
        // Makes sure the error was raised at all: without the counter, a post that swallowed it
        // would skip the catch block and go unnoticed.
        QCOMPARE(raised, 1);
        QVERIFY(dialog->asked.empty());
        QCOMPARE(int(f.ds.State()), int(dsBrowse));
        QCOMPARE(f.ds.ChangeCount(), 1);
        f.server.failApply.clear();
        QCOMPARE(f.ds.ApplyUpdates(-1), 0);
        QCOMPARE(f.serverFirst(), QString("otra"));
        ReconcileDialog::install(nullptr);
    }

    void zeltaRaisesTheMessage()
    {
        Fixture f;
        // Replaces the handler set by default, so the refusal goes to ZeltaReconcileError, which
        // raises an error instead of asking.
        f.ds.OnReconcileError = [&f](TClientDataSet &ds, EReconcileError &e, TUpdateKind k, TReconcileAction &a) {
            f.ds.ZeltaReconcileError(ds, e, k, a);
        };
        // Key 1 is the row the dataset stands on after opening, so Delete needs no move first.
        f.server.rejectKey[1] = "ORA-02292: child record found";
        try {
            f.ds.Delete();
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), QString("QryBpSindi: ORA-02292: child record found"));
        }
        QCOMPARE(f.ds.ChangeCount(), 1);   // the rejected delete waits for the next apply
    }
};

// Runs without a GUI application; the dialogs here are scripted objects. The moc include that
// follows is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstSClientDataSet)
#include "tst_sclientdataset.moc"
