#pragma once

#include "browse/MessageView.h"
#include "browse/ThreadView.h"

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <vector>

class QPlainTextEdit;
class QTextEdit;

namespace hmr {

class MessageHitMarks;
class ThreadTextLayout;

// The message pane rtxLog while it shows a whole thread (ThreadText). The
// thread is shown in a view of its own that lies over the pane, in its
// font and colours, and lays out only the messages in view, so that a
// thread of thousands of messages shows at once: the text put in once, the
// message shown marked by a ground behind its header block and scrolled to
// the top, another message of the same thread reached without a new text,
// and a click on a message told as its index. The pane itself stays empty
// meanwhile; any change of its text makes the view forget the thread and
// go, leaving the pane in sight again.
class ThreadPane : public QObject
{
    Q_OBJECT
public:
    // The mark of the message shown lies under the hits of marks.
    ThreadPane(QTextEdit* pane, MessageHitMarks& marks, QObject* parent = nullptr);

    // Puts the thread's text in the view, green throughout when green.
    void show(ThreadText thread, bool green);
    // The thread shown, empty when the pane shows none.
    const ThreadText& thread() const { return m_thread; }
    // True while the view shows a thread over the pane.
    bool showing() const { return !m_thread.empty(); }
    // The view: in sight only while it shows a thread.
    QPlainTextEdit* view() const { return m_view; }
    // The text selected in the view, its line breaks as '\n'.
    QString selectedText() const;
    // The index of the message (category, number) in the thread shown; -1
    // when it holds none.
    int indexOf(const QString& category, qint32 number) const;
    // Marks message index as the one shown (the mark of the one before is
    // taken away), puts the caret at its start and scrolls it to the top.
    void showMessage(int index);
    // The message marked, -1 for none.
    int shownIndex() const { return m_shown; }
    // Where message index starts in the view's document, in its characters
    // (the document makes each CR LF one character).
    int documentStart(int index) const;
    // The message at a position of the view's document; -1 for none.
    int messageAtDocument(int position) const;

    // The ground behind the shown message's header block, for the normal
    // pane and for the green-on-black one.
    static QColor markGround(bool green);

signals:
    // A message of the thread was clicked in the view.
    void messageClicked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void forget();

    QTextEdit* m_pane;
    QPlainTextEdit* m_view;
    ThreadTextLayout* m_layout;
    // The pane and the view's viewport, whose resizes and clicks are
    // watched. Kept, so that events they get while being destroyed are told
    // apart without calling into them.
    QWidget* m_paneWidget;
    QWidget* m_viewport;
    MessageHitMarks& m_marks;
    ThreadText m_thread;
    // Each message's start and header end in the document's characters.
    std::vector<PaneSpan> m_headers;
    int m_shown = -1;
    bool m_green = false;
    bool m_changing = false;
};

} // namespace hmr
