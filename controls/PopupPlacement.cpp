/*
 * Places a popup below its anchor or flips it above, then clamps it to the available area.
 */
#include "controls/PopupPlacement.h"

#include <algorithm>

QPoint PopupPosition(const QRect &anchor, const QSize &size, const QRect &available)
{
    // QRect's bottom() is the last row inside: top 700 and height 20 give 719, so the popup starts
    // at 720.
    int y = anchor.bottom() + 1;
    if (y + size.height() > available.bottom() + 1) {
        const int above = anchor.top() - size.height();
        // Above when it fits there; otherwise where more of it shows.
        if (above >= available.top() || anchor.top() - available.top() > available.bottom() - anchor.bottom())
            y = above;
    }
    int x = anchor.left();
    x = std::min(x, available.right() + 1 - size.width());
    // The left limit comes last, so a popup wider than the area keeps its left edge visible; the
    // top limit below works likewise.
    x = std::max(x, available.left());
    y = std::min(y, available.bottom() + 1 - size.height());
    y = std::max(y, available.top());
    return {x, y};
}
