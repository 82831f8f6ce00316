#pragma once
// The product's prompt service: Qt message boxes and file and colour dialogs,
// parented to the active window.

#include "platform/Prompt.h"

class QWidget;

class QtPrompt : public IPrompt {
public:
    TMsgDlgBtn messageBox(const QString &caption, const QString &text, TMsgDlgType type,
                          TMsgDlgButtons buttons) override;
    QString saveFileName(const QString &caption, const QString &filter, const QString &defaultExt,
                         const QString &initialName) override;
    QString openFileName(const QString &caption, const QString &filter, const QString &defaultExt,
                         const QString &initialName) override;
    QColor chooseColor(const QString &caption, const QColor &initial) override;

    // Installs a QtPrompt as the process's prompt service.
    static void installAsCurrent();
};

namespace FileDialogFilter {
// The suite's filter form "Excel (*.xls)|*.xls|Todos (*.*)|*.*" (description and
// patterns alternating, patterns separated by ";") in Qt's form
// "Excel (*.xls);;Todos (*)" ("*.*" stands for every file there). A text without
// "|" is taken as Qt's form already.
QString toQt(const QString &filter);
// The chosen file name with ".<defaultExt>" appended when it has no extension of
// its own; unchanged when the name is empty or no default extension is given.
QString withDefaultExtension(const QString &fileName, const QString &defaultExt);
} // namespace FileDialogFilter
