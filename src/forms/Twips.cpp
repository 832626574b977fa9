#include "forms/Twips.h"

#include <cmath>
#include <limits>

namespace hmr {

double TwipsPerPixel(double logicalDpi)
{
    return logicalDpi > 0 ? TwipsPerInch / logicalDpi : 15.0;
}

qint32 RoundToLong(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::nearbyint(value); // the default mode rounds a half to even
    if (rounded <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    if (rounded >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    return qint32(rounded);
}

int TwipsToPixels(double twips, double twipsPerPixel)
{
    return RoundToLong(twips / twipsPerPixel);
}

double PixelsToTwips(int pixels, double twipsPerPixel)
{
    return pixels * twipsPerPixel;
}

QRect TwipsToPixels(const TwipsRect& rect, double twipsPerPixelX, double twipsPerPixelY)
{
    return QRect(TwipsToPixels(rect.left, twipsPerPixelX), TwipsToPixels(rect.top, twipsPerPixelY),
                 TwipsToPixels(rect.width, twipsPerPixelX),
                 TwipsToPixels(rect.height, twipsPerPixelY));
}

} // namespace hmr
