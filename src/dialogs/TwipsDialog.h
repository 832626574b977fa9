#pragma once

#include <QDialog>

namespace hmr {

// A dialog with a fixed border (a title and a close box, no minimise or
// maximise button) and a fixed size, whose controls are placed in twips.
class TwipsDialog : public QDialog
{
    Q_OBJECT
protected:
    TwipsDialog(double widthTwips, double heightTwips, QWidget* parent);

    // Moves and sizes a control to a rectangle in twips.
    void place(QWidget* control, double left, double top, double width, double height);

    double twipsPerPixelX() const { return m_twipsPerPixelX; }
    double twipsPerPixelY() const { return m_twipsPerPixelY; }

private:
    double m_twipsPerPixelX;
    double m_twipsPerPixelY;
};

} // namespace hmr
