#pragma once

#include "forms/Twips.h"

#include <QDialog>
#include <functional>

class QPushButton;

namespace hmr {

// A dialog with a fixed border (a title and a close box, no minimise or
// maximise button) and a fixed size, whose controls are placed in twips.
class TwipsDialog : public QDialog
{
    Q_OBJECT
public:
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }

protected:
    TwipsDialog(double widthTwips, double heightTwips, QWidget* parent);

    // Moves and sizes a control to a rectangle in twips.
    void place(QWidget* control, const TwipsRect& rect);
    // A push button with its text and object name, placed at rect in parent.
    QPushButton* addButton(const QString& text, const QString& name, const TwipsRect& rect,
                           QWidget* parent);

    // The dialog's "OK" (the default button, cmdOK) and "キャンセル"
    // (cmdCancel) buttons, at their rectangles on the dialog; a click runs
    // the matching function.
    void addOkCancelButtons(const TwipsRect& okRect, const TwipsRect& cancelRect,
                            const std::function<void()>& ok, const std::function<void()>& cancel);

    double twipsPerPixelX() const { return m_twipsPerPixelX; }
    double twipsPerPixelY() const { return m_twipsPerPixelY; }

private:
    double m_twipsPerPixelX;
    double m_twipsPerPixelY;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};

} // namespace hmr
