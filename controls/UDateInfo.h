#pragma once
// TZeltaDate: the calendar window of the date button, captioned
// "Zelta Calendario": a borderless rounded window with a month calendar, a
// close button "X" and the default button "&Aceptar".

#include <QCalendarWidget>
#include <QDialog>
#include <QPointer>
#include <QString>

class QPushButton;
class QWidget;

// The month calendar of the window: days of the neighbouring months in silver.
class TZeltaMonthCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit TZeltaMonthCalendar(QWidget *parent = nullptr);

protected:
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override;
};

class TZeltaDate : public QDialog {
    Q_OBJECT
public:
    explicit TZeltaDate(QWidget *owner = nullptr);

    // `date` (at most 255 characters) is the initial date; the window is shown
    // modally. On OK `date` := the chosen day in the short date format;
    // otherwise `date` := "Unknown".
    void GetDate(QString &date);
    // The control the window opens beside: below it (above when the screen
    // has no room), on its screen. Without one, or when it is hidden, the
    // window opens in the middle of the screen.
    void SetAnchor(QWidget *anchor) { FAnchor = anchor; }

    // The initial date of the next showing.
    const QString &FechaInicial() const { return FFechaInicial; }

    TZeltaMonthCalendar *MnthClndrZelta;
    QPushButton *BtnAceptar;
    QPushButton *BtnCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void ClipRounded(qreal cornerWidth, qreal cornerHeight);
    QString FFechaInicial;
    QPointer<QWidget> FAnchor;
};
