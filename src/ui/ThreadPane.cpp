#include "ui/ThreadPane.h"

#include "ui/MessageHitMarks.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

namespace hmr {
namespace {

const QColor NormalMarkGround(0xDD, 0xEA, 0xFF);
const QColor GreenMarkGround(0x1C, 0x34, 0x6C);

// The header's rule line (the last line of the header block) stays one
// line whatever the pane's width, as it does for a single message. cursor
// is inside an edit block, so that the document is laid out once for all.
void keepRuleOnOneLine(QTextCursor& cursor, int headerEnd)
{
    const QTextBlock rule = cursor.document()->findBlock(headerEnd - 1);
    if (!rule.isValid() || !rule.text().endsWith(u'-'))
        return;
    cursor.setPosition(rule.position());
    QTextBlockFormat format = rule.blockFormat();
    format.setNonBreakableLines(true);
    cursor.setBlockFormat(format);
}

} // namespace

ThreadPane::ThreadPane(QTextEdit* pane, MessageHitMarks& marks, QObject* parent)
    : QObject(parent), m_pane(pane), m_viewport(pane->viewport()), m_marks(marks)
{
    connect(m_pane, &QTextEdit::textChanged, this, [this] {
        if (!m_changing)
            forget();
    });
    m_viewport->installEventFilter(this);
}

QColor ThreadPane::markGround(bool green)
{
    return green ? GreenMarkGround : NormalMarkGround;
}

void ThreadPane::show(ThreadText thread, bool green)
{
    m_changing = true;
    QTextDocument* document = m_pane->document();
    // The pane is read-only: the format changes below need no undo steps,
    // which would cost a step a message.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    m_pane->setPlainText(thread.text);
    std::vector<PaneSpan> parts;
    parts.reserve(thread.messages.size());
    for (const ThreadMessage& message : thread.messages)
        parts.push_back({message.start, message.headerEnd - message.start});
    m_headers = MessageHitMarks::documentSpans(thread.text, parts);
    // One edit block: the document is laid out again once, not once a
    // change.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const PaneSpan& header : m_headers)
        keepRuleOnOneLine(cursor, int(header.start + header.length));
    if (green) {
        cursor.select(QTextCursor::Document);
        QTextCharFormat format;
        format.setForeground(QColor(0x00, 0xFF, 0x00));
        cursor.mergeCharFormat(format);
    }
    cursor.endEditBlock();
    document->setUndoRedoEnabled(undo);
    m_thread = std::move(thread);
    m_green = green;
    m_shown = -1;
    m_changing = false;
}

int ThreadPane::indexOf(const QString& category, qint32 number) const
{
    if (m_thread.empty() || category != m_thread.category)
        return -1;
    return m_thread.indexOf(number);
}

int ThreadPane::documentStart(int index) const
{
    return index < 0 || index >= int(m_headers.size()) ? -1
                                                       : int(m_headers[std::size_t(index)].start);
}

int ThreadPane::messageAtDocument(int position) const
{
    if (m_headers.empty() || position < 0)
        return -1;
    const auto after =
        std::upper_bound(m_headers.begin(), m_headers.end(), qsizetype(position),
                         [](qsizetype at, const PaneSpan& header) { return at < header.start; });
    return after == m_headers.begin() ? -1 : int(after - m_headers.begin()) - 1;
}

void ThreadPane::showMessage(int index)
{
    if (index < 0 || index >= int(m_headers.size()))
        return;
    // The ground lies over the header block's lines across the pane's
    // width: an extra selection, which is drawn, not laid out.
    QTextDocument* document = m_pane->document();
    const PaneSpan header = m_headers[std::size_t(index)];
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(document);
    mark.cursor.setPosition(int(header.start));
    mark.cursor.setPosition(int(header.start + header.length) - 1, QTextCursor::KeepAnchor);
    mark.format.setBackground(markGround(m_green));
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    m_marks.setUnderlay({mark});
    m_shown = index;

    // The caret at the message's start, nothing selected, and its first
    // line at the top of the pane.
    const int start = documentStart(index);
    QTextCursor caret(document);
    caret.setPosition(start);
    m_pane->setTextCursor(caret);
    const QRectF block = document->documentLayout()->blockBoundingRect(document->findBlock(start));
    m_pane->verticalScrollBar()->setValue(int(block.top() - document->documentMargin()));
}

bool ThreadPane::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched == m_viewport && !m_thread.empty()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A click, not the end of a drag that selected text.
        if (mouse->button() == Qt::LeftButton && !m_pane->textCursor().hasSelection()) {
            const int index = messageAtDocument(
                m_pane->cursorForPosition(mouse->position().toPoint()).position());
            if (index >= 0)
                emit messageClicked(index);
        }
    }
    return QObject::eventFilter(watched, event);
}

void ThreadPane::forget()
{
    m_thread = {};
    m_headers.clear();
    m_shown = -1;
}

} // namespace hmr
