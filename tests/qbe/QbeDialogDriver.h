#pragma once
// Driving the query-by-example dialog in tests: typing into a grid cell
// through its editor, and running code on the dialog once its modal loop has
// started (the dialog is cancelled if the code leaves it open).

#include "qbe/UGNDLG.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

// Opens the cell editor on a cell, replaces its text by typing, and returns
// the editor (left open).
inline QLineEdit *typeInto(TZQbeGrid *grid, int row, int column, const QString &text)
{
    grid->setFocus();
    grid->setCurrentCell(row, column);
    grid->editItem(grid->item(row, column));
    QLineEdit *editor = grid->Editor();
    if (editor) {
        editor->selectAll();
        QTest::keyClicks(editor, text);
    }
    return editor;
}

// Runs `drive` on the next query-by-example dialog shown modally.
inline void driveNextQbe(std::function<void(TZQBE &)> drive)
{
    QTimer::singleShot(0, [drive] {
        auto *dialog = qobject_cast<TZQBE *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTest::qFail("no query-by-example dialog is open", __FILE__, __LINE__);
            return;
        }
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog))
            QTest::qFail("the dialog did not become the active window", __FILE__, __LINE__);
        drive(*dialog);
        if (dialog->isVisible()) {
            QTest::qFail("the dialog is still open after the test drove it", __FILE__, __LINE__);
            dialog->reject();
        }
    });
}

// The row of a field in the dialog's criteria grid; -1 when it is not offered.
inline int gridRowOf(const TZQBE &dialog, const QString &field)
{
    for (int r = 0; r < dialog.StringGrid1->rowCount(); ++r)
        if (dialog.StringGrid1->item(r, 3)->text() == field)
            return r;
    return -1;
}
