#pragma once

#include <QLabel>

namespace hmr {

// A status-bar panel whose text never widens the window: a text longer than
// the panel is drawn cut short with an ellipsis, and the whole text is
// offered as the panel's tool tip. text() is always the whole text.
class StatusPanel : public QLabel
{
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent = nullptr);

    // No width of its own: the panel's explicit minimum width, if any, is
    // all a layout has to give it.
    QSize minimumSizeHint() const override;

    // True when the text does not fit the panel and is drawn cut short.
    bool isElided() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace hmr
