// The direct query over an in-memory SQLite database.

#include "data/USQuery.h"
#include "platform/Exceptions.h"

#include <QSqlQuery>
#include <QtTest>

// Drives a single SQuery through a parameterised insert, a filtered select and a failing select on
// a private in-memory SQLite database. The object is reused throughout: each new SQL text replaces
// the statement before it, and its parameters are filled by name before it runs.
class TstSQuery : public QObject {
    Q_OBJECT
private slots:
    void selectsExecutesAndStaysReadOnly()
    {
        {
            // The block ends the lives of db and q before removeDatabase, which warns when a
            // handle still holds the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "squery");
            db.setDatabaseName(":memory:");
            QVERIFY(db.open());
            QSqlQuery(db).exec("CREATE TABLE GN_LOGBO (COD_EMPR INTEGER, NOM_TABL VARCHAR(20))");
            SQuery q;
            q.SetDatabase(db);
            q.SetSMainTable("GN_LOGBO");
            q.SQL().SetText("INSERT INTO GN_LOGBO VALUES (:PIN_EMPR, :PST_TABLA)");
            QCOMPARE(q.Params().Names(), (QStringList{"PIN_EMPR", "PST_TABLA"}));
            for (int i = 1; i <= 3; ++i) {
                q.ParamByName("PIN_EMPR").SetAsInteger(i);
                q.ParamByName("PST_TABLA").SetAsString(QString("BP_SIND%1").arg(i));
                QCOMPARE(q.ExecSQL(), 1);
            }
            q.SQL().SetText("SELECT * FROM GN_LOGBO WHERE COD_EMPR >= :PIN_EMPR ORDER BY COD_EMPR");
            q.ParamByName("PIN_EMPR").SetAsInteger(2);
            q.Open();
            // Rows 1 to 3 exist and the bound limit is 2, so rows 2 and 3 remain. The lower-case
            // name on the next line must still find the column.
            QCOMPARE(q.RecordCount(), 2);
            QCOMPARE(q.FieldByName("nom_tabl").AsString(), QString("BP_SIND2"));
            q.Next();
            QCOMPARE(q.FieldByName("COD_EMPR").AsInteger(), 3);
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Edit());
            q.SQL().Add("");   // a change closes it
            QVERIFY(!q.Active());
            q.SQL().SetText("SELECT * FROM NO_SUCH_TABLE");
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Open());
            QCOMPARE(q.SMainTable(), QString("GN_LOGBO"));
        }
        QSqlDatabase::removeDatabase("squery");
    }
};

QTEST_GUILESS_MAIN(TstSQuery)
#include "tst_squery.moc"
