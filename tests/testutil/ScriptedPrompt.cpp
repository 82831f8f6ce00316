/*
 * Stands in for the user's answers to dialogs during a test. The expect methods fill a queue; each
 * dialog call builds a PromptRecord and passes it to take(), which logs it, compares it with the
 * head of the queue and hands back the scripted answer. A mismatch goes through fail(), which
 * reports and throws. ScopedScriptedPrompt installs such a prompt and checks at its end that the
 * queue was used up.
 */
#include "ScriptedPrompt.h"

#include <QtTest>
#include <exception>

namespace {
const char *kindName(PromptRecord::Kind kind)
{
    switch (kind) {
    case PromptRecord::Message: return "message";
    case PromptRecord::Question: return "question";
    case PromptRecord::SaveFile: return "save-file dialog";
    case PromptRecord::OpenFile: return "open-file dialog";
    case PromptRecord::Color: return "colour dialog";
    }
    return "prompt";
}

// Clearing the lowest set bit leaves zero only when one bit was set: 4 & 3 is 0, so 4 is a single
// button, while 6 & 5 is 4, so 6 is not. An empty set is excluded and so counts as a Question.
bool isSingleButton(TMsgDlgButtons buttons)
{
    return buttons != 0 && (buttons & (buttons - 1)) == 0;
}
} // namespace

// QTest::qFail() marks the test as failed but does not leave the function; the throw in fail()
// does that.
ScriptedPrompt::ScriptedPrompt()
    : m_reporter([](const QString &why) {
          QTest::qFail(qPrintable(QStringLiteral("ScriptedPrompt: ") + why), __FILE__, __LINE__);
      })
{
}

void ScriptedPrompt::setFailureReporter(std::function<void(const QString &)> reporter)
{
    m_reporter = std::move(reporter);
}

// With anyMessageBox set, take() ignores the kind stored here.
ScriptedPrompt &ScriptedPrompt::expectMessage(TMsgDlgBtn answer, const QString &fragment)
{
    Expectation e;
    e.kind = PromptRecord::Message;
    e.anyMessageBox = true;
    e.fragment = fragment;
    e.button = answer;
    m_queue.append(e);
    return *this;
}

ScriptedPrompt &ScriptedPrompt::expectQuestion(TMsgDlgBtn answer, const QString &fragment)
{
    Expectation e;
    e.kind = PromptRecord::Question;
    e.fragment = fragment;
    e.button = answer;
    m_queue.append(e);
    return *this;
}

ScriptedPrompt &ScriptedPrompt::expectSaveFile(const QString &path, const QString &fragment)
{
    Expectation e;
    e.kind = PromptRecord::SaveFile;
    e.fragment = fragment;
    e.path = path;
    m_queue.append(e);
    return *this;
}

ScriptedPrompt &ScriptedPrompt::expectOpenFile(const QString &path, const QString &fragment)
{
    Expectation e;
    e.kind = PromptRecord::OpenFile;
    e.fragment = fragment;
    e.path = path;
    m_queue.append(e);
    return *this;
}

ScriptedPrompt &ScriptedPrompt::expectColor(const QColor &answer, const QString &fragment)
{
    Expectation e;
    e.kind = PromptRecord::Color;
    e.fragment = fragment;
    e.color = answer;
    m_queue.append(e);
    return *this;
}

// The reference points into the list of records, so use it before another prompt is raised.
const PromptRecord &ScriptedPrompt::last() const
{
    if (m_records.isEmpty())
        throw ScriptedPromptError("ScriptedPrompt: no prompt was raised");
    return m_records.last();
}

QString ScriptedPrompt::describe(const PromptRecord &r)
{
    return QStringLiteral("%1 [caption \"%2\", text \"%3\"]")
        .arg(QLatin1String(kindName(r.kind)), r.caption, r.text);
}

QString ScriptedPrompt::describe(const Expectation &e)
{
    QString s = QLatin1String(e.anyMessageBox ? "message box" : kindName(e.kind));
    if (!e.fragment.isEmpty())
        s += QStringLiteral(" with \"%1\"").arg(e.fragment);
    return s;
}

// The text is stored and reported before the throw, so the failure stays known even if the code
// under test catches the exception. An empty reporter is allowed and only skips the report.
// Callers rely on this never returning: take() reads the head of the queue right after its check
// for an empty one.
void ScriptedPrompt::fail(const QString &why)
{
    m_failures.append(why);
    if (m_reporter)
        m_reporter(why);
    throw ScriptedPromptError(why.toStdString());
}

ScriptedPrompt::Expectation ScriptedPrompt::take(const PromptRecord &record)
{
    // Recorded before any check, so that records() and last() also show a prompt that is refused.
    m_records.append(record);
    if (m_queue.isEmpty())
        fail(QStringLiteral("unexpected %1").arg(describe(record)));
    const Expectation &head = m_queue.first();
    const bool kindMatches = head.anyMessageBox
        ? (record.kind == PromptRecord::Message || record.kind == PromptRecord::Question)
        : head.kind == record.kind;
    // The match is case-sensitive. File dialogs set no text, so their fragment can match only the
    // caption; for a colour dialog the text is the initial colour's name.
    const bool textMatches = head.fragment.isEmpty() || record.text.contains(head.fragment)
        || record.caption.contains(head.fragment);
    // On a mismatch the head stays in the queue and still counts in pending().
    if (!kindMatches || !textMatches)
        fail(QStringLiteral("expected %1, got %2").arg(describe(head), describe(record)));
    return m_queue.takeFirst();
}

TMsgDlgBtn ScriptedPrompt::messageBox(const QString &caption, const QString &text, TMsgDlgType type,
                                      TMsgDlgButtons buttons)
{
    PromptRecord r;
    r.kind = isSingleButton(buttons) ? PromptRecord::Message : PromptRecord::Question;
    r.caption = caption;
    r.text = text;
    r.type = type;
    r.buttons = buttons;
    const Expectation e = take(r);
    // The answer must be among the offered bits: with buttons 0x6, an answer of 0x8 gives 0 and
    // fails. The expectation has already been consumed by then.
    if (!(buttons & e.button))
        fail(QStringLiteral("scripted answer %1 is not one of the buttons 0x%2 of %3")
                 .arg(unsigned(e.button))
                 .arg(buttons, 0, 16)
                 .arg(describe(r)));
    return e.button;
}

QString ScriptedPrompt::saveFileName(const QString &caption, const QString &filter,
                                     const QString &defaultExt, const QString &initialName)
{
    PromptRecord r;
    r.kind = PromptRecord::SaveFile;
    r.caption = caption;
    r.filter = filter;
    r.defaultExt = defaultExt;
    r.initialName = initialName;
    return take(r).path;
}

QString ScriptedPrompt::openFileName(const QString &caption, const QString &filter,
                                     const QString &defaultExt, const QString &initialName)
{
    PromptRecord r;
    r.kind = PromptRecord::OpenFile;
    r.caption = caption;
    r.filter = filter;
    r.defaultExt = defaultExt;
    r.initialName = initialName;
    return take(r).path;
}

QColor ScriptedPrompt::chooseColor(const QString &caption, const QColor &initial)
{
    PromptRecord r;
    r.kind = PromptRecord::Color;
    r.caption = caption;
    // An invalid QColor would still give the name "#000000", so it is recorded as empty text.
    r.text = initial.isValid() ? initial.name() : QString();
    return take(r).color;
}

// Reports without throwing, unlike fail(), because the destructor of ScopedScriptedPrompt calls
// it. The queue is not cleared, so a second call reports the same expectations again.
bool ScriptedPrompt::verifyConsumed()
{
    if (m_queue.isEmpty())
        return true;
    QStringList left;
    for (const Expectation &e : std::as_const(m_queue))
        left.append(describe(e));
    const QString why = QStringLiteral("%1 expected prompt(s) never came: %2")
                            .arg(m_queue.size())
                            .arg(left.join(QStringLiteral("; ")));
    m_failures.append(why);
    if (m_reporter)
        m_reporter(why);
    return false;
}

// The previous prompt is read in the initialiser list, before the body replaces it.
ScopedScriptedPrompt::ScopedScriptedPrompt()
    : m_prompt(std::make_shared<ScriptedPrompt>()), m_previous(Prompt::installedPrompt())
{
    Prompt::install(m_prompt);
}

ScopedScriptedPrompt::~ScopedScriptedPrompt()
{
    // Not while an error unwinds the test: it has failed already.
    if (QTest::currentTestFunction() && !QTest::currentTestFailed() && std::uncaught_exceptions() == 0)
        m_prompt->verifyConsumed();
    // Nested scopes must end in reverse order, or an outer one's prompt would be put back too
    // late.
    Prompt::install(m_previous);
}
