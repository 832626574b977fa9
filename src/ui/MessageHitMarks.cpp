#include "ui/MessageHitMarks.h"

#include <QColor>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

namespace hmr {
namespace {

const QColor HitGround(0xFF, 0xE8, 0x00);
const QColor CurrentGround(0xFF, 0x8C, 0x00);
const QColor HitText(0x00, 0x00, 0x00);

} // namespace

MessageHitMarks::MessageHitMarks(QTextEdit* pane, QObject* parent) : QObject(parent), m_pane(pane)
{
    connect(m_pane, &QTextEdit::textChanged, this, [this] {
        if (!m_applying)
            forget();
    });
}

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
    m_marks.clear();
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

void MessageHitMarks::apply(bool reveal)
{
    // The marks are made once a message; a step changes the ground of the
    // two hits it leaves and reaches.
    if (m_marks.size() != qsizetype(m_spans.size())) {
        m_marks.clear();
        m_marks.reserve(qsizetype(m_spans.size()));
        for (const PaneSpan& span : m_spans) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(m_pane->document());
            mark.cursor.setPosition(int(span.start));
            mark.cursor.setPosition(int(span.start + span.length), QTextCursor::KeepAnchor);
            mark.format.setBackground(HitGround);
            mark.format.setForeground(HitText);
            m_marks.append(mark);
        }
        m_marked = -1;
    }
    if (m_marked >= 0 && m_marked < m_marks.size())
        m_marks[m_marked].format.setBackground(HitGround);
    if (m_current >= 0)
        m_marks[m_current].format.setBackground(CurrentGround);
    m_marked = m_current;
    m_applying = true;
    m_pane->setExtraSelections(m_underlay.isEmpty() ? m_marks : m_underlay + m_marks);
    if (m_current >= 0 && reveal) {
        // The caret goes to the hit, with nothing selected, and the pane
        // scrolls so that the whole hit shows.
        const PaneSpan span = currentSpan();
        QTextCursor caret(m_pane->document());
        caret.setPosition(int(span.start + span.length));
        m_pane->setTextCursor(caret);
        m_pane->ensureCursorVisible();
        caret.setPosition(int(span.start));
        m_pane->setTextCursor(caret);
        m_pane->ensureCursorVisible();
    }
    m_applying = false;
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
    m_pane->setExtraSelections(m_active ? m_underlay + m_marks : m_underlay);
}

void MessageHitMarks::forget()
{
    m_underlay.clear();
    m_spans.clear();
    m_marks.clear();
    m_marked = -1;
    m_current = -1;
    m_active = false;
    if (!m_pane->extraSelections().isEmpty())
        m_pane->setExtraSelections({});
}

} // namespace hmr
