#pragma once
// The prompt service: every question and message to the user goes through it.
// The product installs the Qt implementation (platform/gui/QtPrompt.h); tests
// install a scripted one (tests/testutil/ScriptedPrompt.h) that records every
// prompt and answers from a queue.

#include <QColor>
#include <QString>
#include <QStringList>
#include <memory>

enum class TMsgDlgType { Warning, Error, Information, Confirmation, Custom };

// Buttons as a bit set; the answer is one of them.
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
};
using TMsgDlgButtons = unsigned;

// What a prompt was, as recorded by the scripted prompt.
struct PromptRecord {
    enum Kind { Message, Question, SaveFile, OpenFile, Color } kind = Message;
    QString caption;
    QString text;
    TMsgDlgType type = TMsgDlgType::Information;
    TMsgDlgButtons buttons = mbOK;
    QString filter;         // file dialogs
    QString defaultExt;     // file dialogs
    QString initialName;    // file dialogs
};

class IPrompt {
public:
    virtual ~IPrompt() = default;
    // Message box; returns the button pressed (mbCancel/mbNo when closed).
    virtual TMsgDlgBtn messageBox(const QString &caption, const QString &text, TMsgDlgType type,
                                  TMsgDlgButtons buttons) = 0;
    // File dialogs; an empty text when the user cancels. `filter` is in the
    // suite's form "Excel (*.xls)|*.xls|Todos (*.*)|*.*" or Qt's form.
    virtual QString saveFileName(const QString &caption, const QString &filter,
                                 const QString &defaultExt, const QString &initialName) = 0;
    virtual QString openFileName(const QString &caption, const QString &filter,
                                 const QString &defaultExt, const QString &initialName) = 0;
    // Colour dialog; an invalid colour when the user cancels.
    virtual QColor chooseColor(const QString &caption, const QColor &initial) = 0;
};

namespace Prompt {
// The installed prompt; without one, every call fails with an Exception
// (code that asks the user must never run unattended by accident).
IPrompt &current();
void install(std::shared_ptr<IPrompt> prompt);
bool installed();
// The installed prompt itself (null when none), so a caller can put it back later.
std::shared_ptr<IPrompt> installedPrompt();

// Shortcuts over current().
TMsgDlgBtn message(const QString &caption, const QString &text,
                   TMsgDlgType type = TMsgDlgType::Information, TMsgDlgButtons buttons = mbOK);
// Yes/No question; true for Yes.
bool yesNo(const QString &caption, const QString &text,
           TMsgDlgType type = TMsgDlgType::Confirmation);
// OK/Cancel question; true for OK.
bool okCancel(const QString &caption, const QString &text,
              TMsgDlgType type = TMsgDlgType::Confirmation);
// Plain message with an OK button (ShowMessage).
void show(const QString &text);
} // namespace Prompt
