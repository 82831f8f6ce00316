// The keys of the master form's menu items. A menu shows an item's key beside
// it; a toolbar button that does what the item does names the key in its
// tooltip ("Copiar Registro (Ctrl+Mayús+C)"), while its accessible name stays
// the plain hint. Keys an edit field keeps for itself (Ctrl+C, Ctrl+V,
// Ctrl+Z) and the navigator's keys are left alone.

#include "framework/Ugnnorma.h"

#include "controls/KeyboardAccess.h"
#include "qbe/ZDBQBE.h"

#include <QAction>
#include <QToolButton>

void TfrmFormaMaestro::AsignarAtajosMenu()
{
    struct TAtajo {
        QAction *item;
        QKeySequence keys;
        QAbstractButton *button;   // the toolbar's button of the same handler, if any
    };
    const TAtajo atajos[] = {
        {QBE1, QKeySequence(Qt::CTRL | Qt::Key_B), DBQbe1},
        {Tabla1, QKeySequence(Qt::CTRL | Qt::Key_T), nullptr},
        {spCopiar, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), SpeedButton2},
        {SpbPegar, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), SpeedButton4},
        {Ayuda1, QKeySequence(Qt::Key_F1), nullptr},
    };
    for (const TAtajo &a : atajos) {
        a.item->setShortcut(a.keys);
        a.item->setShortcutContext(Qt::WindowShortcut);
        if (a.button) {
            if (a.button->accessibleName().isEmpty())
                a.button->setAccessibleName(a.button->toolTip());
            a.button->setToolTip(KeyboardAccess::HintWithKeys(a.button->toolTip(), {a.keys}));
        }
    }
}
