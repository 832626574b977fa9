#pragma once

#include "forms/Twips.h"
#include "import/ImportRun.h"

#include <QMainWindow>
#include <QSettings>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTextEdit;
class QToolBar;
class QModelIndex;
class QTreeView;

namespace hmr {

class BackgroundIndexer;

class ImageList;
class frmSetting;
class frmFilter;
class ExtractionHost;
class ExtractionListPane;
class LogTreeHost;
class LogTreePane;
class PaneTreeView;
class MessageBoxes;
class MessageHitMarks;
class ThreadPane;
class WaitPanel;
struct ConditionPhrases;

// The main window: the three panes between the toolbar and the status bar,
// the four menus, the persisted settings and the state the commands share
// (the busy flag, the abort request, the layout number, the Sync flag).
class frmHMR : public QMainWindow, public ImportRunHost
{
    Q_OBJECT
public:
    // settings is the per-user settings store the window reads at Load and
    // writes at Unload; arguments is the command line without the program.
    frmHMR(MessageBoxes& boxes, std::unique_ptr<QSettings> settings, QStringList arguments = {},
           QWidget* parent = nullptr);
    ~frmHMR() override;

    // The window's start: restores the settings, fills the panes, shows the
    // window, offers to build an empty store (unless offerToBuild is false:
    // files given to import take its place) and arranges the panes.
    void Load(bool offerToBuild = true);

    // True for a command line of exactly "/DIG": the green display mode.
    static bool greenModeRequested(const QStringList& arguments);

    // Shared state.
    bool busy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }
    void setAbortRequested(bool requested) { m_abortRequest = requested; }
    qint32 layoutNumber() const { return m_layout; }
    void setLayoutNumber(qint32 layout) { m_layout = layout; }
    bool syncFlag() const { return m_sync; }
    void setSyncFlag(bool sync);
    bool largeIcons() const;
    const QStringList& arguments() const { return m_arguments; }
    MessageBoxes& boxes() const { return m_boxes; }
    QSettings& settings() const { return *m_settings; }

    // The controls the panes work on; tests find every control by its
    // object name.
    PaneTreeView* trvLog() const { return m_trvLog; }
    PaneTreeView* lsvLog() const { return m_lsvLog; }
    QTextEdit* rtxLog() const { return m_rtxLog; }
    WaitPanel* picWait() const { return m_picWait; }
    QLabel* fileCountPanel() const { return m_fileCount; }
    QMenu* mnuNode() const { return m_mnuNode; }
    // The tree's and list's pictures in the current icon size.
    const ImageList& treeImages() const;

    // Browsing. The tree's category level, rebuilt from the store; it also
    // empties the extraction list, the message pane and the status panels.
    void BuildCategoryNodes();
    // Adds the categories of the store to the category registry.
    void RegisterCategories();

    // The background indexer of the store, if the program runs one; the
    // window pauses it while a command of its own uses the store.
    void setIndexer(BackgroundIndexer* indexer) { m_indexer = indexer; }
    // Fills a node of the tree on its first expansion.
    void ExpandCategoryNode(const QModelIndex& node);
    // Expands a node and, for a message node, everything below it.
    void ExpandBelow(const QModelIndex& node);
    // The category part of a tree node's or list item's key.
    static QString CategoryOfKey(const QString& key);
    // The message (category, number) in the message pane; the pane stays
    // empty when the store holds no such message.
    void ShowMessage(const QString& category, qint32 number);
    // The same for a message shown from the extraction list: the hits of the
    // extraction's phrases are marked and the pane scrolls to the first.
    void showListedMessage(const QString& category, qint32 number, const ConditionPhrases& phrases);
    // The next (direction 1) or previous (-1) hit in the pane; past the last
    // hit of a listed message, the first hit of the list's next row, which
    // is shown (and, with the Sync flag, revealed); before the first, the
    // last hit of the row before. Search > 次を検索 (F3) and 前を検索
    // (Shift+F3). Nothing while a command runs or when the pane's message
    // did not come from the list.
    void findHit(int direction);
    QAction* findNextItem() const { return m_findNext; }
    QAction* findPreviousItem() const { return m_findPrevious; }
    MessageHitMarks& hitMarks() const { return *m_hitMarks; }
    // View > スレッド全体を表示: while on, showing a message shows its whole
    // thread in the pane, the message marked; kept across runs.
    bool wholeThread() const { return m_wholeThread; }
    QAction* wholeThreadItem() const { return m_mnuV[0]; }
    ThreadPane& threadPane() const { return *m_threadPane; }
    // The tree's nodes by key, its selected node, its item data.
    LogTreePane& logTree() const { return *m_logTree; }
    // Fills the extraction list with every message of a poster (the item
    // この投稿者のメッセージを抽出); refused while a command, an import or an
    // extraction runs.
    void showPosterExtraction(const QString& poster);
    // That item in the Node menu (for the tree's selected message) and in
    // the Search menu (for the list's current row), after their own items.
    QAction* posterItemOfNode() const { return m_posterOfNode; }
    QAction* posterItemOfList() const { return m_posterOfList; }

    // The import run. ImportLogFiles imports a list; ConfirmNotLoaded is the
    // duplicate check of one file (true: skip it).
    void ImportLogFiles(const QStringList& files);
    bool ConfirmNotLoaded(const QString& path);
    // Files dropped on the tree, as full paths in their order.
    void dropLogFiles(const QStringList& paths);
    // Runs store work off the window's thread and returns when it has ended:
    // the window repaints meanwhile, shows the wait panel and an
    // indeterminate progress, and takes no user input, so no other command
    // can start inside the work's transaction. A close asked for meanwhile
    // happens once the work has ended.
    void runStoreWork(const std::function<void()>& work);
    // True while such work runs.
    bool storeWorkRunning() const { return m_storeWorkDepth > 0; }
    // True while an import runs (also one unwinding after the Quit command).
    bool importRunning() const { return m_importDepth > 0; }
    // True while an import or an extraction runs, whatever the busy flag
    // says: drops and the context menus are refused meanwhile.
    bool operationRunning() const { return m_importDepth > 0 || m_extractionDepth > 0; }

    // The text colour of every node of the tree, which a node added later
    // takes from the node it is added under (the background likewise, below).
    static void SetTreeForeColor(QTreeView* tree, const QColor& color);
    // The settings dialog and the condition dialog, each made on first use
    // and kept until Unload.
    frmSetting& settingDialog();
    frmFilter& filterDialog();
    // The extraction list's logic over lsvLog.
    ExtractionListPane& extractionList() const { return *m_extractionList; }
    // Opens the tree down to the message's node, selects it and scrolls it
    // into view; silently does what it can on a broken reply chain.
    void RevealInTree(const QString& category, qint32 number);

    // Geometry in twips, for the pane arrangement. The client area is the
    // window below its menu bar, the toolbar and the status bar included.
    double twipsPerPixelX() const { return m_twipsPerPixelX; }
    double twipsPerPixelY() const { return m_twipsPerPixelY; }
    // The client area in window pixels.
    QRect clientRect() const;
    // Moves and sizes a control in one step to a rectangle in twips, relative
    // to the client area (for a control inside the toolbar, to the toolbar).
    // A negative width or height is refused: the control stays, false.
    bool moveInClient(QWidget* control, const TwipsRect& rect);

    // Commands, with the item index as in the menus.
    void mnuF_Click(int index);
    void mnuS_Click(int index);
    // Search > span: narrows the extraction list to a span of posting days;
    // Search > chart: the list's messages per month or day. Both refused
    // while an import or an extraction holds the buttons.
    void spanCommand();
    void postChartCommand();
    void mnuT_Click(int index);
    void mnuV_Click(int index);
    void tlbHMR_ButtonClick(QAction* button);

    // The session is ending: a close is then never refused.
    void setSessionEnding(bool ending) { m_sessionEnding = ending; }
    // A close asked for by the system (a signal to end the program): never
    // refused. A running import is aborted, its open boxes closed, and the
    // window closes once it has rolled back; then Unload runs.
    void closeBySystem();

    // ImportRunHost
    void setFileCount(const QString& text) override;
    void setImportRunning(bool running) override;
    void setInfo(const QString& text) override;
    void setBusyPointer(bool busy) override;
    void yield() override;
    bool abortRequested() const override { return m_abortRequest; }
    void repaintNow() override;
    void setFileBytesRead(qint64 bytes) override;

protected:
    // The commands the menus and the toolbar dispatch to; tests of the
    // dispatch replace them.

    // The Read command (the import run); fromToolbar tells the toolbar's
    // button from the File menu.
    virtual void readCommand(bool fromToolbar);
    // Asks for a condition and fills the extraction list.
    virtual void ShowExtraction();
    // Tools > settings, and Tools > compaction.
    virtual void settingsCommand();
    virtual void compactCommand();
    // Tools > large icons: flips the item's check mark and gives the toolbar,
    // the tree and the list the pictures of the size it asks for.
    virtual void largeIconCommand();
    // File > export: the thread of the message in the pane, or every
    // message of the extraction list, saved as one web page.
    virtual void exportCommand();
    // Green text on black in the tree, the list and the message pane.
    virtual void greenDisplayMode();
    // The pane arrangement of the layout number, run on every resize and at
    // the end of Load.
    virtual void arrangePanes();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Sets the busy flag for its life and then puts back what it found, so
    // that a command run inside a long operation's yield leaves that
    // operation's flag set.
    class BusyScope
    {
    public:
        explicit BusyScope(bool& busy) : m_busy(busy), m_found(busy) { m_busy = true; }
        ~BusyScope() { m_busy = m_found; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        bool& m_busy;
        const bool m_found;
    };

    // The per-user settings store of the viewer: INI form, application "hmr".
    static std::unique_ptr<QSettings> openSettings();
    // The caption of the design, before the version is added.
    static QString designCaption();
    // " Ver" and the version numbers, as the title ends.
    static QString versionSuffix();

    // LogFileConv converts one past-log file (true when its rows were
    // committed); ChooseLogFiles asks for files and imports them (false when
    // the dialog was cancelled).
    bool LogFileConv(const QString& o_LogFile);
    bool ChooseLogFiles();

    // The background colour of every node of the tree.
    static void SetTreeBackColor(QTreeView* tree, const QColor& color);

    // The client area's sizes in twips, for the pane arrangement.
    double clientWidthTwips() const;
    double clientHeightTwips() const;
    double toolbarHeightTwips() const;
    double statusBarHeightTwips() const;

    // The menus' Click (about to open, and when a button they follow
    // changes), and the Node menu's items.
    void mnuFile_Click();
    void mnuSerach_Click();
    void mnuNode_Click();
    void mnuTool_Click();
    void mnuN_Click(int index);

    void buildMenus();
    void buildToolbar();
    void buildStoreWrites();
    void buildStatusBar();
    void buildPanes();
    void buildLogTree();
    void buildExtraction();
    // The poster items enabled for their menus' targets.
    void updatePosterItems();
    // The poster of the tree's selected message node; empty for none. A
    // store error is shown when showError is set and given back as nothing.
    std::optional<QString> selectedNodePoster(bool showError);
    void buildHitCommands();
    void buildThreadCommands();
    // Flips the whole-thread view (refused while an import or an
    // extraction runs), keeps it, and shows the pane's message again.
    void wholeThreadCommand();
    // The message's whole thread in the pane: from the thread already
    // shown when it holds the message, else read from the store.
    void showThreadMarked(const QString& category, qint32 number, const ConditionPhrases* phrases);
    // Search > span and Search > chart, after the menu's other items.
    void buildSpanCommands();
    // この投稿者のメッセージを抽出, last in the Node and Search menus.
    void buildPosterCommands();
    // LogFileConv with the import report's counts of the file.
    FileConversion convertLogFile(const QString& path);
    // The last run's summary in the Info panel, once the tree is rebuilt
    // (which empties the panel).
    void showImportSummary();
    // The message in the pane, its hits marked when phrases are given.
    void showMessageMarked(const QString& category, qint32 number, const ConditionPhrases* phrases);
    void placeDesignRectangles();
    void Unload();
    void updateNodeMenu();
    // Settings and compaction offered only while no import runs.
    void updateToolMenu(bool available);
    // A Tools command while an import runs would write the store inside the
    // import's transaction, or replace it under the import: refused.
    bool refuseWhileImporting();
    // Drags and drops of files on the tree; true when the event was taken.
    bool treeDropEvent(QEvent* event);

    MessageBoxes& m_boxes;
    std::unique_ptr<QSettings> m_settings;
    QStringList m_arguments;
    double m_twipsPerPixelX = 15;
    double m_twipsPerPixelY = 15;

    bool m_busy = false;
    bool m_abortRequest = false;
    qint32 m_layout = 0;
    bool m_sync = true;
    bool m_sessionEnding = false;
    bool m_busyCursor = false;
    bool m_unloaded = false;
    // Imports under way (one, or one nested in a yield); a close asked for
    // meanwhile waits until they have rolled back and returned.
    int m_importDepth = 0;
    std::optional<ImportSummary> m_importSummary;
    // Extractions under way (the dialog, the query and the filling of the list).
    int m_extractionDepth = 0;
    // Store work off the window's thread under way.
    int m_storeWorkDepth = 0;
    bool m_closePending = false;
    QList<QMetaObject::Connection> m_appConnections;

    QMenu* m_mnuFile = nullptr;
    QMenu* m_mnuSerach = nullptr;
    QMenu* m_mnuNode = nullptr;
    QMenu* m_mnuTool = nullptr;
    QMenu* m_mnuView = nullptr;
    std::array<QAction*, 6> m_mnuF{};
    std::array<QAction*, 3> m_mnuS{};
    std::array<QAction*, 1> m_mnuN{};
    std::array<QAction*, 5> m_mnuT{};
    std::array<QAction*, 1> m_mnuV{};

    QToolBar* m_tlbHMR = nullptr;
    QAction* m_read = nullptr;
    QAction* m_cancel = nullptr;
    QAction* m_filter = nullptr;
    // The items that write the store (Read, in the toolbar and the File
    // menu, and the compaction), disabled together on a read-only store.
    QActionGroup* m_storeWrites = nullptr;
    WaitPanel* m_picWait = nullptr;

    QStatusBar* m_stbHMR = nullptr;
    QLabel* m_fileCount = nullptr;
    QLabel* m_info = nullptr;
    QLabel* m_readOnly = nullptr;
    QProgressBar* m_importProgress = nullptr;
    // The bytes of the run's files, and of those already done.
    qint64 m_importBytes = 0;
    qint64 m_importBytesDone = 0;

    PaneTreeView* m_trvLog = nullptr;
    // The tree's viewport, where dropped files arrive.
    QObject* m_trvLogViewport = nullptr;
    PaneTreeView* m_lsvLog = nullptr;
    QTextEdit* m_rtxLog = nullptr;
    MessageHitMarks* m_hitMarks = nullptr;
    ThreadPane* m_threadPane = nullptr;
    bool m_wholeThread = false;
    // The phrases the pane's message was shown with (from the list), to
    // show it again when the view changes.
    std::shared_ptr<const ConditionPhrases> m_shownPhrases;
    // The message the pane shows, while its text is there.
    QString m_shownCategory;
    qint32 m_shownNumber = 0;
    QAction* m_findNext = nullptr;
    QAction* m_findPrevious = nullptr;
    QAction* m_mnuSpan = nullptr;
    QAction* m_mnuPostChart = nullptr;
    class LogTreeHostOfWindow;
    std::unique_ptr<LogTreeHost> m_logTreeHost;
    LogTreePane* m_logTree = nullptr;
    frmSetting* m_setting = nullptr;
    frmFilter* m_frmFilter = nullptr;
    class ExtractionHostOfWindow;
    std::unique_ptr<ExtractionHost> m_extractionHost;
    BackgroundIndexer* m_indexer = nullptr;
    ExtractionListPane* m_extractionList = nullptr;
    QAction* m_posterOfNode = nullptr;
    QAction* m_posterOfList = nullptr;
};

} // namespace hmr
