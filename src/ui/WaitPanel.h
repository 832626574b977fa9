#pragma once

#include <QWidget>

namespace hmr {

// The wait panel: a plain panel inside the toolbar that shows its tag text
// centred, highlight-coloured on the menu colour, while a long store query
// runs. It keeps nothing but its tag, so it always repaints the same picture.
class WaitPanel : public QWidget
{
    Q_OBJECT
public:
    explicit WaitPanel(QWidget* parent = nullptr);

    QString tag() const { return m_tag; }
    void setTag(const QString& tag);

    // Where the tag text is drawn: centred in the panel, in pixels.
    QPoint textPosition() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_tag;
};

// The panel's font: "ＭＳ Ｐ明朝" 12 point bold when installed, else an
// installed Japanese serif (Mincho) font, else the system's serif.
QFont WaitPanelFont();

} // namespace hmr
