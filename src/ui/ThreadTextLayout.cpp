#include "ui/ThreadTextLayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <climits>

namespace hmr {

ThreadTextLayout::ThreadTextLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

void ThreadTextLayout::setRuleLines(std::vector<RuleLine> rules)
{
    m_rules = std::move(rules);
    m_widest = 0;
}

QRectF ThreadTextLayout::blockBoundingRect(const QTextBlock& block) const
{
    // The base lays the block out first if it has not been.
    const QRectF bounds = QPlainTextDocumentLayout::blockBoundingRect(block);
    if (m_rules.empty() || !block.isValid() || !block.isVisible())
        return bounds;
    const auto number = std::size_t(block.blockNumber());
    if (number >= m_rules.size() || m_rules[number].start < 0)
        return bounds;
    const RuleLine rule = m_rules[number];
    const QTextLine line = block.layout()->lineForTextPosition(rule.start);
    if (!line.isValid() || line.textStart() + line.textLength() >= rule.start + rule.length)
        return bounds;
    keepRuleWhole(block, rule);
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

void ThreadTextLayout::keepRuleWhole(const QTextBlock& block, RuleLine rule) const
{
    // As the base laid the block out (its margins, its width, leading
    // included), but the line that starts the rule is given all the width
    // it wants; the line break after the rule still ends it.
    QTextDocument* doc = document();
    const qreal margin = doc->documentMargin();
    QTextLayout* layout = block.layout();
    // The width the base gave each line: the view's, less the margins.
    const qreal available = layout->lineAt(0).width();
    layout->setTextOption(doc->defaultTextOption());
    layout->beginLayout();
    qreal height = 0;
    qreal widest = 0;
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(line.textStart() == rule.start ? qreal(INT_MAX) : available);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth() + 2 * margin);
    }
    layout->endLayout();
    QTextBlock laidOut = block;
    laidOut.setLineCount(layout->lineCount());
    // The document's line count changed (the rule's lines are one now), and
    // perhaps its width: the view's scroll bars follow.
    m_widest = std::max(m_widest, widest);
    auto* self = const_cast<ThreadTextLayout*>(this);
    emit self->documentSizeChanged(documentSize());
}

QSizeF ThreadTextLayout::documentSize() const
{
    const QSizeF size = QPlainTextDocumentLayout::documentSize();
    return {std::max(size.width(), m_widest), size.height()};
}

} // namespace hmr
