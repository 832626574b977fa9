// The main window's log tree: what the tree pane takes from the window.
#include "forms/MessageBoxes.h"
#include "ui/ExtractionListPane.h"
#include "ui/LogTreePane.h"
#include "ui/WaitPanel.h"
#include "ui/frmHMR.h"

#include <QLabel>
#include <QMenu>
#include <QTextEdit>

namespace hmr {

// What the log tree takes from the window, answered from its controls and
// state.
class frmHMR::LogTreeHostOfWindow : public LogTreeHost
{
public:
    explicit LogTreeHostOfWindow(frmHMR& window) : w(window) {}

    MessageBoxes& messageBoxes() override { return w.m_boxes; }
    void setWaitPointer(bool wait) override { w.setBusyPointer(wait); }
    void showWaitPanel(bool paintNow) override
    {
        w.m_picWait->show();
        if (!paintNow)
            return;
        w.repaintNow();
        // A repaint of the window does not reach a child it has just shown.
        w.m_picWait->repaint();
    }
    void hideWaitPanel() override { w.m_picWait->hide(); }
    QString fileCountText() const override { return w.m_fileCount->text(); }
    void setFileCountText(const QString& text) override { w.m_fileCount->setText(text); }
    void runStoreWork(const std::function<void()>& work) override { w.runStoreWork(work); }
    bool isBusy() const override { return w.m_busy || w.operationRunning(); }
    void clearListAndMessage() override
    {
        w.extractionList().clear();
        w.m_rtxLog->clear();
    }
    void showMessage(const QString& category, qint32 number) override
    {
        w.ShowMessage(category, number);
    }
    void popupNodeMenu(const QPoint& globalPos) override { w.m_mnuNode->popup(globalPos); }

private:
    frmHMR& w;
};

void frmHMR::buildLogTree()
{
    m_logTreeHost = std::make_unique<LogTreeHostOfWindow>(*this);
    m_logTree = new LogTreePane(m_trvLog, *m_logTreeHost, treeImages(), this);
}

} // namespace hmr
