// The query-by-example dialog driven through its widgets on the offscreen
// platform: conditions typed into the grid, operators from the list and the
// context menu, dates from the calendar, ordering, status boxes and filter
// grids, the closing checks and what is handed back to the caller.

#include "ScriptedPrompt.h"
#include "QbeDialogDriver.h"
#include "TempRoot.h"
#include "controls/UDateInfo.h"
#include "controls/ZsCmCod.h"
#include "platform/SysUtils.h"
#include "qbe/UGNDLG.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace qbe;

// The screen that owns the dialog; its class names the saved-query folder.
class TFrmPruebaQbe : public QWidget {
    Q_OBJECT
};

namespace {

// The fields of the unions table as the launcher offers them.
QbeFieldRecords sindiFields()
{
    // The order here is the order of the grid rows, and tests rely on it: rowOf gives an index
    // that serves both the field list and the grid. The "D" field is the row that shows a date
    // prompt, and COD_EMPL decides whether the Consultas tab appears.
    const struct {
        const char *name, *label, *type;
    } f[] = {
        {"RMT_SIND", "Número Sindicato", "I"},   {"TIP_ENTI", "Tipo Entidad", "S"},
        {"COD_ENTI", "Código Entidad", "I"},     {"FEC_CONS", "Fecha Constitución", "D"},
        {"RES_CREA", "Resolución Creación", "S"}, {"COD_EMPL", "Empleado que Valida", "I"},
        {"DIR_SIND", "Dirección", "S"},          {"CIU_SIND", "Ciudad", "S"},
    };
    QbeFieldRecords out;
    // Labels hold accented letters and so go through fromUtf8, while names and types are plain
    // ASCII. The last member, the expression, starts empty, so a row has no condition unless a
    // test sets one.
    for (const auto &x : f)
        out << QbeFieldRecord{QString::fromLatin1(x.name), QString::fromUtf8(x.label), QString::fromLatin1(x.type),
                              QString()};
    return out;
}

// Gives the position of a field by its name, or -1 if it is absent. Callers index with the result
// unchecked, so ask only for fields still in the list; a test that removes a field must look it up
// before removing it.
int rowOf(const QbeFieldRecords &fields, const char *name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].fieldName == QLatin1String(name))
            return i;
    return -1;
}

// The arguments of one FboGn_LlamarQBE call and what comes back from it. The dialog writes into
// filters, fields and result, so a test fills the members before run() and compares them
// afterwards.
struct Call {
    bool biEmple = false;
    bool nmContr = false;
    bool permiteFiltro = false;
    QString tabla = QStringLiteral("BP_SINDI");
    QbeFilters filters;
    QbeFieldRecords fields = sindiFields();
    int where = 1;
    // Starts non-empty so that a test can tell an appended fragment from an untouched text: with
    // no criteria it is still "SELECT" after the call.
    QString result = QStringLiteral("SELECT");
    int restringido = 0;
    QString formato = QStringLiteral("dd/mm/yyyy");
    bool accepted = false;
};

} // namespace

// Tests work in one of two ways. Those about closing and handing back go through run(), which
// makes the real modal call and drives it from a timer. Those about contents or layout build a
// TZQBE, call Preparar and inspect it without a modal loop.
class TestQbeDialog : public QObject {
    Q_OBJECT

private:
    // The format settings are shared by the whole process and a dialog can change them, so init()
    // keeps a copy here and cleanup() puts it back.
    TFormatSettings m_saved;
    // Made anew for each test. Dialogs are stack objects with this as parent, so they are gone
    // before cleanup() deletes it; a dialog still alive at that point would be deleted twice.
    TFrmPruebaQbe *m_owner = nullptr;

    // Runs the dialog with `drive` queued after it is shown. A drive that
    // leaves the dialog open fails the test and cancels it.
    void run(Call &call, const std::function<void(TZQBE &)> &drive)
    {
        // The dialog dies when run() returns, so a drive must copy anything it wants to check
        // later into variables of the test.
        TZQBE dialog(m_owner);
        bool driven = false;
        // The call below blocks until the dialog closes, so the drive has to be queued first and
        // runs from the dialog's own event loop. Capturing by reference is sound because run() is
        // still on the stack then.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.activateWindow();
            // Typed keys and focus changes need an active window. qFail records the failure
            // without leaving the lambda, so the drive still runs and the dialog still gets
            // closed.
            if (!QTest::qWaitForWindowActive(&dialog))
                QTest::qFail("the dialog did not become the active window", __FILE__, __LINE__);
            drive(dialog);
            driven = true;
            // A failed QVERIFY or QCOMPARE inside a drive returns from the drive alone and leaves
            // the dialog open. Without this reject the blocking call would never return and the
            // test program would hang.
            if (dialog.isVisible()) {
                QTest::qFail("the dialog is still open after the test drove it", __FILE__, __LINE__);
                dialog.reject();
            }
        });
        call.accepted = dialog.FboGn_LlamarQBE(call.biEmple, call.nmContr, call.permiteFiltro, call.tabla,
                                               call.filters, call.fields, int(call.fields.size()), call.where,
                                               call.result, call.restringido, 0, call.formato);
        // Catches a call that returned without the drive having run, in which case the checks
        // inside it would have been skipped silently. A failure here leaves run() only; the
        // calling test goes on to its own checks.
        QVERIFY(driven);
    }

private slots:
    // Qt Test calls this before each test function and each data row. Fixing the date format and
    // separator keeps the expected texts independent of the machine's locale and of earlier tests.
    void init()
    {
        m_saved = FormatSettings();
        TFormatSettings fs = m_saved;
        fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        fs.DateSeparator = QLatin1Char('/');
        SetFormatSettings(fs);
        m_owner = new TFrmPruebaQbe;
    }
    // Runs after a failed test too, so a format changed by a dialog does not reach the next one.
    void cleanup()
    {
        delete m_owner;
        SetFormatSettings(m_saved);
    }

    // Qt Test runs these slots in the order of declaration, and a slot ending in _data supplies
    // the rows for the slot of the same name.
    void conditionsOperatorsDatesAndOrderingMakeTheFragment();
    void restrictedModeAndTheAllRecordsQuestion_data();
    void restrictedModeAndTheAllRecordsQuestion();
    void cancelHandsBackTheFiltersItWasGiven();
    void statusBoxesAndFilterGridsAreHandedBack();
    void filterPageLayout_data();
    void filterPageLayout();
    void contextMenuAppendsToTheFocusedGrid();
    void searchBoxSelectsTheFirstMatchingRow_data();
    void searchBoxSelectsTheFirstMatchingRow();
    void clearEmptiesConditionsAndFilters();
    void savedQueriesPanel();
    void screenshot();
};

// Builds one query from every kind of input and checks the whole SQL text. Conditions are entered
// as DIR_SIND, FEC_CONS, RMT_SIND but come out in field list order, while the order by clause
// follows the ordering list.
void TestQbeDialog::conditionsOperatorsDatesAndOrderingMakeTheFragment()
{
    ScopedScriptedPrompt prompt;
    TempRoot root;
    Call call;
    call.formato = QStringLiteral("mm/dd/yyyy"); // becomes the process-wide format
    const int dir = rowOf(call.fields, "DIR_SIND");
    const int fec = rowOf(call.fields, "FEC_CONS");
    const int num = rowOf(call.fields, "RMT_SIND");

    run(call, [&](TZQBE &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("ZELTA QBE - Query by Example Ver 17.0.1.1"));
        // The date row shows the date prompt; the others are empty.
        QCOMPARE(d.StringGrid1->item(fec, 1)->text(), QStringLiteral("mm/dd/yyyy"));
        // Column 1 holds the condition, column 2 is the type cell that opens the calendar, and
        // column 3 holds the field name.
        QCOMPARE(d.StringGrid1->item(dir, 1)->text(), QString());
        QCOMPARE(d.StringGrid1->item(dir, 3)->text(), QStringLiteral("DIR_SIND"));

        QVERIFY(typeInto(d.StringGrid1, dir, 1, QStringLiteral("A%")));
        // Operator ">" from the list replaces the date row's prompt.
        d.StringGrid1->setCurrentCell(fec, 1);
        // QComboBox sends activated only for a user's choice, not for setCurrentIndex, so the
        // signal is emitted by hand. Index 2 is the ">" entry, and it goes to the current row,
        // which is why the cell is set first.
        emit d.CmbOperadores->activated(2);
        QCOMPARE(d.StringGrid1->item(fec, 1)->text(), QStringLiteral(">"));
        // A date from the calendar, opened by a double click on TIPO.
        QTimer::singleShot(0, [] {
            // The calendar is modal and holds up the double click below until it closes, so this
            // lambda is queued beforehand and finds the calendar as the active modal widget.
            auto *calendar = qobject_cast<TZeltaDate *>(QApplication::activeModalWidget());
            QVERIFY(calendar);
            // Day 25 cannot be a month, so the expected '03/25/2000' proves that the mm/dd/yyyy
            // format of this call was used.
            calendar->MnthClndrZelta->setSelectedDate(QDate(2000, 3, 25));
            calendar->BtnAceptar->click();
        });
        QTableWidgetItem *tipo = d.StringGrid1->item(fec, 2);
        // visualItemRect is in viewport coordinates, so the cell must be scrolled into view for
        // the clicks to land on it.
        d.StringGrid1->scrollToItem(tipo);
        // A click first: the view takes a double click only on the cell it saw pressed.
        QTest::mouseClick(d.StringGrid1->viewport(), Qt::LeftButton, {},
                          d.StringGrid1->visualItemRect(tipo).center());
        QTest::mouseDClick(d.StringGrid1->viewport(), Qt::LeftButton, {},
                           d.StringGrid1->visualItemRect(tipo).center());
        // The date is quoted and added after the operator already in the cell: ">" becomes ">
        // '03/25/2000'".
        QCOMPARE(d.StringGrid1->item(fec, 1)->text(), QStringLiteral("> '03/25/2000'"));
        // A bare number.
        QVERIFY(typeInto(d.StringGrid1, num, 1, QStringLiteral("1")));

        // Ordering: DIR_SIND descending, RMT_SIND ascending then moved up.
        d.StringGrid1->setCurrentCell(dir, 1);
        // BtnOrdenar takes the field from the grid's current row and the direction from the radio
        // buttons, so both are set before each click.
        d.RdbDesc->click();
        d.BtnOrdenar->click();
        d.BtnOrdenar->click(); // an eight-character field is listed once
        d.StringGrid1->setCurrentCell(num, 1);
        d.RdbAsc->click();
        d.BtnOrdenar->click();
        QCOMPARE(d.ListBoxO->count(), 2);
        // The list is DIR_SIND, RMT_SIND at this point. Moving row 1 up swaps them, which leaves
        // DIR_SIND in row 1 for the direction clicks that follow.
        d.ListBoxO->setCurrentRow(1);
        d.BtnAumentar->click();
        QCOMPARE(d.ListBoxO->item(0)->text(), QStringLiteral("RMT_SIND - ASC"));
        d.ListBoxO->setCurrentRow(1);
        d.RdbAsc->click(); // rewrites the selected entry's direction
        d.RdbDesc->click();
        QCOMPARE(d.ListBoxO->item(1)->text(), QStringLiteral("DIR_SIND - DESC"));

        // Enter in the cell editor accepts the dialog.
        QLineEdit *editor = typeInto(d.StringGrid1, num, 1, QStringLiteral("1"));
        // typeInto returns the cell's line edit while it is still open, or null on failure. The
        // key must go to that editor, as this step is about Enter pressed during editing.
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
    });

    QVERIFY(call.accepted);
    // The value decides the form of each condition: "1" on an integer field gives =1, "A%" on a
    // text field gives like 'A%', and a text that brings its own operator is kept as typed. The
    // empty rows add nothing.
    QCOMPARE(call.result,
             QStringLiteral("SELECT where  (BP_SINDI.RMT_SIND=1) and (BP_SINDI.FEC_CONS > '03/25/2000') and "
                            "(BP_SINDI.DIR_SIND like 'A%') order by BP_SINDI.RMT_SIND ASC,BP_SINDI.DIR_SIND DESC"));
    QCOMPARE(call.fields[dir].expression, QStringLiteral("A%"));
    QCOMPARE(call.fields[fec].expression, QStringLiteral("> '03/25/2000'"));
    QCOMPARE(call.fields[num].expression, QStringLiteral("1"));
    QCOMPARE(call.fields[rowOf(call.fields, "CIU_SIND")].expression, QString());
    // The format passed in the call outlives the dialog; cleanup() restores the old one.
    QCOMPARE(FormatSettings().ShortDateFormat, QStringLiteral("mm/dd/yyyy"));
    QCOMPARE(prompt->records().size(), 0);
}

// The rows pair up to isolate one cause at a time. The last two differ only in how the dialog is
// closed, and the first two mainly in whether a date row is present.
void TestQbeDialog::restrictedModeAndTheAllRecordsQuestion_data()
{
    QTest::addColumn<bool>("restricted");
    QTest::addColumn<bool>("withDateRow");
    QTest::addColumn<bool>("checkStatus");
    QTest::addColumn<bool>("byButton");
    // "R": the restricted warning, "Q": the question answered No then Yes, "": nothing asked.
    QTest::addColumn<QString>("asked");

    QTest::newRow("restricted, nothing typed") << true << false << false << true << "R";
    // The date row's prompt text is enough to satisfy the restricted check, yet it is no real
    // condition, so the question about all records still comes.
    QTest::newRow("restricted, date prompt counts") << true << true << false << false << "Q";
    QTest::newRow("nothing typed, Enter") << false << true << false << false << "Q";
    QTest::newRow("status box, Enter still asks") << false << true << true << false << "Q";
    QTest::newRow("status box, Aceptar does not ask") << false << true << true << true << "";
}

// No row types a condition, so the result stays "SELECT" whether the dialog is accepted or
// cancelled.
void TestQbeDialog::restrictedModeAndTheAllRecordsQuestion()
{
    QFETCH(bool, restricted);
    QFETCH(bool, withDateRow);
    QFETCH(bool, checkStatus);
    QFETCH(bool, byButton);
    QFETCH(QString, asked);
    ScopedScriptedPrompt prompt;
    TempRoot root;
    Call call;
    call.restringido = restricted ? 1 : 0;
    call.permiteFiltro = true;
    if (!withDateRow)
        call.fields.removeAt(rowOf(call.fields, "FEC_CONS"));

    run(call, [&](TZQBE &d) {
        if (checkStatus)
            d.ChkActivos->setChecked(true);
        // Enter is sent to the search box rather than to a button, because the two ways of
        // accepting behave differently once a status box is checked.
        auto press = [&] {
            if (byButton)
                d.BtnAceptar->click();
            else
                QTest::keyClick(d.Edit1, Qt::Key_Enter);
        };
        if (asked == QLatin1String("R")) {
            // The message appears inside press(), so the expected answer has to be queued before
            // it. The warning keeps the dialog open, and the drive then cancels it so as not to
            // leave it open itself.
            prompt->expectMessage(mbOK, QStringLiteral("Query Restringido a Filtrar Siempre"));
            press();
            QVERIFY(d.isVisible());
            QCOMPARE(prompt->last().type, TMsgDlgType::Warning);
            QCOMPARE(prompt->last().caption, QString());
            d.BtnCancelar->click();
        } else if (asked == QLatin1String("Q")) {
            // Answering No must keep the dialog open and Yes must close it. Each showing of the
            // question uses up one expectation, so a second one is queued before the second press.
            prompt->expectQuestion(mbNo, QStringLiteral("Consulta Todos los Registros ?"));
            press();
            QVERIFY(d.isVisible());
            QCOMPARE(prompt->last().buttons, TMsgDlgButtons(mbYes | mbNo));
            prompt->expectQuestion(mbYes, QStringLiteral("Consulta Todos los Registros ?"));
            press();
        } else {
            press();
        }
    });

    QCOMPARE(call.accepted, asked != QLatin1String("R"));
    QCOMPARE(call.result, QStringLiteral("SELECT"));
    // One record for the warning, two for the question asked twice, none when Aceptar accepts at
    // once.
    QCOMPARE(prompt->records().size(), asked == QLatin1String("R") ? 1 : asked.isEmpty() ? 0 : 2);
}

// Checks first that the given filters are shown, then changes the dialog and cancels, and expects
// the caller's values back unchanged.
void TestQbeDialog::cancelHandsBackTheFiltersItWasGiven()
{
    ScopedScriptedPrompt prompt;
    TempRoot root;
    Call call;
    call.permiteFiltro = true;
    call.filters.statusLetters = QStringLiteral("I");
    call.filters.contractFilters = true;
    // One numbering covers both filter grids: 0 and up are the rows of GrdContratos, 20 and up
    // those of GrdBiodata. So 20 is row 0 of the biodata grid and 26 is its row 6.
    call.filters.value(0) = QStringLiteral("GER%");
    call.filters.value(20) = QStringLiteral("not shown"); // biodata filters are off
    call.fields[rowOf(call.fields, "DIR_SIND")].expression = QStringLiteral("B%");
    // Copied before the call because the dialog may write to call.filters.
    const QbeFilters given = call.filters;

    run(call, [&](TZQBE &d) {
        QVERIFY(d.ChkInactivos->isChecked());
        QVERIFY(!d.ChkActivos->isChecked());
        QVERIFY(d.ChkFiltroContratos->isChecked());
        QVERIFY(d.GrdContratos->isEnabled());
        QCOMPARE(d.GrdContratos->item(0, 0)->text(), QStringLiteral("Cargo"));
        QCOMPARE(d.GrdContratos->item(5, 0)->text(), QString::fromUtf8("Clase de Nómina"));
        QCOMPARE(d.GrdContratos->item(0, 1)->text(), QStringLiteral("GER%"));
        QVERIFY(!d.ChkFiltroBiodata->isChecked());
        QVERIFY(!d.GrdBiodata->isEnabled());
        QCOMPARE(d.GrdBiodata->item(0, 1)->text(), QString());
        QCOMPARE(d.StringGrid1->item(rowOf(call.fields, "DIR_SIND"), 1)->text(), QStringLiteral("B%"));
        // Typed only to be discarded: the field's expression must still be empty after the cancel.
        typeInto(d.StringGrid1, rowOf(call.fields, "CIU_SIND"), 1, QStringLiteral("X"));
        d.ChkFiltroContratos->setChecked(false); // clears the grid, not what is handed back
        QCOMPARE(d.GrdContratos->item(0, 1)->text(), QString());
        d.BtnCancelar2->click();
    });

    QVERIFY(!call.accepted);
    QCOMPARE(call.result, QStringLiteral("SELECT"));
    QCOMPARE(call.filters.statusLetters, given.statusLetters);
    QCOMPARE(call.filters.contractFilters, true);
    QCOMPARE(call.filters.value(0), QStringLiteral("GER%"));
    QCOMPARE(call.fields[rowOf(call.fields, "CIU_SIND")].expression, QString());
}

// Follows status letters and grid values from the widgets back into the caller's filters on
// acceptance.
void TestQbeDialog::statusBoxesAndFilterGridsAreHandedBack()
{
    ScopedScriptedPrompt prompt;
    TempRoot root;
    Call call;
    call.permiteFiltro = true;
    call.filters.value(3) = QStringLiteral("stale"); // not shown: contract filters are off

    run(call, [&](TZQBE &d) {
        QVERIFY(d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.TabConsultas)));
        d.PageControl1->setCurrentWidget(d.TabConsultas);
        // Checked in the order J, A on purpose: the letters come back as "AJ", so their order does
        // not depend on the order of the clicks.
        d.ChkJubilados->setChecked(true);
        d.ChkActivos->setChecked(true);
        // Contract filters checked but left empty: switched off on acceptance.
        d.ChkFiltroContratos->setChecked(true);
        QVERIFY(d.GrdContratos->isEnabled());
        // The grid has to be on the current page and enabled by its check box before text can be
        // typed into it, hence this order of steps.
        d.PageFiltros->setCurrentWidget(d.TabBiodata);
        d.ChkFiltroBiodata->setChecked(true);
        QVERIFY(typeInto(d.GrdBiodata, 0, 1, QStringLiteral("MAR%")));
        QVERIFY(typeInto(d.GrdBiodata, 6, 1, QStringLiteral("> '01/01/1980'")));
        d.BtnAceptar2->click(); // a checked box disarms the question
    });

    QVERIFY(call.accepted);
    QCOMPARE(call.filters.statusLetters, QStringLiteral("AJ"));
    QCOMPARE(call.filters.contractFilters, false);
    QCOMPARE(call.filters.employeeFilters, true);
    QCOMPARE(call.filters.value(20), QStringLiteral("MAR%"));
    QCOMPARE(call.filters.value(26), QStringLiteral("> '01/01/1980'"));
    QCOMPARE(call.filters.value(3), QString()); // every value is read back from the grids
    QCOMPARE(call.result, QStringLiteral("SELECT")); // no criteria: an empty fragment
    QCOMPARE(prompt->records().size(), 0);
}

// Each letter in "shown" stands for a part that must be visible, and a missing letter means it
// must be hidden. The three numbers are pixels.
void TestQbeDialog::filterPageLayout_data()
{
    QTest::addColumn<bool>("permite");
    QTest::addColumn<bool>("nmContr");
    QTest::addColumn<bool>("biEmple");
    QTest::addColumn<bool>("codEmpl");
    QTest::addColumn<QString>("shown"); // C &Consultas, K Contratos, B Biodata, E status group
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("biodataValue");

    // The -1 values are never compared: the test returns after checking that the Consultas tab is
    // hidden.
    QTest::newRow("filters not allowed") << false << false << false << true << "" << -1 << -1 << -1;
    QTest::newRow("employee-based table") << true << false << false << true << "CKBE" << 167 << 416 << 188;
    QTest::newRow("no COD_EMPL field") << true << false << false << false << "KBE" << 167 << 416 << 188;
    QTest::newRow("reads BI_EMPLE") << true << false << true << true << "CKE" << 167 << 416 << 188;
    // The status group is hidden here and the filter pages take its place: the left edge moves
    // from 167 to 7, the width grows from 416 to 578 and the biodata value column from 188 to 400.
    QTest::newRow("reads NM_CONTR") << true << true << false << false << "CB" << 7 << 578 << 400;
}

void TestQbeDialog::filterPageLayout()
{
    QFETCH(bool, permite);
    QFETCH(bool, nmContr);
    QFETCH(bool, biEmple);
    QFETCH(bool, codEmpl);
    QFETCH(QString, shown);
    QFETCH(int, left);
    QFETCH(int, width);
    QFETCH(int, biodataValue);
    TempRoot root;
    QbeDialogInput input;
    input.permiteFiltro = permite;
    input.nmContr = nmContr;
    input.biEmple = biEmple;
    input.tabla = QStringLiteral("BP_SINDA");
    input.campos = sindiFields();
    // Without COD_EMPL the Consultas tab is hidden and the model's table qualifier ends up empty,
    // even though a table name was given.
    if (!codEmpl)
        input.campos.removeAt(rowOf(input.campos, "COD_EMPL"));
    input.formatoFecha = QStringLiteral("dd/mm/yyyy");

    TZQBE d(m_owner);
    // Preparar fills the dialog without showing it, so the checks below ask for tab and relative
    // visibility; plain isVisible() would be false for everything.
    d.Preparar(input);
    QCOMPARE(d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.TabConsultas)), shown.contains('C'));
    if (!permite)
        return;
    QCOMPARE(d.PageFiltros->isTabVisible(d.PageFiltros->indexOf(d.TabContratos)), shown.contains('K'));
    QCOMPARE(d.PageFiltros->isTabVisible(d.PageFiltros->indexOf(d.TabBiodata)), shown.contains('B'));
    // isVisibleTo tells whether the group would show if its tab did. That matters for the row
    // without COD_EMPL, where the tab is hidden but the group inside it is not.
    QCOMPARE(d.GrpEstado->isVisibleTo(d.TabConsultas), shown.contains('E'));
    QCOMPARE(d.PageFiltros->geometry().left(), left);
    QCOMPARE(d.PageFiltros->geometry().width(), width);
    QCOMPARE(d.GrdBiodata->columnWidth(1), biodataValue);
    // With filters allowed the qualifier loses its full stop (the SQL adds it back).
    QCOMPARE(d.Modelo().Tabla(), codEmpl ? QStringLiteral("BP_SINDA") : QString());
}

// The same menu serves several grids: the text goes to an open cell editor, or else to the filter
// grid that has the focus.
void TestQbeDialog::contextMenuAppendsToTheFocusedGrid()
{
    ScopedScriptedPrompt prompt;
    TempRoot root;
    Call call;
    call.permiteFiltro = true;
    const int num = rowOf(call.fields, "RMT_SIND");
    // Filled inside the drive and compared after it, since the dialog no longer exists by then.
    QString between, cargo, formatAfter;

    run(call, [&](TZQBE &d) {
        // Actions are picked by position below, so a new or moved menu entry shifts the indexes 9,
        // 11, 12 and 14.
        const QList<QAction *> actions = d.PopupMenu1->actions();
        QCOMPARE(actions.size(), 15);
        QVERIFY(actions[9]->text().startsWith(QStringLiteral("x between a and b")));
        QVERIFY(actions[12]->text().endsWith(QString::fromUtf8("Expresión")));
        QCOMPARE(actions[14]->menu(), d.MnuFormatoFecha);
        QCOMPARE(d.MnuFormatoFecha->actions().size(), 8);

        // Into the open cell editor of the criteria grid: typed text + code.
        QLineEdit *editor = typeInto(d.StringGrid1, num, 1, QStringLiteral("5"));
        QVERIFY(editor);
        // The code is added right after the typed text with no space between, so "5" becomes
        // "5between    and", and the cursor moves to the end.
        actions[9]->trigger();
        QCOMPARE(editor->text(), QStringLiteral("5between    and"));
        QCOMPARE(editor->cursorPosition(), int(editor->text().size()));
        // Read while the editor is still open: the model must already hold the text without
        // waiting for the edit to be finished.
        between = d.Modelo().Row(num).condition;

        // Into a filter grid that has the focus.
        d.PageControl1->setCurrentWidget(d.TabConsultas);
        d.ChkFiltroContratos->setChecked(true);
        d.GrdContratos->setFocus();
        // The focus chooses the grid and the current cell chooses the row. The cell starts empty,
        // so it ends up holding just " or " with its spaces.
        d.GrdContratos->setCurrentCell(0, 1);
        actions[11]->trigger();
        cargo = d.GrdContratos->item(0, 1)->text();

        d.MnuFormatoFecha->actions()[3]->trigger();
        formatAfter = d.FormatoFechaQBE();
        d.BtnCancelar->click();
    });

    QCOMPARE(between, QStringLiteral("5between    and"));
    QCOMPARE(cargo, QStringLiteral(" or "));
    QCOMPARE(formatAfter, QStringLiteral("yyyy-mm-dd"));
}

void TestQbeDialog::searchBoxSelectsTheFirstMatchingRow_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field"); // empty: the selection does not move

    QTest::newRow("inside the text, other case") << "CONSTIT" << "FEC_CONS";
    QTest::newRow("first of several") << "c" << "RMT_SIND"; // "Código" comes later, "Sindicato" has a c
    QTest::newRow("accented") << "dirección" << "DIR_SIND";
    QTest::newRow("no match") << "zzz" << "";
}

void TestQbeDialog::searchBoxSelectsTheFirstMatchingRow()
{
    QFETCH(QString, typed);
    QFETCH(QString, field);
    TempRoot root;
    QbeDialogInput input;
    input.campos = sindiFields();
    TZQBE d(m_owner);
    d.Preparar(input);
    // Starts on the last row and in column 0, so a match has to come from a search that begins at
    // the top, and has to move the column as well as the row.
    d.StringGrid1->setCurrentCell(rowOf(input.campos, "CIU_SIND"), 0);
    bool ascii = true;
    for (QChar c : typed)
        ascii = ascii && c.unicode() < 0x80;
    // keyClicks simulates key presses and is meant for ASCII text. An accented word is inserted in
    // one step instead, so the search sees it whole.
    if (ascii)
        QTest::keyClicks(d.Edit1, typed); // a search on every keystroke
    else
        d.Edit1->insert(typed);
    const int expected = field.isEmpty() ? rowOf(input.campos, "CIU_SIND") : rowOf(input.campos, qPrintable(field));
    QCOMPARE(d.StringGrid1->currentRow(), expected);
    if (!field.isEmpty())
        QCOMPARE(d.StringGrid1->currentColumn(), 1);
}

// Fills conditions, filters, a status choice and an ordering entry, then clears, to show which of
// them go and which stay.
void TestQbeDialog::clearEmptiesConditionsAndFilters()
{
    TempRoot root;
    QbeDialogInput input;
    input.permiteFiltro = true;
    input.tabla = QStringLiteral("BP_SINDI");
    input.campos = sindiFields();
    input.campos[rowOf(input.campos, "FEC_CONS")].expression = QStringLiteral("> '01/01/2000'");
    input.campos[rowOf(input.campos, "DIR_SIND")].expression = QStringLiteral("A%");
    input.filters.statusLetters = QStringLiteral("AB");
    input.filters.employeeFilters = true;
    // Value 21 is row 1 of the biodata grid, and it is shown only because employeeFilters is on.
    input.filters.value(21) = QStringLiteral("GOMEZ");
    input.formatoFecha = QStringLiteral("dd/mm/yyyy");
    TZQBE d(m_owner);
    d.Preparar(input);
    d.StringGrid1->setCurrentCell(rowOf(input.campos, "DIR_SIND"), 1);
    d.BtnOrdenar->click();
    QCOMPARE(d.GrdBiodata->item(1, 1)->text(), QStringLiteral("GOMEZ"));

    d.BtnLimpiar->click();
    // A cleared date row goes back to its prompt, whereas other rows become empty.
    QCOMPARE(d.StringGrid1->item(rowOf(input.campos, "FEC_CONS"), 1)->text(), QStringLiteral("dd/mm/yyyy"));
    QCOMPARE(d.StringGrid1->item(rowOf(input.campos, "DIR_SIND"), 1)->text(), QString());
    QVERIFY(!d.ChkActivos->isChecked());
    QVERIFY(!d.ChkBeneficiarios->isChecked());
    QVERIFY(!d.ChkFiltroBiodata->isChecked());
    QVERIFY(!d.GrdBiodata->isEnabled());
    QCOMPARE(d.GrdBiodata->item(1, 1)->text(), QString());
    QCOMPARE(d.ListBoxO->count(), 1); // the ordering list stays
}

// Takes one query through saving, loading, listing by a second dialog and deletion, in a temporary
// root so that the list starts empty and the first name is SQL001.
void TestQbeDialog::savedQueriesPanel()
{
    TempRoot root;
    QbeDialogInput input;
    input.campos = sindiFields();
    input.formatoFecha = QStringLiteral("dd/mm/yyyy");
    const int dir = rowOf(input.campos, "DIR_SIND");
    const int fec = rowOf(input.campos, "FEC_CONS");
    TZQBE d(m_owner);
    d.Preparar(input);
    QCOMPARE(d.LstVwConsulta->count(), 0);

    typeInto(d.StringGrid1, dir, 1, QStringLiteral("CALLE%"));
    d.StringGrid1->setCurrentCell(dir, 1);
    d.BtnOrdenar->click();
    d.BtnNuevaConsulta->click();
    QCOMPARE(d.LstVwConsulta->count(), 1);
    QCOMPARE(d.LstVwConsulta->item(0)->text(), QStringLiteral("SQL001"));
    // The folder is named after the owner's class, so renaming TFrmPruebaQbe changes this path.
    const QString file = root.path() + QStringLiteral("/Consultas/TFrmPruebaQbe/SQL001.zqb");
    QVERIFY(QFile::exists(file));

    d.BtnLimpiar->click();
    d.BtnEliminar->setFocus();
    // Limpiar leaves the ordering list alone, so the entry is removed by hand. Otherwise the count
    // of 1 after loading would not show that the ordering came from the file.
    d.ListBoxO->setCurrentRow(0);
    d.BtnEliminar->click();
    QCOMPARE(d.ListBoxO->count(), 0);
    d.BtnSiguienteConsulta->click(); // nothing focused: the first query loads
    QCOMPARE(d.StringGrid1->item(dir, 1)->text(), QStringLiteral("CALLE%"));
    QCOMPARE(d.StringGrid1->item(fec, 1)->text(), QStringLiteral("dd/mm/yyyy")); // its stored prompt
    QCOMPARE(d.ListBoxO->count(), 1);
    QCOMPARE(d.ListBoxO->item(0)->text(), QStringLiteral("DIR_SIND - ASC"));
    d.BtnSiguienteConsulta->click(); // the last one: nothing happens
    QCOMPARE(d.LstVwConsulta->currentRow(), 0);

    // A second dialog of the same screen lists it; deleting removes file and item.
    TZQBE again(m_owner);
    // This dialog never saved anything itself, so its one entry must have been read from the file.
    again.Preparar(input);
    QCOMPARE(again.LstVwConsulta->count(), 1);
    again.LstVwConsulta->setCurrentRow(0);
    again.BtnBorrarConsulta->click();
    QCOMPARE(again.LstVwConsulta->count(), 0);
    QVERIFY(!QFile::exists(file));
}

void TestQbeDialog::screenshot()
{
    // The dialog filled on the unions table, saved for a look when asked for.
    const QString out = qEnvironmentVariable("ZELTA_QBE_SHOT");
    // Leaves before anything is created, so an ordinary run reports the test as skipped.
    if (out.isEmpty())
        QSKIP("set ZELTA_QBE_SHOT to a file name to save a picture of the dialog");
    TempRoot root;
    QbeDialogInput input;
    input.permiteFiltro = true;
    input.tabla = QStringLiteral("BP_SINDI");
    input.campos = sindiFields();
    input.campos[rowOf(input.campos, "DIR_SIND")].expression = QStringLiteral("CALLE%");
    input.campos[rowOf(input.campos, "FEC_CONS")].expression = QStringLiteral("> '01/01/2000'");
    input.formatoFecha = QStringLiteral("dd/mm/yyyy");
    TZQBE d(m_owner);
    d.Preparar(input);
    d.StringGrid1->setCurrentCell(rowOf(input.campos, "DIR_SIND"), 1);
    d.RdbDesc->setChecked(true);
    d.BtnOrdenar->click();
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QVERIFY(d.grab().save(out));
    d.PageControl1->setCurrentWidget(d.TabConsultas);
    // With shot.png the second picture goes to shot-consultas.png. The replacement works on a copy
    // because out is const.
    QVERIFY(d.grab().save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-consultas.png"))));
    d.hide();
}

// Supplies main() with a QApplication. The moc include after it is needed because the Q_OBJECT
// classes are defined in this source file and not in a header.
QTEST_MAIN(TestQbeDialog)
#include "tst_qbedialog.moc"
