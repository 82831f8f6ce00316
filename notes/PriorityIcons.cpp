/*
 * Draws a 16 by 16 disc whose colour and number of white bars both tell the priority.
 */
#include "notes/PriorityIcons.h"

#include <QPainter>
#include <QPixmap>

namespace PriorityIcons {

QIcon Icono(int prioridad)
{
    static const QColor colores[3] = {QColor(0xC6, 0x28, 0x28), QColor(0xEF, 0x8F, 0x00), QColor(0x2E, 0x7D, 0x32)};
    // The index goes straight into colores, so it is checked first.
    if (prioridad < 0 || prioridad > 2)
        return QIcon();
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colores[prioridad].darker(140), 1));
    p.setBrush(colores[prioridad]);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    // One, two or three bars say the same without colour.
    p.setPen(QPen(Qt::white, 1.5));
    // Priority 0 has three bars, at x 5, 8 and 11; priority 2 has one, at 8.
    const int barras = 3 - prioridad;
    for (int i = 0; i < barras; ++i) {
        const qreal x = 8 - (barras - 1) * 1.5 + i * 3;
        p.drawLine(QPointF(x, 5.5), QPointF(x, 10.5));
    }
    return QIcon(pm);
}

} // namespace PriorityIcons
