/*
 * Keeps one process-wide reconcile dialog in a function-local static, created on first use;
 * install() replaces it, and installing null makes installed() false and current() raise.
 */
#include "data/ReconcileDialog.h"

namespace {
std::shared_ptr<IReconcileDialog> &slot()
{
    static std::shared_ptr<IReconcileDialog> dialog;
    return dialog;
}
} // namespace

namespace ReconcileDialog {

IReconcileDialog &current()
{
    if (!slot())
        throw Exception(QStringLiteral("No reconcile dialog is installed: the user cannot be asked"));
    return *slot();
}

void install(std::shared_ptr<IReconcileDialog> dialog)
{
    slot() = std::move(dialog);
}

bool installed()
{
    return bool(slot());
}

} // namespace ReconcileDialog
