#pragma once

#include "core/MessageBoxes.h"

#include <QList>

namespace hmr {

// Boxes of work that runs away from the window's thread: each box is kept
// instead of shown, and replay() shows them afterwards, in their order, on
// the thread that owns the windows. Only for work that asks nothing: a
// question is kept like a notice and answered with its first button.
class DeferredMessageBoxes : public MessageBoxes
{
public:
    MessageAnswer show(const QString& text, const QString& title, MessageIcon icon,
                       MessageButtons buttons) override
    {
        return showDetailed(text, QString(), title, icon, buttons);
    }
    MessageAnswer showDetailed(const QString& text, const QString& detail, const QString& title,
                               MessageIcon icon, MessageButtons buttons) override
    {
        m_kept.append({text, detail, title, icon, buttons});
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
    QStringList chooseFiles(const QString&, const QString&) override { return {}; }

    bool isEmpty() const { return m_kept.isEmpty(); }
    // Shows the kept boxes through boxes and forgets them.
    void replay(MessageBoxes& boxes)
    {
        const QList<Kept> kept = std::exchange(m_kept, {});
        for (const Kept& box : kept)
            boxes.showDetailed(box.text, box.detail, box.title, box.icon, box.buttons);
    }

private:
    struct Kept
    {
        QString text;
        QString detail;
        QString title;
        MessageIcon icon;
        MessageButtons buttons;
    };
    QList<Kept> m_kept;
};

} // namespace hmr
