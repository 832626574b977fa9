#include "ui/ThreadPane.h"

#include "ui/MessageHitMarks.h"
#include "ui/ThreadTextLayout.h"

#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QResizeEvent>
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

// The thread's text as the view's document holds it: each message one
// block, its lines broken by line separators, and the line breaks between
// messages paragraph breaks; so the view has a block a message to lay out,
// not a block a line. Each line end (CR LF, a lone CR or LF) is one
// character, as in a document made of the text itself: the positions of
// the headers and hits stay those of MessageHitMarks::documentSpans. With
// it, each block's rule line.
struct ViewText
{
    QString text;
    std::vector<ThreadTextLayout::RuleLine> rules;
};

ViewText viewText(const ThreadText& thread)
{
    const QString& text = thread.text;
    ViewText view;
    view.text.reserve(text.size());
    int blocks = 0;
    qsizetype at = 0;
    // Copies text up to to, each line end as a paragraph break (between
    // messages) or a line separator (inside one); lineEnded is told the
    // position in text of each line end's last character.
    const auto copy = [&](qsizetype to, bool inside, const auto& lineEnded) {
        while (at < to) {
            qsizetype end = at;
            while (end < to && text[end] != u'\r' && text[end] != u'\n')
                ++end;
            view.text += QStringView(text).mid(at, end - at);
            if (end == to) {
                at = to;
                return;
            }
            if (text[end] == u'\r' && end + 1 < to && text[end + 1] == u'\n')
                ++end;
            lineEnded(end);
            view.text += inside ? QChar(QChar::LineSeparator) : QChar(u'\n');
            if (!inside)
                ++blocks;
            at = end + 1;
        }
    };
    for (const ThreadMessage& message : thread.messages) {
        copy(message.start, false, [](qsizetype) {});
        const qsizetype blockStart = view.text.size();
        qsizetype lineStart = blockStart;
        ThreadTextLayout::RuleLine rule;
        copy(message.end, true, [&](qsizetype lineEnd) {
            // The header block's last line is its rule line.
            if (lineEnd + 1 == message.headerEnd)
                rule = {int(lineStart - blockStart), int(view.text.size() - lineStart)};
            lineStart = view.text.size() + 1;
        });
        if (view.rules.size() <= std::size_t(blocks))
            view.rules.resize(std::size_t(blocks) + 1);
        view.rules[std::size_t(blocks)] = rule;
    }
    copy(text.size(), false, [](qsizetype) {});
    return view;
}

} // namespace

ThreadPane::ThreadPane(QTextEdit* pane, MessageHitMarks& marks, QObject* parent)
    : QObject(parent), m_pane(pane), m_view(new QPlainTextEdit(pane)), m_paneWidget(pane),
      m_marks(marks)
{
    m_view->setObjectName(QStringLiteral("rtxThread"));
    m_view->setReadOnly(true);
    m_view->setFrameStyle(pane->frameStyle());
    auto* document = new QTextDocument(m_view);
    // Read-only: no undo steps, which would hold a copy of each text.
    document->setUndoRedoEnabled(false);
    m_layout = new ThreadTextLayout(document);
    document->setDocumentLayout(m_layout);
    m_view->setDocument(document);
    document->setDefaultFont(m_view->font());
    m_view->setGeometry(pane->rect());
    m_view->hide();
    m_viewport = m_view->viewport();

    connect(m_pane, &QTextEdit::textChanged, this, [this] {
        if (!m_changing)
            forget();
    });
    m_paneWidget->installEventFilter(this);
    m_viewport->installEventFilter(this);
}

QColor ThreadPane::markGround(bool green)
{
    return green ? GreenMarkGround : NormalMarkGround;
}

void ThreadPane::show(ThreadText thread, bool green)
{
    // The pane's own text goes, and with it its marks; the view stays for
    // the new thread.
    m_changing = true;
    m_pane->clear();
    ViewText shown = viewText(thread);
    QTextDocument* document = m_view->document();
    document->clear();
    m_layout->setRuleLines(std::move(shown.rules));
    // Green from the start (a format given to the text as it goes in costs
    // nothing, one merged over it afterwards a pass over every block).
    QTextCharFormat format;
    if (green)
        format.setForeground(QColor(0x00, 0xFF, 0x00));
    QTextCursor(document).insertText(shown.text, format);

    std::vector<PaneSpan> parts;
    parts.reserve(thread.messages.size());
    for (const ThreadMessage& message : thread.messages)
        parts.push_back({message.start, message.headerEnd - message.start});
    m_headers = MessageHitMarks::documentSpans(thread.text, parts);
    m_thread = std::move(thread);
    m_green = green;
    m_shown = -1;
    m_marks.drawIn(m_view);
    if (!m_view->isVisibleTo(m_pane)) {
        const bool focused = m_pane->hasFocus();
        m_view->setGeometry(m_pane->rect());
        m_view->show();
        m_view->raise();
        m_pane->setFocusProxy(m_view);
        if (focused)
            m_view->setFocus();
    }
    m_changing = false;
}

QString ThreadPane::selectedText() const
{
    QString text = m_view->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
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
    // The ground lies over the header block's lines across the view's
    // width: an extra selection, which is drawn, not laid out.
    QTextDocument* document = m_view->document();
    const PaneSpan header = m_headers[std::size_t(index)];
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(document);
    mark.cursor.setPosition(int(header.start));
    mark.cursor.setPosition(int(header.start + header.length) - 1, QTextCursor::KeepAnchor);
    mark.format.setBackground(markGround(m_green));
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    m_marks.setUnderlay({mark});
    m_shown = index;

    // The caret at the message's start, nothing selected, and its block at
    // the top of the view: the view scrolls by lines, and a block's first
    // line number counts each block above not yet laid out as one line, so
    // nothing above is laid out for it.
    const int start = documentStart(index);
    QTextCursor caret(document);
    caret.setPosition(start);
    m_view->setTextCursor(caret);
    m_view->verticalScrollBar()->setValue(document->findBlock(start).firstLineNumber());
}

bool ThreadPane::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == m_paneWidget) {
        // The view covers the pane, frame and all.
        m_view->setGeometry(QRect(QPoint(), static_cast<QResizeEvent*>(event)->size()));
    } else if (event->type() == QEvent::MouseButtonRelease && watched == m_viewport &&
               !m_thread.empty()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A click, not the end of a drag that selected text.
        if (mouse->button() == Qt::LeftButton && !m_view->textCursor().hasSelection()) {
            const int index = messageAtDocument(
                m_view->cursorForPosition(mouse->position().toPoint()).position());
            if (index >= 0)
                emit messageClicked(index);
        }
    }
    return QObject::eventFilter(watched, event);
}

void ThreadPane::forget()
{
    const bool hadThread = !m_thread.empty();
    m_thread = {};
    m_headers.clear();
    m_shown = -1;
    if (!hadThread)
        return;
    m_marks.drawIn(nullptr);
    const bool focused = m_view->hasFocus();
    m_pane->setFocusProxy(nullptr);
    m_view->hide();
    m_view->document()->clear();
    m_layout->setRuleLines({});
    if (focused)
        m_pane->setFocus();
}

} // namespace hmr
