#pragma once
// The text rules of the date button and its calendar, apart from the widgets.

#include "data/DB.h"

#include <QDate>
#include <QString>

// The text that stands for "no date chosen" (a cancelled calendar).
QString FechaDesconocida();

// The date the calendar opens with, as text: the given text (at most 255
// characters), or today in the short date format when it is empty or the
// "Unknown" sentinel.
QString CalendarInitialText(const QString &text, const QDate &today = QDate::currentDate());
// The day the calendar shows first: the text read with the short date format,
// or today when it is no date.
QDate CalendarStartDate(const QString &text, const QDate &today = QDate::currentDate());
// What the calendar hands back: the chosen day in the short date format when
// accepted, the sentinel otherwise.
QString CalendarResultText(bool accepted, const QDate &chosen);

// Whether a chosen date goes into the field: always when the data source
// edits by itself, otherwise only while a record is being inserted.
bool DateButtonWritesField(bool autoEdit, TDataSetState state);
