// How the server runs a group statement: confined to the session's companies,
// a delete preceded by the deletes of the rows it owns, and the statements it
// cannot confine refused.
#include "platform/Exceptions.h"
#include "server/GroupStatement.h"

#include <QtTest>

// Feeds statements to GroupStatement and compares the SQL that comes back, without running it or
// opening a database. The table-driven expand slot covers confinement and refusals; the other two
// check the delete order of a union and how a bound value travels with its statement. Expected
// texts are mostly compared whole, so a change of spacing or line breaks in the generated SQL
// shows up here.
class TestGroupStatement : public QObject {
    Q_OBJECT
private slots:
    void expand_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QList<int>>("companies");
        QTest::addColumn<QStringList>("expanded");   // one "!" plus a fragment: refused with it
        const QList<int> one{1};
        // The client's condition is put in parentheses before the company is added. AND binds
        // tighter than OR, so without them COD_EMPR = 1 would stand alone before the OR and let
        // rows through whatever company follows.
        QTest::newRow("update: the company added")
            << "Update BP_SINDC set  NOM_CARG = 'x', ACT_HORA = :P_ACT_HORA WHERE COD_EMPR = 1 OR 1 = 1" << one
            << QStringList{"Update BP_SINDC set  NOM_CARG = 'x', ACT_HORA = :P_ACT_HORA WHERE (\nCOD_EMPR = 1 OR 1 = 1\n) "
                           "AND BP_SINDC.COD_EMPR = 1"};
        QTest::newRow("update without condition, several companies")
            << "UPDATE BP_SINDC SET NOM_CARG = 'x'" << QList<int>{1, 2}
            << QStringList{"UPDATE BP_SINDC SET NOM_CARG = 'x' WHERE BP_SINDC.COD_EMPR IN (1, 2)"};
        // The line break before the closing parenthesis ends the -- comment; on the same line, the
        // parenthesis and the company would be commented out. An empty company list gives 1 = 0,
        // which matches no row.
        QTest::newRow("a comment cannot hide the company")
            << "DELETE FROM BP_SINDC WHERE 1 = 1 --" << QList<int>{}
            << QStringList{"DELETE FROM BP_SINDC WHERE (\n1 = 1 --\n) AND 1 = 0"};
        QTest::newRow("a table without company") << "DELETE GN_LOGBO WHERE OPE_LOGB = 'X'" << one
                                                 << QStringList{"DELETE FROM GN_LOGBO WHERE (\nOPE_LOGB = 'X'\n)"};
        // The sections go first because their EXISTS looks up the branches about to be deleted;
        // afterwards it would find none. The unqualified RMT_REGI of the client's condition
        // resolves to BP_SINDR, the table of the innermost query.
        QTest::newRow("delete of a branch takes its sections")
            << "DELETE BP_SINDR WHERE RMT_REGI = 2" << one
            << QStringList{"DELETE FROM BP_SINDS WHERE EXISTS (SELECT 1 FROM BP_SINDR WHERE BP_SINDR.COD_EMPR = "
                           "BP_SINDS.COD_EMPR AND BP_SINDR.RMT_SIND = BP_SINDS.RMT_SIND AND BP_SINDR.RMT_REGI = "
                           "BP_SINDS.RMT_REGI AND (\nRMT_REGI = 2\n) AND BP_SINDR.COD_EMPR = 1)",
                           "DELETE FROM BP_SINDR WHERE (\nRMT_REGI = 2\n) AND BP_SINDR.COD_EMPR = 1"};
        QTest::newRow("insert passes") << "INSERT INTO BP_SINDC (COD_EMPR) VALUES (2)" << one
                                       << QStringList{"INSERT INTO BP_SINDC (COD_EMPR) VALUES (2)"};
        QTest::newRow("the company is not assigned")
            << "UPDATE BP_SINDC SET NOM_CARG = 'x', cod_empr = 2 WHERE 1 = 1" << one << QStringList{"!", "COD_EMPR"};
        QTest::newRow("qualified company column")
            << "UPDATE BP_SINDC SET BP_SINDC.COD_EMPR = 2" << one << QStringList{"!", "COD_EMPR"};
        // The parentheses balance in number, yet wrapping this condition would give (1 = 1) OR (1
        // = 1) AND company, where the first half stands free of the company.
        QTest::newRow("a parenthesis closed too soon")
            << "DELETE BP_SINDC WHERE 1 = 1) OR (1 = 1" << one << QStringList{"!", "paréntesis"};
        QTest::newRow("a quoted table name") << "DELETE FROM \"BP_SINDC\" WHERE 1 = 1" << one
                                             << QStringList{"!", "tabla"};
        QTest::newRow("a table of another schema") << "DELETE FROM public.BP_SINDC" << one
                                                   << QStringList{"!", "tabla"};
        QTest::newRow("an alias or USING after the table") << "DELETE FROM BP_SINDC x USING BP_SINDI" << one
                                                           << QStringList{"!", "WHERE"};
        QTest::newRow("update from another table")
            << "UPDATE BP_SINDC SET NOM_CARG = B.NOM_SIND FROM BP_SINDI B WHERE 1 = 1" << one
            << QStringList{"!", "FROM"};
        // The doubled quote keeps the literal open, so the first WHERE and the -- belong to the
        // value and the condition starts at the second WHERE.
        QTest::newRow("a quote of a value does not end the text")
            << "UPDATE BP_SINDC SET NOM_CARG = 'a'' WHERE 1=1 --' WHERE COD_EMPR = 1" << one
            << QStringList{"UPDATE BP_SINDC SET NOM_CARG = 'a'' WHERE 1=1 --' WHERE (\nCOD_EMPR = 1\n) AND "
                           "BP_SINDC.COD_EMPR = 1"};
    }
    void expand()
    {
        QFETCH(QString, statement);
        QFETCH(QList<int>, companies);
        QFETCH(QStringList, expanded);
        try {
            // A row marked ! that is not refused fails here, because the returned statements do
            // not equal the mark and its fragment.
            QCOMPARE(GroupStatement::expand(statement, companies), expanded);
        } catch (const EDatabaseError &e) {
            QVERIFY2(expanded.value(0) == QLatin1String("!"), qPrintable(e.message()));
            QVERIFY2(e.message().contains(expanded.value(1)), qPrintable(e.message()));
        }
    }

    // A union delete takes every table the union owns, the deepest first.
    void unionDeleteOrder()
    {
        const QStringList s = GroupStatement::expand(QStringLiteral("DELETE \nBP_SINDI WHERE NOM_SIND = 'x'"), {1});
        QStringList tables;
        // Splitting DELETE FROM and the table at the spaces leaves the table's name at index 2.
        for (const QString &t : s)
            tables << t.section(QLatin1Char(' '), 2, 2);
        // Rows that name others go before the rows they name: directors
        // before their period and position, associates and sections before
        // their branch.
        QCOMPARE(tables, (QStringList{"BP_SINDO", "BP_SINDL", "BP_SINDN", "BP_SINDE", "BP_SINDV", "BP_SINDA",
                                      "BP_SINDC", "BP_SINDS", "BP_SINDR", "BP_SINDI"}));
        // Sections hang from the union through their branch, so the union's condition sits two
        // EXISTS deep, with the company beside it.
        const QString sections = s.at(tables.indexOf(QStringLiteral("BP_SINDS")));
        QVERIFY(sections.contains(QLatin1String("EXISTS (SELECT 1 FROM BP_SINDR WHERE")));
        QVERIFY(sections.contains(QLatin1String("EXISTS (SELECT 1 FROM BP_SINDI WHERE BP_SINDI.COD_EMPR = "
                                               "BP_SINDR.COD_EMPR AND BP_SINDI.RMT_SIND = BP_SINDR.RMT_SIND AND (\n"
                                               "NOM_SIND = 'x'\n) AND BP_SINDI.COD_EMPR = 1))")));
    }

    // The parameter's value follows every expanded statement that names it.
    void parameterValueFollows()
    {
        const QDateTime hora(QDate(2026, 1, 2), QTime(3, 4, 5));
        const QVariantList out = GroupStatement::expandAll(
            {QStringLiteral("DELETE BP_SINDR WHERE ACT_HORA < :P_ACT_HORA"), hora,
             QStringLiteral("INSERT INTO GN_LOGBO (OPE_LOGB) VALUES ('D')")},
            {1});
        // Two deletes, for sections and branches, with the value after each, and the insert with
        // none: 2 + 2 + 1 = 5. The sections' delete needs the value too, since the branch
        // condition is repeated inside it.
        QCOMPARE(out.size(), 5);
        QCOMPARE(out.at(1).toDateTime(), hora);
        QVERIFY(out.at(2).toString().startsWith(QLatin1String("DELETE FROM BP_SINDR")));
        QCOMPARE(out.at(3).toDateTime(), hora);
        QVERIFY(out.at(4).toString().startsWith(QLatin1String("INSERT")));
    }
};

QTEST_APPLESS_MAIN(TestGroupStatement)
#include "tst_groupstatement.moc"
