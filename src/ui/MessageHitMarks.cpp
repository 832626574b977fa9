#include "ui/MessageHitMarks.h"

#include <QColor>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <limits>

namespace hmr {
namespace {

const QColor HitGround(0xFF, 0xE8, 0x00);
const QColor CurrentGround(0xFF, 0x8C, 0x00);
const QColor HitText(0x00, 0x00, 0x00);
constexpr int NearBlocks = 16;

} // namespace

MessageHitMarks::MessageHitMarks(QTextEdit* pane, QObject* parent) : QObject(parent), m_pane(pane)
{
    // m_applying is set while apply works on the pane, so a textChanged raised from there does not
    // discard the marks being drawn.
    connect(m_pane, &QTextEdit::textChanged, this, [this] {
        if (!m_applying)
            forget();
    });
}

// One pass over the text serves all hits, because at only moves forward. The hits must therefore
// be in ascending order without overlap; an earlier position would be reduced by pairs that lie
// after it. In "a\r\nb" the hit {3, 1} on b passes one pair and becomes {2, 1}.
std::vector<PaneSpan> MessageHitMarks::documentSpans(const QString& text,
                                                     const std::vector<PaneSpan>& hits)
{
    // The document makes each CR LF one paragraph break, so every position
    // after one lies a character earlier there.
    std::vector<PaneSpan> spans;
    spans.reserve(hits.size());
    qsizetype at = 0;
    qsizetype joined = 0; // CR LF pairs before at
    const auto advanceTo = [&](qsizetype position) {
        for (; at < position && at < text.size(); ++at) {
            if (text[at] == u'\n' && at > 0 && text[at - 1] == u'\r')
                ++joined;
        }
        return position - joined;
    };
    for (const PaneSpan& hit : hits) {
        const qsizetype start = advanceTo(hit.start);
        const qsizetype end = advanceTo(hit.start + hit.length);
        spans.push_back({start, end - start});
    }
    return spans;
}

void MessageHitMarks::mark(const QString& text, const std::vector<PaneSpan>& hits)
{
    mark(text, hits, 0, true);
}

void MessageHitMarks::mark(const QString& text, const std::vector<PaneSpan>& hits, int current,
                           bool reveal)
{
    m_spans = documentSpans(text, hits);
    m_current = m_spans.empty() ? -1 : std::clamp(current, -1, count() - 1);
    m_active = true;
    apply(reveal);
}

PaneSpan MessageHitMarks::currentSpan() const
{
    return m_current < 0 ? PaneSpan{} : m_spans[std::size_t(m_current)];
}

bool MessageHitMarks::step(int delta)
{
    // There is no wrapping: on the last of three hits, step(1) gives 3 and is refused.
    const int next = m_current + delta;
    if (!m_active || m_spans.empty() || next < 0 || next >= count())
        return false;
    m_current = next;
    apply();
    return true;
}

void MessageHitMarks::toLast()
{
    if (!m_active || m_spans.empty())
        return;
    m_current = count() - 1;
    apply();
}

QTextDocument* MessageHitMarks::document() const
{
    return m_view ? m_view->document() : m_pane->document();
}

QList<QTextEdit::ExtraSelection> MessageHitMarks::selections() const
{
    return m_view ? m_view->extraSelections() : m_pane->extraSelections();
}

void MessageHitMarks::setSelections(const QList<QTextEdit::ExtraSelection>& marks)
{
    if (m_view)
        m_view->setExtraSelections(marks);
    else
        m_pane->setExtraSelections(marks);
}

void MessageHitMarks::apply(bool reveal)
{
    m_applying = true;
    if (m_current >= 0 && reveal) {
        // The caret goes to the hit, with nothing selected, and the pane
        // scrolls so that the whole hit shows.
        const PaneSpan span = currentSpan();
        const auto revealIn = [&](auto* edit) {
            QTextCursor caret(edit->document());
            caret.setPosition(int(span.start + span.length));
            edit->setTextCursor(caret);
            edit->ensureCursorVisible();
            caret.setPosition(int(span.start));
            edit->setTextCursor(caret);
            edit->ensureCursorVisible();
        };
        if (m_view)
            revealIn(m_view.data());
        else
            revealIn(m_pane);
    }
    // Made after the scroll, so that the part in view is the one reached.
    drawNear(true);
    m_applying = false;
}

void MessageHitMarks::drawNear(bool always)
{
    QList<QTextEdit::ExtraSelection> marks = m_underlay;
    if (!m_active || m_spans.empty()) {
        m_drawnFrom = m_drawnTo = 0;
        if (always)
            setSelections(marks);
        return;
    }
    qsizetype from = 0;
    qsizetype to = std::numeric_limits<qsizetype>::max();
    if (m_view) {
        // The blocks in view, and as many again above and below (at least
        // NearBlocks: a block of the view may be a whole message), so that
        // a scroll of a page or so finds its marks already there.
        const QRect area = m_view->viewport()->rect();
        const QTextBlock top = m_view->cursorForPosition(area.topLeft()).block();
        const QTextBlock bottom = m_view->cursorForPosition(area.bottomRight()).block();
        if (!always && m_drawnFrom <= top.position() &&
            bottom.position() + bottom.length() <= m_drawnTo)
            return;
        const QTextDocument* doc = m_view->document();
        const int reach = std::max(bottom.blockNumber() - top.blockNumber() + 1, NearBlocks);
        const QTextBlock first = doc->findBlockByNumber(std::max(0, top.blockNumber() - reach));
        const QTextBlock last =
            doc->findBlockByNumber(std::min(doc->blockCount() - 1, bottom.blockNumber() + reach));
        from = first.position();
        to = last.position() + last.length();
    } else if (!always) {
        return;
    }
    m_drawnFrom = from;
    m_drawnTo = to;
    // The spans are in order and apart: the first that reaches from, and
    // on until one starts at or after to.
    auto span = std::lower_bound(
        m_spans.begin(), m_spans.end(), from,
        [](const PaneSpan& hit, qsizetype at) { return hit.start + hit.length < at; });
    for (; span != m_spans.end() && span->start < to; ++span) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(document());
        mark.cursor.setPosition(int(span->start));
        mark.cursor.setPosition(int(span->start + span->length), QTextCursor::KeepAnchor);
        const bool current = span - m_spans.begin() == m_current;
        mark.format.setBackground(current ? CurrentGround : HitGround);
        mark.format.setForeground(HitText);
        marks.append(mark);
    }
    setSelections(marks);
}

bool MessageHitMarks::eventFilter(QObject* watched, QEvent* event)
{
    // Before the view paints, the marks of what it is about to show.
    if (event->type() == QEvent::Paint && watched == m_viewport && m_view && !m_applying) {
        m_applying = true;
        drawNear(false);
        m_applying = false;
    }
    return QObject::eventFilter(watched, event);
}

void MessageHitMarks::clear()
{
    const QList<QTextEdit::ExtraSelection> underlay = m_underlay;
    forget();
    setUnderlay(underlay);
}

void MessageHitMarks::setUnderlay(const QList<QTextEdit::ExtraSelection>& marks)
{
    m_underlay = marks;
    m_applying = true;
    drawNear(true);
    m_applying = false;
}

void MessageHitMarks::drawIn(QPlainTextEdit* view)
{
    if (view == m_view)
        return;
    forget();
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    m_view = view;
    m_viewport = view ? view->viewport() : nullptr;
    if (m_viewport)
        m_viewport->installEventFilter(this);
}

void MessageHitMarks::forget()
{
    m_underlay.clear();
    m_spans.clear();
    m_drawnFrom = m_drawnTo = 0;
    m_current = -1;
    m_active = false;
    if (!selections().isEmpty())
        setSelections({});
}

} // namespace hmr
