// The reconcile-error dialog, built for real on the offscreen platform.

#include "controls/UReconcileDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace {

ReconcileRequest request()
{
    ReconcileRequest r;
    r.kind = TUpdateKind::ukModify;
    r.message = "ORA-00001: unique constraint (BP_SINDI_PK) violated";
    r.fields = {{"RMT_SIND", TFieldType::ftInteger, 0, true, false, true},
                {"DIR_SIND", TFieldType::ftString, 150, false, false, false}};
    r.original = {Variant(2), Variant("Calle 2")};
    r.current = {Variant(2), Variant("Carrera 7 Ñ")};
    return r;
}

} // namespace

class TstReconcileDialog : public QObject {
    Q_OBJECT
private slots:
    void showsTheRejectedRow()
    {
        TReconcileErrorForm form(request());
        QCOMPARE(form.windowTitle(), QString("Update Error"));
        QVERIFY(form.findChild<QLabel *>("UpdateType")->text().contains("Modified"));
        QCOMPARE(form.findChild<QPlainTextEdit *>("ErrorMsg")->toPlainText(), request().message);
        auto *table = form.findChild<QTableWidget *>("UpdateData");
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(1, 0)->text(), QString("DIR_SIND"));
        QCOMPARE(table->item(1, 1)->text(), QString("Carrera 7 Ñ"));
        QCOMPARE(table->item(1, 2)->text(), QString("Calle 2"));
        QCOMPARE(form.action(), raSkip);
    }

    void answers_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("action");
        QTest::newRow("cancel action") << "rbCancel" << true << true << int(raCancel);
        QTest::newRow("merge") << "rbMerge" << true << true << int(raMerge);
        QTest::newRow("correct") << "rbCorrect" << true << true << int(raCorrect);
        QTest::newRow("closed without OK") << "rbMerge" << false << false << int(raRefresh);
    }
    void answers()
    {
        QFETCH(QString, radio);
        QFETCH(bool, ok);
        QFETCH(bool, accepted);
        QFETCH(int, action);
        TQtReconcileDialog dialog;
        QTimer::singleShot(0, [&] {
            auto *form = qobject_cast<TReconcileErrorForm *>(QApplication::activeModalWidget());
            QVERIFY(form);
            QCOMPARE(form->action(), raRefresh);   // the preselected action
            form->findChild<QRadioButton *>(radio)->click();
            auto *buttons = form->findChild<QDialogButtonBox *>("Buttons");
            buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        TReconcileAction chosen = raRefresh;
        QCOMPARE(dialog.Execute(request(), chosen), accepted);
        QCOMPARE(int(chosen), action);
    }
};

QTEST_MAIN(TstReconcileDialog)
#include "tst_reconciledialog.moc"
