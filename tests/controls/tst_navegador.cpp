// The record navigator: which buttons can be pressed in each state of the
// dataset, the twelve buttons with their pictures and hints, the visible
// sets, and what each button does to a real client dataset (the delete
// confirmation answered through the prompt service).

#include "controls/ResourceIcons.h"
#include "controls/UZNavegador.h"
#include "data/DBClient.h"
#include "platform/Application.h"
#include "tests/data/MemoryAppServer.h"

#include "ScriptedPrompt.h"

#include <QToolButton>
#include <QtTest>

namespace {

// Three records are the fewest that give a first, a middle and a last one, which the button rules
// tell apart.
DataPacket sectionsPacket()
{
    DataPacket p;
    p.fields = {
        {QStringLiteral("RMT_REGI"), TFieldType::ftInteger, 0, true, false, true},
        {QStringLiteral("NOM_REGI"), TFieldType::ftString, 30, false, false, false},
    };
    p.rows = {
        {Variant(1), Variant("Norte")},
        {Variant(2), Variant("Centro")},
        {Variant(3), Variant("Sur")},
    };
    return p;
}

// Buttons of a set as short names, for readable comparisons.
QString names(TNavButtonSet set)
{
    // Indexed by the value of TNavigateBtn, so the words must stay in the order of that enum. An
    // empty set gives an empty string, which the rows of enabledRules_data use for "nothing can be
    // pressed".
    static const char *const n[kNavigatorButtonCount] = {"first", "prior", "next", "last", "insert", "delete",
                                                          "edit", "post", "cancel", "refresh", "apply", "undo"};
    QStringList out;
    for (int i = 0; i < kNavigatorButtonCount; ++i)
        if (set & NavButton(TNavigateBtn(i)))
            out << QString::fromLatin1(n[i]);
    return out.join(QLatin1Char(' '));
}

// Reads the state from the widgets themselves, not from the navigator's own answer. Hidden buttons
// count too: apply and undo can appear in the result although the default visible set leaves them
// out.
TNavButtonSet shownEnabled(const TZNavegador &nav)
{
    TNavButtonSet set = nbsNone;
    for (int i = 0; i < kNavigatorButtonCount; ++i)
        if (nav.Button(TNavigateBtn(i))->isEnabled())
            set |= NavButton(TNavigateBtn(i));
    return set;
}

// Collects the messages of exceptions that reach the application handler for as long as the object
// lives. The handler holds a pointer to this object, so it must not be copied or moved while
// installed.
struct CaughtErrors {
    QStringList messages;
    TExceptionEvent previous;
    CaughtErrors() : previous(Application().OnException)
    {
        Application().OnException = [this](QObject *, const Exception &e) { messages << e.message(); };
    }
    // Puts the earlier handler back; otherwise the application would go on calling a lambda whose
    // object is gone.
    ~CaughtErrors() { Application().OnException = previous; }
};

} // namespace

// The tests build their own dataset and navigator. Those that replace application-wide settings,
// the exception handler and the icon search paths, keep the old value first so that it can be put
// back.
class TestNavegador : public QObject {
    Q_OBJECT

private slots:
    void enabledRules_data();
    void enabledRules();
    void buttonsAndPictures();
    void pictureTableFallsBackToDrawnPictures();
    void visibleButtonsShareTheWidth();
    void hintsAndFlat();
    void buttonsFollowTheDataset();
    void movesAndEdits();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void applyAndCancelUpdates();
    void errorsReachTheApplicationHandler();
};

// The seven flags are streamed in column order: enabled, active, bof, eof, canModify, editing,
// pending. The expected words follow the order of the buttons, as names() writes them, so another
// order would fail the comparison.
void TestNavegador::enabledRules_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");
    QTest::addColumn<bool>("canModify");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QString>("expected");
    QTest::newRow("closed") << true << false << true << true << true << false << false << "";
    QTest::newRow("navigator disabled") << false << true << false << false << true << false << false << "";
    // bof takes away first and prior, and eof takes away next and last; the other buttons do not
    // depend on which end the record is at.
    QTest::newRow("first record") << true << true << true << false << true << false << false
                                  << "next last insert delete edit refresh";
    QTest::newRow("middle record") << true << true << false << false << true << false << false
                                   << "first prior next last insert delete edit refresh";
    QTest::newRow("last record") << true << true << false << true << true << false << false
                                 << "first prior insert delete edit refresh";
    // bof and eof together mean there is no record: the four moves go, and delete goes with them,
    // while edit stays.
    QTest::newRow("empty") << true << true << true << true << true << false << false << "insert edit refresh";
    // Editing swaps edit and refresh for post and cancel. Insert, delete and the moves stay
    // available.
    QTest::newRow("editing") << true << true << false << false << true << true << false
                             << "first prior next last insert delete post cancel";
    QTest::newRow("read-only") << true << true << false << false << false << false << false
                               << "first prior next last refresh";
    // Waiting changes only add apply and undo; the rest equals the "first record" row.
    QTest::newRow("changes waiting") << true << true << true << false << true << false << true
                                     << "next last insert delete edit refresh apply undo";
}

void TestNavegador::enabledRules()
{
    QFETCH(bool, enabled);
    QFETCH(bool, active);
    QFETCH(bool, bof);
    QFETCH(bool, eof);
    QFETCH(bool, canModify);
    QFETCH(bool, editing);
    QFETCH(bool, pending);
    QFETCH(QString, expected);
    // The rules are a plain function of this struct, so combinations can be tried without opening
    // a dataset or building a navigator.
    NavigatorState s;
    s.enabled = enabled;
    s.active = active;
    s.bof = bof;
    s.eof = eof;
    s.canModify = canModify;
    s.editing = editing;
    s.updatesPending = pending;
    QCOMPARE(names(NavigatorEnabledButtons(s)), expected);
}

void TestNavegador::buttonsAndPictures()
{
    TZNavegador nav;
    const QStringList expected = {QStringLiteral("PRIMERO"),  QStringLiteral("ANTERIOR"),
                                  QStringLiteral("PROXIMO"),  QStringLiteral("ULTIMO"),
                                  QStringLiteral("INSERTAR"), QStringLiteral("BORRAR"),
                                  QStringLiteral("EDITAR"),   QStringLiteral("APLICAR"),
                                  QStringLiteral("CANCELAR"), QStringLiteral("REFRESCAR"),
                                  QStringLiteral("APLICAR CAMBIOS"), QStringLiteral("CANCELAR CAMBIOS")};
    for (int i = 0; i < kNavigatorButtonCount; ++i) {
        const auto b = TNavigateBtn(i);
        QCOMPARE(NavigatorButtonName(b), expected[i]);
        QVERIFY(nav.Button(b));
        // All twelve buttons need a picture, although ZeltaIcon has none for the last two names,
        // so those two must get theirs from somewhere else.
        QVERIFY2(!nav.Button(b)->icon().isNull(), qPrintable(expected[i]));
        QVERIFY(!nav.Button(b)->accessibleName().isEmpty());
        // Our picture set covers the first ten names only.
        QCOMPARE(ZeltaIcon(QStringLiteral("dbn_") + expected[i]).isNull(), i >= nbApplyUpdates);
    }
    // The default set leaves out apply and undo, so a form that wants them has to ask for them, as
    // applyAndCancelUpdates does with nbsAll.
    QCOMPARE(names(nav.VisibleButtons()), QStringLiteral("first prior next last insert delete edit post cancel refresh"));
    // Without a data source nothing can be pressed.
    QCOMPARE(shownEnabled(nav), nbsNone);
    QVERIFY(ZeltaIcon(QStringLiteral("NO_SUCH_PICTURE")).isNull());
    QVERIFY(!ZeltaIcon(QStringLiteral("Fecha")).isNull());
    // The installed icon theme answers for the names it has.
    const QIcon first = ZeltaIcon(QStringLiteral("dbn_PRIMERO"));
    // An icon taken from a theme reports its name and a drawn one reports an empty name, so this
    // passes only where a theme with one of the listed names is found.
    QVERIFY2(ZeltaIconThemeNames(QStringLiteral("dbn_PRIMERO")).contains(first.name()), qPrintable(first.name()));
}

void TestNavegador::pictureTableFallsBackToDrawnPictures()
{
    // With no icon theme to be found every name still gets a picture.
    const QStringList paths = QIcon::themeSearchPaths();
    const QStringList fallbackPaths = QIcon::fallbackSearchPaths();
    QIcon::setThemeSearchPaths({});
    QIcon::setFallbackSearchPaths({});
    for (const QString &name : ZeltaIconNames()) {
        const QIcon icon = ZeltaIcon(name);
        // Rendering is checked instead of isNull() on the icon, because a QIcon can be non-null
        // and still have nothing to draw.
        QVERIFY2(!icon.pixmap(24, 24).isNull(), qPrintable(name));
        QVERIFY2(icon.name().isEmpty(), qPrintable(icon.name()));   // drawn, not from a theme
        QVERIFY2(!ZeltaIconThemeNames(name).isEmpty(), qPrintable(name));
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackSearchPaths(fallbackPaths);
}

void TestNavegador::visibleButtonsShareTheWidth()
{
    TZNavegador nav;
    nav.SetVisibleButtons(nbsMove);
    // Qt holds back the resize event of a hidden widget until it is shown, so the navigator is
    // shown first and the button sizes are settled when they are read.
    nav.show();
    nav.resize(100, 28);
    // 100 pixels over 4 visible buttons gives 25 each. The position works as 25 * b because the
    // move buttons are the first values of the enum: nbFirst starts at 0 and nbLast, which is 3,
    // at 75.
    for (TNavigateBtn b : {nbFirst, nbPrior, nbNext, nbLast}) {
        QVERIFY(!nav.Button(b)->isHidden());
        QCOMPARE(nav.Button(b)->width(), 25);
        QCOMPARE(nav.Button(b)->height(), 28);
        QCOMPARE(nav.Button(b)->x(), 25 * int(b));
    }
    QVERIFY(nav.Button(nbInsert)->isHidden());
    // The hint depends on the number of visible buttons, 4 * 24 = 96 wide, and not on the 100 by
    // 28 the widget has now.
    QCOMPARE(nav.sizeHint(), QSize(4 * 24, 18));
    // Rights take buttons away one by one, as the master form does.
    nav.SetVisibleButtons(nbsFull);
    nav.SetButtonVisible(nbEdit, false);
    nav.SetButtonVisible(nbInsert, false);
    QVERIFY(!nav.ButtonVisible(nbEdit));
    QVERIFY(nav.Button(nbEdit)->isHidden());
    QVERIFY(nav.Button(nbInsert)->isHidden());
    QVERIFY(!nav.Button(nbPost)->isHidden());
    // Hiding one button leaves the rest of the set as it was. The seven left also show that
    // nbsFull holds no refresh, apply or undo.
    QCOMPARE(names(nav.VisibleButtons()), QStringLiteral("first prior next last delete post cancel"));
}

void TestNavegador::hintsAndFlat()
{
    TZNavegador nav;
    QCOMPARE(nav.Button(nbNext)->toolTip(), NavigatorDefaultHint(nbNext));
    // The list may be shorter than the set of buttons. Both an empty entry (prior) and a missing
    // one (last) fall back to the default hint, and Hints() still returns one text per button.
    nav.SetHints({QStringLiteral("Primero"), QString(), QStringLiteral("Siguiente")});
    QCOMPARE(nav.Button(nbFirst)->toolTip(), QStringLiteral("Primero"));
    QCOMPARE(nav.Button(nbPrior)->toolTip(), NavigatorDefaultHint(nbPrior));
    QCOMPARE(nav.Button(nbNext)->toolTip(), QStringLiteral("Siguiente"));
    QCOMPARE(nav.Button(nbLast)->toolTip(), NavigatorDefaultHint(nbLast));
    QCOMPARE(nav.Hints().size(), kNavigatorButtonCount);
    // Turning hints off clears the tooltip only; the accessible name must stay, since a button
    // with just a picture has no other text for a screen reader.
    nav.SetShowHint(false);
    QCOMPARE(nav.Button(nbFirst)->toolTip(), QString());
    QCOMPARE(nav.Button(nbFirst)->accessibleName(), QStringLiteral("Primero"));
    QVERIFY(!nav.Button(nbFirst)->autoRaise());
    nav.SetFlat(true);
    QVERIFY(nav.Button(nbFirst)->autoRaise());
    // The flat look reaches the buttons outside the visible set as well, so showing one later
    // needs no further call.
    QVERIFY(nav.Button(nbCancelUpdates)->autoRaise());
}

void TestNavegador::buttonsFollowTheDataset()
{
    TClientDataSet ds;
    ds.SetData(sectionsPacket());
    TDataSource source(&ds);
    TZNavegador nav;
    nav.SetDataSource(&source);
    QCOMPARE(names(shownEnabled(nav)), QStringLiteral("next last insert delete edit refresh"));
    // The navigator is not told about any of these changes: it has to hear of them through the
    // data source. Record 2 of 3 is neither first nor last, so all four moves are available.
    ds.Next();
    QCOMPARE(names(shownEnabled(nav)), QStringLiteral("first prior next last insert delete edit refresh"));
    ds.Edit();
    QCOMPARE(names(shownEnabled(nav)), QStringLiteral("first prior next last insert delete post cancel"));
    ds.FieldByName(QStringLiteral("NOM_REGI")).SetAsString(QStringLiteral("Oriente"));
    // The post leaves a change waiting in the dataset, which is what enables apply and undo from
    // here on.
    ds.Post();
    QCOMPARE(names(shownEnabled(nav)),
             QStringLiteral("first prior next last insert delete edit refresh apply undo"));
    // Read-only has to survive closing and loading again: the reopened dataset stands on its first
    // record with only next, last and refresh. The fresh packet brings no waiting changes, so
    // apply and undo are off as well.
    ds.SetReadOnly(true);
    ds.Close();
    QCOMPARE(shownEnabled(nav), nbsNone);
    ds.SetData(sectionsPacket());
    QCOMPARE(names(shownEnabled(nav)), QStringLiteral("next last refresh"));
    nav.setEnabled(false);
    // EnabledButtons is asked directly because Qt reports the children of a disabled widget as
    // disabled anyway, so shownEnabled would prove nothing here.
    QCOMPARE(nav.EnabledButtons(), nbsNone);
}

void TestNavegador::movesAndEdits()
{
    TClientDataSet ds;
    ds.SetData(sectionsPacket());
    TDataSource source(&ds);
    TZNavegador nav;
    nav.SetDataSource(&source);
    QStringList actions;
    nav.BeforeAction = [&](TZNavegador &, TNavigateBtn b) { actions << QStringLiteral("before %1").arg(int(b)); };
    nav.OnClick = [&](TZNavegador &, TNavigateBtn b) { actions << QStringLiteral("after %1").arg(int(b)); };

    // A real click, so a press also needs its button to be enabled at that moment; QToolButton
    // ignores clicks while disabled.
    auto press = [&nav](TNavigateBtn b) { QTest::mouseClick(nav.Button(b), Qt::LeftButton); };
    press(nbLast);
    // RecNo counts from 1, so the moves go 3, 2, 1, 2, and the edit below works on record 2,
    // "Centro".
    QCOMPARE(ds.RecNo(), 3);
    press(nbPrior);
    QCOMPARE(ds.RecNo(), 2);
    press(nbFirst);
    QCOMPARE(ds.RecNo(), 1);
    press(nbNext);
    QCOMPARE(ds.RecNo(), 2);
    // Each press reports before and after the action, in that order; 3 is the value of nbLast, the
    // first button pressed.
    QCOMPARE(actions.mid(0, 2), QStringList({QStringLiteral("before 3"), QStringLiteral("after 3")}));

    press(nbEdit);
    QCOMPARE(ds.State(), dsEdit);
    ds.FieldByName(QStringLiteral("NOM_REGI")).SetAsString(QStringLiteral("Oriente"));
    press(nbCancel);
    QCOMPARE(ds.State(), dsBrowse);
    QCOMPARE(ds.FieldByName(QStringLiteral("NOM_REGI")).AsString(), QStringLiteral("Centro"));

    press(nbInsert);
    QCOMPARE(ds.State(), dsInsert);
    ds.FieldByName(QStringLiteral("RMT_REGI")).SetAsInteger(4);
    ds.FieldByName(QStringLiteral("NOM_REGI")).SetAsString(QStringLiteral("Occidente"));
    press(nbPost);
    QCOMPARE(ds.State(), dsBrowse);
    QCOMPARE(ds.RecordCount(), 4);
    // The cancelled edit left nothing behind, so the inserted record is the only change.
    QCOMPARE(ds.ChangeCount(), 1);

    press(nbRefresh);
    QCOMPARE(ds.State(), dsBrowse);
    QVERIFY(ds.Active());
}

void TestNavegador::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("confirm");
    // 0 works as "not asked" because the test takes any non-zero value as the button to answer
    // with.
    QTest::addColumn<int>("answer");   // 0: not asked
    QTest::addColumn<int>("remaining");
    QTest::newRow("confirmed") << true << int(mbOK) << 2;
    QTest::newRow("refused") << true << int(mbCancel) << 3;
    QTest::newRow("confirmation off") << false << 0 << 2;
}

void TestNavegador::deleteAsksFirst()
{
    QFETCH(bool, confirm);
    QFETCH(int, answer);
    QFETCH(int, remaining);
    ScopedScriptedPrompt prompt;
    // The answer is queued before the click, because the question is asked and answered while
    // mouseClick is still running.
    if (answer)
        prompt->expectQuestion(TMsgDlgBtn(answer), QStringLiteral("Borrar Registro ?"));
    TClientDataSet ds;
    ds.SetData(sectionsPacket());
    TDataSource source(&ds);
    TZNavegador nav;
    nav.SetDataSource(&source);
    nav.SetConfirmDelete(confirm);
    int after = 0;
    nav.OnClick = [&](TZNavegador &, TNavigateBtn) { ++after; };
    QTest::mouseClick(nav.Button(nbDelete), Qt::LeftButton);
    QCOMPARE(ds.RecordCount(), remaining);
    // Checks both ways: exactly one question when an answer was expected, and none when
    // confirmation is off.
    QCOMPARE(prompt->records().size(), answer ? 1 : 0);
    if (answer) {
        QCOMPARE(prompt->last().caption, QStringLiteral("Confirmación"));
        QCOMPARE(prompt->last().buttons, TMsgDlgButtons(mbOK | mbCancel));
    }
    // A refused delete is no action.
    QCOMPARE(after, remaining == 3 ? 0 : 1);
}

void TestNavegador::applyAndCancelUpdates()
{
    // Each object here is used by the ones declared after it, from the server to the navigator, so
    // destruction in reverse order never leaves one pointing at something already gone.
    MemoryAppServer server;
    // The table has the same name that is set as provider below; that name links the dataset to
    // these rows.
    server.table(QStringLiteral("DtsBpSindr")) = {sectionsPacket().fields, sectionsPacket().rows};
    TDirectServer remote(&server);
    TClientDataSet ds;
    ds.SetRemoteServer(&remote);
    ds.SetProviderName(QStringLiteral("DtsBpSindr"));
    ds.Open();
    TDataSource source(&ds);
    TZNavegador nav;
    nav.SetVisibleButtons(nbsAll);
    nav.SetDataSource(&source);

    ds.Edit();
    ds.FieldByName(QStringLiteral("NOM_REGI")).SetAsString(QStringLiteral("Noroeste"));
    ds.Post();
    QVERIFY(nav.Button(nbCancelUpdates)->isEnabled());
    // Undo goes back past the post: the value returns to "Norte" and the count of changes to 0,
    // which in turn disables apply.
    QTest::mouseClick(nav.Button(nbCancelUpdates), Qt::LeftButton);
    QCOMPARE(ds.FieldByName(QStringLiteral("NOM_REGI")).AsString(), QStringLiteral("Norte"));
    QCOMPARE(ds.ChangeCount(), 0);
    QVERIFY(!nav.Button(nbApplyUpdates)->isEnabled());

    ds.Edit();
    ds.FieldByName(QStringLiteral("NOM_REGI")).SetAsString(QStringLiteral("Noroeste"));
    ds.Post();
    QTest::mouseClick(nav.Button(nbApplyUpdates), Qt::LeftButton);
    QCOMPARE(ds.ChangeCount(), 0);
    // rows[0][1] is NOM_REGI of the first record, the one the dataset stood on after Open. It
    // shows that the change reached the server's own table and was not just cleared from the
    // dataset.
    QCOMPARE(server.table(QStringLiteral("DtsBpSindr")).rows[0][1].toString(), QStringLiteral("Noroeste"));
    QVERIFY(!nav.Button(nbApplyUpdates)->isEnabled());
}

void TestNavegador::errorsReachTheApplicationHandler()
{
    // Declared first so that it is destroyed last, and errors are still caught while the dataset
    // and navigator go away.
    CaughtErrors errors;
    TClientDataSet ds;
    ds.SetName(QStringLiteral("QryBpSindr"));
    ds.SetData(sectionsPacket());
    // The packet does not mark the name as required, so it is set here; the insert below then
    // leaves it empty to make the post fail.
    ds.FieldByName(QStringLiteral("NOM_REGI")).SetRequired(true);
    TDataSource source(&ds);
    TZNavegador nav;
    nav.SetDataSource(&source);
    QTest::mouseClick(nav.Button(nbInsert), Qt::LeftButton);
    ds.FieldByName(QStringLiteral("RMT_REGI")).SetAsInteger(9);
    // The exception must be handled inside the click, since Qt does not support exceptions passing
    // through its event delivery. It arrives at OnException once, with the field's name in the
    // message.
    QTest::mouseClick(nav.Button(nbPost), Qt::LeftButton);
    QCOMPARE(errors.messages.size(), 1);
    QVERIFY2(errors.messages.first().contains(QStringLiteral("NOM_REGI")), qPrintable(errors.messages.first()));
    // A failed post keeps the record in insert with post still enabled, so the user can fill in
    // the value and try again.
    QCOMPARE(ds.State(), dsInsert);
    QVERIFY(nav.Button(nbPost)->isEnabled());
}

QTEST_MAIN(TestNavegador)
#include "tst_navegador.moc"
