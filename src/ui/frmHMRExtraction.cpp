// The main window's extraction: the condition dialog, the extraction list and
// the reveal of a listed message in the tree.
#include "browse/MessageRow.h"
#include "browse/NodeKey.h"
#include "dialogs/frmFilter.h"
#include "forms/MessageBoxes.h"
#include "store/BackgroundIndexer.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "ui/ExtractionListPane.h"
#include "ui/LogTreePane.h"
#include "ui/ThreadPane.h"
#include "ui/WaitPanel.h"
#include "ui/frmHMR.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QTextCursor>
#include <QTextEdit>

namespace hmr {

// What the extraction list takes from the window, answered from its
// controls and state.
class frmHMR::ExtractionHostOfWindow : public ExtractionHost
{
public:
    explicit ExtractionHostOfWindow(frmHMR& window) : w(window) {}

    frmFilter& filterDialog() override { return w.filterDialog(); }
    QWidget* ownerWindow() override { return &w; }
    QString messageSelection() const override
    {
        if (w.m_threadPane->showing())
            return w.m_threadPane->selectedText();
        // Line breaks of a selection come as paragraph separators.
        QString text = w.m_rtxLog->textCursor().selectedText();
        text.replace(QChar::ParagraphSeparator, u'\n');
        return text;
    }
    MessageBoxes& messageBoxes() override { return w.m_boxes; }
    void repaintWindow() override { w.repaint(); }
    void setButtonsEnabled(bool read, bool cancel, bool filter) override
    {
        w.m_read->setEnabled(read);
        w.m_cancel->setEnabled(cancel);
        w.m_filter->setEnabled(filter);
    }
    void setWaitPointer(bool wait) override { w.setBusyPointer(wait); }
    void setFileCountText(const QString& text) override { w.m_fileCount->setText(text); }
    void setInfoText(const QString& text) override { w.m_info->setText(text); }
    void setWaitPanelVisible(bool visible) override
    {
        if (!visible) {
            w.m_picWait->hide();
            return;
        }
        w.m_picWait->show();
        w.repaintNow();
        // Repainting the window does not repaint a child it has just shown.
        w.m_picWait->repaint();
    }
    void runStoreWork(const std::function<void()>& work) override { w.runStoreWork(work); }
    void yieldToEvents() override { QCoreApplication::processEvents(); }
    bool isBusy() const override { return w.m_busy || w.operationRunning(); }
    bool isSyncOn() const override { return w.m_sync; }
    void showMessage(const QString& category, qint32 number) override
    {
        w.ShowMessage(category, number);
    }
    void showListedMessage(const QString& category, qint32 number,
                           const ConditionPhrases& phrases) override
    {
        w.showListedMessage(category, number, phrases);
    }
    void revealInTree(const QString& category, qint32 number) override
    {
        w.RevealInTree(category, number);
    }
    void popupSearchMenu(const QPoint& globalPos) override { w.m_mnuSerach->popup(globalPos); }

private:
    frmHMR& w;
};

void frmHMR::buildExtraction()
{
    m_extractionHost = std::make_unique<ExtractionHostOfWindow>(*this);
    m_extractionList = new ExtractionListPane(m_lsvLog, *m_extractionHost, treeImages(), this);
}

void frmHMR::buildPosterCommands()
{
    // この投稿者のメッセージを抽出 after the items of the tree's menu and of
    // the list's, each for the message its pane points at.
    const auto posterItem = [this](QMenu* menu, const char* name) {
        menu->addSeparator();
        QAction* item = menu->addAction(QStringLiteral("この投稿者のメッセージを抽出"));
        item->setObjectName(QString::fromLatin1(name));
        connect(menu, &QMenu::aboutToShow, this, &frmHMR::updatePosterItems);
        return item;
    };
    m_posterOfNode = posterItem(m_mnuNode, "mnuNPoster");
    m_posterOfList = posterItem(m_mnuSerach, "mnuSPoster");
    connect(m_posterOfNode, &QAction::triggered, this, [this] {
        if (m_busy || operationRunning())
            return;
        if (const std::optional<QString> poster = selectedNodePoster(true))
            showPosterExtraction(*poster);
    });
    connect(m_posterOfList, &QAction::triggered, this,
            [this] { showPosterExtraction(m_extractionList->currentPoster()); });
}

std::optional<QString> frmHMR::selectedNodePoster(bool showError)
{
    const QModelIndex node = m_logTree->selectedNode();
    if (!node.isValid() || LogTreePane::nodeNumber(node) == 0 || !StoreDatabase)
        return QString();
    const StoreResult<std::optional<MessageRow>> row = ReadMessage(
        *StoreDatabase, CategoryOfKey(LogTreePane::nodeKey(node)), LogTreePane::nodeNumber(node));
    if (!row) {
        if (showError)
            m_boxes.error(row.error().number, row.error().description, row.error().detail);
        return std::nullopt;
    }
    return *row ? (*row)->user : QString();
}

void frmHMR::updatePosterItems()
{
    // Offered as the extraction is: not while an import or an extraction
    // runs. A message without a poster has no one to extract by; a node
    // whose message cannot be read leaves its item on, and choosing it
    // shows the store's error.
    const bool available = m_filter->isEnabled() && !m_busy && !operationRunning();
    const std::optional<QString> nodePoster =
        available ? selectedNodePoster(false) : std::optional<QString>(QString());
    m_posterOfNode->setEnabled(available && (!nodePoster || !nodePoster->isEmpty()));
    m_posterOfList->setEnabled(available && !m_extractionList->currentPoster().isEmpty());
}

void frmHMR::showPosterExtraction(const QString& poster)
{
    if (m_busy || operationRunning() || poster.isEmpty())
        return;
    const BusyScope busy(m_busy);
    const IndexerPause pause(m_indexer);
    ++m_extractionDepth;
    m_extractionList->showPosterExtraction(poster);
    --m_extractionDepth;
}

frmFilter& frmHMR::filterDialog()
{
    if (!m_frmFilter)
        m_frmFilter = new frmFilter(m_boxes, this);
    return *m_frmFilter;
}

void frmHMR::ShowExtraction()
{
    // The extraction reads the store on several connections at once, in one
    // read transaction, which a step of the indexer waiting to commit would
    // hold up.
    const IndexerPause pause(m_indexer);
    ++m_extractionDepth;
    m_extractionList->ShowExtraction();
    --m_extractionDepth;
}

void frmHMR::buildSpanCommands()
{
    const auto item = [this](const QString& caption, const QString& name,
                             void (frmHMR::*command)()) {
        auto* action = new QAction(caption, this);
        action->setObjectName(name);
        m_mnuSerach->addAction(action);
        connect(action, &QAction::triggered, this, [this, command] {
            const BusyScope busy(m_busy);
            (this->*command)();
        });
        return action;
    };
    m_mnuSerach->addSeparator();
    m_mnuSpan =
        item(QStringLiteral("期間で絞り込み…"), QStringLiteral("mnuSpan"), &frmHMR::spanCommand);
    m_mnuPostChart = item(QStringLiteral("投稿数の推移"), QStringLiteral("mnuPostChart"),
                          &frmHMR::postChartCommand);
    mnuSerach_Click();
}

void frmHMR::spanCommand()
{
    if (!m_filter->isEnabled() || operationRunning())
        return;
    m_extractionList->narrowBySpan();
}

void frmHMR::postChartCommand()
{
    if (!m_filter->isEnabled() || operationRunning())
        return;
    m_extractionList->showPostChart();
}

void frmHMR::RevealInTree(const QString& category, qint32 number)
{
    m_logTree->RevealInTree(category, number);
}

} // namespace hmr
