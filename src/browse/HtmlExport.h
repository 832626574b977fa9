#pragma once

#include "browse/MessageView.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>
#include <vector>

class QIODevice;

namespace hmr {

struct ConditionPhrases;
struct MessageRow;

// Text as HTML character data, safe in an element and in a quoted attribute
// alike: & < > " ' as references, each line end (CR LF, CR, LF) as one LF,
// C0 controls and DEL as their control pictures (U+2400 on) and the other
// characters HTML refuses (C1 controls, noncharacters, a lone surrogate) as
// U+FFFD, so that no stored text can open markup or make the page invalid.
QString HtmlEscaped(QStringView text);

// The same, each hit (MessageHits' positions in text) wrapped in <mark>.
QString MarkedHtml(QStringView text, const std::vector<PaneSpan>& hits);

// The title of an exported thread: the category's display text, the first
// message's number and title, and the condition whose hits are marked, if
// any.
QString ThreadPageTitle(const QString& categoryText, const MessageRow& first,
                        const QString& condition);
// The title of an exported extraction list: the display texts of the
// categories its messages belong to (the first few by name) and the
// condition it was extracted with.
QString ListPageTitle(const QStringList& categoryTexts, const QString& condition);

// Writes one HTML page of messages to a device as they come, so that a page
// of any length costs the memory of one message: the head with its style
// and title, each message as the message pane shows it (its header block,
// rule and body, line breaks kept, the hits of the phrases marked) under a
// line that names its category and number, then the count. UTF-8. Stops at
// the first write the device refuses; from then on every call returns
// false and writes nothing.
class HtmlExportWriter
{
public:
    explicit HtmlExportWriter(QIODevice& out) : m_out(out) {}

    // The page's head, and the title again as its heading.
    bool begin(const QString& title);
    // One message; depth indents a reply under the message it answers.
    bool write(const MessageRow& row, const QString& categoryText, const ConditionPhrases& phrases,
               int depth = 0);
    // The count of the messages written, and the end of the page.
    bool finish();

    qint64 messages() const { return m_messages; }
    bool failed() const { return m_failed; }

private:
    bool put(const QString& html);

    QIODevice& m_out;
    qint64 m_messages = 0;
    bool m_failed = false;
};

} // namespace hmr
