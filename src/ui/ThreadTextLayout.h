#pragma once

#include <QPlainTextDocumentLayout>
#include <vector>

namespace hmr {

// The layout of the whole-thread view's document. QPlainTextDocumentLayout
// lays a block out only when it is shown or measured, so a thread of
// thousands of messages costs no more to show than the part in view. One
// change: the header's rule line of a message never breaks, whatever the
// pane's width, as in the single message's pane; the pane scrolls sideways
// to it instead.
class ThreadTextLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT
public:
    explicit ThreadTextLayout(QTextDocument* document);

    // Where a block's rule line lies inside it: its first character and its
    // length (the line break after it not counted).
    struct RuleLine
    {
        int start = -1;
        int length = 0;
    };
    // The rule lines of the document's blocks, by block number (blocks past
    // the end, and those with a negative start, have none). Set with each
    // new text.
    void setRuleLines(std::vector<RuleLine> rules);

    QRectF blockBoundingRect(const QTextBlock& block) const override;
    QSizeF documentSize() const override;

private:
    // Lays block out again with its rule line on one line, when its layout
    // broke it.
    void keepRuleWhole(const QTextBlock& block, RuleLine rule) const;

    std::vector<RuleLine> m_rules;
    // The widest line laid out here, margins included: the base layout
    // knows only of the lines it laid out.
    mutable qreal m_widest = 0;
};

} // namespace hmr
