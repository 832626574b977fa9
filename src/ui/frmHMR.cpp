#include "ui/frmHMR.h"

#include "browse/ExtractionCondition.h"
#include "browse/MessageRow.h"
#include "browse/MessageView.h"
#include "browse/NodeKey.h"
#include "forms/MessageBoxes.h"
#include "forms/WindowSettings.h"
#include "forms/WindowThread.h"
#include "store/BackgroundIndexer.h"
#include "store/CategoryRegistry.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "store/Workspace.h"
#include "ui/ExtractionListPane.h"
#include "ui/ImageLists.h"
#include "ui/LogTreePane.h"
#include "ui/MessageHitMarks.h"
#include "ui/OffThreadWork.h"
#include "ui/PaneTreeView.h"
#include "ui/ProgramIcon.h"
#include "ui/StatusPanel.h"
#include "ui/WaitPanel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QSessionManager>
#include <QSettings>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

namespace hmr {

namespace {

// The design rectangles of the controls, in twips.
constexpr double DesignClientWidth = 7020;
constexpr double DesignClientHeight = 4125;
constexpr TwipsRect DesignTree{75, 750, 2190, 1440};
constexpr TwipsRect DesignMessage{2325, 750, 2415, 1440};
constexpr TwipsRect DesignList{75, 2325, 4665, 915};
constexpr TwipsRect DesignWaitPanel{2925, 75, 3690, 390};
// The width of the FileCount panel.
constexpr double FileCountWidth = 1440;
// One pixel at the usual 15 twips per pixel: the gap of the etched rule.
constexpr double EtchOffset = 15;
// The import's progress bar: its width, and its steps (bytes are scaled to
// them, since a run may hold more bytes than the bar's int counts).
constexpr double ImportProgressWidth = 2400;
constexpr int ImportProgressSteps = 1000;

QAction* menuItem(QWidget* owner, const QString& caption, const QString& name,
                  const QKeySequence& shortcut = {})
{
    auto* item = new QAction(caption, owner);
    item->setObjectName(name);
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    return item;
}

// A separator keeps its place in its item array but carries no text: a
// separator with a text is drawn by some styles as a labelled section.
QAction* separatorItem(QWidget* owner, const QString& name)
{
    auto* item = new QAction(owner);
    item->setObjectName(name);
    item->setSeparator(true);
    return item;
}

QString itemName(const char* array, int index)
{
    return QString::fromLatin1(array) + u'_' + QString::number(index);
}

// Whether a rectangle in twips is a window the user can see and reach: a
// size a window can have, and some part of it on the desktop. Reckoned in
// pixels as doubles, so that no absurd number overflows on the way.
bool reachableFrame(const TwipsRect& frame, double twipsPerPixelX, double twipsPerPixelY,
                    const QRect& desktop)
{
    const double left = frame.left / twipsPerPixelX;
    const double top = frame.top / twipsPerPixelY;
    const double width = frame.width / twipsPerPixelX;
    const double height = frame.height / twipsPerPixelY;
    return width >= 1 && height >= 1 && width <= QWIDGETSIZE_MAX && height <= QWIDGETSIZE_MAX &&
           left < desktop.x() + double(desktop.width()) && left + width > desktop.x() &&
           top < desktop.y() + double(desktop.height()) && top + height > desktop.y();
}

// The rule under the message's header is one line whatever the pane's width
// (a narrow pane scrolls sideways to show it); every other line wraps at the
// pane's width. The rule is the first line of hyphens after the five header
// lines.
void KeepHeaderRuleOnOneLine(QTextDocument* document)
{
    constexpr int HeaderLines = 5;
    const QTextBlock rule = document->findBlockByNumber(HeaderLines);
    const QString text = rule.text();
    if (!rule.isValid() || text.isEmpty() || text.count(u'-') != text.size())
        return;
    QTextCursor cursor(rule);
    QTextBlockFormat format = rule.blockFormat();
    format.setNonBreakableLines(true);
    cursor.setBlockFormat(format);
}

} // namespace

frmHMR::frmHMR(MessageBoxes& boxes, std::unique_ptr<QSettings> settings, QStringList arguments,
               QWidget* parent)
    : QMainWindow(parent), m_boxes(boxes), m_settings(std::move(settings)),
      m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("frmHMR"));
    setWindowTitle(designCaption());
    setWindowIcon(ProgramIcon());
    if (!m_settings)
        m_settings = openSettings();
    m_twipsPerPixelX = TwipsPerPixel(logicalDpiX());
    m_twipsPerPixelY = TwipsPerPixel(logicalDpiY());

    buildMenus();
    buildToolbar();
    buildStoreWrites();
    buildStatusBar();
    buildPanes();
    buildLogTree();
    buildExtraction();
    buildHitCommands();
    buildThreadCommands();
    buildSpanCommands();
    buildPosterCommands();
    placeDesignRectangles();

#ifndef QT_NO_SESSIONMANAGER
    // The session asks to save its data before it ends: from then on the
    // window closes when it is told to, busy or not.
    m_appConnections << connect(qApp, &QGuiApplication::commitDataRequest, this,
                                [this](QSessionManager&) { setSessionEnding(true); });
#endif
    m_appConnections << connect(qApp, &QApplication::focusChanged, this,
                                [this] { updateNodeMenu(); });
}

frmHMR::~frmHMR()
{
    m_tlbHMR->removeEventFilter(this);
    m_trvLogViewport->removeEventFilter(this);
    // The list pane answers to the window's host, which goes with the
    // window's members: the pane goes first.
    delete m_extractionList;
    m_extractionList = nullptr;
    // The controls go before the window's QObject part does: no focus change
    // among them may reach the menus any more.
    for (const QMetaObject::Connection& connection : m_appConnections)
        disconnect(connection);
    if (m_busyCursor)
        QApplication::restoreOverrideCursor();
}

std::unique_ptr<QSettings> frmHMR::openSettings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("hmr"), QStringLiteral("hmr"));
}

QString frmHMR::designCaption()
{
    return QStringLiteral("Hamaruログビューワー");
}

QString frmHMR::versionSuffix()
{
    return QStringLiteral(" Ver") + QString::number(HMR_VERSION_MAJOR) + u'.' +
           QString::number(HMR_VERSION_MINOR) + u'.' + QString::number(HMR_VERSION_PATCH);
}

bool frmHMR::greenModeRequested(const QStringList& arguments)
{
    return arguments.size() == 1 && arguments.front() == QLatin1String("/DIG");
}

void frmHMR::buildMenus()
{
    QMenuBar* bar = menuBar();

    m_mnuFile = bar->addMenu(QStringLiteral("ファイル(&F)"));
    m_mnuFile->setObjectName(QStringLiteral("mnuFile"));
    m_mnuF = {menuItem(this, QStringLiteral("読込(R)"), itemName("mnuF", 0),
                       QKeySequence(Qt::CTRL | Qt::Key_R)),
              menuItem(this, QStringLiteral("中止"), itemName("mnuF", 1)),
              separatorItem(this, itemName("mnuF", 2)),
              menuItem(this, QStringLiteral("終了(&Q)"), itemName("mnuF", 3),
                       QKeySequence(Qt::CTRL | Qt::Key_Q)),
              separatorItem(this, itemName("mnuF", 4)),
              menuItem(this, QStringLiteral("エクスポート…"), itemName("mnuF", 5))};

    m_mnuSerach = bar->addMenu(QStringLiteral("検索(&S)"));
    m_mnuSerach->setObjectName(QStringLiteral("mnuSerach"));
    m_mnuS = {menuItem(this, QStringLiteral("抽出条件(&F)"), itemName("mnuS", 0),
                       QKeySequence(Qt::CTRL | Qt::Key_F)),
              separatorItem(this, itemName("mnuS", 1)),
              menuItem(this, QStringLiteral("ツリー連動"), itemName("mnuS", 2))};
    m_mnuS[2]->setCheckable(true);

    m_mnuNode = bar->addMenu(QStringLiteral("ノード(&N)"));
    m_mnuNode->setObjectName(QStringLiteral("mnuNode"));
    m_mnuN = {menuItem(this, QStringLiteral("以下のノードを展開(&E)"), itemName("mnuN", 0),
                       QKeySequence(Qt::CTRL | Qt::Key_E))};

    m_mnuTool = bar->addMenu(QStringLiteral("ツール(&T)"));
    m_mnuTool->setObjectName(QStringLiteral("mnuTool"));
    m_mnuT = {menuItem(this, QStringLiteral("設定(&S)"), itemName("mnuT", 0)),
              separatorItem(this, itemName("mnuT", 1)),
              menuItem(this, QStringLiteral("データベース最適化"), itemName("mnuT", 2)),
              separatorItem(this, itemName("mnuT", 3)),
              menuItem(this, QStringLiteral("でかアイコン"), itemName("mnuT", 4))};
    m_mnuT[4]->setCheckable(true);

    // A checkable item flips its check mark before it reports the choice;
    // the commands flip their own check marks, so that flip is undone first
    // and a command run from code behaves as one chosen from the menu.
    const auto connectItems = [this](const auto& items, QMenu* menu, void (frmHMR::*click)(int)) {
        for (int index = 0; index < int(items.size()); ++index) {
            QAction* item = items[std::size_t(index)];
            menu->addAction(item);
            addAction(item); // the shortcut keys act while the menu is closed
            if (item->isSeparator())
                continue;
            connect(item, &QAction::triggered, this, [this, item, index, click] {
                if (item->isCheckable())
                    item->setChecked(!item->isChecked());
                (this->*click)(index);
            });
        }
    };
    connectItems(m_mnuF, m_mnuFile, &frmHMR::mnuF_Click);
    connectItems(m_mnuS, m_mnuSerach, &frmHMR::mnuS_Click);
    connectItems(m_mnuN, m_mnuNode, &frmHMR::mnuN_Click);
    connectItems(m_mnuT, m_mnuTool, &frmHMR::mnuT_Click);

    connect(m_mnuFile, &QMenu::aboutToShow, this, &frmHMR::mnuFile_Click);
    connect(m_mnuSerach, &QMenu::aboutToShow, this, &frmHMR::mnuSerach_Click);
    connect(m_mnuNode, &QMenu::aboutToShow, this, &frmHMR::mnuNode_Click);
    connect(m_mnuTool, &QMenu::aboutToShow, this, &frmHMR::mnuTool_Click);
    m_mnuN[0]->setEnabled(false);
}

void frmHMR::buildToolbar()
{
    m_tlbHMR = new QToolBar(this);
    m_tlbHMR->setObjectName(QStringLiteral("tlbHMR"));
    m_tlbHMR->setMovable(false);
    m_tlbHMR->setFloatable(false);
    m_tlbHMR->setContextMenuPolicy(Qt::PreventContextMenu);
    m_tlbHMR->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_tlbHMR->setIconSize(QSize(IconSet::SmallSize, IconSet::SmallSize));
    addToolBar(Qt::TopToolBarArea, m_tlbHMR);
    m_tlbHMR->installEventFilter(this);

    const ImageList& images = IconSet::imlHMR();
    const auto button = [&](const QString& key, const QString& text) {
        QAction* action = m_tlbHMR->addAction(images.icon(key), text);
        action->setObjectName(key);
        connect(action, &QAction::triggered, this, [this, action] { tlbHMR_ButtonClick(action); });
        return action;
    };
    m_read = button(QStringLiteral("Read"), QStringLiteral("読込"));
    m_cancel = button(QStringLiteral("Cancel"), QStringLiteral("中止"));
    m_tlbHMR->addSeparator();
    m_filter = button(QStringLiteral("Filter"), QStringLiteral("条件抽出"));

    // The menu items follow the buttons as they change, so that a shortcut
    // key acts exactly when the opened menu would offer its item.
    connect(m_read, &QAction::changed, this, &frmHMR::mnuFile_Click);
    connect(m_cancel, &QAction::changed, this, &frmHMR::mnuFile_Click);
    connect(m_filter, &QAction::changed, this, &frmHMR::mnuSerach_Click);

    m_picWait = new WaitPanel(m_tlbHMR);
    m_picWait->setObjectName(QStringLiteral("picWait"));
    m_picWait->hide();
}

void frmHMR::buildStoreWrites()
{
    // An action in a disabled group stays disabled whatever is asked of it:
    // the import run and the extraction enable Read at their end, and on a
    // read-only store it stays off all the same.
    m_storeWrites = new QActionGroup(this);
    m_storeWrites->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction* item : {m_read, m_mnuF[0], m_mnuT[2]})
        m_storeWrites->addAction(item);
}

void frmHMR::buildStatusBar()
{
    m_stbHMR = new QStatusBar(this);
    m_stbHMR->setObjectName(QStringLiteral("stbHMR"));
    setStatusBar(m_stbHMR);
    m_fileCount = new QLabel(m_stbHMR);
    m_fileCount->setObjectName(QStringLiteral("FileCount"));
    // Plain text: a long fill marks it thousands of times, and each new text
    // would otherwise be scanned for markup.
    m_fileCount->setTextFormat(Qt::PlainText);
    m_fileCount->setMinimumWidth(TwipsToPixels(FileCountWidth, m_twipsPerPixelX));
    // The Info panel takes the room the others leave and cuts a longer text
    // short: a status text never widens the window.
    m_info = new StatusPanel(m_stbHMR);
    m_info->setObjectName(QStringLiteral("Info"));
    m_info->setSizePolicy(QSizePolicy::Ignored, m_info->sizePolicy().verticalPolicy());
    m_stbHMR->addWidget(m_fileCount);
    m_stbHMR->addWidget(m_info, 1);
    m_importProgress = new QProgressBar(m_stbHMR);
    m_importProgress->setObjectName(QStringLiteral("ImportProgress"));
    m_importProgress->setRange(0, ImportProgressSteps);
    m_importProgress->setMaximumWidth(TwipsToPixels(ImportProgressWidth, m_twipsPerPixelX));
    m_importProgress->setTextVisible(true);
    m_stbHMR->addWidget(m_importProgress);
    m_importProgress->hide();
    m_readOnly = new QLabel(QStringLiteral("読み取り専用"), m_stbHMR);
    m_readOnly->setObjectName(QStringLiteral("ReadOnly"));
    m_stbHMR->addPermanentWidget(m_readOnly);
    m_readOnly->hide();
}

void frmHMR::buildPanes()
{
    // The panes lie on the window itself, outside its layout: the pane
    // arrangement moves them within the client area.
    m_trvLog = new PaneTreeView(this);
    m_trvLog->setObjectName(QStringLiteral("trvLog"));
    m_trvLog->setHeaderHidden(true);
    // Past-log files dropped from the shell are imported.
    m_trvLog->setAcceptDrops(true);
    m_trvLog->viewport()->setAcceptDrops(true);
    m_trvLogViewport = m_trvLog->viewport();
    m_trvLogViewport->installEventFilter(this);

    m_lsvLog = new PaneTreeView(this);
    m_lsvLog->setObjectName(QStringLiteral("lsvLog"));

    m_rtxLog = new QTextEdit(this);
    m_rtxLog->setObjectName(QStringLiteral("rtxLog"));
    m_rtxLog->setReadOnly(true);
    m_rtxLog->setAcceptRichText(false);
}

void frmHMR::placeDesignRectangles()
{
    const int menuHeight = menuBar()->sizeHint().height();
    resize(TwipsToPixels(DesignClientWidth, m_twipsPerPixelX),
           TwipsToPixels(DesignClientHeight, m_twipsPerPixelY) + menuHeight);
    layout()->activate();
    moveInClient(m_trvLog, DesignTree);
    moveInClient(m_rtxLog, DesignMessage);
    moveInClient(m_lsvLog, DesignList);
    moveInClient(m_picWait, DesignWaitPanel);
}

void frmHMR::Load(bool offerToBuild)
{
    // The saved geometry, state, layout, Sync and large-icon switch.
    const QScreen* screen = QGuiApplication::primaryScreen();
    ScreenMetrics metrics{m_twipsPerPixelX, m_twipsPerPixelY, 0, 0};
    if (screen) {
        metrics.widthTwips = screen->geometry().width() * m_twipsPerPixelX;
        metrics.heightTwips = screen->geometry().height() * m_twipsPerPixelY;
    }
    const WindowSettings values = LoadWindowSettings(*m_settings, metrics);
    TwipsRect frame{values.left, values.top, values.width, values.height};
    if (screen &&
        !reachableFrame(frame, m_twipsPerPixelX, m_twipsPerPixelY, screen->virtualGeometry())) {
        // Numbers of the right type that give no window the user can see
        // and reach (a settings file damaged by hand or by another program):
        // the window of no settings.
        frame = DefaultWindowFrame(metrics);
    }
    setGeometry(TwipsToPixels(frame, m_twipsPerPixelX, m_twipsPerPixelY));
    if (values.state == WindowStateValue::Maximized)
        setWindowState(Qt::WindowMaximized);
    else if (values.state == WindowStateValue::Minimized)
        setWindowState(Qt::WindowMinimized);
    m_layout = values.layout;
    setSyncFlag(values.sync);
    // The whole-thread view, from its own section.
    m_wholeThread = LoadWholeThread(*m_settings);
    m_mnuV[0]->setChecked(m_wholeThread);

    // An empty message pane; Read and Filter on, Cancel off.
    m_rtxLog->clear();
    m_read->setEnabled(true);
    m_cancel->setEnabled(false);
    m_filter->setEnabled(true);
    // A store that cannot be written says so for the whole run, and what
    // would write it is shown disabled, as during an import.
    const bool readOnly = StoreDatabase && StoreDatabase->isReadOnly();
    m_readOnly->setVisible(readOnly);
    m_storeWrites->setEnabled(!readOnly);

    // The version after the caption.
    setWindowTitle(windowTitle() + versionSuffix());

    // The tree's category level and the category registry.
    BuildCategoryNodes();
    RegisterCategories();

    // Visible from here on; an empty store is offered an import,
    // unless Read is off (a store that cannot be written).
    show();
    if (offerToBuild && m_logTree->model().rowCount() == 0 && m_read->isEnabled() &&
        m_boxes.ask(QStringLiteral("データベースを構築しますか？"), MessageButtons::YesNo,
                    MessageIcon::Information) == MessageAnswer::Yes)
        mnuF_Click(0);

    // The wait panel, hidden until a long query runs.
    m_picWait->hide();
    m_picWait->setTag(QStringLiteral("お待ちください..."));

    // The display modes.
    if (greenModeRequested(m_arguments))
        greenDisplayMode();
    if (values.largeIcons)
        mnuT_Click(4);

    // The panes in the layout loaded, for the window's size now.
    arrangePanes();
}

void frmHMR::Unload()
{
    m_unloaded = true;
    // A minimised window is saved as a normal one, and the rectangle saved is
    // always the normal-state one, also for a maximised window.
    WindowSettings values;
    values.state = isMinimized()   ? WindowStateValue::Normal
                   : isMaximized() ? WindowStateValue::Maximized
                                   : WindowStateValue::Normal;
    QRect normal = normalGeometry();
    if (!normal.isValid())
        normal = geometry();
    values.width = float(PixelsToTwips(normal.width(), m_twipsPerPixelX));
    values.height = float(PixelsToTwips(normal.height(), m_twipsPerPixelY));
    values.left = float(PixelsToTwips(normal.left(), m_twipsPerPixelX));
    values.top = float(PixelsToTwips(normal.top(), m_twipsPerPixelY));
    values.layout = m_layout;
    values.sync = m_sync;
    values.largeIcons = largeIcons();
    SaveWindowSettings(*m_settings, values);

    ReleaseStoreHandles();

    // The other windows of the program (the dialogs) go with the main one.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window != this && window->isVisible())
            window->close();
    }
}

void frmHMR::closeEvent(QCloseEvent* event)
{
    // Store work runs on another thread, inside its transaction or with the
    // handles released: a close the system asked for, or one already let
    // through (the Quit command during an import), happens once it has
    // ended.
    if (storeWorkRunning() && (m_closePending || m_sessionEnding)) {
        m_closePending = true;
        event->ignore();
        return;
    }
    if (m_busy && !m_sessionEnding) {
        m_boxes.notice(QStringLiteral("処理中です。終了できません"), MessageIcon::Exclamation);
        event->ignore();
        return;
    }
    if (storeWorkRunning()) {
        m_closePending = true;
        event->ignore();
        return;
    }
    if (importRunning()) {
        // The Quit command during an import: the import is asked to stop and
        // the window closes once it has rolled back and returned, so that it
        // never meets a released store or destroyed controls.
        m_abortRequest = true;
        m_closePending = true;
        event->ignore();
        return;
    }
    if (!m_unloaded)
        Unload();
    event->accept();
}

void frmHMR::closeBySystem()
{
    m_sessionEnding = true;
    close();
    if (!importRunning())
        return;
    // The run waits in a box of its own (a question, a notice): the box is
    // closed, so that the run goes on to its abort; the boxes after it are
    // not shown.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window != this && window->isVisible() && window->isModal())
            window->close();
    }
}

bool frmHMR::eventFilter(QObject* watched, QEvent* event)
{
    // The toolbar grows and shrinks with its icons after the layout has run:
    // the panes below it follow.
    if (watched == m_tlbHMR && event->type() == QEvent::Resize)
        arrangePanes();
    else if (watched == m_trvLogViewport && treeDropEvent(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void frmHMR::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    // An etched rule under the toolbar: a shadow line, and one pixel lower a
    // highlight line.
    const int top = clientRect().top();
    const qint32 h = RoundToLong(toolbarHeightTwips());
    const int shadowY = top + TwipsToPixels(h, m_twipsPerPixelY);
    const int lightY = top + TwipsToPixels(h + EtchOffset, m_twipsPerPixelY);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, shadowY, width(), shadowY);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, lightY, width(), lightY);
}

void frmHMR::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    arrangePanes();
}

void frmHMR::setSyncFlag(bool sync)
{
    m_sync = sync;
    m_mnuS[2]->setChecked(sync);
}

bool frmHMR::largeIcons() const
{
    return m_mnuT[4]->isChecked();
}

const ImageList& frmHMR::treeImages() const
{
    return largeIcons() ? IconSet::imlTrvL() : IconSet::imlTrv();
}

QRect frmHMR::clientRect() const
{
    const QWidget* menu = menuWidget();
    const int top = menu && !menu->isHidden() ? menu->geometry().bottom() + 1 : 0;
    return QRect(0, top, width(), qMax(0, height() - top));
}

double frmHMR::clientWidthTwips() const
{
    return PixelsToTwips(clientRect().width(), m_twipsPerPixelX);
}

double frmHMR::clientHeightTwips() const
{
    return PixelsToTwips(clientRect().height(), m_twipsPerPixelY);
}

double frmHMR::toolbarHeightTwips() const
{
    return PixelsToTwips(m_tlbHMR->height(), m_twipsPerPixelY);
}

double frmHMR::statusBarHeightTwips() const
{
    return PixelsToTwips(m_stbHMR->height(), m_twipsPerPixelY);
}

bool frmHMR::moveInClient(QWidget* control, const TwipsRect& rect)
{
    if (rect.width < 0 || rect.height < 0)
        return false;
    QRect pixels = TwipsToPixels(rect, m_twipsPerPixelX, m_twipsPerPixelY);
    QWidget* parent = control->parentWidget();
    if (parent != m_tlbHMR && parent)
        pixels.translate(parent->mapFrom(this, clientRect().topLeft()));
    control->setGeometry(pixels);
    return true;
}

void frmHMR::mnuFile_Click()
{
    m_mnuF[0]->setEnabled(m_read->isEnabled());
    m_mnuF[1]->setEnabled(m_cancel->isEnabled());
    // The export reads the store: not inside a running import or extraction.
    m_mnuF[5]->setEnabled(m_read->isEnabled());
}

void frmHMR::mnuSerach_Click()
{
    m_mnuS[0]->setEnabled(m_filter->isEnabled());
    // The span and the chart work on the list: not while an import or an
    // extraction holds the buttons.
    m_mnuSpan->setEnabled(m_filter->isEnabled());
    m_mnuPostChart->setEnabled(m_filter->isEnabled());
}

void frmHMR::mnuTool_Click()
{
    updateToolMenu(!importRunning());
}

void frmHMR::updateToolMenu(bool available)
{
    // The settings and the compaction would write or replace the store
    // under a running import: shown disabled meanwhile (and refused, should
    // they be reached another way).
    m_mnuT[0]->setEnabled(available);
    m_mnuT[2]->setEnabled(available);
}

void frmHMR::mnuNode_Click()
{
    updateNodeMenu();
}

void frmHMR::updateNodeMenu()
{
    // Expanding below a node is offered only while the tree has the focus.
    m_mnuN[0]->setEnabled(m_trvLog && QApplication::focusWidget() == m_trvLog);
}

void frmHMR::mnuF_Click(int index)
{
    const BusyScope busy(m_busy);
    switch (index) {
    case 0:
        readCommand(false);
        break;
    case 1:
        m_abortRequest = true;
        break;
    case 3:
        // Quit: never refused, since the busy flag is cleared first. An
        // import it interrupts keeps its flag (the scope puts it back) and
        // the window closes once that import has rolled back.
        m_busy = false;
        close();
        break;
    case 5:
        exportCommand();
        break;
    default:
        break;
    }
}

void frmHMR::mnuS_Click(int index)
{
    const BusyScope busy(m_busy);
    if (index == 0) {
        ShowExtraction();
    } else if (index == 2) {
        m_mnuS[2]->setChecked(!m_mnuS[2]->isChecked());
        m_sync = m_mnuS[2]->isChecked();
    }
}

void frmHMR::mnuN_Click(int index)
{
    if (index == 0)
        ExpandBelow(m_logTree->selectedNode());
}

void frmHMR::mnuT_Click(int index)
{
    const IndexerPause pause(m_indexer);
    const BusyScope busy(m_busy);
    switch (index) {
    case 0:
        settingsCommand();
        break;
    case 2:
        compactCommand();
        break;
    case 4:
        largeIconCommand();
        break;
    default:
        break;
    }
}

void frmHMR::tlbHMR_ButtonClick(QAction* button)
{
    const BusyScope busy(m_busy);
    if (button == m_read)
        readCommand(true);
    else if (button == m_cancel)
        m_abortRequest = true;
    else if (button == m_filter)
        ShowExtraction();
}

void frmHMR::BuildCategoryNodes()
{
    m_logTree->BuildCategoryNodes();
    // The rebuild empties the extraction list: the panels that counted and
    // described its rows are emptied with it.
    m_fileCount->clear();
    m_info->clear();
}

void frmHMR::RegisterCategories()
{
    // A read-only store keeps the registry it has: nothing could be added,
    // and a box at every start would say only that.
    if (!StoreHandlesOpen() || StoreDatabase->isReadOnly())
        return;
    const IndexerPause pause(m_indexer);
    // Before the window is shown (at Load) nothing waits on it to repaint,
    // and no event may run ahead of the Load's own steps. Once shown, the
    // registration runs off the window's thread under the hourglass. Either
    // way its error box comes up afterwards, with the normal pointer, once
    // the transaction has been rolled back; the result is of no further use.
    StoreResult<> registered;
    if (!isVisible()) {
        registered = hmr::RegisterCategories(*StoreWorkspace, *this);
    } else {
        const BusyPointer busy(*this);
        Workspace& workspace = *StoreWorkspace;
        runStoreWork([&] { registered = hmr::RegisterCategories(workspace); });
    }
    if (!registered) {
        const StoreError& error = registered.error();
        m_boxes.error(error.number, error.description, error.detail);
    }
}

void frmHMR::ExpandCategoryNode(const QModelIndex& node)
{
    m_logTree->ExpandCategoryNode(node);
}

void frmHMR::ExpandBelow(const QModelIndex& node)
{
    m_logTree->ExpandBelow(node);
}

QString frmHMR::CategoryOfKey(const QString& key)
{
    return hmr::CategoryOfKey(key);
}

void frmHMR::ShowMessage(const QString& category, qint32 number)
{
    showMessageMarked(category, number, nullptr);
}

void frmHMR::showMessageMarked(const QString& category, qint32 number,
                               const ConditionPhrases* phrases)
{
    Q_ASSERT(OnWindowThread());
    m_shownPhrases = phrases ? std::make_shared<const ConditionPhrases>(*phrases) : nullptr;
    if (m_wholeThread) {
        showThreadMarked(category, number, phrases);
        return;
    }
    m_rtxLog->clear();
    if (!StoreDatabase)
        return;
    StoreResult<std::optional<MessageRow>> read = ReadMessage(*StoreDatabase, category, number);
    if (!read) {
        // Shown like every other store error; the pane stays empty.
        const StoreError& error = read.error();
        m_boxes.error(error.number, error.description, error.detail);
        return;
    }
    const std::optional<MessageRow> row = std::move(read).value();
    if (!row)
        return;
    m_shownCategory = category;
    m_shownNumber = number;
    const QString text = ComposeMessageText(*row);
    m_rtxLog->setPlainText(text);
    KeepHeaderRuleOnOneLine(m_rtxLog->document());
    if (greenModeRequested(m_arguments)) {
        // The whole text green, and the caret left at the start with nothing
        // selected.
        QTextCursor cursor = m_rtxLog->textCursor();
        cursor.select(QTextCursor::Document);
        QTextCharFormat green;
        green.setForeground(QColor(0x00, 0xFF, 0x00));
        cursor.mergeCharFormat(green);
        cursor.setPosition(0);
        m_rtxLog->setTextCursor(cursor);
    }
    if (phrases)
        m_hitMarks->mark(text, MessageHits(*row, *phrases));
}

void frmHMR::runStoreWork(const std::function<void()>& work)
{
    Q_ASSERT(OnWindowThread());
    // The wait panel and an indeterminate bar say that work is under way;
    // both are put back as they were afterwards, on every path.
    ++m_storeWorkDepth;
    struct Shown
    {
        frmHMR& w;
        const bool barShown = w.m_importProgress->isVisible();
        const int maximum = w.m_importProgress->maximum();
        const int value = w.m_importProgress->value();
        const bool waitShown = w.m_picWait->isVisible();
        ~Shown()
        {
            --w.m_storeWorkDepth;
            w.m_picWait->setVisible(waitShown);
            w.m_importProgress->setRange(0, maximum);
            w.m_importProgress->setValue(value);
            w.m_importProgress->setVisible(barShown);
        }
    } shown{*this};
    m_importProgress->setRange(0, 0);
    m_importProgress->show();
    m_picWait->show();
    // The store handles go to the work's thread for its length and come back
    // to this one however it ends, the handles a compaction opened anew too.
    struct TakeBack
    {
        ~TakeBack() { TakeStoreHandles(); }
    } takeBack;
    RunOffThread([&] {
        TakeStoreHandles();
        work();
    });
    if (m_storeWorkDepth == 1 && m_closePending && !importRunning())
        QTimer::singleShot(0, this, &QWidget::close);
}

void frmHMR::setInfo(const QString& text)
{
    Q_ASSERT(OnWindowThread());
    m_info->setText(text);
}

void frmHMR::setBusyPointer(bool busy)
{
    Q_ASSERT(OnWindowThread());
    if (busy == m_busyCursor)
        return;
    m_busyCursor = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frmHMR::yield()
{
    Q_ASSERT(OnWindowThread());
    QCoreApplication::processEvents();
}

void frmHMR::repaintNow()
{
    Q_ASSERT(OnWindowThread());
    repaint();
}

} // namespace hmr
