// The application object: hint event, the guard every handler runs through,
// the exception event and the termination request.
#include "ScriptedPrompt.h"
#include "platform/Application.h"

#include <QSignalSpy>
#include <QtTest>
#include <new>
#include <stdexcept>

// Drives the one application object the way forms do: handlers are assigned to its events, work
// runs inside guard, and errors end up in the exception event or, without one, in a message.
// Because all tests share that object, cleanup resets it after each of them. A scripted prompt
// stands in for the message box, and a test announces the messages it expects before it provokes
// them. The return value of guard tells whether the work finished: true if it did, false if
// anything was thrown, including a silent abort.
class TstApplication : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void oneInstance();
    void hintFiresOnChangeOnly();
    void guardHandsErrorsToTheEvent_data();
    void guardHandsErrorsToTheEvent();
    void guardWithoutEventShowsTheMessage();
    void abortIsSilentEverywhere();
    void errorInTheEventIsShownNotThrown();
    void eventsCanBeChained();
    void terminateSetsTheFlagAndSignals();
};

// Qt Test calls this after each test function and after each data row.
void TstApplication::cleanup()
{
    TZApplication &app = Application();
    // The handlers capture local variables of the test by reference; left in place, they would
    // reach into a dead stack frame at the next event.
    app.OnException = nullptr;
    app.OnHint = nullptr;
    app.Title.clear();
    // Comes after OnHint has been removed, so that clearing the hint does not call a handler.
    app.setHint(QString());
    app.clearTermination();
}

void TstApplication::oneInstance()
{
    Application().Tag = 7;
    // Comparing addresses proves that each call returns the same object and not an equal copy.
    QCOMPARE(&Application(), &Application());
    QCOMPARE(Application().Tag, 7);
    Application().Handle = 0x2a;
    QCOMPARE(Application().MainFormHandle(), quintptr(0x2a));
    // A window handle is as wide as a pointer; a narrower field would cut off handles on 64-bit
    // systems. The check happens at compile time.
    static_assert(sizeof(Application().Handle) == sizeof(void *));
}

void TstApplication::hintFiresOnChangeOnly()
{
    QStringList seen;
    QObject *sender = nullptr;
    Application().OnHint = [&](QObject *s) {
        sender = s;
        // Reads the hint from the application within the handler, which shows that the new text is
        // already stored when the event fires.
        seen.append(Application().Hint());
    };
    Application().setHint(QStringLiteral("Copiar Registro"));
    // The same text again is no change and fires nothing; clearing it afterwards is one. Three
    // calls therefore leave two entries.
    Application().setHint(QStringLiteral("Copiar Registro"));
    Application().setHint(QString());
    QCOMPARE(seen, (QStringList{QStringLiteral("Copiar Registro"), QString()}));
    QCOMPARE(sender, &Application());
}

// What each kind of error reaches the exception event as.
void TstApplication::guardHandsErrorsToTheEvent_data()
{
    QTest::addColumn<QString>("raise");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("message");
    QTest::newRow("database error") << "db" << "EDatabaseError" << "Campo requerido";
    QTest::newRow("conversion error") << "convert" << "EConvertError" << "'x' is not a valid integer value";
    // A standard exception arrives as the base class Exception, with its what() text as the
    // message.
    QTest::newRow("std::exception") << "std" << "Exception" << "vector::at";
    // std::bad_alloc is itself a std::exception, so it must be recognised before the general case
    // or it would lose its own class.
    QTest::newRow("bad_alloc") << "alloc" << "EOutOfMemory" << "Out of memory";
    // A thrown int carries no text, hence the fixed message.
    QTest::newRow("anything else") << "int" << "Exception" << "Unknown error";
}

void TstApplication::guardHandsErrorsToTheEvent()
{
    QFETCH(QString, raise);
    QFETCH(QString, className);
    QFETCH(QString, message);
    QObject sender;
    QString gotClass, gotMessage;
    QObject *gotSender = nullptr;
    int calls = 0;
    Application().OnException = [&](QObject *s, const Exception &e) {
        ++calls;
        gotSender = s;
        gotClass = QLatin1String(e.className());
        gotMessage = e.message();
    };
    ScopedScriptedPrompt prompt; // nothing may be shown while an event is set
    bool after = false;
    const bool ok = Application().guard(
        [&] {
            if (raise == QLatin1String("db"))
                throw EDatabaseError(QStringLiteral("Campo requerido"));
            if (raise == QLatin1String("convert"))
                throw EConvertError(QStringLiteral("'x' is not a valid integer value"));
            if (raise == QLatin1String("std"))
                throw std::out_of_range("vector::at");
            if (raise == QLatin1String("alloc"))
                throw std::bad_alloc();
            throw 42;
            after = true;
        },
        &sender);
    QVERIFY(!ok);
    QVERIFY(!after);
    QCOMPARE(calls, 1);
    QCOMPARE(gotSender, &sender);
    QCOMPARE(gotClass, className);
    QCOMPARE(gotMessage, message);
    QCOMPARE(prompt->records().size(), 0);
}

void TstApplication::guardWithoutEventShowsTheMessage()
{
    ScopedScriptedPrompt prompt;
    // With no exception event set, the guard shows the error itself; the application's title
    // becomes the caption.
    prompt->expectMessage(mbOK, QStringLiteral("Error al iniciar sesión: clave"));
    Application().Title = QStringLiteral("Sindicatos");
    QVERIFY(!Application().guard([] { throw Exception(QStringLiteral("Error al iniciar sesión: clave")); }));
    QCOMPARE(prompt->last().caption, QStringLiteral("Sindicatos"));
    QCOMPARE(prompt->last().type, TMsgDlgType::Error);
    QVERIFY(Application().guard([] {}));
}

void TstApplication::abortIsSilentEverywhere()
{
    ScopedScriptedPrompt prompt; // no expectation: any prompt fails the test
    QVERIFY(!Application().guard([] { Abort(); }));
    int calls = 0;
    Application().OnException = [&](QObject *, const Exception &) {
        ++calls;
        Abort(); // a handler may abort too
    };
    // Now a handler is set, and the abort still bypasses it: the count stays at 0.
    QVERIFY(!Application().guard([] { Abort(); }));
    QCOMPARE(calls, 0);
    // An ordinary error does reach the handler. The Abort it raises there is swallowed too, so
    // guard returns false and nothing is shown.
    QVERIFY(!Application().guard([] { throw Exception(QStringLiteral("x")); }));
    QCOMPARE(calls, 1);
    QCOMPARE(prompt->records().size(), 0);
}

// The master form's handler raises when the error library is missing, and passes
// out-of-memory on: neither may escape into the event loop.
void TstApplication::errorInTheEventIsShownNotThrown()
{
    ScopedScriptedPrompt prompt;
    // The text shown is that of the error raised inside the handler, not the "x" that started it;
    // the expectation names just a part of it.
    prompt->expectMessage(mbOK, QStringLiteral("librería de Errores"));
    Application().OnException = [](QObject *, const Exception &) {
        throw Exception(QStringLiteral("No se ha sido posible cargar la librería de Errores: ZOpError.dll."));
    };
    QVERIFY(!Application().guard([] { throw EDatabaseError(QStringLiteral("x")); }));
    QCOMPARE(prompt->records().size(), 1);

    // Nothing can be shown either (no prompt): still nothing escapes.
    Prompt::install(nullptr);
    QVERIFY(!Application().guard([] { throw EDatabaseError(QStringLiteral("x")); }));
}

void TstApplication::eventsCanBeChained()
{
    QStringList order;
    Application().OnException = [&](QObject *, const Exception &e) { order.append("host:" + e.message()); };
    // The event holds a single handler, so assigning a new one replaces the old. The copy taken
    // here is what the new handler calls to pass the error on.
    TExceptionEvent previous = Application().OnException;
    // Captures the earlier handler by value, so that the chain keeps its own copy.
    Application().OnException = [&, previous](QObject *s, const Exception &e) {
        order.append("form:" + e.message());
        previous(s, e);
    };
    Application().guard([] { throw Exception(QStringLiteral("e")); });
    QCOMPARE(order, (QStringList{QStringLiteral("form:e"), QStringLiteral("host:e")}));
}

// Terminate only raises the flag and emits the signal once; the process carries on, and
// clearTermination takes the request back.
void TstApplication::terminateSetsTheFlagAndSignals()
{
    QSignalSpy spy(&Application(), &TZApplication::terminateRequested);
    QVERIFY(!Application().Terminated());
    Application().Terminate();
    QVERIFY(Application().Terminated());
    QCOMPARE(spy.size(), 1);
    Application().clearTermination();
    QVERIFY(!Application().Terminated());
}

QTEST_MAIN(TstApplication)
#include "tst_application.moc"
