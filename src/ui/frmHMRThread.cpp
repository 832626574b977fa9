// The main window's whole-thread view: View > スレッド全体を表示, and the
// message pane showing a message's whole thread while it is on.
#include "browse/ExtractionCondition.h"
#include "browse/ThreadView.h"
#include "forms/MessageBoxes.h"
#include "forms/WindowSettings.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "ui/MessageHitMarks.h"
#include "ui/ThreadPane.h"
#include "ui/frmHMR.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>
#include <algorithm>

namespace hmr {

void frmHMR::buildThreadCommands()
{
    m_threadPane = new ThreadPane(m_rtxLog, *m_hitMarks, this);
    // A click on a message of the thread finds it in the tree.
    connect(m_threadPane, &ThreadPane::messageClicked, this, [this](int index) {
        const ThreadText& thread = m_threadPane->thread();
        RevealInTree(thread.category, thread.messages[std::size_t(index)].row.number);
    });

    // A menu of its own after ツール, so that the other menus keep their
    // items and indexes.
    m_mnuView = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    m_mnuView->setObjectName(QStringLiteral("mnuView"));
    auto* item = new QAction(QStringLiteral("スレッド全体を表示"), this);
    item->setObjectName(QStringLiteral("mnuV_0"));
    item->setCheckable(true);
    m_mnuV = {item};
    m_mnuView->addAction(item);
    addAction(item);
    // As with the other check items, the command flips the check mark
    // itself: the menu's own flip is undone first.
    connect(item, &QAction::triggered, this, [this, item] {
        item->setChecked(!item->isChecked());
        mnuV_Click(0);
    });
    connect(m_mnuView, &QMenu::aboutToShow, this,
            [this] { m_mnuV[0]->setEnabled(!operationRunning()); });
}

void frmHMR::mnuV_Click(int index)
{
    const BusyScope busy(m_busy);
    if (index == 0)
        wholeThreadCommand();
}

void frmHMR::wholeThreadCommand()
{
    // The view shows the pane's message again, reading the store: not
    // inside an import's transaction, nor under an extraction.
    if (operationRunning()) {
        m_boxes.notice(QStringLiteral("処理中です。実行できません"), MessageIcon::Exclamation);
        return;
    }
    m_wholeThread = !m_wholeThread;
    m_mnuV[0]->setChecked(m_wholeThread);
    SaveWholeThread(*m_settings, m_wholeThread);
    if ((m_rtxLog->document()->isEmpty() && !m_threadPane->showing()) || m_shownCategory.isNull())
        return;
    // The pane's message again, in the view now chosen; a thread shown
    // before is read afresh.
    const std::shared_ptr<const ConditionPhrases> phrases = m_shownPhrases;
    m_rtxLog->clear();
    showMessageMarked(m_shownCategory, m_shownNumber, phrases.get());
}

void frmHMR::showThreadMarked(const QString& category, qint32 number,
                              const ConditionPhrases* phrases)
{
    int index = m_threadPane->indexOf(category, number);
    if (index < 0) {
        m_rtxLog->clear();
        if (!StoreDatabase)
            return;
        StoreResult<ThreadText> composed = ComposeThreadText(*StoreDatabase, category, number);
        if (!composed) {
            // Shown like every other store error; the pane stays empty.
            const StoreError& error = composed.error();
            m_boxes.error(error.number, error.description, error.detail);
            return;
        }
        ThreadText thread = std::move(composed).value();
        index = thread.indexOf(number);
        if (index < 0)
            return; // no such message, or its thread's first one is gone
        m_threadPane->show(std::move(thread), greenModeRequested(m_arguments));
    }
    m_shownCategory = category;
    m_shownNumber = number;
    m_threadPane->showMessage(index);
    if (!phrases) {
        m_hitMarks->clear();
        return;
    }
    // Every hit of the thread is marked; F3 starts at the shown message:
    // its first hit is made current (and shown), else the next step
    // reaches the first hit after it.
    const ThreadText& thread = m_threadPane->thread();
    const std::vector<PaneSpan> hits = ThreadHits(thread, *phrases);
    const ThreadMessage& shown = thread.messages[std::size_t(index)];
    const auto next =
        std::lower_bound(hits.begin(), hits.end(), shown.start,
                         [](const PaneSpan& hit, qsizetype at) { return hit.start < at; });
    const int first = int(next - hits.begin());
    const bool inShown = next != hits.end() && next->start < shown.end;
    m_hitMarks->mark(thread.text, hits, inShown ? first : first - 1, inShown);
}

} // namespace hmr
