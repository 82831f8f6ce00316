// The date button and its calendar window: the text rules, the ways of
// closing the calendar, and the click on a real client dataset (which day
// the calendar opens at, when the chosen day reaches the field).

#include "controls/DateText.h"
#include "controls/PopupPlacement.h"
#include "controls/UDateInfo.h"
#include "controls/ZsFecha.h"
#include "data/DBClient.h"
#include "platform/Application.h"
#include "platform/SysUtils.h"

#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Tests how a button's stored text becomes the calendar's first day, how the calendar closes and
// where it appears, and when a chosen day reaches a dataset field. The calendar is modal and
// blocks the click that opens it, so a test first queues a timer-driven action through
// whenCalendarShows and only then clicks. The action runs inside the calendar's own event loop and
// has to close the window before the test can go on. The short date format is application-wide
// state that changes both parsing and expected texts, so init resets it before each test row.
void useDateFormat(const QString &format)
{
    TFormatSettings fs = FormatSettings();
    fs.ShortDateFormat = format;
    fs.DateSeparator = QLatin1Char('/');
    SetFormatSettings(fs);
}

// Runs `action` on the calendar window once it is up as the modal window.
// Gives up after a few seconds, so a calendar that never opens fails the
// test instead of hanging it.
void whenCalendarShows(std::function<void(TZeltaDate &)> action)
{
    // The counter lives behind a shared pointer because every copy of the polling function must
    // advance the same count.
    auto tries = std::make_shared<int>(0);
    // The function captures the pointer that holds it so that it can reschedule itself. That is a
    // reference cycle, and setting *poll to null on both ways out breaks it. The timer runs its
    // own copy, so clearing *poll does not destroy the code being executed.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, tries, poll] {
        if (auto *w = qobject_cast<TZeltaDate *>(QApplication::activeModalWidget())) {
            // The action must close the calendar, or the call that opened it would never return.
            action(*w);
            *poll = nullptr;
            return;
        }
        // 300 looks about 10 ms apart give roughly three seconds before the polling stops.
        if (++*tries < 300)
            QTimer::singleShot(10, *poll);
        else
            *poll = nullptr;
    };
    // Starts from the event loop instead of at once, so the caller has time to open the calendar
    // after this returns.
    QTimer::singleShot(0, *poll);
}

// Accepts the calendar on `day`, noting the day it opened at.
void acceptOn(QDate day, QDate *openedAt = nullptr)
{
    whenCalendarShows([day, openedAt](TZeltaDate &w) {
        // Read before setSelectedDate below, which would replace the opening day with the chosen
        // one. The target must still exist when the timer fires, after acceptOn has returned.
        if (openedAt)
            *openedAt = w.MnthClndrZelta->selectedDate();
        w.MnthClndrZelta->setSelectedDate(day);
        w.BtnAceptar->click();
    });
}

void cancelCalendar(QDate *openedAt = nullptr)
{
    whenCalendarShows([openedAt](TZeltaDate &w) {
        if (openedAt)
            *openedAt = w.MnthClndrZelta->selectedDate();
        w.BtnCerrar->click();
    });
}

// Builds two records for the button tests. Record 1 has a date in FEC_CONS and a text in RES_CREA
// that is no date; record 2 has a null date and an empty text.
DataPacket unionsPacket()
{
    DataPacket p;
    p.fields = {
        {QStringLiteral("RMT_SIND"), TFieldType::ftInteger, 0, true, false, true},
        {QStringLiteral("FEC_CONS"), TFieldType::ftDate, 0, false, false, false},
        {QStringLiteral("RES_CREA"), TFieldType::ftString, 20, false, false, false},
    };
    p.rows = {
        {Variant(1), Variant(QDate(2020, 3, 15)), Variant("no es fecha")},
        {Variant(2), Variant(), Variant("")},
    };
    return p;
}

// Collects the messages of reported exceptions while it is in scope. The handler it installs
// captures this object's address, so the object must not be copied or moved, and the destructor
// has to put the previous handler back before that address goes stale.
struct CaughtErrors {
    QStringList messages;
    TExceptionEvent previous;
    CaughtErrors() : previous(Application().OnException)
    {
        Application().OnException = [this](QObject *, const Exception &e) { messages << e.message(); };
    }
    ~CaughtErrors() { Application().OnException = previous; }
};

} // namespace

class TestDateButton : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row too, so a row that switches to month-first does not
    // affect the next one.
    void init() { useDateFormat(QStringLiteral("dd/mm/yyyy")); }
    void cleanupTestCase() { ResetFormatSettings(); }

    void initialText_data();
    void initialText();
    void startDate_data();
    void startDate();
    void writesField_data();
    void writesField();

    void calendarClosing_data();
    void calendarClosing();
    void calendarWindow();
    void popupPosition_data();
    void popupPosition();
    void calendarOpensBesideItsButton_data();
    void calendarOpensBesideItsButton();

    void opensAt_data();
    void opensAt();
    void clickWritesField_data();
    void clickWritesField();
    void withoutDataSourceKeepsFecha();
    void misnamedFieldIsReported();
};

// --- text rules ------------------------------------------------------------

void TestDateButton::initialText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The expected day is the fixed "today" of 14 February 2024 that initialText passes in, which
    // keeps these rows independent of the clock.
    QTest::newRow("empty: today") << "" << "14/02/2024";
    QTest::newRow("sentinel: today") << "Unknown" << "14/02/2024";
    QTest::newRow("a date stays") << "01/12/1999" << "01/12/1999";
    QTest::newRow("any other text stays") << "ayer" << "ayer";
    // 300 nines go in and 255 come out: long text is shortened, not replaced by today.
    QTest::newRow("cut at 255") << QString(300, QLatin1Char('9')) << QString(255, QLatin1Char('9'));
}

void TestDateButton::initialText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(CalendarInitialText(text, QDate(2024, 2, 14)), expected);
}

void TestDateButton::startDate_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    const QDate today(2024, 2, 14);
    QTest::newRow("day first") << "dd/mm/yyyy" << "05/11/2019" << QDate(2019, 11, 5);
    // The same text as the row above, 05/11/2019, is 5 November day-first and 11 May month-first,
    // so the pair proves that the current format decides.
    QTest::newRow("month first") << "mm/dd/yyyy" << "05/11/2019" << QDate(2019, 5, 11);
    QTest::newRow("not a date") << "dd/mm/yyyy" << "no es fecha" << today;
    // 31 February falls back to today instead of rolling over into March.
    QTest::newRow("impossible day") << "dd/mm/yyyy" << "31/02/2019" << today;
    QTest::newRow("empty") << "dd/mm/yyyy" << "" << today;
}

void TestDateButton::startDate()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    useDateFormat(format);
    QCOMPARE(CalendarStartDate(text, QDate(2024, 2, 14)), expected);
}

void TestDateButton::writesField_data()
{
    QTest::addColumn<bool>("autoEdit");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("writes");
    QTest::newRow("auto edit, browse") << true << int(dsBrowse) << true;
    QTest::newRow("auto edit, edit") << true << int(dsEdit) << true;
    QTest::newRow("no auto edit, browse") << false << int(dsBrowse) << false;
    // Without auto edit even a record already in edit state is left alone; of the states listed
    // here only insert lets the date through.
    QTest::newRow("no auto edit, edit") << false << int(dsEdit) << false;
    QTest::newRow("no auto edit, insert") << false << int(dsInsert) << true;
    QTest::newRow("no auto edit, closed") << false << int(dsInactive) << false;
}

void TestDateButton::writesField()
{
    QFETCH(bool, autoEdit);
    QFETCH(int, state);
    QFETCH(bool, writes);
    QCOMPARE(DateButtonWritesField(autoEdit, TDataSetState(state)), writes);
}

// --- the calendar window -----------------------------------------------------

void TestDateButton::calendarClosing_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Aceptar") << "dd/mm/yyyy" << "aceptar" << "20/03/2020";
    QTest::newRow("Aceptar, month-first format") << "mm/dd/yyyy" << "aceptar" << "03/20/2020";
    QTest::newRow("Enter on a day") << "dd/mm/yyyy" << "enter" << "20/03/2020";
    // Closing without accepting yields the word "Unknown", not the text that was passed in.
    QTest::newRow("X") << "dd/mm/yyyy" << "x" << "Unknown";
    QTest::newRow("Escape") << "dd/mm/yyyy" << "escape" << "Unknown";
}

void TestDateButton::calendarClosing()
{
    QFETCH(QString, format);
    QFETCH(QString, how);
    QFETCH(QString, expected);
    useDateFormat(format);
    TZeltaDate calendar;
    // Queued before GetDate, which blocks until the window closes. The same day is selected for
    // all ways of closing, so only the way of closing decides the result. Return is sent to the
    // table view inside the calendar widget, where a user picking a day would have the focus.
    whenCalendarShows([how](TZeltaDate &w) {
        w.MnthClndrZelta->setSelectedDate(QDate(2020, 3, 20));
        if (how == QLatin1String("aceptar"))
            w.BtnAceptar->click();
        else if (how == QLatin1String("x"))
            w.BtnCerrar->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            QTest::keyClick(w.MnthClndrZelta->findChild<QTableView *>(), Qt::Key_Return);
    });
    // The starting text is 1 March, different from both the chosen 20 March and "Unknown", so a
    // GetDate that left its argument unchanged would fail every row.
    QString date = FormatDateTime(FormatSettings().ShortDateFormat, QDate(2020, 3, 1));
    calendar.GetDate(date);
    QCOMPARE(date, expected);
}

void TestDateButton::calendarWindow()
{
    TZeltaDate calendar;
    QCOMPARE(calendar.windowTitle(), QStringLiteral("Zelta Calendario"));
    QVERIFY(calendar.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(calendar.BtnAceptar->isDefault());
    QCOMPARE(calendar.BtnAceptar->text(), QStringLiteral("&Aceptar"));
    QCOMPARE(calendar.MnthClndrZelta->objectName(), QStringLiteral("MnthClndrZelta"));
    QVERIFY(!calendar.MnthClndrZelta->accessibleName().isEmpty());
    QVERIFY(!calendar.BtnCerrar->accessibleName().isEmpty());
    // The window is clipped to rounded corners: a corner pixel is outside.
    QVERIFY(!calendar.mask().isEmpty());
    QVERIFY(!calendar.mask().contains(QPoint(0, 0)));
    // The middle of the 220 x 228 window, which must stay inside the mask.
    QVERIFY(calendar.mask().contains(QPoint(110, 114)));
}

void TestDateButton::popupPosition_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QPoint>("expected");
    // A 220 x 228 window on a screen whose free area is 0,0 1280 x 800.
    QTest::newRow("room below") << QRect(300, 200, 28, 28) << QPoint(300, 228);
    // The button ends at 728, and 728 + 228 = 956 is past 800, so the window goes above it at 700
    // - 228 = 472.
    QTest::newRow("no room below: above") << QRect(300, 700, 28, 28) << QPoint(300, 472);
    // The left edge is pulled back to 1280 - 220 = 1060 so that the whole width stays on the
    // screen.
    QTest::newRow("at the right edge") << QRect(1270, 200, 28, 28) << QPoint(1060, 228);
    QTest::newRow("left of the screen") << QRect(-10, 200, 28, 28) << QPoint(0, 228);
    // The button spans 150 to 710, leaving 90 pixels below and 150 above. Above wins, but 150 -
    // 228 is negative, so the top is held at 0 and the window overlaps the button.
    QTest::newRow("room neither below nor above: the larger side")
        << QRect(300, 150, 28, 560) << QPoint(300, 0);
    // 544 + 28 = 572 and 572 + 228 = 800: touching the lower limit still counts as fitting.
    QTest::newRow("exactly fits below") << QRect(300, 544, 28, 28) << QPoint(300, 572);
}

void TestDateButton::popupPosition()
{
    QFETCH(QRect, anchor);
    QFETCH(QPoint, expected);
    QCOMPARE(PopupPosition(anchor, QSize(220, 228), QRect(0, 0, 1280, 800)), expected);
}

void TestDateButton::calendarOpensBesideItsButton_data()
{
    QTest::addColumn<bool>("nearTheBottom");
    QTest::newRow("below the button") << false;
    QTest::newRow("above the button near the screen's bottom") << true;
}

// The calendar opens below its button (or above, without room below), not
// in the middle of the screen.
void TestDateButton::calendarOpensBesideItsButton()
{
    QFETCH(bool, nearTheBottom);
    QWidget form;
    TZsFecha button(&form);
    const QRect screen = form.screen()->availableGeometry();
    form.resize(300, 120);
    // In the low position the button's top is no more than about 80 pixels above the screen's
    // bottom, too little for the calendar's height; in the high position there is room below.
    form.move(screen.left() + 40, nearTheBottom ? screen.bottom() - 130 : screen.top() + 40);
    button.move(60, 50);
    form.show();
    // Global coordinates are only dependable once the window system has placed the form.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QRect calendarAt;
    whenCalendarShows([&calendarAt](TZeltaDate &w) {
        calendarAt = w.frameGeometry();
        w.BtnCerrar->click();
    });
    button.click();
    const QRect b(button.mapToGlobal(QPoint(0, 0)), button.size());
    // A rectangle that was never filled in is invalid, so a calendar that did not open fails here
    // and not in a confusing position comparison.
    QVERIFY(calendarAt.isValid());
    QCOMPARE(calendarAt.left(), b.left());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a button at 200 with
    // height 28 has bottom 227, and the calendar starts at 228.
    if (nearTheBottom)
        QCOMPARE(calendarAt.bottom() + 1, b.top());
    else
        QCOMPARE(calendarAt.top(), b.bottom() + 1);
    QVERIFY(screen.contains(calendarAt));
}

// --- the button on a dataset -------------------------------------------------

void TestDateButton::opensAt_data()
{
    QTest::addColumn<int>("recNo");      // 0: no data source
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("fecha");
    QTest::addColumn<QDate>("expected");
    const QDate today = QDate::currentDate();
    QTest::newRow("field with a date") << 1 << "FEC_CONS" << "" << QDate(2020, 3, 15);
    QTest::newRow("empty field") << 2 << "FEC_CONS" << "" << today;
    QTest::newRow("field text that is no date") << 1 << "RES_CREA" << "" << today;
    QTest::newRow("no source, last date chosen") << 0 << "" << "07/08/2015" << QDate(2015, 8, 7);
    // "Unknown" is what a cancelled calendar leaves in Fecha. It does not parse as a date, so the
    // next opening starts at today.
    QTest::newRow("no source, cancelled before") << 0 << "" << "Unknown" << today;
    QTest::newRow("no source, nothing yet") << 0 << "" << "" << today;
}

void TestDateButton::opensAt()
{
    QFETCH(int, recNo);
    QFETCH(QString, field);
    QFETCH(QString, fecha);
    QFETCH(QDate, expected);
    // The dataset, its source and the button are declared in this order so that they are destroyed
    // in reverse, the button before the objects it points to.
    TClientDataSet ds;
    ds.SetData(unionsPacket());
    TDataSource source(&ds);
    TZsFecha button;
    button.SetFecha(fecha);
    if (recNo > 0) {
        ds.SetRecNo(recNo);
        button.SetDataSource(&source);
        button.SetDatField(field);
    }
    QDate openedAt;
    cancelCalendar(&openedAt);
    button.Click();
    QCOMPARE(openedAt, expected);
    // Cancelling overwrites Fecha whatever it held before, including a valid date.
    QCOMPARE(button.Fecha(), QStringLiteral("Unknown"));
}

void TestDateButton::clickWritesField_data()
{
    QTest::addColumn<bool>("autoEdit");
    QTest::addColumn<QString>("start");     // browse, edit or insert
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("stateAfter");
    QTest::newRow("auto edit, browse: edits and writes") << true << "browse" << true << true << int(dsEdit);
    QTest::newRow("auto edit, edit") << true << "edit" << true << true << int(dsEdit);
    QTest::newRow("no auto edit, browse: untouched") << false << "browse" << true << false << int(dsBrowse);
    // Being in edit state is not enough without auto edit: the field keeps its value, and the
    // state stays edit.
    QTest::newRow("no auto edit, edit: untouched") << false << "edit" << true << false << int(dsEdit);
    QTest::newRow("no auto edit, insert: writes") << false << "insert" << true << true << int(dsInsert);
    // A cancelled calendar must not even switch the dataset to edit, so the state is still browse.
    QTest::newRow("cancelled: untouched") << true << "browse" << false << false << int(dsBrowse);
}

void TestDateButton::clickWritesField()
{
    QFETCH(bool, autoEdit);
    QFETCH(QString, start);
    QFETCH(bool, accept);
    QFETCH(bool, written);
    QFETCH(int, stateAfter);
    TClientDataSet ds;
    ds.SetData(unionsPacket());
    TDataSource source(&ds);
    source.SetAutoEdit(autoEdit);
    // Any other start text, here "browse", leaves the dataset as it was loaded.
    if (start == QLatin1String("edit"))
        ds.Edit();
    else if (start == QLatin1String("insert"))
        ds.Insert();
    TField &fec = ds.FieldByName(QStringLiteral("FEC_CONS"));
    // Taken after Edit or Insert, so it is the value of the record the click will act on; for an
    // insert that is the new record, not record 1.
    const Variant before = fec.Value();

    TZsFecha button;
    button.SetDataSource(&source);
    button.SetDatField(QStringLiteral("FEC_CONS"));
    QString fechaInOnClick;
    button.OnClick = [&](QObject *sender) {
        // A failing QCOMPARE returns only from this lambda. The test is still marked as failed,
        // and fechaInOnClick then stays empty.
        QCOMPARE(sender, &button);
        fechaInOnClick = button.Fecha();
    };
    if (accept)
        acceptOn(QDate(2021, 6, 30));
    else
        cancelCalendar();
    button.Click();

    const QString expected = accept ? QStringLiteral("30/06/2021") : QStringLiteral("Unknown");
    QCOMPARE(button.Fecha(), expected);
    QCOMPARE(fechaInOnClick, expected);   // the owner's click runs last
    QCOMPARE(int(ds.State()), stateAfter);
    // The field is compared as a date, independent of the display format, while Fecha above is
    // compared as text.
    if (written)
        QCOMPARE(fec.AsDateTime().date(), QDate(2021, 6, 30));
    else
        QVERIFY(fec.Value() == before);
}

void TestDateButton::withoutDataSourceKeepsFecha()
{
    TZsFecha button;
    QVERIFY(!button.icon().isNull());
    QVERIFY(button.autoRaise());
    QCOMPARE(button.sizeHint(), QSize(28, 28));
    int clicks = 0;
    button.OnClick = [&](QObject *) { ++clicks; };
    acceptOn(QDate(2022, 1, 9));
    // keyClick sends press and release; a Qt button fires on the release of Space.
    QTest::keyClick(&button, Qt::Key_Space);   // the keyboard presses it too
    QCOMPARE(button.Fecha(), QStringLiteral("09/01/2022"));
    QCOMPARE(clicks, 1);
    // The next opening starts at the last date chosen.
    QDate openedAt;
    cancelCalendar(&openedAt);
    button.Click();
    // Fecha still held "09/01/2022" from the first click and was read back day-first as 9 January.
    QCOMPARE(openedAt, QDate(2022, 1, 9));
    QCOMPARE(button.Fecha(), QStringLiteral("Unknown"));
    // OnClick also runs after a cancelled calendar, so the second opening counts too.
    QCOMPARE(clicks, 2);
}

void TestDateButton::misnamedFieldIsReported()
{
    // Declared first so that the handler is in place before the click and is restored only after
    // the button is gone.
    CaughtErrors errors;
    TClientDataSet ds;
    ds.SetName(QStringLiteral("QryBpSindi"));
    ds.SetData(unionsPacket());
    TDataSource source(&ds);
    TZsFecha button;
    button.SetDataSource(&source);
    button.SetDatField(QStringLiteral("FEC_NADA"));
    bool opened = false;
    // Expected not to run. If the calendar did open, rejecting it lets the test fail on the flag
    // instead of blocking.
    whenCalendarShows([&opened](TZeltaDate &w) {
        opened = true;
        w.reject();
    });
    // The error goes to the application's handler and not to this caller, so the click returns
    // normally.
    button.click();
    QCOMPARE(errors.messages.size(), 1);
    QVERIFY2(errors.messages.first().contains(QStringLiteral("FEC_NADA")), qPrintable(errors.messages.first()));
    // Runs the event loop for a few polling rounds, so a calendar opening late would still be
    // noticed.
    QTest::qWait(50);
    QVERIFY(!opened);
    // The wrong field name is reported without the dataset having entered edit state.
    QCOMPARE(ds.State(), dsBrowse);
}

QTEST_MAIN(TestDateButton)
#include "tst_datebutton.moc"
