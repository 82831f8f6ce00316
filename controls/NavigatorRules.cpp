/*
 * Decides from a snapshot of the dataset which navigator buttons can be pressed, and gives the
 * buttons their resource names and default hints. The functions keep no state, so the caller asks
 * again with a fresh NavigatorState after a change. Both text tables are indexed by the value of
 * TNavigateBtn.
 */
#include "controls/NavigatorRules.h"

#include <QCoreApplication>

TNavButtonSet NavigatorEnabledButtons(const NavigatorState &s)
{
    if (!s.enabled || !s.active)
        return nbsNone;
    // Bof and eof together mean an empty dataset: with canModify set and no editing, Insert and
    // Edit are on but Delete is off. While editing, Post and Cancel replace Edit and Refresh.
    TNavButtonSet on = nbsNone;
    auto set = [&on](TNavigateBtn b, bool v) {
        if (v)
            on |= NavButton(b);
    };
    set(nbFirst, !s.bof);
    set(nbPrior, !s.bof);
    set(nbNext, !s.eof);
    set(nbLast, !s.eof);
    set(nbInsert, s.canModify);
    set(nbDelete, s.canModify && !(s.bof && s.eof));
    set(nbEdit, s.canModify && !s.editing);
    set(nbPost, s.canModify && s.editing);
    set(nbCancel, s.canModify && s.editing);
    set(nbRefresh, !s.editing);
    set(nbApplyUpdates, s.canModify && s.updatesPending);
    set(nbCancelUpdates, s.canModify && s.updatesPending);
    return on;
}

QString NavigatorButtonName(TNavigateBtn button)
{
    // The order must follow TNavigateBtn, and the index is not checked, so pass one of its twelve
    // values.
    static const char *const names[kNavigatorButtonCount] = {
        "PRIMERO", "ANTERIOR", "PROXIMO", "ULTIMO", "INSERTAR", "BORRAR",
        "EDITAR", "APLICAR", "CANCELAR", "REFRESCAR", "APLICAR CAMBIOS", "CANCELAR CAMBIOS"};
    return QString::fromLatin1(names[button]);
}

QString NavigatorDefaultHint(TNavigateBtn button)
{
    static const char *const hints[kNavigatorButtonCount] = {
        QT_TRANSLATE_NOOP("TZNavegador", "Primer Registro"),
        QT_TRANSLATE_NOOP("TZNavegador", "Registro Anterior"),
        QT_TRANSLATE_NOOP("TZNavegador", "Registro Siguiente"),
        QT_TRANSLATE_NOOP("TZNavegador", "Último Registro"),
        QT_TRANSLATE_NOOP("TZNavegador", "Insertar Registro"),
        QT_TRANSLATE_NOOP("TZNavegador", "Borrar Registro"),
        QT_TRANSLATE_NOOP("TZNavegador", "Editar Registro"),
        QT_TRANSLATE_NOOP("TZNavegador", "Grabar Registro"),
        QT_TRANSLATE_NOOP("TZNavegador", "Cancelar Edición"),
        QT_TRANSLATE_NOOP("TZNavegador", "Refrescar Datos"),
        QT_TRANSLATE_NOOP("TZNavegador", "Aplicar Cambios"),
        QT_TRANSLATE_NOOP("TZNavegador", "Cancelar Cambios")};
    // The table only marks the texts for extraction; translating here makes the hint follow the
    // translator installed at the time of the call.
    return QCoreApplication::translate("TZNavegador", hints[button]);
}
