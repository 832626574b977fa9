#include "dialogs/TwipsDialog.h"

#include <QPushButton>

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

void TwipsDialog::place(QWidget* control, const TwipsRect& rect)
{
    control->setGeometry(TwipsToPixels(rect, m_twipsPerPixelX, m_twipsPerPixelY));
}

QPushButton* TwipsDialog::addButton(const QString& text, const QString& name, const TwipsRect& rect,
                                    QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    place(button, rect);
    return button;
}

} // namespace hmr
