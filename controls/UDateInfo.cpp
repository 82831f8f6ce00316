/*
 * Runs one modal round of choosing a day. GetDate keeps the caller's text in FFechaInicial and
 * blocks in exec(); showing the window triggers showEvent, which turns that text into the selected
 * day and places the window. Closing it ends exec(), and GetDate converts the outcome and the
 * selected day back into text. The window has no frame, so it paints its own background and cuts
 * its rounded outline with a mask. The calendar inside keeps Qt's behaviour and changes the
 * colours and the days outside the month shown.
 */
#include "controls/UDateInfo.h"

#include "controls/DateText.h"
#include "controls/PopupPlacement.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTextCharFormat>
#include <QWindow>

namespace {
// The child widgets sit at fixed coordinates that fit this size: the calendar spans 8 to 212 of
// the 220, leaving 8 on each side. A change here means moving them too.
constexpr int kWidth = 220;
constexpr int kHeight = 228;
const QColor kTitleBackground(47, 125, 187);
const QColor kNeighbourDays(192, 192, 192);
} // namespace

// ---------------------------------------------------------------------------
// TZeltaMonthCalendar
// ---------------------------------------------------------------------------
TZeltaMonthCalendar::TZeltaMonthCalendar(QWidget *parent) : QCalendarWidget(parent)
{
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The suite speaks Spanish; one letter per day fits the bold font.
    setLocale(QLocale(QLocale::Spanish, QLocale::Colombia));
    setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    setGridVisible(false);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    // Own colours instead of the desktop's: window background, white month,
    // window text, a blue title with white text.
    QPalette pal = palette();
    const QPalette system = QGuiApplication::palette();
    pal.setColor(QPalette::Window, system.color(QPalette::Base));
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, Qt::white);
    pal.setColor(QPalette::Text, system.color(QPalette::Text));
    pal.setColor(QPalette::WindowText, system.color(QPalette::Text));
    setPalette(pal);
    // The selectors name QCalendarWidget's internal widgets, which are not public API. If a Qt
    // release names them otherwise, the rules match nothing and the bar keeps its default look.
    setStyleSheet(QStringLiteral("#qt_calendar_navigationbar { background-color: rgb(%1, %2, %3); }"
                                 "#qt_calendar_navigationbar QToolButton { color: white; }"
                                 "#qt_calendar_navigationbar QSpinBox { color: white; background: transparent; }")
                      .arg(kTitleBackground.red())
                      .arg(kTitleBackground.green())
                      .arg(kTitleBackground.blue()));
    setAccessibleName(tr("Calendario"));
}

void TZeltaMonthCalendar::paintCell(QPainter *painter, const QRect &rect, QDate date) const
{
    if (date.month() == monthShown() && date.year() == yearShown()) {
        QCalendarWidget::paintCell(painter, rect, date);
        return;
    }
    // These days skip the base painting, so they show no selection highlight. Saving and restoring
    // keeps the silver pen from reaching cells drawn later with the same painter.
    painter->save();
    painter->fillRect(rect, Qt::white);
    painter->setPen(kNeighbourDays);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}

// ---------------------------------------------------------------------------
// TZeltaDate
// ---------------------------------------------------------------------------
TZeltaDate::TZeltaDate(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ZeltaDate"));
    setWindowTitle(QStringLiteral("Zelta Calendario"));
    setAccessibleName(QStringLiteral("Zelta Calendario"));
    setModal(true);
    setFixedSize(kWidth, kHeight);

    BtnCerrar = new QPushButton(QStringLiteral("X"), this);
    BtnCerrar->setObjectName(QStringLiteral("BtnCerrar"));
    BtnCerrar->setAccessibleName(tr("Cerrar"));
    // Push buttons in a dialog are auto-default, so a focused X would take Enter for itself;
    // without that, Enter still means Aceptar.
    BtnCerrar->setAutoDefault(false);
    QFont arial(QStringLiteral("Arial"));
    arial.setBold(true);
    BtnCerrar->setFont(arial);
    BtnCerrar->setGeometry(kWidth - 17 - 6, 6, 17, 17);
    connect(BtnCerrar, &QPushButton::clicked, this, &QDialog::reject);

    MnthClndrZelta = new TZeltaMonthCalendar(this);
    MnthClndrZelta->setObjectName(QStringLiteral("MnthClndrZelta"));
    MnthClndrZelta->setGeometry(8, 31, 204, 158);
    // The calendar's own parts, named for a screen reader.
    const std::pair<const char *, const char *> partes[] = {{"qt_calendar_calendarview", "Días del mes"},
                                                            {"qt_calendar_prevmonth", "Mes anterior"},
                                                            {"qt_calendar_nextmonth", "Mes siguiente"}};
    for (const auto &[parte, nombre] : partes)
        if (auto *w = MnthClndrZelta->findChild<QWidget *>(QLatin1String(parte)))
            w->setAccessibleName(QString::fromUtf8(nombre));
    // A double click (or Enter) on a day presses "&Aceptar".
    connect(MnthClndrZelta, &QCalendarWidget::activated, this, [this](QDate) { BtnAceptar->click(); });

    // Created after the connection above, which works because the lambda reads BtnAceptar when a
    // day is activated, not when it connects.
    BtnAceptar = new QPushButton(tr("&Aceptar"), this);
    BtnAceptar->setObjectName(QStringLiteral("BtnAceptar"));
    BtnAceptar->setAccessibleName(tr("Aceptar"));
    BtnAceptar->setDefault(true);
    BtnAceptar->setGeometry(72, 196, 76, 25);
    connect(BtnAceptar, &QPushButton::clicked, this, &QDialog::accept);

    setTabOrder(MnthClndrZelta, BtnAceptar);
    setTabOrder(BtnAceptar, BtnCerrar);
    ClipRounded(kWidth / 10.0, kHeight / 10.0);
}

// The arguments are the full width and height of the corner ellipse, hence the halving: 17 gives a
// radius of 8.5. The mask follows the current size, so a resized window would need a new call.
void TZeltaDate::ClipRounded(qreal cornerWidth, qreal cornerHeight)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), cornerWidth / 2, cornerHeight / 2);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void TZeltaDate::GetDate(QString &date)
{
    // Must be set before exec(), because showEvent reads it while exec() is showing the window.
    FFechaInicial = date.left(255);
    const bool accepted = exec() == QDialog::Accepted;
    date = CalendarResultText(accepted, MnthClndrZelta->selectedDate());
}

void TZeltaDate::showEvent(QShowEvent *event)
{
    ClipRounded(17, 17);
    MnthClndrZelta->setSelectedDate(CalendarStartDate(FFechaInicial));
    MnthClndrZelta->setFocus(Qt::OtherFocusReason);
    QWidget *anchor = FAnchor && FAnchor->isVisible() ? FAnchor.data() : nullptr;
    if (anchor) {
        const QRect global(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        // Null when the anchor's centre lies off every screen, as with a form dragged partly
        // outside; the anchor's own screen serves then.
        QScreen *s = QGuiApplication::screenAt(global.center());
        if (!s)
            s = anchor->screen();
        if (s) {
            if (windowHandle())
                windowHandle()->setScreen(s);
            move(PopupPosition(global, size(), s->availableGeometry()));
        }
    } else if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // With a free area of 1920 by 1040 at the origin, its centre (959, 519) less the window's
        // (109, 113) gives a top left corner of (850, 406).
        move(s->availableGeometry().center() - rect().center());
    }
    // QDialog positions a dialog itself unless it has been moved already, so move() has to come
    // before this call for the chosen place to hold.
    QDialog::showEvent(event);
}

void TZeltaDate::paintEvent(QPaintEvent *)
{
    // The background picture: a soft blue wash over the whole window.
    QPainter p(this);
    QLinearGradient wash(0, 0, 0, height());
    wash.setColorAt(0, kTitleBackground.lighter(150));
    wash.setColorAt(1, QColor(235, 242, 250));
    p.fillRect(rect(), wash);
}
