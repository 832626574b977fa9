/*
 * Turns a dialog design given in twips into pixel geometry and builds the buttons that derived
 * dialogs share. The constructor takes one scale for each axis from the logical DPI, and place and
 * addButton use those stored scales for the controls added later.
 */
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
    // The parent widget owns the button and deletes it; rect is measured from that parent's
    // top-left corner, not from the dialog's.
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    place(button, rect);
    return button;
}

void TwipsDialog::addOkCancelButtons(const TwipsRect& okRect, const TwipsRect& cancelRect,
                                     const std::function<void()>& ok,
                                     const std::function<void()>& cancel)
{
    m_cmdOK = addButton(QStringLiteral("OK"), QStringLiteral("cmdOK"), okRect, this);
    m_cmdOK->setDefault(true);
    // The dialog is the connection's context, so the function, which may capture it, is not called
    // once the dialog is destroyed.
    connect(m_cmdOK, &QPushButton::clicked, this, ok);
    m_cmdCancel =
        addButton(QStringLiteral("キャンセル"), QStringLiteral("cmdCancel"), cancelRect, this);
    connect(m_cmdCancel, &QPushButton::clicked, this, cancel);
}

} // namespace hmr
