#pragma once
// How the dataset asks the user about a row the server rejected. The data
// layer knows only this interface; the user-interface layer installs the Qt
// dialog at start-up and tests install a scripted one.

#include "data/DBClient.h"

#include <memory>

struct ReconcileRequest {
    QString caption = QStringLiteral("Update Error");
    TUpdateKind kind = TUpdateKind::ukModify;
    QString message;
    std::vector<FieldDef> fields;
    // The display label of each field, in the order of `fields` (the field's
    // name when the dataset has no such field or no label for it).
    QStringList labels;
    Row original;   // empty for an inserted row
    Row current;    // empty for a deleted row
};

class IReconcileDialog {
public:
    virtual ~IReconcileDialog() = default;
    // Shows the request with `action` preselected; false when the user closed
    // the dialog without OK.
    virtual bool Execute(const ReconcileRequest &request, TReconcileAction &action) = 0;
};

namespace ReconcileDialog {
// The installed dialog; without one, current() raises Exception.
IReconcileDialog &current();
void install(std::shared_ptr<IReconcileDialog> dialog);
bool installed();
} // namespace ReconcileDialog
