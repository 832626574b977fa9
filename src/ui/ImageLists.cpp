#include "ui/ImageLists.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace hmr {

namespace {

// Every picture is drawn on a 16 x 16 grid and scaled to the wanted size, so
// the small and the large form show the same shapes.
void drawRead(QPainter& p)
{
    // An open folder with an arrow pointing into it: files come in.
    p.setPen(QPen(QColor(0x80, 0x60, 0x10), 0.8));
    p.setBrush(QColor(0xf0, 0xc8, 0x50));
    p.drawRect(QRectF(1.5, 6.5, 13, 8));
    QPainterPath tab; // open: filled, but its foot is the rectangle's edge
    tab.addPolygon(QPolygonF{{1.5, 6.5}, {2.5, 4.5}, {6.5, 4.5}, {7.5, 6.5}});
    p.drawPath(tab);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x60, 0xc0));
    // The arrow is drawn last so that its tip at y 10 lies over the folder, whose top edge is at y
    // 6.5.
    p.drawPolygon(QPolygonF{{9, 0.5}, {12, 0.5}, {12, 5}, {14.5, 5}, {10.5, 10}, {6.5, 5}, {9, 5}});
}

void drawCancel(QPainter& p)
{
    // A red stop disc with a white cross.
    p.setPen(QPen(QColor(0x80, 0x00, 0x00), 0.8));
    p.setBrush(QColor(0xd8, 0x20, 0x20));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(11, 11));
    p.drawLine(QPointF(11, 5), QPointF(5, 11));
}

void drawFilter(QPainter& p)
{
    // A funnel over a magnifying lens: pick messages out.
    p.setPen(QPen(QColor(0x20, 0x40, 0x70), 0.8));
    p.setBrush(QColor(0x70, 0xa8, 0xe0));
    p.drawPolygon(QPolygonF{{1, 1.5}, {13, 1.5}, {8.5, 7}, {8.5, 12}, {5.5, 14}, {5.5, 7}});
    // The white is about three quarters opaque (0xc0 of 0xff), so the background behind the icon
    // tints the lens.
    p.setBrush(QColor(0xff, 0xff, 0xff, 0xc0));
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.2));
    p.drawEllipse(QRectF(9, 8, 5, 5));
    // The handle starts on the rim: the lens has its centre at (11.5, 10.5) and radius 2.5, which
    // puts its lower right point near (13.3, 12.3).
    p.drawLine(QPointF(13.3, 12.3), QPointF(15.3, 14.8));
}

void drawPage(QPainter& p, const QColor& fill)
{
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 0.8));
    p.setBrush(fill);
    // The outline cuts off the top right corner; the two lines after it turn the cut into a folded
    // flap.
    p.drawPolygon(QPolygonF{{3.5, 1.5}, {10, 1.5}, {13.5, 5}, {13.5, 14.5}, {3.5, 14.5}});
    p.drawLine(QPointF(10, 1.5), QPointF(10, 5));
    p.drawLine(QPointF(10, 5), QPointF(13.5, 5));
    p.setPen(QPen(QColor(0x70, 0x80, 0xa0), 0.8));
    // Gives three lines of writing, at y 7.5, 9.5 and 11.5. These steps are exact in a double, so
    // 13.5 is reliably left out.
    for (double y = 7.5; y < 13.5; y += 2)
        p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
}

void drawLog1(QPainter& p)
{
    // A closed message: one written page.
    drawPage(p, Qt::white);
}

void drawLog2(QPainter& p)
{
    // An opened message: an open book.
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 0.8));
    p.setBrush(QColor(0xff, 0xfc, 0xe8));
    QPainterPath left;
    left.moveTo(8, 4);
    left.cubicTo(6, 2.5, 3, 2.5, 0.8, 3.5);
    left.lineTo(0.8, 13.5);
    left.cubicTo(3, 12.5, 6, 12.5, 8, 14);
    left.closeSubpath();
    // The right page mirrors the left about x = 8 (0.8 becomes 15.2, 3 becomes 13). Both run from
    // (8, 4) to (8, 14), so they share the spine; change them together.
    QPainterPath right;
    right.moveTo(8, 4);
    right.cubicTo(10, 2.5, 13, 2.5, 15.2, 3.5);
    right.lineTo(15.2, 13.5);
    right.cubicTo(13, 12.5, 10, 12.5, 8, 14);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(QColor(0x70, 0x80, 0xa0), 0.7));
    // The writing drops 0.3 towards the spine on both pages, to follow the curve of the paper.
    for (double y = 6; y < 12; y += 2) {
        p.drawLine(QPointF(2.5, y), QPointF(6.5, y + 0.3));
        p.drawLine(QPointF(9.5, y + 0.3), QPointF(13.5, y));
    }
}

void drawCat(QPainter& p)
{
    // A category: a closed folder.
    p.setPen(QPen(QColor(0x80, 0x60, 0x10), 0.8));
    p.setBrush(QColor(0xe8, 0xb8, 0x40));
    p.drawPolygon(QPolygonF{{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}});
    p.setBrush(QColor(0xf8, 0xd8, 0x70));
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
}

void drawRes(QPainter& p)
{
    // A reply: a speech bubble with a bent arrow.
    p.setPen(QPen(QColor(0x20, 0x60, 0x20), 0.8));
    p.setBrush(QColor(0xd0, 0xf0, 0xc8));
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1.5, 1.5, 13, 9), 2.5, 2.5);
    QPainterPath tail;
    tail.addPolygon(QPolygonF{{4, 10}, {3, 14.5}, {8, 10}});
    tail.closeSubpath();
    // Uniting the shapes removes the border between them; drawn one by one, the bubble's lower
    // edge would cross the tail. The tail starts at y 10, inside the bubble's bottom at 10.5, so
    // the two overlap.
    p.drawPath(bubble.united(tail));
    p.setPen(QPen(QColor(0x20, 0x60, 0x20), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{{11.5, 4}, {11.5, 7.5}, {5, 7.5}});
    p.drawLine(QPointF(5, 7.5), QPointF(7, 5.8));
    p.drawLine(QPointF(5, 7.5), QPointF(7, 9.2));
}

void drawUser(QPainter& p)
{
    // A poster: head and shoulders.
    p.setPen(QPen(QColor(0x30, 0x30, 0x60), 0.8));
    p.setBrush(QColor(0x60, 0x80, 0xd0));
    QPainterPath body;
    body.moveTo(2, 15);
    body.cubicTo(2, 10, 5, 9, 8, 9);
    body.cubicTo(11, 9, 14, 10, 14, 15);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor(0xf8, 0xd0, 0xa8));
    p.drawEllipse(QRectF(5, 1.5, 6, 6.5));
}

void drawDate(QPainter& p)
{
    // A date: a clock face.
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 0.9));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 0.7));
    // Draws the marks at 12, 3, 6 and 9. Each turn starts from the saved state, since translate
    // and rotate would otherwise add up. For hour 3 the turn is 90 degrees, and the outer end (0,
    // -6) lands at (14, 8), the right side of the face.
    for (int hour = 0; hour < 12; hour += 3) {
        p.save();
        p.translate(8, 8);
        p.rotate(hour * 30);
        p.drawLine(QPointF(0, -6), QPointF(0, -5));
        p.restore();
    }
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(8, 3.8));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
    p.setPen(QPen(QColor(0xc0, 0x20, 0x20), 0.6));
    p.drawLine(QPointF(8, 8), QPointF(5, 11.5));
}

using Drawer = void (*)(QPainter&);

Drawer drawerOf(const QString& key)
{
    // Built on the first call and kept. Keys are compared with case; a key that is not here gives
    // a null pointer, which DrawImage tests before it paints.
    static const QHash<QString, Drawer> drawers = {
        {QStringLiteral("Read"), drawRead},     {QStringLiteral("Cancel"), drawCancel},
        {QStringLiteral("Filter"), drawFilter}, {QStringLiteral("Log1"), drawLog1},
        {QStringLiteral("Log2"), drawLog2},     {QStringLiteral("Cat"), drawCat},
        {QStringLiteral("Res"), drawRes},       {QStringLiteral("User"), drawUser},
        {QStringLiteral("Date"), drawDate},
    };
    return drawers.value(key, nullptr);
}

} // namespace

QPixmap DrawImage(const QString& key, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined pixels, so it is cleared before drawing, and also when no drawing
    // follows.
    pixmap.fill(Qt::transparent);
    if (const Drawer draw = drawerOf(key)) {
        // The painter lives in this inner block so that painting has ended before the pixmap is
        // returned.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Pen widths scale along with the shapes: at size 32 the factor is 2, and a 0.8 pen is 1.6
        // pixels wide. Dividing by 16.0 keeps fractions, so a size of 24 gives 1.5.
        painter.scale(size / 16.0, size / 16.0);
        draw(painter);
    }
    return pixmap;
}

QPixmap DisabledImage(const QPixmap& image)
{
    // Grey from the picture's brightness, lifted into the upper half, so
    // that dark outlines become mid grey and light areas stay light: the
    // shapes still read, faded as the disabled texts beside them.
    QImage grey = image.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int value = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(value, value, value, qAlpha(line[x]));
        }
    }
    return QPixmap::fromImage(grey);
}

ImageList::ImageList(int size, const QStringList& keys) : m_size(size), m_keys(keys)
{
    for (const QString& key : keys) {
        const QPixmap image = DrawImage(key, size);
        m_images.insert(key, image);
        m_disabledImages.insert(key, DisabledImage(image));
    }
}

QIcon ImageList::icon(const QString& key) const
{
    if (!contains(key))
        return QIcon(QPixmap());
    QIcon icon(image(key));
    icon.addPixmap(disabledImage(key), QIcon::Disabled);
    return icon;
}

QStringList IconSet::toolbarKeys()
{
    // Both toolbar lists take their keys from here, which keeps the small and the large one equal
    // in content and order.
    return {QStringLiteral("Filter"), QStringLiteral("Read"), QStringLiteral("Cancel")};
}

QStringList IconSet::treeKeys()
{
    return {QStringLiteral("Log2"), QStringLiteral("Cat"),  QStringLiteral("Log1"),
            QStringLiteral("Res"),  QStringLiteral("User"), QStringLiteral("Date")};
}

// The lists live to the end of the process: their pixmaps must not be
// destroyed after the application object has gone.
const ImageList& IconSet::imlHMR()
{
    static const ImageList* list = new ImageList(SmallSize, toolbarKeys());
    return *list;
}

const ImageList& IconSet::imlHMRL()
{
    static const ImageList* list = new ImageList(LargeSize, toolbarKeys());
    return *list;
}

const ImageList& IconSet::imlTrv()
{
    static const ImageList* list = new ImageList(SmallSize, treeKeys());
    return *list;
}

const ImageList& IconSet::imlTrvL()
{
    static const ImageList* list = new ImageList(LargeSize, treeKeys());
    return *list;
}

} // namespace hmr
