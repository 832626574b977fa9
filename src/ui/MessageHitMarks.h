#pragma once

#include "browse/MessageView.h"

#include <QList>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <vector>

class QTextDocument;

namespace hmr {

// The hits of an extraction's phrases marked in the message pane rtxLog:
// each hit drawn on a yellow ground and the current one on an orange
// ground, both with black text, so that they read on the normal white and
// on the green-on-black pane alike. The marks lie over the text (extra
// selections); the text and its formats stay as they are. They stand for
// the message shown when they were made: any later change of the pane's
// text takes them away.
//
// While the whole-thread view stands over the pane, the marks are drawn in
// it instead (drawIn). A thread may hold thousands of hits: only those
// near the part in view are handed to it, and again as it scrolls, since a
// text view measures every mark it is given and so lays out its line.
class MessageHitMarks : public QObject
{
    Q_OBJECT
public:
    explicit MessageHitMarks(QTextEdit* pane, QObject* parent = nullptr);

    // Marks the hits of text, the pane's text just shown (positions in that
    // text, MessageHits), makes the first current and scrolls to it. A
    // message without hits is marked too, with none.
    void mark(const QString& text, const std::vector<PaneSpan>& hits);
    // The same with hit current made current (-1: none yet, the next step
    // reaches the first), scrolled to only when reveal is true: a thread's
    // hits, entered at the message shown.
    void mark(const QString& text, const std::vector<PaneSpan>& hits, int current, bool reveal);
    // Takes the hits' marks away, the underlay kept.
    void clear();
    // Marks drawn under the hits (the whole-thread view's mark of the
    // message shown), until the pane's text changes. Extra selections too,
    // so that marking them lays nothing out again.
    void setUnderlay(const QList<QTextEdit::ExtraSelection>& marks);
    // Draws the marks in view from now on (nullptr: in the pane again), with
    // those made so far taken away.
    void drawIn(QPlainTextEdit* view);

    // True while the pane shows a message marked here.
    bool active() const { return m_active; }
    int count() const { return int(m_spans.size()); }
    // The current hit, -1 for none.
    int current() const { return m_current; }
    // The current hit as a part of the pane's document: position and
    // length in the document's characters.
    PaneSpan currentSpan() const;
    // Makes the hit delta places on current and scrolls to it; false, with
    // nothing changed, when there is no such hit.
    bool step(int delta);
    // Makes the last hit current (the first going backwards into a message).
    void toLast();

    // Hits in text (UTF-16 positions) as parts of the document the pane
    // makes of it, where each CR LF is one paragraph break.
    static std::vector<PaneSpan> documentSpans(const QString& text,
                                               const std::vector<PaneSpan>& hits);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(bool reveal = true);
    void forget();
    // What draws the marks now: the view, else the pane.
    QTextDocument* document() const;
    QList<QTextEdit::ExtraSelection> selections() const;
    void setSelections(const QList<QTextEdit::ExtraSelection>& marks);
    // Hands the marks near the part of the view in view to the view (all of
    // them to the pane), unless those handed last cover it.
    void drawNear(bool always);

    QTextEdit* m_pane;
    QPointer<QPlainTextEdit> m_view;
    // The view's viewport, whose paints are watched; kept, so that events
    // it gets while going away are told apart without calling into it.
    QWidget* m_viewport = nullptr;
    std::vector<PaneSpan> m_spans; // in the document's characters
    QList<QTextEdit::ExtraSelection> m_underlay;
    // The part of the document whose hits were handed over last, in its
    // characters; empty when none were.
    qsizetype m_drawnFrom = 0;
    qsizetype m_drawnTo = 0;
    int m_current = -1;
    bool m_active = false;
    bool m_applying = false;
};

} // namespace hmr
