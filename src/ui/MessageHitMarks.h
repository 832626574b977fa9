#pragma once

#include "browse/MessageView.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTextEdit>
#include <vector>

namespace hmr {

// The hits of an extraction's phrases marked in the message pane rtxLog:
// each hit drawn on a yellow ground and the current one on an orange
// ground, both with black text, so that they read on the normal white and
// on the green-on-black pane alike. The marks lie over the text (extra
// selections); the text and its formats stay as they are. They stand for
// the message shown when they were made: any later change of the pane's
// text takes them away.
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

private:
    void apply(bool reveal = true);
    void forget();

    QTextEdit* m_pane;
    std::vector<PaneSpan> m_spans;            // in the document's characters
    QList<QTextEdit::ExtraSelection> m_marks; // one for each span, once made
    QList<QTextEdit::ExtraSelection> m_underlay;
    qsizetype m_marked = -1; // the mark drawn as current
    int m_current = -1;
    bool m_active = false;
    bool m_applying = false;
};

} // namespace hmr
