#pragma once
// Where a small window that a button opens (the calendar of the date button)
// goes: right below the button, its left edge on the button's, or right above
// when the screen has no room below; always inside the screen's free area.

#include <QPoint>
#include <QRect>
#include <QSize>

// `anchor`: the button (or the field it serves) in screen coordinates;
// `available`: the free area of the screen the anchor is on.
QPoint PopupPosition(const QRect &anchor, const QSize &size, const QRect &available);
