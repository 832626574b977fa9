#pragma once

#include "browse/MessageRow.h"
#include "browse/MessageView.h"

#include <QString>
#include <QtGlobal>
#include <vector>

namespace hmr {

class Database;
struct ConditionPhrases;

// The message pane's view of a whole thread: each message of the thread in
// the tree's order (VisitThreadMessages) as the pane shows one message
// (ComposeMessageText), every line of it indented by the message's depth,
// one blank line between messages.

// Spaces a level of depth indents, and the deepest level indented further:
// a message deeper than that is indented as that level and its first line
// starts with its depth in brackets ("[12] "), so that a long chain of
// replies still leaves room for its text.
constexpr int ThreadIndentWidth = 4;
constexpr int ThreadIndentLevels = 8;

// The indent of every line of a message at depth, and what its first line
// carries after the indent (the depth of a message deeper than the levels
// indented, else nothing).
QString ThreadIndent(int depth);
QString ThreadDepthMark(int depth);

// One message of a thread's text, its parts as positions in that text
// (UTF-16 units).
struct ThreadMessage
{
    MessageRow row;
    int depth = 0;
    // Its first character (the indent of its title line), the end of its
    // header block (after the rule line's line end) and its end (before the
    // blank line that follows it).
    qsizetype start = 0;
    qsizetype headerEnd = 0;
    qsizetype end = 0;
};

struct ThreadText
{
    QString category;
    QString text;
    std::vector<ThreadMessage> messages;

    bool empty() const { return messages.empty(); }
    // The index of the message numbered number; -1 when the thread has none.
    int indexOf(qint32 number) const;
    // The index of the message whose part of the text holds position (the
    // blank line after a message counts as its own); -1 when none does.
    int messageAt(qsizetype position) const;
};

// The thread that holds the message (category, number) as one text. Empty
// when the category holds no such message, and when the thread's first
// message is gone (its top answers a message the category does not hold):
// the pane then shows nothing, as it does for a missing row. A chain of
// replies that loops shows each message once. A store error comes back in
// its place.
StoreResult<ThreadText> ComposeThreadText(Database& database, const QString& category,
                                          qint32 number);

// The text of rows at their depths, as ComposeThreadText lays it out.
ThreadText LayOutThread(const QString& category, std::vector<ThreadMessage> messages);

// The hits of an extraction's phrases (MessageHits) in every message of the
// thread, as positions in its text. In order, apart.
std::vector<PaneSpan> ThreadHits(const ThreadText& thread, const ConditionPhrases& phrases);

} // namespace hmr
