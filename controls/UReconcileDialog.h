#pragma once
// The dialog that shows a row the server rejected: the update kind, the
// server's message, the row's values (new and original) and the reconcile
// action to take. TQtReconcileDialog is what the user interface installs as
// the data layer's reconcile dialog.

#include "data/ReconcileDialog.h"

#include <QDialog>

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QTableWidget;

class TReconcileErrorForm : public QDialog {
    Q_OBJECT
public:
    explicit TReconcileErrorForm(const ReconcileRequest &request, QWidget *parent = nullptr);

    TReconcileAction action() const;
    void setAction(TReconcileAction action);

    // Text of a value as the table shows it.
    static QString valueText(const FieldDef &field, const Variant &value);

protected:
    // Tab into the actions lands on the chosen one, as in any group of options.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_updateType;
    QPlainTextEdit *m_message;
    QTableWidget *m_values;
    QButtonGroup *m_actions;
};

class TQtReconcileDialog : public IReconcileDialog {
public:
    bool Execute(const ReconcileRequest &request, TReconcileAction &action) override;

    // Installs the Qt dialog as the data layer's reconcile dialog, unless one
    // is installed already (a test's). The product does it at start-up.
    static void installUnlessInstalled();
};
