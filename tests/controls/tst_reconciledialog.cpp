// The reconcile-error dialog, built for real on the offscreen platform.

#include "AccessibilityWalk.h"
#include "controls/UReconcileDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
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
    r.message = "Falta el valor de DIR_SIND: escríbalo y guarde de nuevo.";
    r.fields = {{"RMT_SIND", TFieldType::ftInteger, 0, true, false, true},
                {"DIR_SIND", TFieldType::ftString, 150, false, false, false},
                {"ACT_HORA", TFieldType::ftDateTime, 0, true, false, false}};
    r.labels = {"Código", "Dirección", "Fecha"};
    r.original = {Variant(2), Variant("Calle 2"), Variant(QDateTime(QDate(2024, 1, 15), QTime(8, 30)))};
    r.current = {Variant(2), Variant("Carrera 7 Ñ"), Variant(QDateTime(QDate(2024, 2, 1), QTime(17, 5, 9)))};
    return r;
}

} // namespace

class TstReconcileDialog : public QObject {
    Q_OBJECT
private slots:
    // The row in Spanish: the fields by their labels (the column's name in
    // the tooltip), the server's column name in the reason replaced by the
    // field's label, and what the user can do.
    void showsTheRejectedRow()
    {
        TReconcileErrorForm form(request());
        QCOMPARE(form.windowTitle(), QString("Update Error"));
        QCOMPARE(form.findChild<QLabel *>("UpdateType")->text(), QString("Tipo de cambio: Modificación"));
        QCOMPARE(form.findChild<QLabel *>("ErrorMsgLabel")->text(), QString("Motivo"));
        QCOMPARE(form.findChild<QPlainTextEdit *>("ErrorMsg")->toPlainText(),
                 QString("Falta el valor de Dirección: escríbalo y guarde de nuevo."));
        QVERIFY(form.findChild<QLabel *>("Instruction")->text().contains("guárdelo de nuevo"));
        auto *table = form.findChild<QTableWidget *>("UpdateData");
        QCOMPARE(table->rowCount(), 3);
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c)
            headers << table->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, QStringList({"Campo", "Valor nuevo", "Valor original"}));
        QCOMPARE(table->item(1, 0)->text(), QString("Dirección"));
        QCOMPARE(table->item(1, 0)->toolTip(), QString("DIR_SIND"));
        QCOMPARE(table->item(1, 1)->text(), QString("Carrera 7 Ñ"));
        QCOMPARE(table->item(1, 2)->text(), QString("Calle 2"));
        QCOMPARE(table->item(2, 0)->text(), QString("Fecha"));
        QCOMPARE(table->item(2, 1)->text(), QString("2024-02-01 17:05:09"));
        QCOMPARE(table->currentRow(), 1);   // the field the reason is about
        QCOMPARE(form.findChild<QGroupBox *>("ActionGroup")->title(), QString("¿Qué desea hacer?"));
        QStringList choices;
        for (QRadioButton *b : form.findChildren<QRadioButton *>())
            choices << b->text();
        QCOMPARE(choices, QStringList({"&Omitir", "&Cancelar", "Co&rregir", "Ac&tualizar", "Co&mbinar"}));
        auto *buttons = form.findChild<QDialogButtonBox *>("Buttons");
        QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QString("Aceptar"));
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString("Cancelar"));
        QCOMPARE(form.action(), raSkip);
    }

    // A request without labels (a dataset that has none) names the fields by
    // their columns and leaves the reason as the server wrote it.
    void withoutLabelsShowsTheColumns()
    {
        ReconcileRequest r = request();
        r.labels.clear();
        r.kind = TUpdateKind::ukDelete;
        TReconcileErrorForm form(r);
        QCOMPARE(form.findChild<QLabel *>("UpdateType")->text(), QString("Tipo de cambio: Eliminación"));
        QCOMPARE(form.findChild<QPlainTextEdit *>("ErrorMsg")->toPlainText(), r.message);
        QCOMPARE(form.findChild<QTableWidget *>("UpdateData")->item(1, 0)->text(), QString("DIR_SIND"));
        QCOMPARE(form.findChild<QTableWidget *>("UpdateData")->item(2, 0)->text(), QString("Fecha"));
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

    // Without a mouse and with a screen reader: the focus starts on the
    // reason, Tab goes on to the preselected action, the arrows choose
    // another, Enter presses "Aceptar" and Escape "Cancelar"; every widget is
    // named.
    void answersTheKeyboard_data()
    {
        QTest::addColumn<int>("closing");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("action");
        QTest::newRow("Enter") << int(Qt::Key_Return) << true << int(raCorrect);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << int(raRefresh);
    }
    void answersTheKeyboard()
    {
        QFETCH(int, closing);
        QFETCH(bool, accepted);
        QFETCH(int, action);
        TQtReconcileDialog dialog;
        QStringList problems;
        QString first, focus;
        QTimer::singleShot(0, [&] {
            auto *form = qobject_cast<TReconcileErrorForm *>(QApplication::activeModalWidget());
            QVERIFY(form);
            QVERIFY(QTest::qWaitForWindowActive(form));
            problems = AccessibilityWalk::Problems(form);
            auto *buttons = form->findChild<QDialogButtonBox *>("Buttons");
            QVERIFY(buttons->button(QDialogButtonBox::Ok)->isDefault());
            QWidget *w = QApplication::focusWidget();
            first = w ? w->objectName() : QString();
            // Tab reaches the actions on the preselected one; the arrows go
            // from one action to the next, as the radio buttons are laid out.
            for (int i = 0; i < 6 && !qobject_cast<QRadioButton *>(QApplication::focusWidget()); ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            if (closing == Qt::Key_Return)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(closing));
        });
        TReconcileAction chosen = raRefresh;
        QCOMPARE(dialog.Execute(request(), chosen), accepted);
        QCOMPARE(problems, QStringList());
        // The reason comes first, as a screen reader reads it out.
        QCOMPARE(first, QStringLiteral("ErrorMsg"));
        QCOMPARE(focus, QStringLiteral("rbRefresh"));
        QCOMPARE(int(chosen), action);
    }
};

QTEST_MAIN(TstReconcileDialog)
#include "tst_reconciledialog.moc"
