#pragma once
// A prompt for tests: records every prompt the code under test raises and
// answers each from a queue of expectations. A prompt that nobody expected (the
// queue is empty, or its head is of another kind or lacks the wanted text) fails
// the running test and throws ScriptedPromptError, so the code does not go on
// with an invented answer.
//
//     ScopedScriptedPrompt prompt;
//     prompt->expectQuestion(mbYes, "Desea Guardar");
//     form.close();
//     QCOMPARE(prompt->records().size(), 1);
//
// Kinds: a message box with one button is a Message, one with more buttons is a
// Question. expectMessage() accepts either; expectQuestion() only the latter.

#include "platform/Prompt.h"

#include <QList>
#include <functional>
#include <memory>
#include <stdexcept>

class ScriptedPromptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScriptedPrompt : public IPrompt {
public:
    ScriptedPrompt();

    // Expectations, answered in the order they were queued. `fragment`, when not
    // empty, must occur in the prompt's text or caption.
    ScriptedPrompt &expectMessage(TMsgDlgBtn answer = mbOK, const QString &fragment = {});
    ScriptedPrompt &expectQuestion(TMsgDlgBtn answer, const QString &fragment = {});
    // An empty path answers as a cancelled dialog.
    ScriptedPrompt &expectSaveFile(const QString &path, const QString &fragment = {});
    ScriptedPrompt &expectOpenFile(const QString &path, const QString &fragment = {});
    // An invalid colour answers as a cancelled dialog.
    ScriptedPrompt &expectColor(const QColor &answer, const QString &fragment = {});

    // Every prompt raised so far, expected or not, in order.
    const QList<PromptRecord> &records() const { return m_records; }
    const PromptRecord &last() const;
    // Expectations not answered yet.
    int pending() const { return int(m_queue.size()); }
    // Fails the running test when expectations are left over; true when none are.
    bool verifyConsumed();
    // Everything that went wrong (unexpected prompts, left-over expectations).
    const QStringList &failures() const { return m_failures; }

    // How a failure is reported; by default it fails the running QtTest function.
    void setFailureReporter(std::function<void(const QString &)> reporter);

    TMsgDlgBtn messageBox(const QString &caption, const QString &text, TMsgDlgType type,
                          TMsgDlgButtons buttons) override;
    QString saveFileName(const QString &caption, const QString &filter, const QString &defaultExt,
                         const QString &initialName) override;
    QString openFileName(const QString &caption, const QString &filter, const QString &defaultExt,
                         const QString &initialName) override;
    QColor chooseColor(const QString &caption, const QColor &initial) override;

private:
    struct Expectation {
        PromptRecord::Kind kind = PromptRecord::Message;
        bool anyMessageBox = false; // expectMessage: Message or Question
        QString fragment;
        TMsgDlgBtn button = mbOK;
        QString path;
        QColor color;
    };

    Expectation take(const PromptRecord &record);
    [[noreturn]] void fail(const QString &why);
    static QString describe(const PromptRecord &record);
    static QString describe(const Expectation &e);

    QList<PromptRecord> m_records;
    QList<Expectation> m_queue;
    QStringList m_failures;
    std::function<void(const QString &)> m_reporter;
};

// Installs a fresh ScriptedPrompt for the lifetime of the object and puts the
// previous prompt back afterwards. When it goes out of scope inside a test
// function that has not failed yet, it also checks that every expectation was
// answered.
class ScopedScriptedPrompt {
public:
    ScopedScriptedPrompt();
    ~ScopedScriptedPrompt();
    ScopedScriptedPrompt(const ScopedScriptedPrompt &) = delete;
    ScopedScriptedPrompt &operator=(const ScopedScriptedPrompt &) = delete;

    ScriptedPrompt *operator->() const { return m_prompt.get(); }
    ScriptedPrompt &operator*() const { return *m_prompt; }
    ScriptedPrompt &prompt() const { return *m_prompt; }

private:
    std::shared_ptr<ScriptedPrompt> m_prompt;
    std::shared_ptr<IPrompt> m_previous;
};
