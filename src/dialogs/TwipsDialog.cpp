#include "dialogs/TwipsDialog.h"

#include "ui/Twips.h"

namespace hmr {

TwipsDialog::TwipsDialog(double widthTwips, double heightTwips, QWidget* parent)
    : QDialog(parent), m_twipsPerPixelX(TwipsPerPixel(logicalDpiX())),
      m_twipsPerPixelY(TwipsPerPixel(logicalDpiY()))
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(TwipsToPixels(widthTwips, m_twipsPerPixelX),
                 TwipsToPixels(heightTwips, m_twipsPerPixelY));
}

void TwipsDialog::place(QWidget* control, double left, double top, double width, double height)
{
    control->setGeometry(
        TwipsToPixels(TwipsRect{left, top, width, height}, m_twipsPerPixelX, m_twipsPerPixelY));
}

} // namespace hmr
