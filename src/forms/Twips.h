#pragma once

#include <QRect>
#include <QtGlobal>

namespace hmr {

// Window geometry is reckoned in twips, 1/1440 inch, and turned into pixels
// only where a widget is moved or measured.
constexpr double TwipsPerInch = 1440.0;

// Twips per pixel at a logical resolution in dots per inch (15 at 96 dpi).
double TwipsPerPixel(double logicalDpi);

// The nearest 32-bit integer, a half going to the even neighbour; values
// beyond the range are held at its ends.
qint32 RoundToLong(double value);

int TwipsToPixels(double twips, double twipsPerPixel);
double PixelsToTwips(int pixels, double twipsPerPixel);

// A rectangle in twips: left, top, width, height.
struct TwipsRect
{
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

QRect TwipsToPixels(const TwipsRect& rect, double twipsPerPixelX, double twipsPerPixelY);

} // namespace hmr
