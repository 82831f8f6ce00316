// The code boxes: the item/code mapping, the plain combo and list boxes, and
// the data-aware combo on a real client dataset (showing and writing the
// record, keys, Escape, the read-only state, refused edits, leaving the
// control with a value the field rejects, the copy painter).

#include "controls/CodeList.h"
#include "controls/Zdbcmcod.h"
#include "controls/ZsCmCod.h"
#include "controls/ZsLsCod.h"
#include "data/DBClient.h"
#include "platform/Application.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QStringList kItems = {QStringLiteral("Alta"), QStringLiteral("Media"), QStringLiteral("Baja")};
// Goes with kItems by position: "Media" is at index 1 and its code is "1".
const QStringList kCodes = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};

// Notes with a priority code (text) and a number (integer).
DataPacket notesPacket()
{
    // The PRI_ALER values cover the cases of the mapping: a listed code, "7" which is not in
    // kCodes, a null, and the code "0" at index 0, which must not be taken for no selection.
    DataPacket p;
    p.fields = {
        {QStringLiteral("RMT_NOTA"), TFieldType::ftInteger, 0, true, false, true},
        {QStringLiteral("PRI_ALER"), TFieldType::ftString, 1, false, false, false},
        {QStringLiteral("NUM_VECE"), TFieldType::ftInteger, 0, false, false, false},
    };
    p.rows = {
        {Variant(1), Variant("1"), Variant(1)},
        {Variant(2), Variant("7"), Variant()},
        {Variant(3), Variant(), Variant(2)},
        {Variant(4), Variant("0"), Variant(1)},
    };
    return p;
}

// Records what reaches the application's exception event while it lives.
struct CaughtErrors {
    // Lets a test count the errors and read their text, or check that there were none.
    QStringList messages;
    TExceptionEvent previous;
    CaughtErrors() : previous(Application().OnException)
    {
        // The handler holds a pointer to this object, so the object must stay where it was made
        // until its destructor puts the previous handler back.
        Application().OnException = [this](QObject *, const Exception &e) { messages << e.message(); };
    }
    ~CaughtErrors() { Application().OnException = previous; }
};

// A window with the data-aware combo bound to PRI_ALER and a second control
// to move the focus to.
struct CodeBoxFixture {
    // The order of the members matters: they are destroyed from the last to the first, so the
    // window goes with its combo while the source and the dataset still exist.
    TClientDataSet ds;
    TDataSource source{&ds};
    QWidget window;
    // Both controls belong to window, which deletes them.
    TDBCmbCodigoBox *box;
    QLineEdit *other;

    explicit CodeBoxFixture(TComboBoxStyle style = csDropDownList, const QString &field = QStringLiteral("PRI_ALER"))
    {
        ds.SetName(QStringLiteral("QryNotas"));
        ds.SetData(notesPacket());
        auto *layout = new QVBoxLayout(&window);
        box = new TDBCmbCodigoBox(&window);
        box->setObjectName(QStringLiteral("DBCmbPrioridad"));
        other = new QLineEdit(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        // Style, items and codes are in place before the box is bound, so that the first record
        // shown can already be matched to an item.
        box->SetStyle(style);
        box->SetItems(kItems);
        box->SetCodigos(kCodes);
        box->SetDataSource(&source);
        box->SetDataField(field);
    }

    // The value in the dataset, not what the box shows: the two differ between a choice and its
    // writing.
    QString stored() const { return ds.FieldByName(QStringLiteral("PRI_ALER")).AsString(); }

    // The tests that move the focus or open the list by hand need an active window; the others
    // send their keys without showing it.
    void showActive()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
};

} // namespace

// A slot ending in _data gives the rows for the test of the same name, which runs once for each of
// them.
class TestCodeBoxes : public QObject {
    Q_OBJECT

private slots:
    void codeMapping_data();
    void codeMapping();
    void plainBoxesCarryCodes();

    void showsRecord_data();
    void showsRecord();
    void followsTheCursorAndClosing();
    void choosingAnItemWritesItsCodeOnPost();
    void openingTheListStartsEditing();
    void emptySelectionStoresEmptyText();
    void assigningListsRereadsRecord();
    void sortedKeepsItemsWithCodes();
    void escapeRestoresRecord_data();
    void escapeRestoresRecord();
    void refusedWhenDatasetCannotBeEdited_data();
    void refusedWhenDatasetCannotBeEdited();
    void editPartReadOnlyUnlessEditing();
    void charactersTheFieldRefuses();
    void leavingWithBadValueReturnsFocus();
    void simpleStyleInsideFixingContainer();
    void containersFindTheDataLink();
    void copyPainterShowsItemOfCode();
};

// --- mapping and plain boxes ---------------------------------------------------

void TestCodeBoxes::codeMapping_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("index");
    QTest::newRow("first") << "0" << 0;
    QTest::newRow("last") << "2" << 2;
    QTest::newRow("not listed") << "9" << -1;
    QTest::newRow("empty is no selection") << "" << -1;
    // The comparison is exact, so a code stored with a leading blank does not match.
    QTest::newRow("no trimming") << " 1" << -1;
}

void TestCodeBoxes::codeMapping()
{
    QFETCH(QString, code);
    QFETCH(int, index);
    // Goes there and back: "2" gives index 2 and again "2", while "9" gives -1, and from there the
    // empty text.
    QCOMPARE(IndexOfCode(kCodes, code), index);
    // The reverse: code of the index, empty for no selection.
    QCOMPARE(CodeAt(kCodes, index), index < 0 ? QString() : code);
}

void TestCodeBoxes::plainBoxesCarryCodes()
{
    TZsCmbCodigo cmb;
    QStringList codes = {QStringLiteral("10"), QStringLiteral("20")};
    cmb.SetCodigos(codes);
    codes[0] = QStringLiteral("changed");   // assigning copied the lines
    cmb.SetItems({QStringLiteral("Norte"), QStringLiteral("Sur")});
    cmb.setCurrentIndex(1);
    QCOMPARE(cmb.CodigoSeleccionado(), QStringLiteral("20"));
    cmb.SeleccionarCodigo(QStringLiteral("10"));
    QCOMPARE(cmb.currentText(), QStringLiteral("Norte"));
    // A code that is not listed clears the selection instead of keeping the previous item, Norte.
    cmb.SeleccionarCodigo(QStringLiteral("99"));
    QCOMPARE(cmb.currentIndex(), -1);
    QCOMPARE(cmb.CodigoSeleccionado(), QString());
    // The lists are not kept in step: an item without a code has an empty code.
    cmb.addItem(QStringLiteral("Centro"));
    // Three items but two codes: index 2 lies past the end of the codes.
    cmb.setCurrentIndex(2);
    QCOMPARE(cmb.CodigoSeleccionado(), QString());

    TZsListCodigo list;
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    list.SetItems({QStringLiteral("COD_EMPL"), QStringLiteral("NOM_EMPL"), QStringLiteral("APE_EMPL")});
    // Codigos() gives access to the box's own list, so the codes are added in place.
    list.Codigos() << QStringLiteral("c1") << QStringLiteral("c2") << QStringLiteral("c3");
    // Selected from the last to the first, to show that the codes come back in item order, c1
    // before c3.
    list.item(2)->setSelected(true);
    list.item(0)->setSelected(true);
    QCOMPARE(list.CodigosSeleccionados(), QStringList({QStringLiteral("c1"), QStringLiteral("c3")}));
}

// --- the data-aware combo ----------------------------------------------------

void TestCodeBoxes::showsRecord_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    // Four records in two styles make eight cases. The style travels as an int and is turned back
    // into its type in the test.
    for (int style : {int(csDropDownList), int(csDropDown)}) {
        const QByteArray s = style == csDropDown ? "drop-down: " : "list: ";
        QTest::newRow(s + "code 1 shows Media") << style << 1 << 1 << "Media";
        QTest::newRow(s + "code not listed shows nothing") << style << 2 << -1 << "";
        QTest::newRow(s + "null shows nothing") << style << 3 << -1 << "";
        QTest::newRow(s + "code 0 shows Alta") << style << 4 << 0 << "Alta";
    }
}

void TestCodeBoxes::showsRecord()
{
    QFETCH(int, style);
    QFETCH(int, recNo);
    QFETCH(int, index);
    QFETCH(QString, text);
    CodeBoxFixture f{TComboBoxStyle(style)};
    // Records are counted from one: record 2 holds the code "7", which has no item.
    f.ds.SetRecNo(recNo);
    QCOMPARE(f.box->currentIndex(), index);
    QCOMPARE(f.box->currentText(), text);
}

void TestCodeBoxes::followsTheCursorAndClosing()
{
    CodeBoxFixture f;
    QCOMPARE(f.box->currentText(), QStringLiteral("Media"));
    // The last record has the code "0", hence Alta.
    f.ds.Last();
    QCOMPARE(f.box->currentText(), QStringLiteral("Alta"));
    // Without an open dataset there is no record to show, so the selection is cleared. SetData
    // opens it again on the first record, whose code is "1".
    f.ds.Close();
    QCOMPARE(f.box->currentIndex(), -1);
    f.ds.SetData(notesPacket());
    QCOMPARE(f.box->currentText(), QStringLiteral("Media"));
}

void TestCodeBoxes::choosingAnItemWritesItsCodeOnPost()
{
    CodeBoxFixture f;
    // From Media, at index 1, the key goes to Baja at index 2, and the change puts the dataset in
    // edit state.
    QTest::keyClick(f.box, Qt::Key_Down);
    QCOMPARE(f.box->currentText(), QStringLiteral("Baja"));
    QCOMPARE(f.ds.State(), dsEdit);
    // Nothing is written before the record is posted.
    QCOMPARE(f.stored(), QStringLiteral("1"));
    // Posting makes the box hand over its pending choice: the field goes from "1" to "2".
    f.ds.Post();
    QCOMPARE(f.stored(), QStringLiteral("2"));
    QCOMPARE(f.box->currentText(), QStringLiteral("Baja"));
}

void TestCodeBoxes::openingTheListStartsEditing()
{
    CodeBoxFixture f;
    f.showActive();
    int dropped = 0;
    f.box->OnDropDown = [&](QObject *) { ++dropped; };
    f.box->showPopup();
    // Opening the list is enough to start editing, before an item is chosen.
    QCOMPARE(f.ds.State(), dsEdit);
    QCOMPARE(dropped, 1);
    QAbstractItemView *view = f.box->view();
    // Waited for, as the list can appear and close some time after the call or the click.
    QTRY_VERIFY(view->isVisible());
    // Row 0 is Alta, whose code "0" ends up in the record.
    const QRect r = view->visualRect(view->model()->index(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(f.box->currentText(), QStringLiteral("Alta"));
    f.ds.Post();
    QCOMPARE(f.stored(), QStringLiteral("0"));
}

void TestCodeBoxes::emptySelectionStoresEmptyText()
{
    // A record whose code is not listed shows nothing; once the box is
    // edited, posting stores the empty text of "nothing selected".
    CodeBoxFixture f{csDropDown};
    f.ds.SetRecNo(2);
    QCOMPARE(f.box->currentText(), QString());
    // The typed text matches no item, so the index stays at -1 and its code is empty: the "7" of
    // the record is replaced by an empty text.
    QTest::keyClicks(f.box, QStringLiteral("Urgente"));
    QCOMPARE(f.ds.State(), dsEdit);
    f.ds.Post();
    QCOMPARE(f.stored(), QString());
}

void TestCodeBoxes::assigningListsRereadsRecord()
{
    CodeBoxFixture f;
    // The record still holds "1", which is now the code at index 0, so the box moves from Media to
    // Alta without the record having changed.
    f.box->SetCodigos({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")});
    QCOMPARE(f.box->currentText(), QStringLiteral("Alta"));
    f.box->SetItems({QStringLiteral("Urgente"), QStringLiteral("Normal"), QStringLiteral("Baja")});
    QCOMPARE(f.box->currentText(), QStringLiteral("Urgente"));
    // The code "1" is no longer listed, so the items stay but none is selected.
    f.box->SetCodigos({QStringLiteral("5")});
    QCOMPARE(f.box->currentIndex(), -1);
}

void TestCodeBoxes::sortedKeepsItemsWithCodes()
{
    CodeBoxFixture f;
    f.box->SetSorted(true);
    f.box->SetItems({QStringLiteral("Media"), QStringLiteral("Alta"), QStringLiteral("Baja")});
    // Codes are given in the order the items were assigned, not in the sorted one. The pairs
    // Media/1, Alta/0 and Baja/2 are kept while sorting, which leaves the codes as 0, 2, 1.
    f.box->SetCodigos({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2")});
    QCOMPARE(f.box->Items(), QStringList({QStringLiteral("Alta"), QStringLiteral("Baja"), QStringLiteral("Media")}));
    QCOMPARE(f.box->Codigos(), QStringList({QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("1")}));
    QCOMPARE(f.box->currentText(), QStringLiteral("Media"));
}

void TestCodeBoxes::escapeRestoresRecord_data()
{
    QTest::addColumn<int>("style");
    QTest::newRow("list") << int(csDropDownList);
    QTest::newRow("drop-down") << int(csDropDown);
}

void TestCodeBoxes::escapeRestoresRecord()
{
    QFETCH(int, style);
    CodeBoxFixture f{TComboBoxStyle(style)};
    // The two styles change in different ways: the one with an edit part by typing over the
    // selected text, the other by an arrow key.
    if (style == csDropDown) {
        f.box->lineEdit()->selectAll();
        QTest::keyClicks(f.box, QStringLiteral("Ba"));
    } else {
        QTest::keyClick(f.box, Qt::Key_Down);
    }
    QVERIFY(f.box->currentText() != QStringLiteral("Media"));
    // The link's modified flag is what says that the box has something to write.
    QVERIFY(f.box->ControlDataLink()->IsModified());
    QTest::keyClick(f.box, Qt::Key_Escape);
    QCOMPARE(f.box->currentText(), QStringLiteral("Media"));
    QVERIFY(!f.box->ControlDataLink()->IsModified());
    if (style == csDropDown)
        QCOMPARE(f.box->lineEdit()->selectedText(), QStringLiteral("Media"));
    // Posting after Escape must not write the abandoned choice: the code is still "1".
    f.ds.Post();
    QCOMPARE(f.stored(), QStringLiteral("1"));
}

void TestCodeBoxes::refusedWhenDatasetCannotBeEdited_data()
{
    // Four separate places can forbid the edit: the source, the dataset, the control and the
    // field. The box has to refuse in the same way for each.
    QTest::addColumn<QString>("why");
    QTest::newRow("source does not edit by itself") << "autoedit";
    QTest::newRow("dataset read-only") << "dataset";
    QTest::newRow("control read-only") << "control";
    QTest::newRow("field read-only") << "field";
}

void TestCodeBoxes::refusedWhenDatasetCannotBeEdited()
{
    QFETCH(QString, why);
    // Declared before the fixture and so destroyed after it: errors raised while the controls are
    // taken down are still caught.
    CaughtErrors errors;
    CodeBoxFixture f;
    if (why == QLatin1String("autoedit"))
        f.source.SetAutoEdit(false);
    else if (why == QLatin1String("dataset"))
        f.ds.SetReadOnly(true);
    else if (why == QLatin1String("control"))
        f.box->SetReadOnly(true);
    else
        f.ds.FieldByName(QStringLiteral("PRI_ALER")).SetReadOnly(true);

    // Arrows are ignored.
    QTest::keyClick(f.box, Qt::Key_Down);
    QTest::keyClick(f.box, Qt::Key_Up);
    QCOMPARE(f.box->currentText(), QStringLiteral("Media"));
    // A choice by other means (typing a letter) does not take either.
    QTest::keyClick(f.box, Qt::Key_B);
    QCOMPARE(f.box->currentText(), QStringLiteral("Media"));
    // Nor a choice in the dropped list.
    f.box->showPopup();
    QAbstractItemView *view = f.box->view();
    // The list does open; it is the choice made in it that has no effect.
    QTRY_VERIFY(view->isVisible());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 0)).center());
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(f.box->currentText(), QStringLiteral("Media"));
    // The refusal is silent: the dataset has not left browse state, the code is the same and no
    // exception reached the application.
    QCOMPARE(f.ds.State(), dsBrowse);
    QCOMPARE(f.stored(), QStringLiteral("1"));
    QCOMPARE(errors.messages, QStringList());
}

void TestCodeBoxes::editPartReadOnlyUnlessEditing()
{
    CodeBoxFixture f{csDropDown};
    // In browse state the edit part is read-only, and it follows the dataset when Edit and Cancel
    // are called from outside.
    QVERIFY(f.box->lineEdit()->isReadOnly());
    f.ds.Edit();
    QVERIFY(!f.box->lineEdit()->isReadOnly());
    f.ds.Cancel();
    QVERIFY(f.box->lineEdit()->isReadOnly());
    // Typing starts editing, and the typed text arrives.
    f.box->lineEdit()->clear();
    QTest::keyClicks(f.box, QStringLiteral("Alta"));
    QCOMPARE(f.ds.State(), dsEdit);
    QCOMPARE(f.box->currentText(), QStringLiteral("Alta"));
    f.ds.Post();
    // The typed text is the item at index 0, so its code is stored and not the word.
    QCOMPARE(f.stored(), QStringLiteral("0"));
}

void TestCodeBoxes::charactersTheFieldRefuses()
{
    CodeBoxFixture f{csDropDown, QStringLiteral("NUM_VECE")};
    // Here each code equals its item's text, so what is typed is also what the field receives.
    f.box->SetItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("12")});
    f.box->SetCodigos({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("12")});
    QCOMPARE(f.box->currentText(), QStringLiteral("1"));
    // Leaves the cursor after the "1" with nothing selected, so that typing 2 gives "12" and does
    // not replace the text.
    f.box->lineEdit()->end(false);
    QTest::keyClick(f.box, Qt::Key_A);   // not a digit: refused, editing does not start
    QCOMPARE(f.ds.State(), dsBrowse);
    QCOMPARE(f.box->currentText(), QStringLiteral("1"));
    QTest::keyClick(f.box, Qt::Key_2);
    QCOMPARE(f.ds.State(), dsEdit);
    QCOMPARE(f.box->currentText(), QStringLiteral("12"));
    f.ds.Post();
    // "12" is one of the items, and its code fits the integer field.
    QCOMPARE(f.ds.FieldByName(QStringLiteral("NUM_VECE")).AsInteger(), 12);
}

void TestCodeBoxes::leavingWithBadValueReturnsFocus()
{
    CaughtErrors errors;
    CodeBoxFixture f{csDropDownList, QStringLiteral("NUM_VECE")};
    f.box->SetItems({QStringLiteral("Una vez"), QStringLiteral("Nunca")});
    // "x" cannot be turned into a number: choosing Nunca gives a value that the NUM_VECE field
    // must reject.
    f.box->SetCodigos({QStringLiteral("1"), QStringLiteral("x")});
    f.showActive();
    f.box->setFocus();
    QTRY_VERIFY(f.box->hasFocus());
    QTest::keyClick(f.box, Qt::Key_Down);
    QCOMPARE(f.box->currentText(), QStringLiteral("Nunca"));
    // Leaving the box is what makes it write its value; no Post is called in this test.
    f.other->setFocus();
    // The code does not fit the integer field: the focus comes back and the
    // error reaches the application's handler.
    QTRY_COMPARE(errors.messages.size(), 1);
    QTRY_VERIFY(f.box->hasFocus());
    // The rejected value changed nothing in the field, and the dataset stays in edit state so the
    // user can correct it.
    QCOMPARE(f.ds.FieldByName(QStringLiteral("NUM_VECE")).AsInteger(), 1);
    QCOMPARE(f.ds.State(), dsEdit);
    // A value that fits is written when leaving, before any post.
    QTest::keyClick(f.box, Qt::Key_Up);
    // Back on Una vez the code is "1", which fits, so this time the focus may leave.
    f.other->setFocus();
    QTRY_VERIFY(f.other->hasFocus());
    // Still the one error from before: the second attempt raised none.
    QCOMPARE(errors.messages.size(), 1);
    QCOMPARE(f.ds.FieldByName(QStringLiteral("NUM_VECE")).AsInteger(), 1);
    // The value has been handed over on leaving, so nothing is pending for a later post.
    QVERIFY(!f.box->ControlDataLink()->IsModified());
}

namespace {
// A container that shows one record many times over.
class ReplicatingPanel : public QWidget, public IDataSourceFixingContainer {};
} // namespace

void TestCodeBoxes::simpleStyleInsideFixingContainer()
{
    ReplicatingPanel panel;
    auto *inside = new TDBCmbCodigoBox(&panel);
    // The macro checks the type of the exception but gives no access to it, so the call is
    // repeated below to compare the message.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, inside->SetStyle(csSimple));
    try {
        inside->SetStyle(csSimple);
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.message(), QStringLiteral("Valor no asignado"));
    }
    // The refused style leaves the previous one in place.
    QCOMPARE(inside->Style(), csDropDown);
    inside->SetStyle(csDropDownList);   // other styles are fine there
    QCOMPARE(inside->Style(), csDropDownList);

    // Without such a container around it, the same style is accepted.
    TDBCmbCodigoBox outside;
    outside.SetStyle(csSimple);
    QCOMPARE(outside.Style(), csSimple);
}

void TestCodeBoxes::containersFindTheDataLink()
{
    CodeBoxFixture f;
    TFieldDataLink *link = FindControlDataLink(f.box);
    QVERIFY(link);
    // Addresses are compared: the link must lead to the fixture's own source and field, not to
    // equal ones.
    QCOMPARE(link->DataSource(), &f.source);
    QCOMPARE(link->Field(), &f.ds.FieldByName(QStringLiteral("PRI_ALER")));
    // A plain line edit is not bound to data, which is answered with null and not with an error.
    QCOMPARE(FindControlDataLink(f.other), nullptr);
}

void TestCodeBoxes::copyPainterShowsItemOfCode()
{
    CodeBoxFixture f;
    f.window.resize(200, 80);
    QImage image(200, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The hidden combo used for painting does not exist until the first copy is painted.
    QVERIFY(!f.box->PaintControl().HandleAllocated());
    f.box->PaintCopy(painter, QPoint(0, 0), QStringLiteral("2"));
    QComboBox *proxy = f.box->PaintControl().Handle();
    // It holds just the item to be drawn: code "2" leaves Baja alone in it, and the unlisted "9"
    // further down leaves it empty.
    QCOMPARE(proxy->count(), 1);
    QCOMPARE(proxy->currentText(), QStringLiteral("Baja"));
    QVERIFY(!proxy->isVisible());
    f.box->PaintCopy(painter, QPoint(0, 0), QStringLiteral("9"));
    QCOMPARE(proxy->count(), 0);
    painter.end();
    // The live control is untouched by painting copies.
    QCOMPARE(f.box->currentText(), QStringLiteral("Media"));
    // A new font discards the painting combo, so the next copy has to create it again and does not
    // keep the old font.
    QFont bigger = f.box->font();
    bigger.setPointSize(bigger.pointSize() + 4);
    f.box->setFont(bigger);
    QVERIFY(!f.box->PaintControl().HandleAllocated());
}

QTEST_MAIN(TestCodeBoxes)
#include "tst_codeboxes.moc"
