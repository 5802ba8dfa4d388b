/*
 * Paints the program icon into a transparent square pixmap of any side length, deriving every
 * coordinate, pen width and font size from that side. AppIcon gathers four such sizes into one
 * QIcon.
 */
#include "app/AppIcon.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

QPixmap AppIconPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 48 the margin is 3, so the badge is a 42 by 42 rectangle at (3,3) with corner radius
    // 9.6.
    const qreal margin = size / 16.0;
    QPainterPath badge;
    badge.addRoundedRect(QRectF(margin, margin, size - 2 * margin, size - 2 * margin), size / 5.0,
                         size / 5.0);
    painter.fillPath(badge, QColor(0x1f, 0x5f, 0x8b));
    // Two bus lines with node stubs.
    painter.setPen(QPen(QColor(0xe8, 0xf1, 0xf8), size / 20.0));
    // The bus lines sit at 68% and 80% of the height. The three stubs rise from the upper line to
    // 56%, where the text box, spanning 10% to 56%, ends.
    const qreal top = size * 0.68;
    const qreal bottom = size * 0.80;
    painter.drawLine(QPointF(size * 0.18, top), QPointF(size * 0.82, top));
    painter.drawLine(QPointF(size * 0.18, bottom), QPointF(size * 0.82, bottom));
    for (const qreal x : {0.32, 0.5, 0.68})
        painter.drawLine(QPointF(size * x, top), QPointF(size * x, size * 0.56));
    QFont font;
    font.setBold(true);
    // setPixelSize takes an int, so the size is truncated: at size 16 the font is 5 pixels.
    font.setPixelSize(size * 0.36);
    painter.setFont(font);
    painter.drawText(QRectF(0, size * 0.1, size, size * 0.46), Qt::AlignCenter, QStringLiteral("O+"));
    return pixmap;
}

QIcon AppIcon()
{
    QIcon icon;
    // Each of the four sides is painted separately rather than scaled from one pixmap.
    for (const int size : {16, 32, 48, 64}) icon.addPixmap(AppIconPixmap(size));
    return icon;
}

}  // namespace orvane
