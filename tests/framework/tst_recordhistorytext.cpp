// The rules of a record's history: a change read from a history row, its
// differences under the fields' labels, the record as it was at a moment and
// the last values of a deleted record, over a union created, edited three
// times and deleted.

#include "framework/RecordHistoryText.h"

#include <QtTest>

using namespace RecordHistory;

namespace {

// A record's key is its key columns as NAME=value, joined by a bar. Changes are matched on this
// text as a whole.
const QString kKey = QStringLiteral("COD_EMPR=1|RMT_SIND=7");

// Builds one row as the history table would deliver it. A null pointer for before or after becomes
// a null QVariant, the state of an insert without old values and of a delete without new ones.
QVariantMap historyRow(int number, const char *op, const QString &when, const char *before, const char *after,
                       const QString &key = kKey)
{
    return {{QStringLiteral("RMT_HIST"), number},
            {QStringLiteral("tab_hist"), QStringLiteral("BP_SINDI")}, // PostgreSQL's lower-case names
            {QStringLiteral("CLA_HIST"), key},
            {QStringLiteral("OPE_HIST"), QString::fromLatin1(op)},
            {QStringLiteral("USU_HIST"), QStringLiteral("ADMIN")},
            {QStringLiteral("IPS_HIST"), QStringLiteral("10.1.2.3")},
            {QStringLiteral("FEC_HIST"), QDateTime::fromString(when, Qt::ISODate)},
            {QStringLiteral("ANT_HIST"), before ? QString::fromUtf8(before) : QVariant()},
            {QStringLiteral("NUE_HIST"), after ? QString::fromUtf8(after) : QVariant()}};
}

// Inserted on 1 March, edited on 2, 5 and 9 March, deleted on 12 March; the
// changes come newest first, as the provider sends them. Another union's
// change sits among them.
QList<Change> unionHistory()
{
    // The tests pick rows by index: 0 is the delete, 1 the third edit, 2 the other union's change,
    // 3 the second edit, 4 the first edit and 5 the insert. A row added in the middle shifts these
    // numbers. Apart from the ACT_USUA stamp, the values after one change are the values before
    // the next one of the same union.
    const QList<QVariantMap> rows{
        historyRow(9, "D", "2024-03-12T08:00:00",
                   R"({"ACT_USUA":"ADMIN","COD_EMPR":1,"RMT_SIND":7,"DIR_SIND":"CALLE 3","CIU_SIND":"CALI"})", nullptr),
        historyRow(8, "U", "2024-03-09T08:00:00",
                   R"({"ACT_USUA":"ADMIN","COD_EMPR":1,"RMT_SIND":7,"DIR_SIND":"CALLE 2","CIU_SIND":"CALI"})",
                   R"({"ACT_USUA":"OPERADOR","COD_EMPR":1,"RMT_SIND":7,"DIR_SIND":"CALLE 3","CIU_SIND":"CALI"})"),
        historyRow(6, "U", "2024-03-06T08:00:00", R"({"COD_EMPR":1,"RMT_SIND":8})", R"({"COD_EMPR":1,"RMT_SIND":8})",
                   QStringLiteral("COD_EMPR=1|RMT_SIND=8")),
        historyRow(5, "U", "2024-03-05T08:00:00",
                   R"({"ACT_USUA":"ADMIN","COD_EMPR":1,"RMT_SIND":7,"DIR_SIND":"CALLE 1","CIU_SIND":"BOGOTA"})",
                   R"({"ACT_USUA":"ADMIN","COD_EMPR":1,"RMT_SIND":7,"DIR_SIND":"CALLE 2","CIU_SIND":"CALI"})"),
        historyRow(3, "U", "2024-03-02T08:00:00",
                   R"({"ACT_USUA":"ADMIN","COD_EMPR":1,"RMT_SIND":7,"DIR_SIND":null,"CIU_SIND":"BOGOTA"})",
                   R"({"act_usua":"ADMIN","cod_empr":1,"rmt_sind":7,"dir_sind":"CALLE 1","ciu_sind":"BOGOTA"})"),
        historyRow(1, "I", "2024-03-01T08:00:00", nullptr,
                   R"({"ACT_USUA":"ADMIN","COD_EMPR":1,"RMT_SIND":7,"DIR_SIND":null,"CIU_SIND":"BOGOTA"})"),
    };
    QList<Change> out;
    for (const QVariantMap &r : rows)
        out << changeOf(r);
    return out;
}

// Writes a record as one comparable line. QVariantMap iterates in key order, so the columns come
// out alphabetically, and ACT_USUA is dropped. A null value leaves "DIR_SIND=", while an empty
// record gives an empty text.
QString rowText(const QVariantMap &row)
{
    QStringList parts;
    for (auto it = row.begin(); it != row.end(); ++it)
        if (it.key() != QLatin1String("ACT_USUA"))
            parts << it.key() + QLatin1Char('=') + valueText(it.value());
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestRecordHistoryText : public QObject {
    Q_OBJECT
private slots:
    void changeFromRow()
    {
        const Change c = unionHistory().at(4); // the first edit, its row in lower-case names
        // The table name arrived in a column called tab_hist, so this also checks that column
        // names are found whatever their case.
        QCOMPARE(c.table, QStringLiteral("BP_SINDI"));
        QCOMPARE(c.operation, QLatin1Char('U'));
        QCOMPARE(c.key, kKey);
        QCOMPARE(c.user, QStringLiteral("ADMIN"));
        QCOMPARE(c.address, QStringLiteral("10.1.2.3"));
        QCOMPARE(c.when, QDateTime(QDate(2024, 3, 2), QTime(8, 0)));
        // The JSON of this row has "dir_sind" in small letters. Finding it under the capital name
        // shows that the field names are brought to capitals when the change is read, which lets
        // old and new values be compared by name.
        QCOMPARE(c.after.value(QStringLiteral("DIR_SIND")).toString(), QStringLiteral("CALLE 1"));
    }

    void differences_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        // Labelled fields under their label, the others under their name;
        // the audit stamps and unchanged fields left out.
        QTest::newRow("insert: every field with a value") << 5 << "Ciudad: '' -> BOGOTA; COD_EMPR: '' -> 1; RMT_SIND: '' -> 7";
        // The old value is null and counts as empty. For the same reason the insert in the row
        // above does not list DIR_SIND: it is empty on both sides.
        QTest::newRow("edit of one field from empty") << 4 << "Dirección: '' -> CALLE 1";
        QTest::newRow("edit of two fields") << 3 << "Ciudad: BOGOTA -> CALI; Dirección: CALLE 1 -> CALLE 2";
        // ACT_USUA goes from ADMIN to OPERADOR in this change, but as an audit stamp it is not
        // reported as a difference.
        QTest::newRow("edit by another user: the stamp left out") << 1 << "Dirección: CALLE 2 -> CALLE 3";
        // Index 2 is the other union's change, whose values before and after are the same.
        QTest::newRow("nothing changed") << 2 << "";
        QTest::newRow("delete: every field that had a value")
            << 0 << "Ciudad: CALI -> ''; COD_EMPR: 1 -> ''; Dirección: CALLE 3 -> ''; RMT_SIND: 7 -> ''";
    }

    void differences()
    {
        QFETCH(int, index);
        QFETCH(QString, expected);
        // COD_EMPR and RMT_SIND have no label on purpose, to show that a field without one appears
        // under its column name.
        const QHash<QString, QString> labels{{QStringLiteral("DIR_SIND"), QStringLiteral("Dirección")},
                                             {QStringLiteral("CIU_SIND"), QStringLiteral("Ciudad")}};
        QStringList parts;
        // The namespace must be written out, because inside this class the plain name finds the
        // test slot and not the function. The same holds for asItWas below.
        for (const FieldChange &f : RecordHistory::differences(unionHistory().at(index), labels))
            parts << QStringLiteral("%1: %2 -> %3")
                         .arg(f.label, f.before.isEmpty() ? QStringLiteral("''") : f.before,
                              f.after.isEmpty() ? QStringLiteral("''") : f.after);
        // The labels sort by column name (CIU before COD before DIR).
        QCOMPARE(parts.join(QStringLiteral("; ")), expected);
    }

    // The record at a moment is what the latest change of its key, up to and including that
    // moment, left behind. There is none before the insert or after the delete, and both give an
    // empty row.
    void asItWas_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("row");
        QTest::newRow("before it existed") << QDateTime(QDate(2024, 2, 28), QTime(12, 0)) << "";
        // The moment equals the insert's own time, 08:00, so a change counts from the very instant
        // it was made.
        QTest::newRow("the moment of the insert") << QDateTime(QDate(2024, 3, 1), QTime(8, 0))
                                                  << "CIU_SIND=BOGOTA COD_EMPR=1 DIR_SIND= RMT_SIND=7";
        // On 4 March the latest change is that of 2 March, so its new values apply: the address is
        // already CALLE 1, the city still BOGOTA.
        QTest::newRow("between the first and second edit") << QDateTime(QDate(2024, 3, 4), QTime(0, 0))
                                                           << "CIU_SIND=BOGOTA COD_EMPR=1 DIR_SIND=CALLE 1 RMT_SIND=7";
        // The newest change before 7 March is that of 6 March, but it belongs to union 8. It has
        // to be passed over in favour of the one of 5 March.
        QTest::newRow("between the second and third edit") << QDateTime(QDate(2024, 3, 7), QTime(0, 0))
                                                           << "CIU_SIND=CALI COD_EMPR=1 DIR_SIND=CALLE 2 RMT_SIND=7";
        QTest::newRow("after the third edit") << QDateTime(QDate(2024, 3, 10), QTime(0, 0))
                                              << "CIU_SIND=CALI COD_EMPR=1 DIR_SIND=CALLE 3 RMT_SIND=7";
        QTest::newRow("after the delete") << QDateTime(QDate(2024, 3, 13), QTime(0, 0)) << "";
    }

    void asItWas()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, row);
        QCOMPARE(rowText(RecordHistory::asItWas(unionHistory(), kKey, moment)), row);
    }

    void lastValuesOfDeleted()
    {
        const QList<Change> all = unionHistory();
        // The values come from the delete's old side, the last state the record had.
        QCOMPARE(rowText(lastValues(all, kKey)), QStringLiteral("CIU_SIND=CALI COD_EMPR=1 DIR_SIND=CALLE 3 RMT_SIND=7"));
        // A row whose last change is no delete has no last values.
        QVERIFY(lastValues(all, QStringLiteral("COD_EMPR=1|RMT_SIND=8")).isEmpty());
        // mid(1) drops the delete at the head of the list. The newest change left for this key is
        // then an edit, so the record does not count as deleted.
        QVERIFY(lastValues(all.mid(1), kKey).isEmpty());
        // The key ending in 7 is the beginning of the one ending in 70, so a comparison by prefix
        // would wrongly return union 7's values here.
        QVERIFY(lastValues(all, QStringLiteral("COD_EMPR=1|RMT_SIND=70")).isEmpty());
    }

    // The texts shown for stored values must not depend on the database: the date-time forms of
    // both engines end up the same, with a blank in the middle.
    void valueTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << QVariant() << "";
        // A whole number held as a double loses its decimals, so a code reads 1001 and not 1001.0.
        QTest::newRow("whole float") << QVariant(1001.0) << "1001";
        QTest::newRow("float") << QVariant(10.25) << "10.25";
        QTest::newRow("date-time of PostgreSQL") << QVariant(QStringLiteral("2024-05-02T09:15:30")) << "2024-05-02 09:15:30";
        // A time of exactly midnight is left out and only the date remains.
        QTest::newRow("midnight of PostgreSQL") << QVariant(QStringLiteral("2024-05-02T00:00:00")) << "2024-05-02";
        QTest::newRow("date-time of SQLite") << QVariant(QStringLiteral("2024-05-02 09:15:30")) << "2024-05-02 09:15:30";
        // The T is replaced only in a text that has the form of a date-time; ordinary words keep
        // theirs.
        QTest::newRow("text with a T") << QVariant(QStringLiteral("TESORERO")) << "TESORERO";
    }

    void valueTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(valueText(value), text);
    }
};

QTEST_GUILESS_MAIN(TestRecordHistoryText)
#include "tst_recordhistorytext.moc"
