// The dataset: state machine and event order, cursor, fields and their texts,
// bad values, calculated fields, data sources.

#include "data/DBClient.h"
#include "data/DataSource.h"
#include "platform/SysUtils.h"

#include <QtTest>

namespace {

// Three records that most tests here start from. The names and gaps matter: "carla" is lower-case
// for the case tests in locate, and Beto's record is null in AMOUNT, BORN and CODE. Changing a row
// shifts the expected lists, record numbers and texts below.
DataPacket samplePacket()
{
    DataPacket p;
    p.fields = {
        {QStringLiteral("ID"), TFieldType::ftInteger, 0, true, false, true},
        {QStringLiteral("NAME"), TFieldType::ftString, 10, false, false, false},
        {QStringLiteral("AMOUNT"), TFieldType::ftFloat, 0, false, false, false},
        {QStringLiteral("BORN"), TFieldType::ftDate, 0, false, false, false},
        {QStringLiteral("CODE"), TFieldType::ftSmallint, 0, false, false, false},
    };
    // Beto's is the only record with a null AMOUNT, so a Locate for a null key can only stop at
    // record 2. CODE is stored as qint16 to match its small-integer field.
    p.rows = {
        {Variant(1), Variant("Ana"), Variant(10.5), Variant(QDate(1990, 1, 2)), Variant(qint16(7))},
        {Variant(2), Variant("Beto"), Variant(), Variant(), Variant()},
        {Variant(3), Variant("carla"), Variant(-3.0), Variant(QDate(2001, 12, 31)), Variant(qint16(-1))},
    };
    return p;
}

// Records every event of a dataset as a short name.
void recordEvents(TDataSet &ds, QStringList &log)
{
    // Builds one handler per event. The log is captured by reference, so the handlers append to
    // one list and keep their relative order; the name is a pointer to a string literal, which
    // stays valid for the whole run.
    auto add = [&log](const char *name) { return [&log, name](TDataSet &) { log << QString::fromLatin1(name); }; };
    ds.BeforeOpen = add("BeforeOpen");
    ds.AfterOpen = add("AfterOpen");
    ds.BeforeClose = add("BeforeClose");
    ds.AfterClose = add("AfterClose");
    ds.BeforeInsert = add("BeforeInsert");
    ds.AfterInsert = add("AfterInsert");
    ds.BeforeEdit = add("BeforeEdit");
    ds.AfterEdit = add("AfterEdit");
    ds.BeforePost = add("BeforePost");
    ds.AfterPost = add("AfterPost");
    ds.BeforeCancel = add("BeforeCancel");
    ds.AfterCancel = add("AfterCancel");
    ds.BeforeDelete = add("BeforeDelete");
    ds.AfterDelete = add("AfterDelete");
    ds.BeforeScroll = add("BeforeScroll");
    ds.AfterScroll = add("AfterScroll");
    ds.OnNewRecord = add("OnNewRecord");
}

// Joins one field's value over the records, without moving the cursor. Each pass points the fields
// at record i through a RecordReader, which lasts for that pass only; afterwards the fields show
// the current record again, as stateMachine checks right after calling this.
QString names(TDataSet &ds, const char *field = "NAME")
{
    QStringList out;
    // The reader's index starts at 0, while RecNo starts at 1: index 2 is the record that RecNo
    // calls 3.
    for (int i = 0; i < ds.RecordCount(); ++i) {
        TDataSet::RecordReader r(ds, i);
        out << ds.FieldByName(QString::fromLatin1(field)).AsString();
    }
    return out.join(QLatin1Char(','));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row. The tests build their own TClientDataSet,
// so they can run in any order; what they share is the format settings made in initTestCase.
class TstDataSet : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test. The settings are fixed here so that texts
    // such as "1234,5", "1.234,50" and "05/03/2020" don't depend on the machine's locale.
    void initTestCase()
    {
        TFormatSettings fs;
        fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        fs.DateSeparator = QLatin1Char('/');
        fs.DecimalSeparator = QLatin1Char(',');
        fs.ThousandSeparator = QLatin1Char('.');
        SetFormatSettings(fs);
    }

    void eventOrder_data()
    {
        // The operation picks a branch in eventOrder, both for the setup and for the call under
        // test. The events column is the exact log expected, names separated by single spaces.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("events");
        QTest::newRow("open") << "open" << "BeforeOpen AfterOpen AfterScroll";
        QTest::newRow("close") << "close" << "BeforeClose AfterClose";
        // Insert and Append give the same sequence: the scroll starts before the new record is set
        // up, and OnNewRecord runs before AfterInsert, so defaults are in place when AfterInsert
        // handlers see the record.
        QTest::newRow("insert") << "insert" << "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll";
        QTest::newRow("append") << "append" << "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll";
        QTest::newRow("edit") << "edit" << "BeforeEdit AfterEdit";
        // The edit in this row changes nothing, yet posting it still raises both events.
        QTest::newRow("post") << "post" << "BeforePost AfterPost";
        QTest::newRow("cancel edit") << "cancelEdit" << "BeforeCancel AfterCancel";
        // Leaving an insertion makes another record current, so AfterScroll follows. There is no
        // BeforeScroll, unlike in a normal move. Cancelling an edit stays on the same record and
        // reports no scroll.
        QTest::newRow("cancel insert") << "cancelInsert" << "BeforeCancel AfterCancel AfterScroll";
        QTest::newRow("delete") << "delete" << "BeforeDelete BeforeScroll AfterDelete AfterScroll";
        QTest::newRow("next") << "next" << "BeforeScroll AfterScroll";
        // The pending change is posted before the move begins, so both post events come ahead of
        // BeforeScroll.
        QTest::newRow("scroll posts a modified edit") << "nextWhileEditing"
                                                      << "BeforePost AfterPost BeforeScroll AfterScroll";
        // Two moves are reported: the cancelled insertion returns to an existing record with a
        // lone AfterScroll, then Next makes its own move with the full pair.
        QTest::newRow("scroll cancels an unmodified insert") << "nextWhileInserting"
                                                             << "BeforeCancel AfterCancel AfterScroll BeforeScroll AfterScroll";
        // BeforeScroll is raised before the search result is known. As nothing matches, the cursor
        // stays and AfterScroll never comes, so a handler can't count on the two being paired.
        QTest::newRow("locate missing") << "locateMissing" << "BeforeScroll";
        // Edit on a dataset that is already editing does nothing, hence the empty log.
        QTest::newRow("edit twice") << "editTwice" << "";
    }
    // Works in three steps: bring the dataset to the starting state for the row, empty the log,
    // then run the one operation whose events are compared.
    void eventOrder()
    {
        QFETCH(QString, operation);
        QFETCH(QString, events);
        TClientDataSet ds;
        QStringList log;
        recordEvents(ds, log);
        // For "open" the dataset must still be closed here, because loading the packet is itself
        // the operation under test.
        if (operation != "open")
            ds.SetData(samplePacket());
        // These rows need an edit in progress before the measured call. For "editTwice" the second
        // Edit is the one measured.
        if (operation == "post" || operation == "cancelEdit" || operation == "nextWhileEditing" || operation == "editTwice")
            ds.Edit();
        if (operation == "cancelInsert" || operation == "nextWhileInserting")
            ds.Insert();
        // This write is what makes the edit modified, so that Next posts it. The
        // "nextWhileInserting" row leaves its new record untouched, and Next cancels it instead.
        if (operation == "nextWhileEditing")
            ds.FieldByName("NAME").SetAsString("Zoe");
        // Drops the events of the setup steps, leaving only those of the operation below.
        log.clear();

        if (operation == "open")
            ds.SetData(samplePacket());
        else if (operation == "close")
            ds.Close();
        else if (operation == "insert")
            ds.Insert();
        else if (operation == "append")
            ds.Append();
        else if (operation == "edit" || operation == "editTwice")
            ds.Edit();
        else if (operation == "post")
            ds.Post();
        else if (operation == "cancelEdit" || operation == "cancelInsert")
            ds.Cancel();
        else if (operation == "delete")
            ds.Delete();
        else if (operation.startsWith("next"))
            ds.Next();
        else if (operation == "locateMissing")
            QVERIFY(!ds.Locate("ID", Variant(99)));
        // Comparing the joined text checks order, missing events and repeated events at once.
        QCOMPARE(log.join(' '), events);
    }

    // Walks one dataset through its states in a single run, so each step depends on the records
    // left by the one before. Inserting a step means working out the later counts and name lists
    // again.
    void stateMachine()
    {
        TClientDataSet ds;
        QCOMPARE(ds.State(), dsInactive);
        // A closed dataset refuses to edit with an exception; it does not open itself.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Edit());
        ds.SetData(samplePacket());
        QCOMPARE(ds.State(), dsBrowse);
        ds.Edit();
        QCOMPARE(ds.State(), dsEdit);
        ds.FieldByName("NAME").SetAsString("Zoe");
        // Cancel throws away the uncommitted "Zoe" and the field reads the stored value again.
        ds.Cancel();
        QCOMPARE(ds.FieldByName("NAME").AsString(), QString("Ana"));
        ds.Append();
        QCOMPARE(ds.State(), dsInsert);
        // A record being inserted has no number until it is posted, so RecNo gives -1 here and 4
        // after the Post below.
        QCOMPARE(ds.RecNo(), -1);
        ds.FieldByName("ID").SetAsInteger(4);
        ds.FieldByName("NAME").SetAsString("Dora");
        ds.Post();
        QCOMPARE(ds.State(), dsBrowse);
        QCOMPARE(ds.RecordCount(), 4);
        QCOMPARE(ds.RecNo(), 4);
        ds.First();
        ds.Insert();   // before the current record
        ds.FieldByName("ID").SetAsInteger(0);
        ds.FieldByName("NAME").SetAsString("Cero");
        ds.Post();
        QCOMPARE(names(ds), QString("Cero,Ana,Beto,carla,Dora"));
        // With five records, number 3 is Beto, the one that the next list no longer has.
        ds.SetRecNo(3);
        ds.Delete();
        QCOMPARE(names(ds), QString("Cero,Ana,carla,Dora"));
        QCOMPARE(ds.FieldByName("NAME").AsString(), QString("carla"));   // the next record becomes current
        // Goes to Dora, the last of four. With no record after her to take over, the cursor falls
        // back to carla.
        ds.Last();
        ds.Delete();
        QCOMPARE(ds.FieldByName("NAME").AsString(), QString("carla"));   // deleting the last: the new last
        // A delete while inserting cancels the insertion.
        ds.Insert();
        ds.Delete();
        // Three stored records were left before the Insert, and there are still three: Delete
        // dropped the unposted record and touched none of the stored ones.
        QCOMPARE(ds.RecordCount(), 3);
        QCOMPARE(ds.State(), dsBrowse);
        ds.Close();
        QCOMPARE(ds.State(), dsInactive);
        QCOMPARE(ds.RecordCount(), 0);
    }

    // With no record to work on, Delete raises an error, while Edit turns into an insertion.
    void editOnEmptyInserts()
    {
        TClientDataSet ds;
        DataPacket p = samplePacket();
        // Keeps the field definitions and drops only the records, so the dataset opens normally
        // but empty.
        p.rows.clear();
        ds.SetData(p);
        QVERIFY(ds.IsEmpty());
        // On an empty dataset both ends are true at once, so a loop on !Eof() runs zero times.
        QVERIFY(ds.Eof() && ds.Bof());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Delete());
        ds.Edit();
        QCOMPARE(ds.State(), dsInsert);
    }

    // Bof and Eof report the outcome of the last move rather than the position alone: reaching
    // record 3 does not set Eof, trying to go past it does.
    void cursor()
    {
        TClientDataSet ds;
        ds.SetData(samplePacket());
        QVERIFY(ds.Bof());
        QVERIFY(!ds.Eof());
        QCOMPARE(ds.RecNo(), 1);
        QStringList seen;
        // The usual way to visit each record. The third Next finds nothing after carla and sets
        // Eof, which ends the loop after three names.
        while (!ds.Eof()) {
            seen << ds.FieldByName("name").AsString();
            ds.Next();
        }
        QCOMPARE(seen.join(','), QString("Ana,Beto,carla"));
        QCOMPARE(ds.RecNo(), 3);   // Eof leaves the last record current
        // Moves from record 3 to 2, and a successful move back clears Eof.
        ds.Prior();
        QVERIFY(!ds.Eof());
        QCOMPARE(ds.RecNo(), 2);
        // MoveBy returns the distance really covered, with its sign. From record 2, a request for
        // -5 stops at record 1 after one step, so it gives -1 and sets Bof.
        QCOMPARE(ds.MoveBy(-5), -1);
        QVERIFY(ds.Bof());
        // From record 1 only two steps are possible, so asking for 5 gives 2 and sets Eof.
        QCOMPARE(ds.MoveBy(5), 2);
        QVERIFY(ds.Eof());
        ds.First();
        // A move that stops inside the data returns the full distance, and it clears the Bof that
        // First had set.
        QCOMPARE(ds.MoveBy(1), 1);
        QVERIFY(!ds.Bof());
    }

    void locate_data()
    {
        // Field names are separated by semicolons. One key takes a plain value, several take a
        // list with the values in the same order.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QVariant>("values");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("recNo");   // 0: not found
        QTest::newRow("integer") << "ID" << QVariant(3) << 0 << 3;
        // The text "2" matches the integer 2, and the field name "id" matches ID: neither the
        // value's type nor the case of the name has to agree.
        QTest::newRow("integer as text") << "id" << QVariant("2") << 0 << 2;
        QTest::newRow("exact text") << "NAME" << QVariant("Beto") << 0 << 2;
        QTest::newRow("case differs") << "NAME" << QVariant("CARLA") << 0 << 0;
        QTest::newRow("case-insensitive") << "NAME" << QVariant("CARLA") << int(loCaseInsensitive) << 3;
        QTest::newRow("partial") << "NAME" << QVariant("Be") << int(loPartialKey) << 2;
        // A partial key must match from the start of the text: "Be" finds Beto, "eto" does not.
        QTest::newRow("partial needs prefix") << "NAME" << QVariant("eto") << int(loPartialKey) << 0;
        // The options are flags and combine: "CAR" is both shortened and in another case, and
        // finds carla only with the two together.
        QTest::newRow("partial caseless") << "NAME" << QVariant("CAR") << int(loPartialKey | loCaseInsensitive) << 3;
        QTest::newRow("two keys") << "ID;NAME" << QVariant(QVariantList{2, "Beto"}) << 0 << 2;
        // Each half exists, but in different records (ID 1 is Ana), so the search fails: one
        // record has to match the whole list of keys.
        QTest::newRow("two keys one wrong") << "ID;NAME" << QVariant(QVariantList{1, "Beto"}) << 0 << 0;
        // A null value finds the first record where the field is null, here Beto's.
        QTest::newRow("null key") << "AMOUNT" << QVariant() << 0 << 2;
    }
    void locate()
    {
        QFETCH(QString, keys);
        QFETCH(QVariant, values);
        QFETCH(int, options);
        QFETCH(int, recNo);
        TClientDataSet ds;
        ds.SetData(samplePacket());
        // Starts from the last record, so matches at record 2 prove that the search also covers
        // records before the cursor.
        ds.Last();
        const bool found = ds.Locate(keys, Variant::fromQVariant(values), TLocateOptions(options));
        QCOMPARE(found, recNo != 0);
        // A failed search must leave the cursor where it was, on record 3.
        QCOMPARE(ds.RecNo(), recNo ? recNo : 3);
    }

    void fieldLookupIgnoresCase()
    {
        TClientDataSet ds;
        ds.SetData(samplePacket());
        // The addresses are compared, so both spellings must give the very same field object and
        // not two equal ones.
        QCOMPARE(&ds.FieldByName("name"), &ds.FieldByName("NAME"));
        // FindField answers an unknown name with a null pointer, where FieldByName below raises an
        // error. Callers of FindField have to check the result.
        QCOMPARE(ds.FindField("Nombre"), nullptr);
        // The dataset's name becomes the prefix of its error messages, as the expected text shows.
        ds.SetName("QryX");
        try {
            ds.FieldByName("Nombre");
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QString("QryX: Field 'Nombre' not found"));
        }
    }

    void texts_data()
    {
        // Each row enters a text as a user would, through SetText, and gives the text that the
        // field must then return.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("asString");
        // Blanks around a number are dropped, so " 42 " reads back as "42".
        QTest::newRow("integer") << "ID" << " 42 " << "42";
        QTest::newRow("float with comma") << "AMOUNT" << "1234,5" << "1234,5";
        QTest::newRow("date by short format") << "BORN" << "05/03/2020" << "05/03/2020";
        // Clearing a numeric field stores null, not zero.
        QTest::newRow("empty number is null") << "AMOUNT" << "" << "";
        // Ten characters in a field of size 10: the limit is inclusive. The eleven-character text
        // in badValues is refused.
        QTest::newRow("text at its size") << "NAME" << "0123456789" << "0123456789";
        QTest::newRow("accents") << "NAME" << "Añoño" << "Añoño";
    }
    void texts()
    {
        QFETCH(QString, field);
        QFETCH(QString, entered);
        QFETCH(QString, asString);
        TClientDataSet ds;
        ds.SetData(samplePacket());
        ds.Edit();
        ds.FieldByName(field).SetText(entered);
        QCOMPARE(ds.FieldByName(field).AsString(), asString);
        // Works as the null check for the whole table: the field has to be null exactly in the
        // rows where the expected text is empty.
        QCOMPARE(ds.FieldByName(field).IsNull(), asString.isEmpty());
        // Posting must keep the value as entered, so the same text is read once from the edit and
        // once from the stored record.
        ds.Post();
        QCOMPARE(ds.FieldByName(field).AsString(), asString);
    }

    void badValues_data()
    {
        // A text that cannot be converted raises EConvertError; one that converts but breaks a
        // limit of the field raises EDatabaseError. The message is matched by a part of it only.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("errorClass");
        QTest::addColumn<QString>("messagePart");
        QTest::newRow("text into integer") << "ID" << "abc" << "EConvertError" << "\"abc\" no es un número entero válido para el campo \"ID\"";
        QTest::newRow("text into float") << "AMOUNT" << "1.2.3" << "EConvertError" << "1.2.3";
        QTest::newRow("unparsable date") << "BORN" << "2020-31-12" << "EConvertError" << "no es una fecha válida para el campo \"BORN\"";
        // The form fits dd/mm/yyyy, but February has no day 31, so the check covers the calendar
        // as well as the pattern.
        QTest::newRow("day out of range") << "BORN" << "31/02/2020" << "EConvertError" << "no es una fecha válida para el campo \"BORN\"";
        QTest::newRow("too long") << "NAME" << "01234567890" << "EDatabaseError" << "NAME";
        // 40000 is a valid integer but above 32767, the largest 16-bit value, so this is a range
        // error and not a conversion error.
        QTest::newRow("small integer range") << "CODE" << "40000" << "EDatabaseError" << "escriba un número entre -32768 y 32767";
    }
    // A refused value must leave no trace: the old text stays, OnChange does not run and the
    // record does not count as modified.
    void badValues()
    {
        QFETCH(QString, field);
        QFETCH(QString, entered);
        QFETCH(QString, errorClass);
        QFETCH(QString, messagePart);
        TClientDataSet ds;
        ds.SetData(samplePacket());
        ds.Edit();
        const QString before = ds.FieldByName(field).AsString();
        bool changed = false;
        ds.FieldByName(field).OnChange = [&changed](TField &) { changed = true; };
        try {
            ds.FieldByName(field).SetText(entered);
            QFAIL("no error raised");
        } catch (const Exception &e) {
            QCOMPARE(QString::fromLatin1(e.className()), errorClass);
            QVERIFY2(e.message().contains(messagePart), qPrintable(e.message()));
        }
        QCOMPARE(ds.FieldByName(field).AsString(), before);
        QVERIFY(!changed);
        QVERIFY(!ds.Modified());
    }

    // Writing needs two things, a dataset in an editing state and a field that is not read-only.
    // Each is tested alone.
    void writesNeedEditing()
    {
        TClientDataSet ds;
        ds.SetData(samplePacket());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.FieldByName("NAME").SetAsString("x"));
        ds.FieldByName("NAME").SetReadOnly(true);
        // With the dataset now in edit state, the read-only field is the only reason left for the
        // second error.
        ds.Edit();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.FieldByName("NAME").SetAsString("x"));
    }

    void requiredField()
    {
        TClientDataSet ds;
        ds.SetName("QryX");
        ds.SetData(samplePacket());
        // The message names the field by its display label, so the expected text has "Código" in
        // place of ID.
        ds.FieldByName("ID").SetDisplayLabel("Código");
        ds.Edit();
        // Clearing a required field raises nothing by itself; the check waits for Post.
        ds.FieldByName("ID").Clear();
        try {
            ds.Post();
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QString("QryX: El campo \"Código\" es obligatorio: escriba un valor."));
        }
        // After the failed post the edit is still open, so the user can correct the value and post
        // again.
        QCOMPARE(ds.State(), dsEdit);
        // A before-post handler may still fill it.
        ds.BeforePost = [](TDataSet &d) { d.FieldByName("ID").SetAsInteger(9); };
        ds.Post();
        QCOMPARE(ds.FieldByName("ID").AsInteger(), 9);
    }

    // OnValidate runs with the new value already readable from the field. If it throws, the field
    // goes back to its earlier value, here "good".
    void validateSeesNewValueAndCanRefuse()
    {
        TClientDataSet ds;
        ds.SetData(samplePacket());
        QString seen;
        ds.FieldByName("NAME").OnValidate = [&seen](TField &f) {
            seen = f.AsString();
            if (f.AsString() == "bad")
                throw EDatabaseError("refused");
        };
        ds.Edit();
        ds.FieldByName("NAME").SetAsString("good");
        QCOMPARE(seen, QString("good"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.FieldByName("NAME").SetAsString("bad"));
        QCOMPARE(ds.FieldByName("NAME").AsString(), QString("good"));
    }

    // Covers the three texts of a field: AsString for the value, DisplayText for showing and Text
    // for editing, along with the handlers and formats that shape them.
    void displayAndEntryTexts()
    {
        TClientDataSet ds;
        ds.AddField("ID", TFieldType::ftInteger);
        TField &flag = ds.AddField("FLAG", TFieldType::ftFixedChar, 1);
        TField &amount = ds.AddField("AMOUNT", TFieldType::ftFloat);
        TField &born = ds.AddField("BORN", TFieldType::ftDate);
        // With display false the handler leaves the text as it came in, which is why Text gives
        // the stored "A" while DisplayText gives "Activo".
        flag.OnGetText = [](TField &f, QString &text, bool display) {
            if (display)
                text = f.AsString() == "A" ? "Activo" : f.AsString() == "I" ? "Inactivo" : QString();
        };
        // Entry goes the other way: the typed word is translated into the one-letter value, which
        // the handler must store itself. SetText leaves the storing to it.
        flag.OnSetText = [](TField &f, const QString &text) {
            if (text == "Activo")
                f.SetAsString("A");
            else if (text == "Inactivo")
                f.SetAsString("I");
            else
                f.Clear();
        };
        amount.SetDisplayFormat("#,##0.00");
        born.SetDisplayFormat("yyyy/mm/dd");
        // Opens an empty dataset from the fields added above, so the fields have to be defined
        // before this call.
        ds.CreateDataSet();
        ds.Append();
        flag.SetText("Activo");
        amount.SetAsFloat(1234.5);
        born.SetAsDateTime(QDateTime(QDate(2021, 7, 9), QTime(0, 0)));
        QCOMPARE(flag.AsString(), QString("A"));
        QCOMPARE(flag.DisplayText(), QString("Activo"));
        QCOMPARE(flag.Text(), QString("A"));
        // The display format touches DisplayText only: 1234.5 shows as "1.234,50" with grouping
        // and two decimals, while AsString keeps "1234,5".
        QCOMPARE(amount.DisplayText(), QString("1.234,50"));
        QCOMPARE(amount.AsString(), QString("1234,5"));
        QCOMPARE(born.DisplayText(), QString("2021/07/09"));
        // The handler compares the exact word, so "activo" matches neither branch and clears the
        // field. The display text is then empty too, as a null field reads as neither "A" nor "I".
        flag.SetText("activo");
        QVERIFY(flag.IsNull());
        QCOMPARE(flag.DisplayText(), QString());
        // Without a label of its own, a field uses its name.
        QCOMPARE(flag.DisplayLabel(), QString("FLAG"));
    }

    void calculatedFields()
    {
        TClientDataSet ds;
        ds.AddField("ID", TFieldType::ftInteger);
        ds.AddField("NAME", TFieldType::ftString, 10);
        // The last argument makes this a calculated field: its value comes from OnCalcFields and
        // not from the stored record.
        TField &upper = ds.AddField("DtfUpper", TFieldType::ftString, 20, fkCalculated);
        int calls = 0;
        // While this handler runs the dataset is in dsCalcFields, the state that lets it write the
        // calculated field even when the dataset is only browsing.
        ds.OnCalcFields = [&calls](TDataSet &d) {
            ++calls;
            QCOMPARE(d.State(), dsCalcFields);
            d.FieldByName("DtfUpper").SetAsString(d.FieldByName("NAME").AsString().toUpper());
        };
        ds.CreateDataSet();
        ds.Append();
        ds.FieldByName("NAME").SetAsString("ana");
        QCOMPARE(upper.AsString(), QString("ANA"));   // recalculated as the record changes
        ds.Post();
        ds.Append();
        ds.FieldByName("NAME").SetAsString("beto");
        ds.Post();
        ds.First();
        QCOMPARE(upper.AsString(), QString("ANA"));
        {
            // Index 1 is the second record. The calculated field follows the reader to "BETO"
            // although the cursor stays on the first record.
            TDataSet::RecordReader r(ds, 1);
            QCOMPARE(upper.AsString(), QString("BETO"));
        }
        QVERIFY(calls > 0);
        // Outside calc state, writing a data field in browse is refused.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.FieldByName("NAME").SetAsString("x"));
        QCOMPARE(ds.FieldByName("DtfUpper").FieldKind(), fkCalculated);
    }

    void eventsChainAndRestore()
    {
        TClientDataSet ds;
        ds.SetData(samplePacket());
        QStringList log;
        ds.AfterScroll = [&log](TDataSet &) { log << "original"; };
        // Keep the handler that was there, install our own, call both.
        const TDataSetNotifyEvent saved = ds.AfterScroll;
        // The old handler is captured by value. The assignment replaces what AfterScroll held, so
        // the copy is the only way left to call it, and it may be empty, hence the test before the
        // call.
        ds.AfterScroll = [&log, saved](TDataSet &d) {
            log << "ours";
            if (saved)
                saved(d);
        };
        ds.Next();
        QCOMPARE(log.join(','), QString("ours,original"));
        // Putting the copy back removes the wrapper completely: the last Next, from record 2 to 3,
        // logs "original" alone.
        ds.AfterScroll = saved;
        log.clear();
        ds.Next();
        QCOMPARE(log.join(','), QString("original"));
    }

    void silentAbortCancelsQuietly_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("before insert") << "BeforeInsert";
        QTest::newRow("new record") << "OnNewRecord";
        QTest::newRow("before edit") << "BeforeEdit";
        QTest::newRow("before post") << "BeforePost";
        QTest::newRow("before delete") << "BeforeDelete";
        QTest::newRow("before scroll") << "BeforeScroll";
    }
    // Abort raises EAbort from inside one event. It has to stop the operation, reach the caller
    // and leave the records, the cursor and the state as they were before the call.
    void silentAbortCancelsQuietly()
    {
        QFETCH(QString, event);
        TClientDataSet ds;
        ds.SetData(samplePacket());
        auto abort = [](TDataSet &) { Abort(); };
        if (event == "BeforeInsert")
            ds.BeforeInsert = abort;
        else if (event == "OnNewRecord")
            ds.OnNewRecord = abort;
        else if (event == "BeforeEdit")
            ds.BeforeEdit = abort;
        else if (event == "BeforePost")
            ds.BeforePost = abort;
        else if (event == "BeforeDelete")
            ds.BeforeDelete = abort;
        else
            ds.BeforeScroll = abort;
        // A stopped Post leaves the edit open, so that row ends in dsEdit. The others end in
        // browse, including OnNewRecord, where the insertion had already begun and must be undone.
        const TDataSetState expected = event == "BeforePost" ? dsEdit : dsBrowse;
        if (event == "BeforePost") {
            ds.Edit();
            ds.FieldByName("NAME").SetAsString("Zoe");
        }
        try {
            if (event == "BeforeInsert" || event == "OnNewRecord")
                ds.Insert();
            else if (event == "BeforeEdit")
                ds.Edit();
            else if (event == "BeforePost")
                ds.Post();
            else if (event == "BeforeDelete")
                ds.Delete();
            else
                ds.Next();
            // Reached only if the operation returned normally, which would mean that the dataset
            // swallowed the exception and the caller could not know that nothing was done.
            QFAIL("the abort did not reach the caller");
        } catch (const EAbort &) {
        }
        QCOMPARE(ds.State(), expected);
        QCOMPARE(ds.RecordCount(), 3);
        QCOMPARE(ds.RecNo(), 1);
        // In the before-post row the edit still holds "Zoe", yet Ana is expected: the list shows
        // stored records. In the before-scroll row the aborting handler is still installed, so
        // reading through names must not raise BeforeScroll.
        QCOMPARE(names(ds), QString("Ana,Beto,carla"));
    }

    // A read-only dataset refuses the three ways of changing it before any state change, so it is
    // still in browse at the end.
    void readOnlyDataSet()
    {
        TClientDataSet ds;
        ds.SetData(samplePacket());
        ds.SetReadOnly(true);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Edit());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Insert());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Delete());
        QCOMPARE(ds.State(), dsBrowse);
    }

    void dataSourceNotifications()
    {
        // The log outlives the data source: its detaching from the dataset
        // still reports a state change.
        QStringList log;
        TClientDataSet ds;
        TDataSource src(&ds);
        src.OnStateChange = [&log](TDataSource &s) { log << QString("state%1").arg(int(s.State())); };
        // A null field means that the whole record may have changed; otherwise only the given
        // field did.
        src.OnDataChange = [&log](TDataSource &, TField *f) { log << (f ? "field:" + f->FieldName() : QString("data")); };
        ds.SetData(samplePacket());
        QCOMPARE(src.State(), dsBrowse);
        log.clear();
        src.Edit();   // AutoEdit
        QCOMPARE(ds.State(), dsEdit);
        ds.FieldByName("NAME").SetAsString("x");
        ds.Cancel();
        // Edit gives state2 and the write gives field:NAME. Cancel then reports the return to
        // browse as state1 before the general data change, so listeners already know the state
        // when they read the values again.
        QCOMPARE(log.join(' '), QString("state2 field:NAME state1 data"));
        // With AutoEdit off, Edit on the source does nothing and raises no error, so the dataset
        // stays in browse.
        src.SetAutoEdit(false);
        src.Edit();
        QCOMPARE(ds.State(), dsBrowse);
        // A disabled source claims to be inactive although its dataset is still open.
        src.SetEnabled(false);
        QCOMPARE(src.State(), dsInactive);
    }

    void disableControlsNests()
    {
        int changes = 0; // outlives the data source, whose detaching reports a change
        TClientDataSet ds;
        ds.SetData(samplePacket());
        TDataSource src(&ds);
        src.OnDataChange = [&changes](TDataSource &, TField *) { ++changes; };
        // Each call adds a level, and notices are held back until as many EnableControls calls
        // have been made. After two of these and one enable, the controls are still disabled.
        ds.DisableControls();
        ds.DisableControls();
        ds.Next();
        ds.Next();
        ds.EnableControls();
        QCOMPARE(changes, 0);
        QVERIFY(ds.ControlsDisabled());
        ds.EnableControls();
        QCOMPARE(changes, 1);   // one notice for everything that happened meanwhile
        ds.Next();
        QCOMPARE(changes, 1);   // at Eof: nothing moved, nothing to say
        // Moves from record 3 back to 1, so one more notice is due.
        ds.First();
        QCOMPARE(changes, 2);
    }

    void dataLinkFlushesBeforePost()
    {
        // Stands in for an edit control that holds typed text which has not yet reached the field.
        // It is declared before the dataset and the source, so it is destroyed after them.
        struct EditLink : TDataLink {
            QString pending;
            int changes = 0;
            // Called during Post, before the record is stored: the last chance to hand over
            // pending text. An empty text means nothing was typed, and the field is left alone.
            void UpdateData() override
            {
                if (!pending.isEmpty())
                    DataSet()->FieldByName("NAME").SetText(pending);
            }
            void RecordChanged(TField *) override { ++changes; }
        } link;
        TClientDataSet ds;
        TDataSource src(&ds);
        link.SetDataSource(&src);
        ds.SetData(samplePacket());
        QVERIFY(link.Active());
        // Puts the dataset into edit state through the link, which the write in UpdateData needs.
        QVERIFY(link.Edit());
        link.pending = "typed";
        // Nobody has written "typed" to the field at this point; Post has to fetch it from the
        // link first.
        ds.Post();
        QCOMPARE(ds.FieldByName("NAME").AsString(), QString("typed"));
        QVERIFY(link.changes >= 1);
        ds.Close();
        // The link is still attached to the source, but it is active only while the dataset is
        // open.
        QVERIFY(!link.Active());
    }
};

// Runs the tests with a core application and no GUI, so no display is needed.
QTEST_GUILESS_MAIN(TstDataSet)
#include "tst_dataset.moc"
