// The rules of finding and restoring deleted records: which records of a
// table are deleted, which of a union's rows went with its delete, key texts
// read and written, the values a history row gives back to the fields, and
// the window's texts.

#include "framework/RecordRestoreRules.h"

#include <QtTest>

using RecordHistory::Change;
using namespace RecordRestore;

namespace {

// Builds one history row with the operation given as a letter. The time is read as ISO text, and a
// text that doesn't parse gives an invalid QDateTime rather than an error, so keep the form
// "2024-03-12T08:00:00". The user is fixed because no test compares it, and the old values stay
// empty unless a test passes them.
Change change(int number, const char *table, const QString &key, char op, const QString &when,
              const QVariantMap &before = {})
{
    Change c;
    c.number = number;
    c.table = QString::fromLatin1(table);
    c.key = key;
    c.operation = QLatin1Char(op);
    c.user = QStringLiteral("ADMIN");
    c.when = QDateTime::fromString(when, Qt::ISODate);
    c.before = before;
    return c;
}

// The key most cases revolve around. Its text is also the start of "COD_EMPR=1|RMT_SIND=70", and
// the cases about another union's rows depend on that overlap, so changing the 7 means changing
// them too.
const QString kUnion = QStringLiteral("COD_EMPR=1|RMT_SIND=7");

// Reduces changes to their numbers in list order, so that one comparison checks both which rows
// were chosen and the order they come in.
QStringList numbers(const QList<Change> &changes)
{
    QStringList out;
    for (const Change &c : changes)
        out << QString::number(c.number);
    return out;
}

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus "_data". QFETCH finds a
// column by the variable's name at run time, so the name given to addColumn and the fetched
// variable must stay the same text.
class TestRecordRestoreRules : public QObject {
    Q_OBJECT
private slots:
    // Records whose last change is their delete, the latest delete first; a
    // number taken again by a new record is not deleted any more.
    void deletedRecordsOfATable()
    {
        const QString five = QStringLiteral("COD_EMPR=1|RMT_SIND=5");
        const QString six = QStringLiteral("COD_EMPR=1|RMT_SIND=6");
        // The rows are deliberately not in number order. Record five has its delete (5) listed
        // before its later insert (7), so taking the first row met for a key would wrongly report
        // it as deleted. Record 8 has only an edit and never counts.
        const QList<Change> changes{
            change(9, "BP_SINDI", kUnion, 'D', "2024-03-12T08:00:00", {{QStringLiteral("CIU_SIND"), QStringLiteral("CALI")}}),
            change(3, "BP_SINDI", kUnion, 'I', "2024-03-01T08:00:00"),
            change(5, "BP_SINDI", five, 'D', "2024-03-05T08:00:00"),
            change(7, "BP_SINDI", five, 'I', "2024-03-07T08:00:00"),
            change(6, "BP_SINDI", six, 'D', "2024-03-06T08:00:00"),
            change(8, "BP_SINDI", QStringLiteral("COD_EMPR=1|RMT_SIND=8"), 'U', "2024-03-08T08:00:00"),
        };
        const QList<DeletedRecord> deleted = deletedRecords(changes);
        // Of the four keys two remain: the union, whose delete 9 follows its insert 3, and record
        // six, whose only row is a delete. Numbers and times rise together in this list, so latest
        // first means the same by either.
        QCOMPARE(deleted.size(), 2);
        QCOMPARE(deleted.at(0).key, kUnion);
        QCOMPARE(deleted.at(0).when, QDateTime(QDate(2024, 3, 12), QTime(8, 0)));
        // The values of a deleted record are those its delete row held as the state before the
        // change; the insert row of the same key carries none here.
        QCOMPARE(deleted.at(0).values.value(QStringLiteral("CIU_SIND")).toString(), QStringLiteral("CALI"));
        QCOMPARE(deleted.at(1).key, six);
    }

    // The rows deleted with the union are the run of deletes right before
    // its own; a row deleted on its own earlier, a row deleted long before,
    // and another union's row are not among them.
    void rowsDeletedWithTheRecord_data()
    {
        QTest::addColumn<QList<Change>>("changes");
        QTest::addColumn<QStringList>("expected");
        const QString position = kUnion + QStringLiteral("|RMT_CARG=1");
        const QString branch = kUnion + QStringLiteral("|RMT_REGI=1");
        // Changes go in newest first and the expected rows come out oldest first: 7, 8, 9. Row 9
        // has exactly the union's key but another table, so it belongs to the tree, while the
        // union's own delete 10 is left out. A difference of one second between the rows does not
        // break the run.
        QTest::newRow("the union's tree, objectives sharing its key")
            << QList<Change>{change(10, "BP_SINDI", kUnion, 'D', "2024-03-12T08:00:01"),
                             change(9, "BP_SINDO", kUnion, 'D', "2024-03-12T08:00:01"),
                             change(8, "BP_SINDC", position, 'D', "2024-03-12T08:00:00"),
                             change(7, "BP_SINDR", branch, 'D', "2024-03-12T08:00:00"),
                             change(2, "BP_SINDI", kUnion, 'I', "2024-03-01T08:00:00")}
            << QStringList{"7", "8", "9"};
        // Going back from delete 10, row 9 is taken, then the edit 8 stops the run. Row 7 is a
        // delete of the same union, but it lies behind the edit and so stays out.
        QTest::newRow("an edit between ends the run")
            << QList<Change>{change(10, "BP_SINDI", kUnion, 'D', "2024-03-12T08:00:00"),
                             change(9, "BP_SINDC", position, 'D', "2024-03-12T08:00:00"),
                             change(8, "BP_SINDI", kUnion, 'U', "2024-03-12T07:59:00"),
                             change(7, "BP_SINDR", branch, 'D', "2024-03-12T07:58:00")}
            << QStringList{"9"};
        // The key and the operation fit, but 07:58:00 is 120 seconds before 08:00:00, so the row
        // is taken as a separate, earlier delete and the list is empty.
        QTest::newRow("a delete more than a minute before")
            << QList<Change>{change(10, "BP_SINDI", kUnion, 'D', "2024-03-12T08:00:00"),
                             change(9, "BP_SINDC", position, 'D', "2024-03-12T07:58:00")}
            << QStringList{};
        // Same second and directly before the union's delete, so only the key can rule it out:
        // "RMT_SIND=70" begins with the text "RMT_SIND=7" but is another number.
        QTest::newRow("another union's row")
            << QList<Change>{change(10, "BP_SINDI", kUnion, 'D', "2024-03-12T08:00:00"),
                             change(9, "BP_SINDC", QStringLiteral("COD_EMPR=1|RMT_SIND=70|RMT_CARG=1"), 'D',
                                    "2024-03-12T08:00:00")}
            << QStringList{};
        // The union's newest change is an insert, so it exists again. Nothing is returned, even
        // though rows 9 and 8 are deletes with fitting keys and times.
        QTest::newRow("the record not deleted")
            << QList<Change>{change(10, "BP_SINDI", kUnion, 'I', "2024-03-12T08:00:00"),
                             change(9, "BP_SINDC", position, 'D', "2024-03-12T08:00:00"),
                             change(8, "BP_SINDI", kUnion, 'D', "2024-03-12T08:00:00")}
            << QStringList{};
    }

    void rowsDeletedWithTheRecord()
    {
        QFETCH(QList<Change>, changes);
        QFETCH(QStringList, expected);
        QCOMPARE(numbers(deletedWith(changes, kUnion)), expected);
    }

    void keyTexts_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QList<Variant>>("values");
        QTest::addColumn<QString>("text");
        // The column name is given in lower case and must come out in upper case. A 16-bit and a
        // plain integer are written alike, without any mark of their type.
        QTest::newRow("union") << QStringList{"cod_empr", "RMT_SIND"} << QList<Variant>{Variant(qint16(1)), Variant(5)}
                               << "COD_EMPR=1|RMT_SIND=5";
        // A whole number held as a float is written without decimals, 1001.0 as "1001", so a key
        // from a float column reads the same as one from an integer column.
        QTest::newRow("whole float") << QStringList{"COD_EMPR", "COD_EMPL"} << QList<Variant>{Variant(2), Variant(1001.0)}
                                     << "COD_EMPR=2|COD_EMPL=1001";
        // A real fraction keeps its decimals, with a point, and text goes in without quotes.
        QTest::newRow("fraction and text") << QStringList{"COD_EMPL", "NRO_CONT"}
                                           << QList<Variant>{Variant(10.5), Variant(QStringLiteral("C-7"))}
                                           << "COD_EMPL=10.5|NRO_CONT=C-7";
        // A null value still leaves its column name and the equals sign, so the column is not lost
        // when the key is read back.
        QTest::newRow("null") << QStringList{"RMT_SIND"} << QList<Variant>{Variant()} << "RMT_SIND=";
    }

    void keyTexts()
    {
        QFETCH(QStringList, columns);
        QFETCH(QList<Variant>, values);
        QFETCH(QString, text);
        QCOMPARE(keyText(columns, values), text);
        // The text is taken apart and joined again, and must come out unchanged. The comparison is
        // with the text and not with the columns given, because names passed in lower case return
        // in upper case. For the null case the part read back has an empty value.
        QStringList back;
        for (const auto &[column, value] : keyParts(text))
            back << column + QLatin1Char('=') + value;
        QCOMPARE(back.join(QLatin1Char('|')), text);
    }

    void onlyTheCompanyInUse()
    {
        // Company 12 is there because "COD_EMPR=12" begins with "COD_EMPR=1"; the whole value has
        // to match. The key of GN_OTRAS has no company column, so its row is kept for both
        // companies asked for.
        const QList<Change> changes{change(3, "BP_SINDI", QStringLiteral("COD_EMPR=2|RMT_SIND=7"), 'D', "2024-03-12T08:00:00"),
                                    change(2, "BP_SINDI", kUnion, 'D', "2024-03-12T08:00:00"),
                                    change(1, "BP_SINDI", QStringLiteral("COD_EMPR=12|RMT_SIND=7"), 'D', "2024-03-12T08:00:00"),
                                    change(4, "GN_OTRAS", QStringLiteral("COD_TABL=1"), 'D', "2024-03-12T08:00:00")};
        // The brace list needs the extra parentheses: without them the preprocessor would split it
        // at the comma into further macro arguments.
        QCOMPARE(numbers(ofCompany(changes, 1)), (QStringList{"2", "4"}));
        QCOMPARE(numbers(ofCompany(changes, 2)), (QStringList{"3", "4"}));
    }

    void ownership()
    {
        // A key belongs to itself, which is what lets a row of another table with the very same
        // key count as part of the record.
        QVERIFY(belongsTo(kUnion, kUnion));
        QVERIFY(belongsTo(kUnion + QStringLiteral("|RMT_CARG=1"), kUnion));
        // The longer number is refused both as the last part of the key and with a further column
        // behind it. After the owner's text only the end or a "|" may follow.
        QVERIFY(!belongsTo(QStringLiteral("COD_EMPR=1|RMT_SIND=70"), kUnion));
        QVERIFY(!belongsTo(QStringLiteral("COD_EMPR=1|RMT_SIND=70|RMT_CARG=1"), kUnion));
    }

    // Values as each engine writes them into the history, as the fields take them.
    void fieldValues_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("value");
        // The field type travels through the table as an int, and the test casts it back before
        // the call. The expected text depends on what comes back: a quoted date-time, bytes as hex
        // digits, or the value's own debug text.
        const auto t = [](TFieldType f) { return int(f); };
        QTest::newRow("SQLite date-time") << t(TFieldType::ftDateTime) << QVariant(QStringLiteral("2024-05-02 09:15:30"))
                                          << "'2024-05-02 09:15:30'";
        QTest::newRow("PostgreSQL date-time") << t(TFieldType::ftDateTime) << QVariant(QStringLiteral("2024-05-02T09:15:30"))
                                              << "'2024-05-02 09:15:30'";
        // A date without a time becomes midnight of that day.
        QTest::newRow("date alone") << t(TFieldType::ftDateTime) << QVariant(QStringLiteral("2023-01-01"))
                                    << "'2023-01-01 00:00:00'";
        QTest::newRow("SQLite bytes") << t(TFieldType::ftBlob) << QVariant(QStringLiteral("89504e47")) << "89504e47";
        // The doubled backslash is one backslash in the data. The leading \x is a mark and not
        // content, so both engines' texts must give the same four bytes.
        QTest::newRow("PostgreSQL bytes") << t(TFieldType::ftBlob) << QVariant(QStringLiteral("\\x89504e47")) << "89504e47";
        // JSON numbers arrive as doubles, so an integer field has to turn 3.0 back into 3.
        QTest::newRow("small integer from a JSON number") << t(TFieldType::ftSmallint) << QVariant(3.0) << "3";
        QTest::newRow("float") << t(TFieldType::ftFloat) << QVariant(1001.0) << "1001";
        QTest::newRow("text") << t(TFieldType::ftString) << QVariant(QStringLiteral("Calle 1")) << "'Calle 1'";
        QTest::newRow("null") << t(TFieldType::ftString) << QVariant() << "null";
    }

    void fieldValues()
    {
        QFETCH(int, type);
        QFETCH(QVariant, stored);
        QFETCH(QString, value);
        const Variant v = fieldValue(TFieldType(type), stored);
        // The form of comparison follows the type of the value returned. QCOMPARE expands to a
        // single statement, which is why it can stand in this chain without braces.
        if (v.type() == Variant::Type::DateTime)
            QCOMPARE(QStringLiteral("'%1'").arg(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))), value);
        else if (v.type() == Variant::Type::Bytes)
            QCOMPARE(QString::fromLatin1(v.toByteArray().toHex()), value);
        else
            QCOMPARE(v.debugText(), value);
    }

    void captions()
    {
        // RMT_CARG has no label on purpose: the caption then shows the column name itself, as in
        // "RMT_CARG 2".
        const QHash<QString, QString> labels{{QStringLiteral("COD_EMPR"), QStringLiteral("Empresa")},
                                             {QStringLiteral("RMT_SIND"), QStringLiteral("Código")}};
        QCOMPARE(keyCaption(kUnion + QStringLiteral("|RMT_CARG=2"), labels),
                 QStringLiteral("Código 7, RMT_CARG 2"));
        // The company is left out of a caption unless the third argument asks for it; the call
        // above has the same company in its key and doesn't show it.
        QCOMPARE(keyCaption(kUnion, labels, true), QStringLiteral("Empresa 1, Código 7"));
        QCOMPARE(operationText(QLatin1Char('I')), QStringLiteral("Creación"));
        QCOMPARE(operationText(QLatin1Char('U')), QStringLiteral("Modificación"));
        QCOMPARE(operationText(QLatin1Char('D')), QStringLiteral("Borrado"));
        // One row takes the singular "fila", two take "filas".
        QCOMPARE(detailChoice(QStringLiteral("Cargos"), 1), QStringLiteral("Cargos (1 fila)"));
        QCOMPARE(detailChoice(QStringLiteral("Cargos"), 2), QStringLiteral("Cargos (2 filas)"));
        QCOMPARE(windowTitle(QStringLiteral("Sindicatos"), QStringLiteral("Código 7")),
                 QStringLiteral("Historial - Sindicatos - Código 7"));
    }
};

QTEST_GUILESS_MAIN(TestRecordRestoreRules)
#include "tst_recordrestorerules.moc"
