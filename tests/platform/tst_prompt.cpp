// The prompt service, the scripted prompt the tests use, and the Qt prompt.
#include "ScriptedPrompt.h"
#include "platform/Exceptions.h"
#include "platform/Prompt.h"
#include "platform/gui/QtPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The installed prompt is shared by the whole process, so tests that replace it put the earlier
// one back. Some tests work on the installed prompt through Prompt, others call a ScriptedPrompt
// or QtPrompt object directly and leave the installed one alone.
class TstPrompt : public QObject {
    Q_OBJECT
private slots:
    void withoutPromptEveryCallFails();
    void shortcutsAskWithTheirButtons_data();
    void shortcutsAskWithTheirButtons();
    void scopedPromptRestoresThePrevious();

    void scriptedAnswersInOrderAndRecords();
    void scriptedRejectsUnexpectedPrompts_data();
    void scriptedRejectsUnexpectedPrompts();
    void scriptedReportsLeftOverExpectations();

    void filterToQt_data();
    void filterToQt();
    void defaultExtension_data();
    void defaultExtension();
    void qtMessageBoxReturnsThePressedButton_data();
    void qtMessageBoxReturnsThePressedButton();
    void qtSaveDialog_data();
    void qtSaveDialog();
};

void TstPrompt::withoutPromptEveryCallFails()
{
    const auto previous = Prompt::installedPrompt();
    Prompt::install(nullptr);
    QVERIFY(!Prompt::installed());
    QVERIFY_THROWS_EXCEPTION(Exception, Prompt::current());
    QVERIFY_THROWS_EXCEPTION(Exception, Prompt::show(QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(Exception, Prompt::yesNo(QString(), QStringLiteral("x")));
    Prompt::install(previous);
}

// Each shortcut offers its buttons and turns the scripted answer into its result.
void TstPrompt::shortcutsAskWithTheirButtons_data()
{
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<uint>("answer");
    QTest::addColumn<uint>("offered");
    QTest::addColumn<bool>("result");
    QTest::newRow("yesNo yes") << "yesNo" << uint(mbYes) << uint(mbYes | mbNo) << true;
    QTest::newRow("yesNo no") << "yesNo" << uint(mbNo) << uint(mbYes | mbNo) << false;
    QTest::newRow("okCancel ok") << "okCancel" << uint(mbOK) << uint(mbOK | mbCancel) << true;
    QTest::newRow("okCancel cancel") << "okCancel" << uint(mbCancel) << uint(mbOK | mbCancel) << false;
    QTest::newRow("show") << "show" << uint(mbOK) << uint(mbOK) << true;
}

void TstPrompt::shortcutsAskWithTheirButtons()
{
    QFETCH(QString, shortcut);
    QFETCH(uint, answer);
    QFETCH(uint, offered);
    QFETCH(bool, result);
    ScopedScriptedPrompt prompt;
    // The fragment "Borrar" occurs both in the question and in the text given to show(), so one
    // expectation serves all rows.
    prompt->expectMessage(TMsgDlgBtn(answer), QStringLiteral("Borrar"));
    // show() gives no answer to compare, so got keeps this true, which is what its row expects.
    bool got = true;
    if (shortcut == QLatin1String("yesNo"))
        got = Prompt::yesNo(QStringLiteral("Zelta"), QStringLiteral("¿Borrar el registro?"));
    else if (shortcut == QLatin1String("okCancel"))
        got = Prompt::okCancel(QStringLiteral("Zelta"), QStringLiteral("¿Borrar el registro?"));
    else
        Prompt::show(QStringLiteral("Borrar"));
    QCOMPARE(got, result);
    QCOMPARE(prompt->records().size(), 1);
    QCOMPARE(prompt->last().buttons, TMsgDlgButtons(offered));
    if (shortcut != QLatin1String("show"))
        QCOMPARE(prompt->last().type, TMsgDlgType::Confirmation);
}

void TstPrompt::scopedPromptRestoresThePrevious()
{
    // A known prompt is installed first, so the check after the block can tell a restored prompt
    // from an empty or different one.
    auto outer = std::make_shared<ScriptedPrompt>();
    const auto before = Prompt::installedPrompt();
    Prompt::install(outer);
    {
        ScopedScriptedPrompt inner;
        // Both sides are compared as IPrompt pointers, so the check is on identity, not on equal
        // contents.
        QCOMPARE(&Prompt::current(), static_cast<IPrompt *>(&inner.prompt()));
    }
    QCOMPARE(Prompt::installedPrompt().get(), static_cast<IPrompt *>(outer.get()));
    Prompt::install(before);
}

void TstPrompt::scriptedAnswersInOrderAndRecords()
{
    ScopedScriptedPrompt prompt;
    // The calls are chained into one queue, and the order here has to match the order of the
    // prompts below: question, save, open, colour.
    prompt->expectQuestion(mbNo, QStringLiteral("Colores"))
        .expectSaveFile(QStringLiteral("/tmp/a.xls"))
        .expectOpenFile(QString())
        .expectColor(QColor(Qt::red), QStringLiteral("Fila"));

    QCOMPARE(Prompt::message(QStringLiteral("Zelta"), QStringLiteral("Guardar Colores"),
                             TMsgDlgType::Confirmation, mbYes | mbNo),
             mbNo);
    QCOMPARE(Prompt::current().saveFileName(QStringLiteral("Exportar"), QStringLiteral("Excel|*.xls"),
                                            QStringLiteral("xls"), QStringLiteral("datos")),
             QStringLiteral("/tmp/a.xls"));
    // The empty string is the scripted answer itself, the same result a cancelled dialog gives; it
    // still uses up its expectation.
    QCOMPARE(Prompt::current().openFileName(QStringLiteral("Abrir"), QString(), QString(), QString()),
             QString());
    // The starting colour is white and the answer red, so getting red shows that the script, not
    // the argument, decided.
    QCOMPARE(Prompt::current().chooseColor(QStringLiteral("Color Fila A"), QColor(Qt::white)),
             QColor(Qt::red));

    QCOMPARE(prompt->pending(), 0);
    const QList<PromptRecord> &r = prompt->records();
    QCOMPARE(r.size(), 4);
    QCOMPARE(r[0].kind, PromptRecord::Question);
    QCOMPARE(r[0].caption, QStringLiteral("Zelta"));
    QCOMPARE(r[1].kind, PromptRecord::SaveFile);
    QCOMPARE(r[1].filter, QStringLiteral("Excel|*.xls"));
    QCOMPARE(r[1].defaultExt, QStringLiteral("xls"));
    QCOMPARE(r[1].initialName, QStringLiteral("datos"));
    QCOMPARE(r[2].kind, PromptRecord::OpenFile);
    QCOMPARE(r[3].kind, PromptRecord::Color);
    QVERIFY(prompt->failures().isEmpty());
}

// Each row raises one prompt the script does not allow; the failure is reported,
// the call throws, and the prompt is still recorded.
void TstPrompt::scriptedRejectsUnexpectedPrompts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("why");
    QTest::newRow("empty queue") << "" << "unexpected question";
    QTest::newRow("other kind") << "save" << "expected save-file dialog";
    // This box has the same Confirmation type as the one answered in
    // scriptedAnswersInOrderAndRecords(), but mbOK is its only button, and that alone must keep it
    // from counting as a question.
    QTest::newRow("question only") << "question-for-message" << "expected question";
    QTest::newRow("fragment missing") << "fragment" << "with \"Otro texto\"";
    // The script answers mbOK while the box offers mbYes and mbNo, so a user of the real box could
    // never give that answer.
    QTest::newRow("answer not offered") << "answer-ok" << "is not one of the buttons";
}

void TstPrompt::scriptedRejectsUnexpectedPrompts()
{
    QFETCH(QString, script);
    QFETCH(QString, why);
    // This prompt is not installed; messageBox() is called on it directly. The reporter appends to
    // a list, so the expected failure can be counted and its text compared with the row.
    ScriptedPrompt prompt;
    QStringList reported;
    prompt.setFailureReporter([&](const QString &w) { reported.append(w); });
    TMsgDlgButtons buttons = mbYes | mbNo;
    if (script == QLatin1String("save"))
        prompt.expectSaveFile(QStringLiteral("/tmp/x"));
    else if (script == QLatin1String("question-for-message")) {
        prompt.expectQuestion(mbOK);
        buttons = mbOK;
    } else if (script == QLatin1String("fragment"))
        prompt.expectMessage(mbYes, QStringLiteral("Otro texto"));
    else if (script == QLatin1String("answer-ok"))
        prompt.expectMessage(mbOK);

    QVERIFY_THROWS_EXCEPTION(ScriptedPromptError,
                             prompt.messageBox(QStringLiteral("Zelta"), QStringLiteral("¿Seguro?"),
                                               TMsgDlgType::Confirmation, buttons));
    QCOMPARE(reported.size(), 1);
    QVERIFY2(reported.first().contains(why), qPrintable(reported.first()));
    QCOMPARE(prompt.failures(), reported);
    QCOMPARE(prompt.records().size(), 1);
}

void TstPrompt::scriptedReportsLeftOverExpectations()
{
    ScriptedPrompt prompt;
    QStringList reported;
    prompt.setFailureReporter([&](const QString &w) { reported.append(w); });
    // With nothing expected, nothing can be left over. This call must also report nothing, since
    // exactly one report is counted below.
    QVERIFY(prompt.verifyConsumed());
    prompt.expectMessage(mbOK, QStringLiteral("Listo")).expectSaveFile(QString());
    prompt.messageBox(QString(), QStringLiteral("Listo"), TMsgDlgType::Information, mbOK);
    QVERIFY(!prompt.verifyConsumed());
    QCOMPARE(reported.size(), 1);
    QVERIFY2(reported.first().contains(QLatin1String("save-file dialog")), qPrintable(reported.first()));
}

void TstPrompt::filterToQt_data()
{
    QTest::addColumn<QString>("suite");
    QTest::addColumn<QString>("qt");
    // The text before a bar is the description, the text after it the patterns. The pattern in the
    // description is not repeated, and *.* becomes *, because Qt would match *.* only against
    // names that contain a dot.
    QTest::newRow("excel and all") << "Excel (*.xls)|*.xls|Todos (*.*)|*.*"
                                   << "Excel (*.xls);;Todos (*)";
    QTest::newRow("description without patterns") << "Texto|*.txt" << "Texto (*.txt)";
    // Semicolons within one pattern list become the spaces Qt expects, while ;; separates whole
    // filters.
    QTest::newRow("several patterns") << "Access (*.mdb)|*.mdb;*.accdb"
                                      << "Access (*.mdb *.accdb)";
    QTest::newRow("empty description") << "|*.xml" << "*.xml (*.xml)";
    // Splitting at the bars gives three pieces, so "Otros" has no patterns to pair with and yields
    // no filter.
    QTest::newRow("dangling description dropped") << "XML|*.xml|Otros" << "XML (*.xml)";
    // Without any bar the text must pass through unchanged.
    QTest::newRow("already Qt form") << "Imágenes (*.png *.bmp);;Todos (*)"
                                     << "Imágenes (*.png *.bmp);;Todos (*)";
    QTest::newRow("empty") << "" << "";
}

void TstPrompt::filterToQt()
{
    QFETCH(QString, suite);
    QFETCH(QString, qt);
    QCOMPARE(FileDialogFilter::toQt(suite), qt);
}

void TstPrompt::defaultExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("result");
    QTest::newRow("appended") << "/tmp/datos" << "txt" << "/tmp/datos.txt";
    QTest::newRow("dotted ext") << "/tmp/datos" << ".xml" << "/tmp/datos.xml";
    QTest::newRow("own extension kept") << "/tmp/datos.csv" << "txt" << "/tmp/datos.csv";
    // The dot is already there, so only the letters are added, not "datos..txt".
    QTest::newRow("trailing dot") << "/tmp/datos." << "txt" << "/tmp/datos.txt";
    // Only the last part of the path counts: the dot in v1.2 must not pass for an extension of
    // datos.
    QTest::newRow("dot in folder only") << "/tmp/v1.2/datos" << "txt" << "/tmp/v1.2/datos.txt";
    QTest::newRow("no default") << "/tmp/datos" << "" << "/tmp/datos";
    // An empty name has to stay empty; turning it into ".txt" would make a cancelled dialog look
    // like a chosen file.
    QTest::newRow("cancelled") << "" << "txt" << "";
}

void TstPrompt::defaultExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QFETCH(QString, result);
    QCOMPARE(FileDialogFilter::withDefaultExtension(name, ext), result);
}

// A real message box on the offscreen platform: its caption, text, icon and
// buttons as asked, and the button a user presses (or Escape) as the answer.
void TstPrompt::qtMessageBoxReturnsThePressedButton_data()
{
    QTest::addColumn<uint>("buttons");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("press"); // a QMessageBox::StandardButton, or 0 for Escape
    QTest::addColumn<uint>("answer");
    QTest::addColumn<int>("icon");
    QTest::newRow("yes/no, No pressed")
        << uint(mbYes | mbNo) << int(TMsgDlgType::Confirmation) << int(QMessageBox::No)
        << uint(mbNo) << int(QMessageBox::Question);
    // Escape must yield one of the offered buttons: No here, Cancel in the next row, and the only
    // button, OK, in the one after.
    QTest::newRow("yes/no, Escape")
        << uint(mbYes | mbNo) << int(TMsgDlgType::Warning) << 0 << uint(mbNo)
        << int(QMessageBox::Warning);
    QTest::newRow("ok/cancel, Escape")
        << uint(mbOK | mbCancel) << int(TMsgDlgType::Information) << 0 << uint(mbCancel)
        << int(QMessageBox::Information);
    QTest::newRow("ok, Escape") << uint(mbOK) << int(TMsgDlgType::Error) << 0 << uint(mbOK)
                                << int(QMessageBox::Critical);
    QTest::newRow("abort/retry/ignore, Retry")
        << uint(mbAbort | mbRetry | mbIgnore) << int(TMsgDlgType::Custom)
        << int(QMessageBox::Retry) << uint(mbRetry) << int(QMessageBox::NoIcon);
}

void TstPrompt::qtMessageBoxReturnsThePressedButton()
{
    QFETCH(uint, buttons);
    QFETCH(int, type);
    QFETCH(int, press);
    QFETCH(uint, answer);
    QFETCH(int, icon);
    QString seenCaption, seenText;
    // QMessageBox::NoIcon is 0, so -1 keeps "no box was seen" apart from a box without an icon.
    int seenIcon = -1;
    int seenButtons = 0;
    // messageBox() blocks until the box closes, so the timer is started first and fires inside the
    // box's own event loop. The lambda runs before this function goes on, which keeps its
    // references to the locals valid.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The box is read before it is closed, as the test has no way to reach it once
        // messageBox() has returned.
        seenCaption = box->windowTitle();
        seenText = box->text();
        seenIcon = box->icon();
        seenButtons = box->buttons().size();
        if (press == 0)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(QMessageBox::StandardButton(press))->click();
    });
    QtPrompt prompt;
    const TMsgDlgBtn got = prompt.messageBox(QStringLiteral("Zelta"), QStringLiteral("¿Continuar?"),
                                             TMsgDlgType(type), buttons);
    QCOMPARE(uint(got), answer);
    QCOMPARE(seenCaption, QStringLiteral("Zelta"));
    QCOMPARE(seenText, QStringLiteral("¿Continuar?"));
    QCOMPARE(seenIcon, icon);
    // Each button is one bit of the mask, so the number of set bits is the number of buttons:
    // three for abort/retry/ignore.
    QCOMPARE(seenButtons, std::popcount(buttons));
}

// A real save dialog: the suite's filter and caption reach it, the typed name
// comes back with the default extension, Cancel gives an empty name.
void TstPrompt::qtSaveDialog_data()
{
    QTest::addColumn<QString>("typed"); // empty: the user cancels
    QTest::addColumn<QString>("result");
    QTest::newRow("no extension typed") << "datos" << "datos.xls";
    QTest::newRow("own extension kept") << "datos.csv" << "datos.csv";
    QTest::newRow("cancelled") << "" << "";
}

void TstPrompt::qtSaveDialog()
{
    QFETCH(QString, typed);
    QFETCH(QString, result);
    // Each row gets a new, empty folder, so the typed name does not exist there yet and the dialog
    // has no reason to ask about overwriting.
    QTemporaryDir dir;
    QStringList filters;
    QString caption;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        filters = dialog->nameFilters();
        caption = dialog->windowTitle();
        if (typed.isEmpty()) {
            dialog->reject();
            return;
        }
        // The directory is set before the name, so the typed relative name resolves inside the
        // temporary folder, which the final comparison relies on.
        dialog->setDirectory(dir.path());
        dialog->selectFile(typed);
        // accept() is protected in QFileDialog but public in QDialog; through the base pointer the
        // virtual call still reaches QFileDialog's version.
        static_cast<QDialog *>(dialog)->accept(); // as the Save button does
    });
    QtPrompt prompt;
    const QString got = prompt.saveFileName(QStringLiteral("Zelta - Exportar "),
                                            QStringLiteral("Excel (*.xls)|*.xls|Todos (*.*)|*.*"),
                                            QStringLiteral("xls"), QString());
    QCOMPARE(caption, QStringLiteral("Zelta - Exportar "));
    QCOMPARE(filters, (QStringList{QStringLiteral("Excel (*.xls)"), QStringLiteral("Todos (*)")}));
    // The expected value is a full path: "datos" typed with the default extension xls gives
    // datos.xls under dir, while a cancelled dialog gives an empty string.
    QCOMPARE(got, result.isEmpty() ? QString() : QDir(dir.path()).filePath(result));
}

QTEST_MAIN(TstPrompt)
#include "tst_prompt.moc"
