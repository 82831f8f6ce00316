/*
 * Keeps the installed prompt in one static slot and forwards message boxes to it. The shortcuts
 * all go through current, which throws while the slot is empty, so install has to come before any
 * of them.
 */
#include "platform/Prompt.h"

#include "platform/Exceptions.h"

namespace {
std::shared_ptr<IPrompt> &slot()
{
    static std::shared_ptr<IPrompt> prompt;
    return prompt;
}
} // namespace

namespace Prompt {

IPrompt &current()
{
    const auto &p = slot();
    if (!p)
        throw Exception(QStringLiteral("No prompt service is installed: the user cannot be asked"));
    return *p;
}

void install(std::shared_ptr<IPrompt> prompt)
{
    // The slot gives up its share of the previous prompt here; installing null leaves none
    // installed.
    slot() = std::move(prompt);
}

std::shared_ptr<IPrompt> installedPrompt()
{
    return slot();
}

bool installed()
{
    return static_cast<bool>(slot());
}

TMsgDlgBtn message(const QString &caption, const QString &text, TMsgDlgType type,
                   TMsgDlgButtons buttons)
{
    return current().messageBox(caption, text, type, buttons);
}

bool yesNo(const QString &caption, const QString &text, TMsgDlgType type)
{
    // Every answer other than mbYes counts as no, including the one a closed box gives.
    return current().messageBox(caption, text, type, mbYes | mbNo) == mbYes;
}

bool okCancel(const QString &caption, const QString &text, TMsgDlgType type)
{
    return current().messageBox(caption, text, type, mbOK | mbCancel) == mbOK;
}

void show(const QString &text)
{
    current().messageBox(QString(), text, TMsgDlgType::Custom, mbOK);
}

} // namespace Prompt
