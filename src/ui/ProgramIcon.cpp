/*
 * Paints the program icon from vector shapes, so it can be made at any pixel size. ProgramIcon
 * collects one pixmap for each listed size, and each is drawn afresh by drawIcon instead of being
 * scaled from another. Pixmaps need a running QGuiApplication.
 */
#include "ui/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace hmr {

namespace {

// Drawn on a 48-unit square, as the SVG is.
constexpr double Units = 48;

// Later shapes cover earlier ones, so the order matters: ground, page, text lines, bubble, dots.
void drawIcon(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x5f, 0x99));
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 8, 8);

    p.setPen(QPen(QColor(0x0c, 0x3b, 0x66), 1.5));
    p.setBrush(QColor(0xfd, 0xfd, 0xf5));
    p.drawRoundedRect(QRectF(10, 8, 24, 32), 2, 2);

    p.setPen(QPen(QColor(0x2e, 0x8b, 0x3e), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 15), QPointF(30, 15));
    p.drawLine(QPointF(14, 21), QPointF(30, 21));
    p.drawLine(QPointF(14, 27), QPointF(21, 27));

    // The reply bubble with its tail, one outline.
    QPainterPath bubble;
    bubble.moveTo(28, 26);
    bubble.lineTo(38, 26);
    // Angles count counter-clockwise from three o'clock, so -90 sweeps clockwise: this corner runs
    // from (38, 26) to (42, 30).
    bubble.arcTo(QRectF(34, 26, 8, 8), 90, -90);
    bubble.lineTo(42, 35);
    bubble.arcTo(QRectF(34, 31, 8, 8), 0, -90);
    bubble.lineTo(33, 39);
    bubble.lineTo(27, 44);
    bubble.lineTo(29, 39);
    bubble.lineTo(28, 39);
    bubble.arcTo(QRectF(24, 31, 8, 8), 270, -90);
    bubble.lineTo(24, 30);
    bubble.arcTo(QRectF(24, 26, 8, 8), 180, -90);
    bubble.closeSubpath();
    p.setPen(QPen(QColor(0x7a, 0x5a, 0x00), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(QColor(0xf8, 0xd8, 0x70));
    p.drawPath(bubble);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x7a, 0x5a, 0x00));
    for (const double x : {29.0, 33.0, 37.0})
        p.drawEllipse(QPointF(x, 32.5), 1.5, 1.5);
}

} // namespace

QPixmap DrawProgramIcon(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 24 the factor is 0.5, and the 44-unit ground becomes 22 pixels wide.
    painter.scale(size / Units, size / Units);
    drawIcon(painter);
    return pixmap;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(DrawProgramIcon(size));
    return icon;
}

} // namespace hmr
