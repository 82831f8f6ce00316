#pragma once
// A stand-in for the module's entries: records every call, and on load hands
// back the window of a form of its own (or an error, as the library leaves it).

#include "host/ModuleExports.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace FakeModule {

struct TState {
    // What the next load does: give a form, or fail with this text (an empty
    // text: fail leaving no text).
    bool giveForm = true;
    QString error;
    // Runs inside the load, as the screen's start-up does (reads the token, ...).
    std::function<void()> duringLoad;

    // What was called.
    int loads = 0;
    quintptr host = 0;
    QStringList texts;   // the eight texts, in the entry's order
    QList<QPair<QString, QString>> sizes;
    int unloads = 0;
    QPointer<QWidget> form;
};

TState &state();
// A fresh state (deletes a form left over).
void reset();
TModuleExports exports();

} // namespace FakeModule
