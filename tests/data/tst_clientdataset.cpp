// The client dataset against an in-memory server: parameters from command
// texts, change log and delta, applying with rejected rows and each reconcile
// action, cancelling and merging, and the XML data packet.

#include "MemoryAppServer.h"

#include "data/DBClient.h"
#include "data/DataPacketXml.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kProvider = QStringLiteral("DtsPTest");

// ID is the required key and NAME is neither. Values follow the order of t.fields, and serverRows
// and localRows rely on ID being first.
MemoryAppServer::Table sampleTable()
{
    MemoryAppServer::Table t;
    t.fields = {
        {QStringLiteral("ID"), TFieldType::ftInteger, 0, true, false, true},
        {QStringLiteral("NAME"), TFieldType::ftString, 20, false, false, false},
    };
    t.rows = {{Variant(1), Variant("uno")}, {Variant(2), Variant("dos")}, {Variant(3), Variant("tres")}};
    return t;
}

// An open dataset with a server of its own, so each test starts from the same three rows. The
// order of the members matters: remote is given the address of server, and destruction in reverse
// order ends ds before remote and remote before server.
struct Fixture {
    MemoryAppServer server;
    TDirectServer remote{&server};
    TClientDataSet ds;
    // The table must exist before Open, because GetRecords throws for a provider it cannot find.
    // This Open already leaves one entry in server.commands and server.params, so tests look at
    // last() or back().
    Fixture()
    {
        server.tables[kProvider] = sampleTable();
        ds.SetRemoteServer(&remote);
        ds.SetProviderName(kProvider);
        ds.SetCommandText("SELECT * FROM T");
        ds.Open();
    }
    void edit(int id, const char *name)
    {
        QVERIFY(ds.Locate("ID", Variant(id)));
        ds.Edit();
        ds.FieldByName("NAME").SetAsString(QString::fromUtf8(name));
        ds.Post();
    }
    void append(int id, const char *name)
    {
        ds.Append();
        ds.FieldByName("ID").SetAsInteger(id);
        ds.FieldByName("NAME").SetAsString(QString::fromUtf8(name));
        ds.Post();
    }
    void remove(int id)
    {
        QVERIFY(ds.Locate("ID", Variant(id)));
        ds.Delete();
    }
    // Reads the server's table directly, past the dataset, as text such as 1=uno 2=dos 3=tres.
    // toString gives the names without the quotes that debugText adds.
    QString serverRows() const
    {
        QStringList out;
        for (const Row &r : server.tables.at(kProvider).rows)
            out << r[0].debugText() + "=" + r[1].toString();
        return out.join(' ');
    }
    // Uses the format of serverRows, so both sides can be checked against one expected string. The
    // reader makes FieldByName read record i while it is in scope, so each row needs its own.
    QString localRows()
    {
        QStringList out;
        for (int i = 0; i < ds.RecordCount(); ++i) {
            TDataSet::RecordReader r(ds, i);
            out << ds.FieldByName("ID").AsString() + "=" + ds.FieldByName("NAME").AsString();
        }
        return out.join(' ');
    }
};

// Writes a delta as one text, for example Mod old 2|'dos' new 2|'DOS'. Only row images that exist
// appear: an insert has no original and a delete has no current row.
QString deltaText(const Delta &d)
{
    QStringList out;
    for (const DeltaRow &r : d.rows) {
        QString s = UpdateKindName(r.kind).left(3);
        auto rowText = [](const Row &row) {
            QStringList cells;
            for (const Variant &v : row)
                cells << v.debugText();
            return cells.join('|');
        };
        if (!r.original.empty())
            s += " old " + rowText(r.original);
        if (!r.current.empty())
            s += " new " + rowText(r.current);
        out << s;
    }
    return out.join("; ");
}

} // namespace

class TstClientDataSet : public QObject {
    Q_OBJECT
private slots:
    // A name runs from a colon to the first character that cannot belong to it, so A=:CODEMPR)
    // gives CODEMPR. Colons inside single or double quotes, doubled colons and a colon followed by
    // a blank start no parameter. Case is ignored when names repeat, and the first spelling is
    // kept.
    void paramNames_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("names");
        QTest::newRow("two") << "SELECT * FROM T WHERE A = :PSM_COD_EMPR AND B=:PIN_X" << "PSM_COD_EMPR,PIN_X";
        QTest::newRow("stops at the first non-name character") << "WHERE A=:CODEMPR) OR B=:RMTSIND;" << "CODEMPR,RMTSIND";
        QTest::newRow("repeated once") << "WHERE A = :P OR B = :p" << "P";
        QTest::newRow("in quotes") << "WHERE A = ':NOT' AND B = \"x:Y\" AND C = :YES" << "YES";
        // The two quotes in it''s stand for one inside the literal, so :NOT is still quoted text,
        // while :YES comes after the closing quote and counts.
        QTest::newRow("doubled quote stays quoted") << "WHERE A = 'it''s :NOT' AND C = :YES" << "YES";
        QTest::newRow("double colon cast") << "SELECT X::int FROM T WHERE Y = :Y" << "Y";
        QTest::newRow("lone colon") << "SELECT ': ' || A, B : C FROM T" << "";
        QTest::newRow("accented name") << "WHERE A = :AÑO" << "AÑO";
        QTest::newRow("none") << "SELECT 1" << "";
    }
    void paramNames()
    {
        QFETCH(QString, sql);
        QFETCH(QString, names);
        QCOMPARE(TParams::ParseNames(sql).join(','), names);
    }

    // A new command text keeps the parameters whose names it still contains. B survives with its
    // value x and type ftString, A is dropped and looking it up throws, C appears as null, and an
    // empty text clears the list.
    void commandTextRebuildsParams()
    {
        TClientDataSet ds;
        ds.SetCommandText("SELECT * FROM T WHERE A = :A AND B = :B");
        ds.ParamByName("A").SetAsSmallInt(3);
        ds.ParamByName("B").SetAsString("x");
        ds.SetCommandText("SELECT * FROM T WHERE B = :B AND C = :C");
        QCOMPARE(ds.Params().Names().join(','), QString("B,C"));
        QCOMPARE(ds.ParamByName("b").AsString(), QString("x"));
        QCOMPARE(ds.ParamByName("B").DataType(), TFieldType::ftString);
        QVERIFY(ds.ParamByName("C").IsNull());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.ParamByName("A"));
        ds.SetCommandText(QString());
        QCOMPARE(ds.Params().Count(), 0);
    }

    // Closing first lets the new text and parameter travel with the next Open. The server does not
    // evaluate the filter; it only records what arrived.
    void openSendsCommandAndParams()
    {
        Fixture f;
        f.ds.Close();
        f.ds.SetCommandText("SELECT * FROM T WHERE ID > :PIN_ID");
        f.ds.ParamByName("PIN_ID").SetAsInteger(1);
        f.ds.Open();
        QCOMPARE(f.server.commands.last(), QString("SELECT * FROM T WHERE ID > :PIN_ID"));
        QCOMPARE(f.server.params.back().size(), std::size_t(1));
        QCOMPARE(f.server.params.back()[0].name, QString("PIN_ID"));
        QCOMPARE(f.server.params.back()[0].type, TFieldType::ftInteger);
        QCOMPARE(f.server.params.back()[0].value.toInt(), 1);
        // Field definitions come from the packet.
        QVERIFY(f.ds.FieldByName("ID").Required());
        QVERIFY(f.ds.FieldByName("ID").IsKey());
        QCOMPARE(f.ds.FieldByName("NAME").Size(), 20);
    }

    void providerErrorOnOpenIsUnchanged()
    {
        Fixture f;
        f.ds.Close();
        f.server.failGetRecords = "ORA-00942: table or view does not exist";
        try {
            f.ds.Open();
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), QString("ORA-00942: table or view does not exist"));
        }
        QVERIFY(!f.ds.Active());
    }

    // Fields added before Open fix the field list: one field appears although the packet has two,
    // and it binds to NAME although it was added as name. A persistent field that the packet lacks
    // makes Open throw.
    void persistentFieldsBindByName()
    {
        Fixture f;
        f.ds.Close();
        TClientDataSet ds;
        ds.SetRemoteServer(&f.remote);
        ds.SetProviderName(kProvider);
        TField &name = ds.AddField("name", TFieldType::ftString, 20);
        name.SetDisplayLabel("Nombre");
        ds.Open();
        QCOMPARE(ds.FieldCount(), 1);
        QCOMPARE(name.AsString(), QString("uno"));
        ds.Close();
        QCOMPARE(ds.FieldCount(), 1);   // persistent fields outlive a close
        ds.AddField("MISSING", TFieldType::ftInteger);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Open());
        QVERIFY(!ds.Active());
    }

    // Each step is a letter and an ID: e sets NAME to DOS, i appends a row named nueve, d deletes,
    // p edits and posts without a change. So e1 d2 i7 modifies row 1, deletes row 2 and inserts
    // row 7.
    void changeLogAndDelta_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("changes");
        QTest::addColumn<QString>("delta");
        QTest::newRow("edit") << "e2" << 1 << "Mod old 2|'dos' new 2|'DOS'";
        QTest::newRow("edit twice keeps the first original") << "e2 e2" << 1 << "Mod old 2|'dos' new 2|'DOS'";
        QTest::newRow("insert") << "i9" << 1 << "Ins new 9|'nueve'";
        QTest::newRow("insert then edit is still an insert") << "i9 e9" << 1 << "Ins new 9|'DOS'";
        // The server never saw row 9, so neither operation has to be sent.
        QTest::newRow("insert then delete leaves nothing") << "i9 d9" << 0 << "";
        QTest::newRow("delete") << "d1" << 1 << "Del old 1|'uno'";
        // The delete must carry 'tres' rather than 'DOS', because the server compares its row with
        // the original values.
        QTest::newRow("edit then delete sends the original") << "e3 d3" << 1 << "Del old 3|'tres'";
        QTest::newRow("sequence in order") << "e1 d2 i7" << 3
                                           << "Mod old 1|'uno' new 1|'DOS'; Del old 2|'dos'; Ins new 7|'nueve'";
        QTest::newRow("unchanged post logs nothing") << "p1" << 0 << "";
    }
    void changeLogAndDelta()
    {
        QFETCH(QString, steps);
        QFETCH(int, changes);
        QFETCH(QString, delta);
        Fixture f;
        for (const QString &step : steps.split(' ')) {
            const int id = step.mid(1).toInt();
            switch (step[0].toLatin1()) {
            case 'e': f.edit(id, "DOS"); break;
            case 'i': f.append(id, "nueve"); break;
            case 'd': f.remove(id); break;
            case 'p':
                QVERIFY(f.ds.Locate("ID", Variant(id)));
                f.ds.Edit();
                f.ds.Post();
                break;
            }
        }
        QCOMPARE(f.ds.ChangeCount(), changes);
        QCOMPARE(deltaText(f.ds.GetDelta()), delta);
        QVERIFY(f.server.deltas.empty());   // nothing sent yet
    }

    // One call covers all three update kinds. A successful apply empties the log, so the second
    // ApplyUpdates returns 0 without reaching the server and deltas stays at one entry.
    void applySendsAndMerges()
    {
        Fixture f;
        f.edit(1, "UNO");
        f.remove(2);
        f.append(4, "cuatro");
        QCOMPARE(f.ds.ApplyUpdates(-1), 0);
        QCOMPARE(f.ds.ChangeCount(), 0);
        QCOMPARE(f.serverRows(), QString("1=UNO 3=tres 4=cuatro"));
        QCOMPARE(f.server.commands.last(), QString("SELECT * FROM T"));
        QCOMPARE(f.ds.ApplyUpdates(-1), 0);   // nothing left: no call
        QCOMPARE(f.server.deltas.size(), std::size_t(1));
    }

    // After Open the dataset stands on row 1, and the test does not post its edit. ApplyUpdates
    // has to post it first, or the change would be missing from the log and so from the delta.
    void applyPostsAPendingEdit()
    {
        Fixture f;
        f.ds.Edit();
        f.ds.FieldByName("NAME").SetAsString("editing");
        QCOMPARE(f.ds.ApplyUpdates(-1), 0);
        QCOMPARE(f.ds.State(), dsBrowse);
        QCOMPARE(f.serverRows(), QString("1=editing 2=dos 3=tres"));
    }

    // Only the change to row 2 is rejected. changesAfter is 1 where that change stays pending and
    // 0 where the action settles it. Cancel and refresh end alike because the server still holds
    // dos, while merge leaves DOS locally and dos on the server.
    void reconcileActions_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("changesAfter");
        QTest::addColumn<QString>("localAfter");
        QTest::newRow("skip keeps the change") << int(raSkip) << 1 << "1=UNO 2=DOS 3=tres";
        QTest::newRow("abort keeps the change") << int(raAbort) << 1 << "1=UNO 2=DOS 3=tres";
        QTest::newRow("merge accepts it locally") << int(raMerge) << 0 << "1=UNO 2=DOS 3=tres";
        QTest::newRow("correct replaces the values") << int(raCorrect) << 1 << "1=UNO 2=fixed 3=tres";
        QTest::newRow("cancel restores the original") << int(raCancel) << 0 << "1=UNO 2=dos 3=tres";
        QTest::newRow("refresh rereads the server") << int(raRefresh) << 0 << "1=UNO 2=dos 3=tres";
    }
    void reconcileActions()
    {
        QFETCH(int, action);
        QFETCH(int, changesAfter);
        QFETCH(QString, localAfter);
        Fixture f;
        f.edit(1, "UNO");
        f.edit(2, "DOS");
        f.server.rejectKey[2] = "ORA-02291: integrity constraint violated";
        int calls = 0;
        // The handler answers through the reference a. It writes to NewValues for every action,
        // but only raCorrect takes the edited values over, so fixed appears in that case alone.
        f.ds.OnReconcileError = [&](TClientDataSet &ds, EReconcileError &e, TUpdateKind kind, TReconcileAction &a) {
            ++calls;
            QCOMPARE(kind, TUpdateKind::ukModify);
            QCOMPARE(e.message(), QString("ORA-02291: integrity constraint violated"));
            QCOMPARE(e.OldValues()[1].toString(), QString("dos"));
            QCOMPARE(e.NewValues()[1].toString(), QString("DOS"));
            QCOMPARE(ds.FieldByName("ID").AsInteger(), 2);   // positioned on the rejected row
            e.NewValues()[1] = Variant("fixed");
            a = TReconcileAction(action);
        };
        QCOMPARE(f.ds.ApplyUpdates(-1), 1);
        QCOMPARE(calls, 1);
        QCOMPARE(f.ds.ChangeCount(), changesAfter);
        QCOMPARE(f.localRows(), localAfter);
        QCOMPARE(f.serverRows(), QString("1=UNO 2=dos 3=tres"));   // the good row went through
        // A change left pending must still be applicable once the rejection is lifted. Its
        // original is dos, which matches the server's row, so the server ends up with the local
        // rows, including fixed after raCorrect.
        if (changesAfter) {
            f.server.rejectKey.clear();
            QCOMPARE(f.ds.ApplyUpdates(-1), 0);
            QCOMPARE(f.serverRows(), localAfter);
        }
    }

    // The first error already passes a limit of 0, so the server drops its working copy together
    // with the accepted change to row 1. Both changes must therefore stay in the log, though the
    // handler runs once, for the one error returned.
    void maxErrorsRollsBackEverything()
    {
        Fixture f;
        f.edit(1, "UNO");
        f.edit(2, "DOS");
        f.server.rejectKey[2] = "rejected";
        int calls = 0;
        f.ds.OnReconcileError = [&](TClientDataSet &, EReconcileError &, TUpdateKind, TReconcileAction &) { ++calls; };
        QCOMPARE(f.ds.ApplyUpdates(0), 1);
        QCOMPARE(calls, 1);
        QCOMPARE(f.ds.ChangeCount(), 2);   // nothing was kept by the server
        QCOMPARE(f.serverRows(), QString("1=uno 2=dos 3=tres"));
    }

    // The server's row is altered after the client has read it: rows[2][1] is the NAME of ID 3.
    // The delta carries tres as the original, the table holds theirs, so applyRow refuses the
    // update instead of overwriting it.
    void rowChangedByAnotherUserIsRejected()
    {
        Fixture f;
        f.edit(3, "mine");
        f.server.tables[kProvider].rows[2][1] = Variant("theirs");
        QString message;
        f.ds.OnReconcileError = [&](TClientDataSet &, EReconcileError &e, TUpdateKind, TReconcileAction &) {
            message = e.message();
        };
        QCOMPARE(f.ds.ApplyUpdates(-1), 1);
        QCOMPARE(message, QString("Record changed by another user"));
        QCOMPARE(f.serverRows(), QString("1=uno 2=dos 3=theirs"));
    }

    // A call that throws gives no result per row, so the whole log has to stay for the retry,
    // which succeeds once the fault is cleared.
    void transportFailureKeepsTheLog()
    {
        Fixture f;
        f.edit(1, "UNO");
        f.server.failApply = "connection lost";
        QVERIFY_THROWS_EXCEPTION(Exception, f.ds.ApplyUpdates(-1));
        QCOMPARE(f.ds.ChangeCount(), 1);
        f.server.failApply.clear();
        QCOMPARE(f.ds.ApplyUpdates(-1), 0);
        QCOMPARE(f.serverRows(), QString("1=UNO 2=dos 3=tres"));
    }

    // Cancelling has to undo all three kinds of change: row 1 goes back to uno, the deleted rows 2
    // and 3 return to their old places, and the appended row 5 disappears.
    void cancelUpdatesRestoresEverything()
    {
        Fixture f;
        f.edit(1, "UNO");
        f.remove(2);
        f.append(5, "cinco");
        f.remove(3);
        QCOMPARE(f.localRows(), QString("1=UNO 5=cinco"));
        f.ds.CancelUpdates();
        QCOMPARE(f.ds.ChangeCount(), 0);
        QCOMPARE(f.localRows(), QString("1=uno 2=dos 3=tres"));
    }

    // Merging makes the local values the baseline without telling the server: NAME stays UNO here
    // while the table still has uno, which Refresh then brings back.
    void mergeChangeLogKeepsValues()
    {
        Fixture f;
        f.edit(1, "UNO");
        f.ds.MergeChangeLog();
        QCOMPARE(f.ds.ChangeCount(), 0);
        QCOMPARE(f.localRows(), QString("1=UNO 2=dos 3=tres"));
        f.ds.Refresh();   // allowed now: the log is empty
        QCOMPARE(f.localRows(), QString("1=uno 2=dos 3=tres"));
    }

    // Refresh would replace the local rows and lose the pending edit, so it throws and leaves the
    // log as it was.
    void refreshWithPendingChangesIsRefused()
    {
        Fixture f;
        f.edit(1, "UNO");
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, f.ds.Refresh());
        QCOMPARE(f.ds.ChangeCount(), 1);
    }

    // The packet holds current values, edits included, and a dataset filled from it starts with an
    // empty log: the copy shows UNO with a change count of 0. It needs no server or provider.
    void dataPacketInAndOut()
    {
        Fixture f;
        f.edit(1, "UNO");
        const DataPacket packet = f.ds.Data();
        QCOMPARE(packet.rows.size(), std::size_t(3));
        QCOMPARE(packet.rows[0][1].toString(), QString("UNO"));
        TClientDataSet copy;
        copy.SetData(packet);
        QCOMPARE(copy.RecordCount(), 3);
        QCOMPARE(copy.ChangeCount(), 0);
        QCOMPARE(copy.FieldByName("NAME").AsString(), QString("UNO"));
    }

    // Saves unmodified rows together with a pending modify, delete and insert, then checks the
    // text, the values read back, and that loading and saving again gives the same bytes. PIC is
    // never set, so it covers a null in every row.
    void xmlRoundTrip()
    {
        TClientDataSet ds;
        ds.AddField("S", TFieldType::ftString, 40);
        ds.AddField("F", TFieldType::ftFixedChar, 1);
        ds.AddField("W", TFieldType::ftWideString, 10);
        ds.AddField("I2", TFieldType::ftSmallint);
        ds.AddField("I4", TFieldType::ftInteger).SetRequired(true);
        ds.AddField("I8", TFieldType::ftLargeint);
        ds.AddField("R8", TFieldType::ftFloat);
        ds.AddField("CUR", TFieldType::ftCurrency);
        ds.AddField("D", TFieldType::ftDate);
        ds.AddField("T", TFieldType::ftTime);
        ds.AddField("DT", TFieldType::ftDateTime);
        ds.AddField("B", TFieldType::ftBoolean);
        ds.AddField("M", TFieldType::ftMemo);
        ds.AddField("BIN", TFieldType::ftBlob);
        ds.AddField("PIC", TFieldType::ftGraphic);
        ds.CreateDataSet();
        auto row = [&](int id, const QString &text) {
            ds.Append();
            ds.FieldByName("S").SetAsString(text);
            ds.FieldByName("F").SetAsString("A");
            ds.FieldByName("W").SetAsString("Ω€");
            ds.FieldByName("I2").SetAsInteger(-32768);
            ds.FieldByName("I4").SetAsInteger(id);
            ds.FieldByName("I8").SetAsLargeInt(qint64(1) << 50);
            ds.FieldByName("R8").SetAsFloat(0.1 + id);
            ds.FieldByName("CUR").SetAsFloat(1234.56);
            ds.FieldByName("D").SetAsDateTime(QDateTime(QDate(1999, 12, 31), QTime(0, 0)));
            // A time is held as a date-time on 30 December 1899, the zero day of TDateTime, and
            // its 160 milliseconds must survive.
            ds.FieldByName("T").SetValue(Variant(QDateTime(QDate(1899, 12, 30), QTime(13, 14, 15, 160))));
            ds.FieldByName("DT").SetAsDateTime(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 7)));
            ds.FieldByName("B").SetAsBoolean(id % 2);
            // Line breaks and tabs have to be escaped in an XML attribute, because a parser turns
            // raw ones into blanks.
            ds.FieldByName("M").SetAsString("línea 1\r\nlínea 2\t<&>\"'");
            // The explicit length is needed because the first byte is zero and would otherwise end
            // the string at once.
            ds.FieldByName("BIN").SetAsBytes(QByteArray("\x00\x01\xfe\xff", 4));
            ds.Post();
        };
        row(1, "Ñandú & <Compañía> \"citada\" 'x'");
        row(2, "segunda");
        ds.Append();   // a row of nulls (but the required one)
        ds.FieldByName("I4").SetAsInteger(3);
        ds.Post();
        // Rows 1 to 3 become the unmodified baseline, so the steps after this add exactly three
        // changes: row 1 modified, row 2 deleted, row 4 inserted.
        ds.MergeChangeLog();
        // Pending changes travel with the packet too.
        ds.First();
        ds.Edit();
        ds.FieldByName("S").SetAsString("cambiada");
        ds.Post();
        ds.Next();
        ds.Delete();
        row(4, "nueva");

        const QByteArray xml = ds.SaveToXml();
        QVERIFY(xml.contains("<DATAPACKET Version=\"2.0\">"));
        QVERIFY(xml.contains("fieldtype=\"r8\" SUBTYPE=\"Money\""));
        QVERIFY(xml.contains("attrname=\"M\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\""));
        QVERIFY(xml.contains("attrname=\"S\" fieldtype=\"string\" WIDTH=\"40\""));
        QVERIFY(xml.contains("DT=\"20240229T23:59:58.007\""));
        QVERIFY(xml.contains("D=\"19991231\""));
        QVERIFY(xml.contains("&lt;Compañía&gt;"));
        QVERIFY(xml.contains("<ROW I4=\"3\"/>"));   // nulls are absent

        TClientDataSet back;
        back.LoadFromXml(xml);
        QCOMPARE(back.SaveToXml(), xml);
        QCOMPARE(back.RecordCount(), ds.RecordCount());
        // RecordCount is also 3, but for another reason: rows 1, 3 and 4 are left.
        QCOMPARE(back.ChangeCount(), 3);
        QCOMPARE(deltaText(back.GetDelta()).size(), deltaText(ds.GetDelta()).size());
        back.First();
        QCOMPARE(back.FieldByName("S").AsString(), QString("cambiada"));
        QCOMPARE(back.FieldByName("W").AsString(), QString("Ω€"));
        QCOMPARE(back.FieldByName("M").AsString(), QString("línea 1\r\nlínea 2\t<&>\"'"));
        QCOMPARE(back.FieldByName("BIN").AsBytes(), QByteArray("\x00\x01\xfe\xff", 4));
        QCOMPARE(back.FieldByName("T").AsDateTime().time(), QTime(13, 14, 15, 160));
        QCOMPARE(back.FieldByName("DT").AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 7)));
        QVERIFY(back.FieldByName("I4").Required());
        QVERIFY(back.FieldByName("PIC").IsNull());
        // Cancelling works only if the original rows travelled in the XML: row 4 goes, row 2
        // returns, and the last record is again row 3, whose S is null.
        back.CancelUpdates();
        QCOMPARE(back.RecordCount(), 3);
        back.Last();
        QVERIFY(back.FieldByName("S").IsNull());

        QTemporaryDir dir;
        const QString file = dir.filePath("packet.xml");
        ds.SaveToFile(file);
        TClientDataSet fromFile;
        fromFile.LoadFromFile(file);
        QCOMPARE(fromFile.SaveToXml(), xml);
    }

    // Type and subtype names are read without regard to case, a time may lack its milliseconds,
    // and r8 with the money subtype becomes ftCurrency.
    void xmlReadsOtherSpellings()
    {
        const QByteArray xml =
            "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"A\" fieldtype=\"DATETIME\"/><FIELD attrname=\"B\" fieldtype=\"R8\" SUBTYPE=\"money\"/>"
            "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW A=\"20200102T03:04:05\" B=\"1.5\"/></ROWDATA></DATAPACKET>";
        TClientDataSet ds;
        ds.LoadFromXml(xml);
        QCOMPARE(ds.FieldByName("A").AsDateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(ds.FieldByName("B").DataType(), TFieldType::ftCurrency);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.LoadFromXml("<NOT/>"));
        // replace changes the array in place, hence the copy. The value x cannot be read as a
        // number, so loading throws.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.LoadFromXml(QByteArray(xml).replace("1.5", "x")));
    }
};

QTEST_GUILESS_MAIN(TstClientDataSet)
#include "tst_clientdataset.moc"
