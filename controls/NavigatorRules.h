#pragma once
// The buttons of the record navigator and the rules that enable them, apart
// from the widget.

#include <QString>

enum TNavigateBtn {
    nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh,
    nbApplyUpdates, nbCancelUpdates
};
constexpr int kNavigatorButtonCount = 12;

// A set of buttons, one bit per button.
using TNavButtonSet = unsigned;
constexpr TNavButtonSet NavButton(TNavigateBtn b) { return 1u << unsigned(b); }
constexpr TNavButtonSet nbsNone = 0;
constexpr TNavButtonSet nbsAll = (1u << kNavigatorButtonCount) - 1;
// First, prior, next, last.
constexpr TNavButtonSet nbsMove = NavButton(nbFirst) | NavButton(nbPrior) | NavButton(nbNext) | NavButton(nbLast);
// The nine buttons of a full navigator of the screens.
constexpr TNavButtonSet nbsFull = nbsMove | NavButton(nbInsert) | NavButton(nbDelete) | NavButton(nbEdit) |
                                  NavButton(nbPost) | NavButton(nbCancel);
// What a new navigator shows: every button that has a picture.
constexpr TNavButtonSet nbsDefault = nbsFull | NavButton(nbRefresh);

// What the navigator knows of its dataset.
struct NavigatorState {
    bool enabled = true;        // the navigator itself
    bool active = false;        // dataset open (and its source enabled)
    bool bof = true;
    bool eof = true;
    bool canModify = false;     // the dataset accepts changes
    bool editing = false;       // editing or inserting
    bool updatesPending = false; // a change log waits to be applied
};

// The buttons that can be pressed in that state.
TNavButtonSet NavigatorEnabledButtons(const NavigatorState &state);

// The button's name in the picture resources ("dbn_" + name): "PRIMERO" ... "CANCELAR CAMBIOS".
QString NavigatorButtonName(TNavigateBtn button);
// The hint a button has until the form gives its own.
QString NavigatorDefaultHint(TNavigateBtn button);
