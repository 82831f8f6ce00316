// Keyboard access: the key texts the tooltips show, the keys that open a
// field's lookup or calendar, a button opened from its field, and a record
// navigator driven by its keys on a real client dataset (the keys a grid
// keeps for itself going on to it).

#include "controls/KeyboardAccess.h"
#include "controls/UZNavegador.h"
#include "data/DBClient.h"
#include "platform/Application.h"
#include "tests/data/MemoryAppServer.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Two records numbered 1 and 2. navigatorKeys counts from here: a cancelled insert must leave 2,
// the inserts then use the codes 3 and 4, and the final delete must leave 3.
DataPacket sectionsPacket()
{
    DataPacket p;
    p.fields = {
        {QStringLiteral("RMT_REGI"), TFieldType::ftInteger, 0, true, false, true},
        {QStringLiteral("NOM_REGI"), TFieldType::ftString, 30, false, false, false},
    };
    p.rows = {{Variant(1), Variant("Norte")}, {Variant(2), Variant("Centro")}};
    return p;
}

} // namespace

// QtTest runs the private slots in the order they are declared, and a slot with a _data twin once
// for each row of that twin. The tests build their own widgets and data, so none depends on what
// an earlier one left.
class TestKeyboardAccess : public QObject {
    Q_OBJECT

private slots:
    void keyTexts_data();
    void keyTexts();
    void hintWithKeys_data();
    void hintWithKeys();
    void openerKeys_data();
    void openerKeys();
    void buttonOpensFromItsField();
    void navigatorKeys();
};

// Values must be streamed in the order and with the exact types of the addColumn calls, since
// QtTest checks both at run time.
void TestKeyboardAccess::keyTexts_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("text");
    QTest::newRow("function key") << QKeySequence(Qt::Key_F10) << QStringLiteral("F10");
    QTest::newRow("control letter") << QKeySequence(Qt::CTRL | Qt::Key_N) << QStringLiteral("Ctrl+N");
    // The modifiers come out in a fixed order, Ctrl before Mayús, and the key name comes last.
    QTest::newRow("delete, shifted") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete)
                                     << QStringLiteral("Ctrl+Mayús+Supr");
    QTest::newRow("return") << QKeySequence(Qt::CTRL | Qt::Key_Return) << QStringLiteral("Ctrl+Intro");
    QTest::newRow("escape") << QKeySequence(Qt::Key_Escape) << QStringLiteral("Esc");
    QTest::newRow("alt arrow") << QKeySequence(Qt::ALT | Qt::Key_Down) << QStringLiteral("Alt+Flecha abajo");
    QTest::newRow("page down") << QKeySequence(Qt::CTRL | Qt::Key_PageDown) << QStringLiteral("Ctrl+AvPág");
    // Insert keeps this name in the Spanish text, unlike Delete, which becomes Supr.
    QTest::newRow("insert") << QKeySequence(Qt::Key_Insert) << QStringLiteral("Insert");
    // Each chord of a sequence is translated by itself and the chords are joined with a comma and
    // a space, so the second one must read Supr here too.
    QTest::newRow("two chords") << QKeySequence(QKeyCombination(Qt::CTRL | Qt::Key_K), QKeyCombination(Qt::Key_Delete))
                                << QStringLiteral("Ctrl+K, Supr");
}

void TestKeyboardAccess::keyTexts()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, text);
    QCOMPARE(KeyboardAccess::KeyText(keys), text);
}

void TestKeyboardAccess::hintWithKeys_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QList<QKeySequence>>("keys");
    QTest::addColumn<QString>("text");
    QTest::newRow("one key") << QStringLiteral("Nuevo") << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_N)}
                             << QStringLiteral("Nuevo (Ctrl+N)");
    // All keys share one pair of parentheses, joined by " o " in the order of the list: F10 first,
    // then Ctrl+Intro.
    QTest::newRow("two keys") << QStringLiteral("Grabar")
                              << QList<QKeySequence>{QKeySequence(Qt::Key_F10), QKeySequence(Qt::CTRL | Qt::Key_Return)}
                              << QStringLiteral("Grabar (F10 o Ctrl+Intro)");
    QTest::newRow("no key") << QStringLiteral("Primero") << QList<QKeySequence>{} << QStringLiteral("Primero");
    // An empty sequence counts as no key at all, so no empty "()" may follow the hint.
    QTest::newRow("empty keys skipped") << QStringLiteral("Primero") << QList<QKeySequence>{QKeySequence()}
                                        << QStringLiteral("Primero");
    // With no hint to follow, the key text stands alone, without parentheses.
    QTest::newRow("no hint") << QString() << QList<QKeySequence>{QKeySequence(Qt::Key_F4)} << QStringLiteral("F4");
}

void TestKeyboardAccess::hintWithKeys()
{
    QFETCH(QString, hint);
    QFETCH(QList<QKeySequence>, keys);
    QFETCH(QString, text);
    QCOMPARE(KeyboardAccess::HintWithKeys(hint, keys), text);
}

// Key and modifiers travel as plain int columns, and openerKeys turns the modifiers back into
// flags before asking IsOpenerKey.
void TestKeyboardAccess::openerKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");
    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier) << true;
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
    // The keypad flag must not count: comparing the modifiers with Qt::AltModifier alone would
    // turn this row down.
    QTest::newRow("Alt+Down on the keypad") << int(Qt::Key_Down) << int(Qt::AltModifier | Qt::KeypadModifier)
                                            << true;
    QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << false;
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << int(Qt::ControlModifier) << false;
    // The two openers have opposite needs: F4 opens only without modifiers, while the down arrow
    // opens only with Alt.
    QTest::newRow("Alt+F4 closes windows") << int(Qt::Key_F4) << int(Qt::AltModifier) << false;
    QTest::newRow("Ctrl+F4") << int(Qt::Key_F4) << int(Qt::ControlModifier) << false;
    QTest::newRow("Alt+Up") << int(Qt::Key_Up) << int(Qt::AltModifier) << false;
}

void TestKeyboardAccess::openerKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    QCOMPARE(KeyboardAccess::IsOpenerKey(key, Qt::KeyboardModifiers(modifiers)), opens);
}

void TestKeyboardAccess::buttonOpensFromItsField()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    auto *button = new QToolButton(&window);
    // Set before OpenFromField, because the key text is expected to be added to the hint the
    // button already has.
    button->setToolTip(QStringLiteral("Entidades"));
    layout->addWidget(field);
    layout->addWidget(button);
    KeyboardAccess::OpenFromField(field, button);
    QCOMPARE(button->toolTip(), QStringLiteral("Entidades (F4 o Alt+Flecha abajo)"));

    // The count is cumulative: 1 after F4, 2 after Alt+Down, and it must stay at 2 for the keys
    // that follow. The window is not shown, as keyClick delivers to the widget it is given.
    QSignalSpy clicks(button, &QToolButton::clicked);
    QTest::keyClick(field, Qt::Key_F4);
    QCOMPARE(clicks.count(), 1);
    QTest::keyClick(field, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(clicks.count(), 2);
    // Other keys stay with the field.
    QTest::keyClicks(field, QStringLiteral("ab"));
    QTest::keyClick(field, Qt::Key_Down);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(field->text(), QStringLiteral("ab"));
    // A disabled button is not pressed, and the key does not reach the field either.
    button->setEnabled(false);
    QTest::keyClick(field, Qt::Key_F4);
    QCOMPARE(clicks.count(), 2);
    // A button that is gone leaves the field usable.
    delete button;
    // The field outlives the button, so the link between them must not use the freed pointer when
    // F4 arrives. The "c" typed next lands after "ab", which gives "abc".
    QTest::keyClick(field, Qt::Key_F4);
    QTest::keyClicks(field, QStringLiteral("c"));
    QCOMPARE(field->text(), QStringLiteral("abc"));
}

void TestKeyboardAccess::navigatorKeys()
{
    // The dataset and its source are declared before the window because locals are destroyed in
    // reverse order: the window takes the navigator with it while the source it points to still
    // exists.
    TClientDataSet ds;
    ds.SetData(sectionsPacket());
    TDataSource source(&ds);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    auto *grid = new QTableView(&window);
    auto *nav = new TZNavegador(&window);
    nav->SetDataSource(&source);
    layout->addWidget(field);
    layout->addWidget(grid);
    layout->addWidget(nav);
    // Without this the delete at the end would ask for confirmation, and this test sets up no
    // answer.
    nav->SetConfirmDelete(false);
    nav->EnableShortcuts(&window);
    // The expected texts are built from Hints(), which must keep the plain hint even after
    // EnableShortcuts has added the keys to the tooltips.
    QCOMPARE(nav->Button(nbInsert)->toolTip(), QStringLiteral("%1 (Ctrl+N)").arg(nav->Hints().at(nbInsert)));
    QCOMPARE(nav->Button(nbPost)->toolTip(),
             QStringLiteral("%1 (F10 o Ctrl+Intro)").arg(nav->Hints().at(nbPost)));
    QCOMPARE(nav->Button(nbFirst)->toolTip(), nav->Hints().at(nbFirst));
    // The accessible name stays the plain hint.
    QCOMPARE(nav->Button(nbInsert)->accessibleName(), nav->Hints().at(nbInsert));

    // Qt matches shortcuts and gives focus only in the active window, so the keys below would miss
    // their target if the test did not wait for activation.
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    QTest::keyClick(field, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(ds.State(), dsInsert);
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(ds.State(), dsBrowse);
    // Cancelling drops the record being inserted, so the count is back at the two of the packet.
    QCOMPARE(ds.RecordCount(), 2);

    QTest::keyClick(field, Qt::Key_N, Qt::ControlModifier);
    ds.FieldByName(QStringLiteral("RMT_REGI")).SetAsInteger(3);
    ds.FieldByName(QStringLiteral("NOM_REGI")).SetAsString(QStringLiteral("Sur"));
    QTest::keyClick(field, Qt::Key_F10);
    QCOMPARE(ds.State(), dsBrowse);
    QCOMPARE(ds.RecordCount(), 3);

    QTest::keyClick(field, Qt::Key_N, Qt::ControlModifier);
    // NOM_REGI is left without a value on purpose to keep the record short; the field is not
    // required here, so the post goes through.
    ds.FieldByName(QStringLiteral("RMT_REGI")).SetAsInteger(4);
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(ds.RecordCount(), 4);

    // Esc in a grid is the grid's: the record stays in insert.
    QTest::keyClick(field, Qt::Key_N, Qt::ControlModifier);
    // The dataset is untouched by this key; only the focus differs between this Esc and the one
    // sent to the field afterwards, which does cancel the insert.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(ds.State(), dsInsert);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(ds.State(), dsBrowse);

    // A key whose button cannot be used goes on to the field: Esc with
    // nothing to cancel is the field's, and no button is pressed.
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(ds.State(), dsBrowse);

    // Four records were posted or loaded by now, and one goes without a question because
    // confirmation is off.
    QTest::keyClick(field, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(ds.RecordCount(), 3);
}

QTEST_MAIN(TestKeyboardAccess)
#include "tst_keyboardaccess.moc"
