// The rights a session's profile grants, the change a statement makes, and
// the refusal of a row of a delta, without a database.
#include "server/SessionRights.h"

#include <QtTest>

// Checks the rules that decide what a session may change, using plain values and no connection.
// Profile type and flags become a SessionRights, a statement's text becomes a kind of change and a
// table, and the two together give a refusal text that is empty when the change is allowed. Rows
// of a delta are judged as well, by the company in their old and new values. The metatype
// declaration lets TUpdateKind travel through the data columns of the tests.
Q_DECLARE_METATYPE(TUpdateKind)

class SessionRightsTest : public QObject {
    Q_OBJECT

    static QString letters(const SessionRights &r)
    {
        // Writes the rights as five letters in the fixed order modify, insert, delete, query,
        // print, so that one string comparison covers them all and a failure shows which one
        // differs.
        QString s;
        for (bool b : {r.modify, r.insert, r.remove, r.query, r.print})
            s += b ? QLatin1Char('S') : QLatin1Char('N');
        return s;
    }

    // A delta over BP_SINDC carrying COD_EMPR and the position's name.
    static Delta positions()
    {
        // The order of the fields matters: rowRefusals() fills its values by position, so COD_EMPR
        // has to stay first.
        Delta d;
        d.fields = {FieldDef{QStringLiteral("COD_EMPR"), TFieldType::ftSmallint},
                    FieldDef{QStringLiteral("RMT_CARG"), TFieldType::ftSmallint},
                    FieldDef{QStringLiteral("NOM_CARG"), TFieldType::ftString}};
        return d;
    }

private slots:
    void rightsOfTheProfile_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("rights"); // modify, insert, delete, query, print
        // The first five flags map one to one onto the five rights: SSNSS out of SSNSSSNSN refuses
        // only the delete.
        QTest::newRow("C takes its flags") << "C" << "SSNSSSNSN" << "SSNSS";
        // The flags begin SSSNS: modify, insert, delete and print are set but query is not.
        // Without query, modify and print are dropped while insert and delete stay, which gives
        // NSSNN.
        QTest::newRow("C without query loses modify and print") << "C" << "SSSNSNNNN" << "NSSNN";
        // Five flags would be enough to fill the five rights, yet a string this short is rejected
        // whole instead of being read in part.
        QTest::newRow("C with five flags gets nothing") << "C" << "SSSSS" << "NNNNN";
        QTest::newRow("C without flags gets nothing") << "C" << "" << "NNNNN";
        QTest::newRow("C in lower case") << "c" << "ssnsssnsn" << "SSNSS";
        // The flags are all N and the rights still come out full, so type D does not depend on
        // them; type A below ignores its flags in the opposite sense and never gains a write.
        QTest::newRow("D grants the first five") << "D" << "NNNNNNNNN" << "SSSSS";
        QTest::newRow("A queries and prints") << "A" << "SSSSSSSSS" << "NNNSS";
        QTest::newRow("another type gets nothing") << "X" << "SSSSSSSSS" << "NNNNN";
    }
    void rightsOfTheProfile()
    {
        QFETCH(QString, type);
        QFETCH(QString, flags);
        QFETCH(QString, rights);
        QCOMPARE(letters(SessionRights::fromProfile(type, flags)), rights);
    }

    void statementTargets_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("found");
        QTest::addColumn<TUpdateKind>("kind");
        QTest::addColumn<QString>("table");
        QTest::newRow("update") << "UPDATE BP_SINDC SET NOM_CARG = 'X'" << true << TUpdateKind::ukModify << "BP_SINDC";
        QTest::newRow("delete from") << " delete from bp_sindi where 1=1" << true << TUpdateKind::ukDelete << "BP_SINDI";
        // The keyword ends at a line break here and FROM is absent, so the parser may rely neither
        // on a single space nor on FROM to find the table.
        QTest::newRow("delete without from") << "DELETE\nBP_SINDI WHERE COD_EMPR = 1" << true << TUpdateKind::ukDelete
                                             << "BP_SINDI";
        QTest::newRow("insert") << "INSERT INTO WF_NTARX (CAS_CONT) VALUES (1)" << true << TUpdateKind::ukInsert
                                << "WF_NTARX";
        // The name comes back without quotes and in upper case, which lets it be compared with the
        // schema's names; in the next row the schema prefix is dropped too.
        QTest::newRow("quoted name") << "DELETE FROM \"gn_logbo\"" << true << TUpdateKind::ukDelete << "GN_LOGBO";
        QTest::newRow("schema and name") << "UPDATE public.gn_logbo SET DES_LOGB = ''" << true
                                         << TUpdateKind::ukModify << "GN_LOGBO";
        QTest::newRow("a read") << "SELECT * FROM BP_SINDI" << false << TUpdateKind::ukModify << "";
        // A text that begins with WITH yields no target, even with a DELETE further on. The kind
        // and table in this row and the one above only fill their columns and are not compared.
        QTest::newRow("a CTE") << "WITH X AS (SELECT 1) DELETE FROM BP_SINDI" << false << TUpdateKind::ukModify << "";
    }
    void statementTargets()
    {
        QFETCH(QString, sql);
        QFETCH(bool, found);
        QFETCH(TUpdateKind, kind);
        QFETCH(QString, table);
        const auto target = Rights::statementTarget(sql);
        QCOMPARE(target.has_value(), found);
        // The target is empty for these rows, so the comparisons below must not dereference it.
        if (!found)
            return;
        QCOMPARE(target->kind, kind);
        QCOMPARE(target->table, table);
    }

    // Each right refuses its own kind of change only; GN_LOGBO takes new rows
    // from every session and refuses every edit and delete.
    void changeRefusals_data()
    {
        QTest::addColumn<QString>("rights"); // modify, insert, delete
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal");
        const QString noModify = QString::fromUtf8(Rights::kNoModify);
        const QString noInsert = QString::fromUtf8(Rights::kNoInsert);
        const QString noDelete = QString::fromUtf8(Rights::kNoDelete);
        QTest::newRow("delete without the right") << "SSN" << "DELETE BP_SINDI WHERE COD_EMPR = 1" << noDelete;
        QTest::newRow("delete with the right") << "NNS" << "DELETE BP_SINDI WHERE COD_EMPR = 1" << "";
        QTest::newRow("update without the right") << "NSS" << "UPDATE BP_SINDI SET NOM_SIND = 'X'" << noModify;
        QTest::newRow("update with the right") << "SNN" << "UPDATE BP_SINDI SET NOM_SIND = 'X'" << "";
        QTest::newRow("insert without the right") << "SNS" << "INSERT INTO BP_SINDC (RMT_CARG) VALUES (1)" << noInsert;
        // The one change allowed with no rights at all: an insert into GN_LOGBO. The two rows
        // after it hold all three rights and are still refused, with the table's name in the
        // message.
        QTest::newRow("log row by anyone") << "NNN" << "INSERT INTO GN_LOGBO (OPE_LOGB) VALUES ('D')" << "";
        QTest::newRow("log edited by a full user") << "SSS" << "UPDATE GN_LOGBO SET DES_LOGB = ''" << "GN_LOGBO";
        QTest::newRow("log wiped by a full user") << "SSS" << "DELETE FROM gn_logbo" << "GN_LOGBO";
        QTest::newRow("a read is not judged here") << "NNN" << "SELECT 1" << "";
    }
    void changeRefusals()
    {
        QFETCH(QString, rights);
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        SessionRights r;
        // The letters are read by position, so each row must give at least three, in the order
        // modify, insert, delete.
        r.modify = rights.at(0) == QLatin1Char('S');
        r.insert = rights.at(1) == QLatin1Char('S');
        r.remove = rights.at(2) == QLatin1Char('S');
        const QString got = Rights::statementRefusal(r, sql);
        // Every string contains the empty string, so a change that is allowed has to be compared
        // exactly; contains() would pass on any refusal.
        if (refusal.isEmpty())
            QCOMPARE(got, QString());
        else
            QVERIFY2(got.contains(refusal), qPrintable(got));
    }

    // A row of a company the user does not hold is refused as read and as
    // written; a table without a company is not asked.
    void rowRefusals_data()
    {
        QTest::addColumn<TUpdateKind>("kind");
        QTest::addColumn<int>("originalCompany"); // 0: no original values
        QTest::addColumn<int>("currentCompany");  // 0: no current values
        QTest::addColumn<QString>("refusal");
        QTest::newRow("edit in a held company") << TUpdateKind::ukModify << 1 << 1 << "";
        QTest::newRow("edit of another company's row") << TUpdateKind::ukModify << 2 << 2 << "empresa 2";
        // Both sides of an edit are checked: here the old company 1 is held and the new one, 2, is
        // not. The next row swaps them and is refused for the old value.
        QTest::newRow("edit moving a row away") << TUpdateKind::ukModify << 1 << 2 << "empresa 2";
        QTest::newRow("edit moving a row in") << TUpdateKind::ukModify << 2 << 1 << "empresa 2";
        QTest::newRow("insert into another company") << TUpdateKind::ukInsert << 0 << 3 << "empresa 3";
        QTest::newRow("insert into a held company") << TUpdateKind::ukInsert << 0 << 1 << "";
        QTest::newRow("delete of another company's row") << TUpdateKind::ukDelete << 2 << 0 << "empresa 2";
    }
    void rowRefusals()
    {
        QFETCH(TUpdateKind, kind);
        QFETCH(int, originalCompany);
        QFETCH(int, currentCompany);
        QFETCH(QString, refusal);
        SessionRights all;
        // All the rights to write are granted, so a refusal can come only from the company of the
        // row.
        all.modify = all.insert = all.remove = all.query = true;
        const Delta delta = positions();
        DeltaRow row;
        row.kind = kind;
        // The values follow the fields of positions(): company, RMT_CARG, NOM_CARG. A company of 0
        // leaves the list empty, as for the old values of an insert or the new values of a delete.
        if (originalCompany)
            row.original = {Variant(qint16(originalCompany)), Variant(qint16(1)), Variant(QStringLiteral("A"))};
        if (currentCompany)
            row.current = {Variant(qint16(currentCompany)), Variant(qint16(1)), Variant(QStringLiteral("B"))};
        // {1} is the set of companies the user holds. The final check repeats the call with
        // GN_NFILE while the delta still carries COD_EMPR, so it is the table, not the delta's
        // fields, that decides whether a company is asked for.
        const QString got = Rights::rowRefusal(all, QStringLiteral("OPERADOR"), {1}, *Schema::table(QStringLiteral("BP_SINDC")),
                                               delta, row);
        if (refusal.isEmpty()) {
            QCOMPARE(got, QString());
        } else {
            QVERIFY2(got.contains(refusal), qPrintable(got));
            QVERIFY2(got.contains(QStringLiteral("OPERADOR")), qPrintable(got));
        }

        // The same row over a table without a company passes.
        QCOMPARE(Rights::rowRefusal(all, QStringLiteral("OPERADOR"), {1}, *Schema::table(QStringLiteral("GN_NFILE")),
                                    delta, row),
                 QString());
    }
};

QTEST_GUILESS_MAIN(SessionRightsTest)
#include "tst_session_rights.moc"
