/*
 * Picks a Japanese serif font and paints one centred line of text in it. Font and colours are set
 * once, in the constructor; a new tag is then merely stored and a repaint requested. Painting
 * works out the position afresh from the current size, font and tag, so a resize leaves nothing
 * stale.
 */
#include "ui/WaitPanel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMenu>
#include <QPainter>

namespace hmr {

QFont WaitPanelFont()
{
    const QStringList installed = QFontDatabase::families();
    const QStringList preferred = {
        QStringLiteral("ＭＳ Ｐ明朝"),       QStringLiteral("MS PMincho"),
        QStringLiteral("IPAPMincho"),        QStringLiteral("IPA P明朝"),
        QStringLiteral("IPAexMincho"),       QStringLiteral("IPAMincho"),
        QStringLiteral("Noto Serif CJK JP"), QStringLiteral("Noto Serif JP"),
        QStringLiteral("Takao P明朝"),       QStringLiteral("TakaoPMincho"),
    };
    QString family;
    for (const QString& name : preferred) {
        // The order of the list is the order of preference: the first installed name wins.
        if (installed.contains(name, Qt::CaseInsensitive)) {
            family = name;
            break;
        }
    }
    if (family.isEmpty()) {
        // Any other font that writes Japanese and calls itself Mincho or serif.
        for (const QString& name : QFontDatabase::families(QFontDatabase::Japanese)) {
            if (name.contains(QLatin1String("Mincho"), Qt::CaseInsensitive) ||
                name.contains(QStringLiteral("明朝")) ||
                name.contains(QLatin1String("Serif"), Qt::CaseInsensitive)) {
                family = name;
                break;
            }
        }
    }
    // With no match the first preferred name is still asked for, and the serif hint guides Qt's
    // choice of a substitute.
    QFont font(family.isEmpty() ? QStringLiteral("ＭＳ Ｐ明朝") : family, 12, QFont::Bold);
    font.setStyleHint(QFont::Serif);
    return font;
}

WaitPanel::WaitPanel(QWidget* parent) : QWidget(parent)
{
    setFont(WaitPanelFont());
    // Menu colour behind, highlight colour for the text.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QApplication::palette("QMenu").color(QPalette::Window));
    colours.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Highlight));
    setPalette(colours);
    setAutoFillBackground(true);
}

void WaitPanel::setTag(const QString& tag)
{
    m_tag = tag;
    update();
}

QPoint WaitPanel::textPosition() const
{
    const QFontMetrics metrics(font());
    const QSize text(metrics.horizontalAdvance(m_tag), metrics.height());
    // A text 80 wide in a panel 200 wide starts at 60; one 240 wide starts at -20 and is cut off
    // equally at both ends.
    return QPoint((width() - text.width()) / 2, (height() - text.height()) / 2);
}

void WaitPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    // drawText takes a point on the baseline, while textPosition gives the top of the line, hence
    // the added ascent.
    painter.drawText(textPosition() + QPoint(0, metrics.ascent()), m_tag);
}

} // namespace hmr
