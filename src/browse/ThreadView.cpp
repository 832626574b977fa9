#include "browse/ThreadView.h"

#include "browse/ExtractionCondition.h"
#include "browse/LogTree.h"
#include "browse/MessageExport.h"

#include <algorithm>

namespace hmr {
namespace {

const QString LineEnd = QStringLiteral("\r\n");

// Whether a line starts at position at of text: its start, and after each
// line end (CR LF, a lone LF or a lone CR), except at the text's end.
bool lineStartsAt(const QString& text, qsizetype at)
{
    if (at == 0)
        return true;
    if (at >= text.size())
        return false;
    const QChar before = text[at - 1];
    return before == u'\n' || (before == u'\r' && text[at] != u'\n');
}

// The positions of text's lines, in order.
std::vector<qsizetype> lineStarts(const QString& text)
{
    std::vector<qsizetype> starts{0};
    for (qsizetype at = 1; at < text.size(); ++at) {
        if (lineStartsAt(text, at))
            starts.push_back(at);
    }
    return starts;
}

} // namespace

QString ThreadIndent(int depth)
{
    return QString(qsizetype(std::clamp(depth, 0, ThreadIndentLevels)) * ThreadIndentWidth, u' ');
}

QString ThreadDepthMark(int depth)
{
    return depth > ThreadIndentLevels ? u'[' + QString::number(depth) + QStringLiteral("] ")
                                      : QString();
}

int ThreadText::indexOf(qint32 number) const
{
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (messages[i].row.number == number)
            return int(i);
    }
    return -1;
}

int ThreadText::messageAt(qsizetype position) const
{
    if (messages.empty() || position < 0 || position > text.size())
        return -1;
    // The last message that starts at or before position.
    const auto after = std::upper_bound(
        messages.begin(), messages.end(), position,
        [](qsizetype at, const ThreadMessage& message) { return at < message.start; });
    return after == messages.begin() ? -1 : int(after - messages.begin()) - 1;
}

ThreadText LayOutThread(const QString& category, std::vector<ThreadMessage> messages)
{
    ThreadText thread;
    thread.category = category;
    qsizetype size = 0;
    for (const ThreadMessage& message : messages)
        size += message.row.content.size() + 300;
    thread.text.reserve(size);
    for (ThreadMessage& message : messages) {
        if (!thread.text.isEmpty()) {
            // The previous message ends its last line, then one blank line.
            if (!thread.text.endsWith(u'\n') && !thread.text.endsWith(u'\r'))
                thread.text += LineEnd;
            thread.text += LineEnd;
        }
        const QString body = ComposeMessageText(message.row);
        const qsizetype header = body.size() - message.row.content.size();
        const QString indent = ThreadIndent(message.depth);
        message.start = thread.text.size();
        thread.text += indent;
        thread.text += ThreadDepthMark(message.depth);
        qsizetype from = 0;
        for (qsizetype at = 1; at <= body.size(); ++at) {
            if (at == header)
                message.headerEnd = thread.text.size() + (at - from);
            if (lineStartsAt(body, at)) {
                thread.text += QStringView(body).mid(from, at - from);
                thread.text += indent;
                from = at;
            }
        }
        thread.text += QStringView(body).mid(from);
        if (header >= body.size())
            message.headerEnd = thread.text.size();
        message.end = thread.text.size();
    }
    thread.messages = std::move(messages);
    return thread;
}

namespace {

ThreadText composeThread(Database& database, const QString& category, qint32 number)
{
    std::vector<ThreadMessage> messages;
    VisitThreadMessages(database, category, number, [&](const MessageRow& row, int depth) {
        messages.push_back({row, depth});
        return true;
    });
    if (messages.empty())
        return {};
    // The top answers another message: either a loop of replies (the
    // message answered is in the thread) or a first message that is gone.
    const MessageRow& top = messages.front().row;
    if (top.res && *top.res != 0 && top.number != 0) {
        const bool inThread = std::any_of(messages.begin(), messages.end(),
                                          [&](const auto& m) { return m.row.number == *top.res; });
        if (!inThread && !ReadMessage(database, category, *top.res).valueOrThrow())
            return {};
    }
    return LayOutThread(category, std::move(messages));
}

} // namespace

StoreResult<ThreadText> ComposeThreadText(Database& database, const QString& category,
                                          qint32 number)
{
    return CatchStoreFailure([&] { return composeThread(database, category, number); });
}

std::vector<PaneSpan> ThreadHits(const ThreadText& thread, const ConditionPhrases& phrases)
{
    std::vector<PaneSpan> hits;
    for (const ThreadMessage& message : thread.messages) {
        const std::vector<PaneSpan> own = MessageHits(message.row, phrases);
        if (own.empty())
            continue;
        // A position of the message's own text moves by the indents of the
        // lines that start at or before it, and by the depth mark.
        const std::vector<qsizetype> starts = lineStarts(ComposeMessageText(message.row));
        const qsizetype indent = ThreadIndent(message.depth).size();
        const qsizetype base = message.start + ThreadDepthMark(message.depth).size();
        const auto placed = [&](qsizetype at) {
            const auto lines = std::upper_bound(starts.begin(), starts.end(), at) - starts.begin();
            return base + at + indent * qsizetype(lines);
        };
        for (const PaneSpan& hit : own) {
            const qsizetype start = placed(hit.start);
            const qsizetype end = hit.length > 0 ? placed(hit.start + hit.length - 1) + 1 : start;
            hits.push_back({start, end - start});
        }
    }
    return hits;
}

} // namespace hmr
