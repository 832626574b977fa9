// The main window's hits: a message shown from the extraction list with the
// hits of the extraction's phrases marked, and stepping through them.
#include "browse/ExtractionCondition.h"
#include "ui/ExtractionListPane.h"
#include "ui/MessageHitMarks.h"
#include "ui/frmHMR.h"

#include <QAction>
#include <QMenu>
#include <QTextEdit>

namespace hmr {

void frmHMR::buildHitCommands()
{
    m_hitMarks = new MessageHitMarks(m_rtxLog, this);
    const auto item = [this](const QString& caption, const QString& name,
                             const QKeySequence& shortcut, int direction) {
        auto* action = new QAction(caption, this);
        action->setObjectName(name);
        action->setShortcut(shortcut);
        m_mnuSerach->addAction(action);
        addAction(action); // the shortcut keys act while the menu is closed
        connect(action, &QAction::triggered, this, [this, direction] { findHit(direction); });
        return action;
    };
    m_mnuSerach->addSeparator();
    m_findNext = item(QStringLiteral("次を検索"), QStringLiteral("mnuFindNext"),
                      QKeySequence(Qt::Key_F3), 1);
    m_findPrevious = item(QStringLiteral("前を検索"), QStringLiteral("mnuFindPrevious"),
                          QKeySequence(Qt::SHIFT | Qt::Key_F3), -1);
}

void frmHMR::showListedMessage(const QString& category, qint32 number,
                               const ConditionPhrases& phrases)
{
    showMessageMarked(category, number, &phrases);
}

void frmHMR::findHit(int direction)
{
    if (m_busy || operationRunning() || !m_hitMarks->active())
        return;
    if (m_hitMarks->step(direction))
        return;
    // Past either end of this message's hits: the list's next or previous
    // row, entered from the side it was reached.
    const BusyScope busy(m_busy);
    if (m_extractionList->stepRow(direction) && direction < 0)
        m_hitMarks->toLast();
}

} // namespace hmr
