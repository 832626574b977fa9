// The main window's Tools menu (settings, compaction, large icons), its pane
// arrangement and the green display mode.
#include "core/ProgressHost.h"
#include "dialogs/frmSetting.h"
#include "forms/MessageBoxes.h"
#include "forms/PaneLayout.h"
#include "store/StoreCompaction.h"
#include "store/StoreHandles.h"
#include "store/StoreStartup.h"
#include "ui/ExtractionListPane.h"
#include "ui/ImageLists.h"
#include "ui/LogTreePane.h"
#include "ui/WaitPanel.h"
#include "ui/frmHMR.h"

#include <QAction>
#include <QFileInfo>
#include <QLayout>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <cstdlib>

namespace hmr {
namespace {

const QColor Black(0, 0, 0);
const QColor Green(0x00, 0xFF, 0x00);

// Black ground and green text for a view and its items to come. The ground
// is the view's base colour only: the window colour stays, since the style
// draws a pane's frame in a shade of it, and a black one would leave the
// panes no visible border between them.
void paintGreenOnBlack(QWidget* view)
{
    QPalette palette = view->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, Black);
        palette.setColor(group, QPalette::Text, Green);
        palette.setColor(group, QPalette::WindowText, Green);
    }
    view->setPalette(palette);
}

} // namespace

bool frmHMR::refuseWhileImporting()
{
    if (!importRunning())
        return false;
    m_boxes.notice(QStringLiteral("処理中です。実行できません"), MessageIcon::Exclamation);
    return true;
}

frmSetting& frmHMR::settingDialog()
{
    if (!m_setting) {
        m_setting = new frmSetting(m_boxes, frmSetting::processStore, this);
        // The deletions and alias writes run off the window's thread, once
        // the dialog is gone from the screen.
        m_setting->setWorkRunner([this](const std::function<void()>& work) {
            repaint();
            runStoreWork(work);
        });
    }
    return *m_setting;
}

void frmHMR::settingsCommand()
{
    if (refuseWhileImporting())
        return;
    frmSetting& dialog = settingDialog();
    dialog.setLayout(m_layout);
    if (!dialog.ShowEx(this))
        return;
    m_layout = dialog.Layout();
    arrangePanes();
    repaint();
    if (dialog.ReLoad()) {
        BuildCategoryNodes();
        RegisterCategories();
    }
}

void frmHMR::compactCommand()
{
    if (refuseWhileImporting() || !StoreDatabase)
        return;
    if (StoreDatabase->isReadOnly()) {
        // The compaction would fail half-way, after the handles were
        // released, and so end the program: the store's own box instead,
        // with the store untouched.
        const StoreError error = ReadOnlyStoreError();
        m_boxes.error(error.number, error.description, error.detail);
        return;
    }
    const QString directory = QFileInfo(StoreDatabase->path()).absolutePath();
    setInfo(QStringLiteral("データベース最適化中..."));
    setEnabled(false);
    repaint();
    if (m_boxes.ask(QStringLiteral("データベースの最適化を行います"), MessageButtons::OkCancel) ==
        MessageAnswer::Ok) {
        {
            BusyPointer busy(*this);
            // The store is released, copied and opened again on another
            // thread while the window, disabled, repaints (the question box
            // is gone) and shows that the work is under way; no command can
            // reach the released handles meanwhile.
            StoreResult<> compacted;
            runStoreWork([&] { compacted = CompactStore(directory); });
            if (!compacted) {
                // The store may be half replaced and its handles are gone,
                // so the program ends here without saving anything of this
                // run.
                const StoreError& error = compacted.error();
                m_boxes.error(error.number, error.description, error.detail);
                std::_Exit(EXIT_FAILURE);
            }
        }
        m_boxes.notice(QStringLiteral("データベースの最適化が完了しました"));
        repaint();
        BuildCategoryNodes();
        setInfo(QStringLiteral("データベース最適化完了"));
    } else {
        setInfo(QString());
    }
    setEnabled(true);
    repaint();
}

void frmHMR::largeIconCommand()
{
    QAction* item = m_mnuT[4];
    item->setChecked(!item->isChecked());
    const bool large = item->isChecked();

    const ImageList& toolbarImages = large ? IconSet::imlHMRL() : IconSet::imlHMR();
    m_tlbHMR->setIconSize(QSize(toolbarImages.size(), toolbarImages.size()));
    for (QAction* button : {m_read, m_cancel, m_filter})
        button->setIcon(toolbarImages.icon(button->objectName()));

    const ImageList& images = treeImages();
    m_logTree->applyImages(images);
    m_extractionList->applyImages(images);

    m_tlbHMR->repaint();
    // The toolbar's new height counts in the arrangement that follows.
    layout()->activate();
    arrangePanes();
}

void frmHMR::SetTreeForeColor(QTreeView* tree, const QColor& color)
{
    if (auto* nodes = qobject_cast<LogTreeModel*>(tree->model()))
        nodes->setAllColours(color, Qt::ForegroundRole);
    QPalette palette = tree->palette();
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::WindowText, color);
    tree->setPalette(palette);
}

void frmHMR::SetTreeBackColor(QTreeView* tree, const QColor& color)
{
    if (auto* nodes = qobject_cast<LogTreeModel*>(tree->model()))
        nodes->setAllColours(color, Qt::BackgroundRole);
    // The ground behind the nodes; the window colour, in which the style
    // draws the tree's frame, stays as it is.
    QPalette palette = tree->palette();
    palette.setColor(QPalette::Base, color);
    tree->setPalette(palette);
    tree->viewport()->update();
}

void frmHMR::greenDisplayMode()
{
    SetTreeBackColor(m_trvLog, Black);
    SetTreeForeColor(m_trvLog, Green);
    paintGreenOnBlack(m_lsvLog);
    paintGreenOnBlack(m_rtxLog);
    m_rtxLog->setTextColor(Green);
}

void frmHMR::arrangePanes()
{
    const PaneMetrics metrics{m_layout, clientWidthTwips(), clientHeightTwips(),
                              toolbarHeightTwips(), statusBarHeightTwips()};
    if (const std::optional<PaneRects> panes = ComputePaneLayout(metrics)) {
        moveInClient(m_trvLog, panes->tree);
        moveInClient(m_rtxLog, panes->message);
        moveInClient(m_lsvLog,
                     panes->listUnder(PixelsToTwips(m_trvLog->height(), m_twipsPerPixelY)));
    }
    // The wait panel lies right of the toolbar's buttons, whatever the layout.
    QWidget* first = m_tlbHMR->widgetForAction(m_read);
    QWidget* last = m_tlbHMR->widgetForAction(m_filter);
    if (first && last) {
        const QRect firstRect = first->geometry();
        const double left =
            WaitPanelLeft(PixelsToTwips(last->geometry().right() + 1, m_twipsPerPixelX));
        moveInClient(m_picWait,
                     WaitPanelRect(left, PixelsToTwips(m_tlbHMR->width(), m_twipsPerPixelX),
                                   PixelsToTwips(firstRect.top(), m_twipsPerPixelY),
                                   PixelsToTwips(firstRect.height(), m_twipsPerPixelY)));
    }
    m_picWait->update();
}

} // namespace hmr
