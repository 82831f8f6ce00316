// The table model over a data source, under Qt's model tester.

#include "data/DataSetModel.h"
#include "data/DBClient.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Two records and three fields. EST_VIGE holds one-letter codes that a handler turns into words,
// and HIDDEN is there to be left out of the columns.
DataPacket packet()
{
    DataPacket p;
    p.fields = {{"ID", TFieldType::ftInteger, 0, true, false, true},
                {"EST_VIGE", TFieldType::ftFixedChar, 1, false, false, false},
                {"HIDDEN", TFieldType::ftString, 5, false, false, false}};
    p.rows = {{Variant(1), Variant("A"), Variant("x")}, {Variant(2), Variant("I"), Variant("y")}};
    return p;
}

// Reads one column in the default display role, top to bottom, so a single comparison covers both
// row order and texts.
QString column(const TDataSetModel &m, int c)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.data(m.index(r, c)).toString();
    return out.join(',');
}

} // namespace

class TstDataSetModel : public QObject {
    Q_OBJECT
private slots:
    void followsTheDataSet()
    {
        TClientDataSet ds;
        TDataSource src(&ds);
        TDataSetModel model;
        // Checks the model's structure and signals through every later step and reports a breach
        // as a test failure. It is attached before the data source, so that the first load is
        // watched too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.SetDataSource(&src);
        QCOMPARE(model.rowCount(), 0);
        ds.SetData(packet());
        ds.FieldByName("HIDDEN").SetVisible(false);
        ds.FieldByName("EST_VIGE").SetDisplayLabel("Estado");
        ds.FieldByName("EST_VIGE").OnGetText = [](TField &f, QString &text, bool display) {
            if (display)
                text = f.AsString() == "A" ? "Activo" : "Inactivo";
        };
        ds.Refresh();   // visibility is read when the dataset changes
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("Estado"));
        QCOMPARE(column(model, 1), QString("Activo,Inactivo"));
        // The edit role gives the stored code, the display role above the word made by OnGetText.
        QCOMPARE(model.data(model.index(1, 1), Qt::EditRole).toString(), QString("I"));

        // Created after loading, so it counts only the move made by Next.
        QSignalSpy current(&model, &TDataSetModel::currentRowChanged);
        ds.Next();
        QCOMPARE(current.count(), 1);
        QCOMPARE(model.currentRow(), 1);

        // Inserting shows the new row where it will be.
        ds.Insert();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.currentRow(), 1);
        // The new row takes text before it is posted, and it sits between records 1 and 2.
        QVERIFY(model.setData(model.index(1, 0), "5"));
        QCOMPARE(column(model, 0), QString("1,5,2"));
        ds.Post();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(column(model, 0), QString("1,5,2"));

        // An edit through the model moves the cursor and edits the field.
        QVERIFY(model.setData(model.index(2, 1), "A"));
        QCOMPARE(ds.State(), dsEdit);
        QCOMPARE(ds.FieldByName("ID").AsInteger(), 2);
        QCOMPARE(column(model, 1), QString("Activo,Inactivo,Activo"));
        // A refused value comes back as false plus lastError, not as an exception.
        QVERIFY(!model.setData(model.index(2, 0), "abc"));
        QVERIFY(model.lastError().contains("abc"));
        ds.Cancel();
        QCOMPARE(column(model, 1), QString("Activo,Inactivo,Inactivo"));

        ds.FieldByName("ID").SetReadOnly(true);
        // A read-only field must lose the editable flag, so views don't open an editor on it.
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        ds.Delete();
        QCOMPARE(model.rowCount(), 2);
        ds.Close();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.currentRow(), -1);
    }
};

QTEST_GUILESS_MAIN(TstDataSetModel)
#include "tst_datasetmodel.moc"
