#include "dialogs/frmSetting.h"

#include "forms/MessageBoxes.h"
#include "forms/PaneLayout.h"
#include "forms/SettingStore.h"
#include "forms/Twips.h"
#include "store/StoreHandles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

namespace hmr {
namespace {

// The form design, in twips.
constexpr double DialogWidth = 5520;
constexpr double DialogHeight = 4140;
constexpr TwipsRect TabStrip{75, 75, 5340, 3465};
constexpr TwipsRect Frame{225, 450, 5040, 2865};
// Inside the frames.
constexpr std::array<TwipsRect, 6> LayoutOptions{{{225, 300, 990, 915},
                                                  {1425, 300, 915, 915},
                                                  {2550, 300, 915, 915},
                                                  {3675, 300, 915, 915},
                                                  {225, 1350, 915, 915},
                                                  {1425, 1350, 915, 915}}};
constexpr TwipsRect LogFileList{225, 300, 4590, 2370};
constexpr TwipsRect CategoryList{225, 300, 4590, 1740};
constexpr TwipsRect CategoryLabel{225, 2025, 2265, 315};
constexpr TwipsRect AliasBox{2475, 2025, 2340, 315};
constexpr TwipsRect SetButton{3525, 2325, 1300, 360};
// On the dialog.
constexpr TwipsRect OkButton{2775, 3675, 1300, 360};
constexpr TwipsRect CancelButton{4125, 3675, 1300, 360};

constexpr int SketchSize = 45;
// The colour of a sketch that is drawn transparent.
constexpr QRgb SketchMaskColour = qRgb(0, 0, 255);

// For example, optLayout and 2 give optLayout_2.
QString itemName(const char* array, int index)
{
    return QString::fromLatin1(array) + u'_' + QString::number(index);
}

QString deletionQuestion()
{
    return QStringLiteral("削除ログファイルが選択されています。\r\n"
                          "削除はすぐに実行されます。\r\n"
                          "宜しいですか？");
}

// The hourglass pointer for the length of a store operation, restored on
// every way out.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; a copy would
    // restore twice for one set.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

Workspace& frmSetting::processStore()
{
    return *StoreWorkspace;
}

frmSetting::frmSetting(MessageBoxes& boxes, StoreSource store, QWidget* parent)
    : TwipsDialog(DialogWidth, DialogHeight, parent), m_boxes(boxes), m_store(std::move(store))
{
    setObjectName(QStringLiteral("frmSetting"));
    setWindowTitle(QStringLiteral("設定"));
    buildControls();
}

frmSetting::~frmSetting() = default;

void frmSetting::buildControls()
{
    // The tab strip: its row of tabs, and the panel under it that the three
    // frames lie on.
    auto* body = new QFrame(this);
    body->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    m_tbsSeting = new QTabBar(this);
    m_tbsSeting->setObjectName(QStringLiteral("tbsSeting"));
    m_tbsSeting->addTab(QStringLiteral("レイアウト(&L)"));
    m_tbsSeting->addTab(QStringLiteral("ログ削除(&D)"));
    m_tbsSeting->addTab(QStringLiteral("カテゴリ(&C)"));
    m_tbsSeting->setDrawBase(false);
    const int tabHeight = m_tbsSeting->sizeHint().height();
    const QRect strip = TwipsToPixels(TabStrip, twipsPerPixelX(), twipsPerPixelY());
    m_tbsSeting->setGeometry(strip.left(), strip.top(), strip.width(), tabHeight);
    body->setGeometry(strip.left(), strip.top() + tabHeight, strip.width(),
                      strip.height() - tabHeight);
    connect(m_tbsSeting, &QTabBar::currentChanged, this, [this] { tbsSeting_Click(); });

    for (int n = 0; n < 3; ++n) {
        auto* frame = new QGroupBox(this);
        frame->setObjectName(itemName("fraSetting", n));
        place(frame, Frame);
        m_fraSetting[std::size_t(n)] = frame;
    }

    // The layout tab: one option per layout, showing its sketch.
    for (int n = 0; n < 6; ++n) {
        auto* option = new QPushButton(m_fraSetting[0]);
        option->setObjectName(itemName("optLayout", n));
        option->setCheckable(true);
        option->setAutoExclusive(true);
        option->setAutoDefault(false);
        option->setIcon(QIcon(layoutSketch(n)));
        option->setIconSize(QSize(SketchSize, SketchSize));
        const TwipsRect& r = LayoutOptions[std::size_t(n)];
        place(option, r);
        m_optLayout[std::size_t(n)] = option;
    }
    m_optLayout[0]->setChecked(true);

    // The log deletion tab.
    m_lstLogFile = new QListWidget(m_fraSetting[1]);
    m_lstLogFile->setObjectName(QStringLiteral("lstLogFile"));
    place(m_lstLogFile, LogFileList);

    // The category tab.
    m_lsvCat = new QTreeWidget(m_fraSetting[2]);
    m_lsvCat->setObjectName(QStringLiteral("lsvCat"));
    m_lsvCat->setRootIsDecorated(false);
    m_lsvCat->setItemsExpandable(false);
    m_lsvCat->setUniformRowHeights(true);
    m_lsvCat->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lsvCat->setHeaderLabels({QStringLiteral("カテゴリ"), QStringLiteral("別名")});
    m_lsvCat->header()->setStretchLastSection(false);
    place(m_lsvCat, CategoryList);
    connect(m_lsvCat, &QTreeWidget::itemClicked, this, [this] { lsvCat_ItemClick(); });
    // A category chosen with the keyboard (arrows, Home, End, typing its
    // first letters) is picked as a click picks it, so the label always
    // names the item that 設定 changes.
    connect(m_lsvCat, &QTreeWidget::itemSelectionChanged, this, [this] { lsvCat_ItemClick(); });

    m_lblCat = new QLabel(m_fraSetting[2]);
    m_lblCat->setObjectName(QStringLiteral("lblCat"));
    m_lblCat->setFrameStyle(QFrame::Box | QFrame::Plain);
    place(m_lblCat, CategoryLabel);

    m_txtAlias = new QLineEdit(m_fraSetting[2]);
    m_txtAlias->setObjectName(QStringLiteral("txtAlias"));
    place(m_txtAlias, AliasBox);

    m_cmdSet =
        addButton(QStringLiteral("設定(&S)"), QStringLiteral("cmdSet"), SetButton, m_fraSetting[2]);
    connect(m_cmdSet, &QPushButton::clicked, this, [this] { cmdSet_Click(); });

    addOkCancelButtons(
        OkButton, CancelButton, [this] { cmdOK_Click(); }, [this] { cmdCancel_Click(); });
}

QPixmap frmSetting::layoutSketch(qint32 layout)
{
    QPixmap sketch(SketchSize, SketchSize);
    sketch.fill(QColor::fromRgb(SketchMaskColour));
    // An outline covers its rectangle's size plus the pen, so the area one
    // pixel smaller than the sketch fills it to its last pixel.
    constexpr int area = SketchSize - 1;
    if (const auto rects = PaneLayoutIn(layout, 0, area, area, area)) {
        QPainter painter(&sketch);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        for (const TwipsRect& pane : {rects->tree, rects->message, rects->list})
            painter.drawRect(int(pane.left), int(pane.top), int(pane.width), int(pane.height));
    }
    sketch.setMask(sketch.createMaskFromColor(QColor::fromRgb(SketchMaskColour)));
    return sketch;
}

bool frmSetting::ShowEx(QWidget* o_Owner)
{
    // At the owner's top-left corner; the first call loads the dialog.
    m_owner = o_Owner;
    // Without an owner the dialog is not moved.
    if (m_owner) {
        const QWidget* owner = m_owner->window();
        move(owner->frameGeometry().topLeft());
    }
    if (!m_loaded)
        Form_Load();
    // The option of the layout the caller wrote.
    selectLayoutOption(m_layout);
    // The categories and files read afresh; no category chosen yet.
    LoadSettings();
    // The empty label makes cmdSet_Click refuse until a category of the freshly loaded list has
    // been clicked.
    m_lblCat->clear();
    m_txtAlias->clear();
    // Cancelled unless OK says otherwise, and nothing to rebuild yet;
    // modal until hidden or closed.
    m_cancelled = true;
    // cmdSet_Click and a confirmed deletion set this during the showing; clearing it here keeps an
    // earlier showing from leaking in.
    m_reload = false;
    // Returns once the dialog has been accepted or rejected. The widgets keep their contents while
    // hidden, which is what lets SaveSetting read them afterwards.
    exec();
    // After OK the user's changes go to the store; true for OK.
    if (!m_cancelled)
        SaveSetting();
    // The value tells whether OK was confirmed; a store error during the save is reported by its
    // box, not here.
    return !m_cancelled;
}

void frmSetting::selectLayoutOption(qint32 layout)
{
    // A damaged stored layout has no option of its own; the first is
    // selected, and OK then hands that back.
    m_optLayout[std::size_t(IsLayoutNumber(layout) ? layout : FirstLayout)]->setChecked(true);
}

void frmSetting::Form_Load()
{
    m_loaded = true;
    // Half the list's width less a small margin: 4590 / 2 - 30 is 2265 twips, or 151 pixels at 15
    // twips to the pixel. The two columns together stay 60 twips narrower than the list.
    const qint32 column = RoundToLong(CategoryList.width) / 2 - 30;
    for (int c = 0; c < 2; ++c)
        m_lsvCat->setColumnWidth(c, TwipsToPixels(column, twipsPerPixelX()));
    // Called directly because the current tab has not changed, so no signal would come to hide the
    // other frames.
    tbsSeting_Click();
}

void frmSetting::tbsSeting_Click()
{
    for (QGroupBox* frame : m_fraSetting)
        frame->hide();
    const int index = m_tbsSeting->currentIndex();
    // A tab bar reports -1 when it has no current tab; all frames then stay hidden.
    if (index < 0 || index >= int(m_fraSetting.size()))
        return;
    QGroupBox* frame = m_fraSetting[std::size_t(index)];
    frame->show();
    frame->raise();
}

void frmSetting::showStoreError(const StoreError& error)
{
    m_boxes.error(error.number, error.description, error.detail);
}

bool frmSetting::LoadSettings()
{
    m_lstLogFile->clear();
    m_lsvCat->clear();
    QStringList files;
    QList<CategoryAliasEntry> categories;
    StoreResult<> loaded;
    {
        WaitCursor wait;
        loaded = LoadSettingLists(m_store().database(), files, categories);
    }
    if (!loaded)
        showStoreError(loaded.error());
    // The lists show what was read, also when reading stopped at an error.
    for (const QString& file : files) {
        auto* item = new QListWidgetItem(file, m_lstLogFile);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    for (const CategoryAliasEntry& category : categories)
        new QTreeWidgetItem(m_lsvCat, {category.name, category.alias});
    return loaded.ok();
}

void frmSetting::lsvCat_ItemClick()
{
    const QList<QTreeWidgetItem*> selected = m_lsvCat->selectedItems();
    if (selected.isEmpty())
        return;
    // The label doubles as the sign that a category has been chosen, which cmdSet_Click tests.
    m_lblCat->setText(selected.first()->text(0));
    m_txtAlias->setText(selected.first()->text(1));
}

void frmSetting::cmdSet_Click()
{
    if (m_lblCat->text().isEmpty()) {
        m_boxes.notice(QStringLiteral("カテゴリを選択して下さい"), MessageIcon::Exclamation);
        return;
    }
    // Only the working copy in the list changes; OK writes the store.
    const QList<QTreeWidgetItem*> selected = m_lsvCat->selectedItems();
    if (!selected.isEmpty())
        selected.first()->setText(1, m_txtAlias->text());
    m_reload = true;
}

void frmSetting::cmdOK_Click()
{
    bool ticked = false;
    // One tick is enough to need the question, so the scan stops at the first.
    for (int row = 0; row < m_lstLogFile->count() && !ticked; ++row)
        ticked = m_lstLogFile->item(row)->checkState() == Qt::Checked;
    if (ticked) {
        // Any answer but Yes leaves the dialog open with its ticks in place, and neither m_layout
        // nor m_cancelled has been touched yet.
        if (m_boxes.ask(deletionQuestion(), MessageButtons::YesNo) != MessageAnswer::Yes)
            return;
        m_reload = true;
    }
    for (int n = 0; n < int(m_optLayout.size()); ++n) {
        if (m_optLayout[std::size_t(n)]->isChecked()) {
            // An option's index is its layout number, so option 4 checked gives layout 4.
            m_layout = n;
            break;
        }
    }
    // ShowEx set this to true before the showing, so every way out that does not pass here counts
    // as cancelled.
    m_cancelled = false;
    accept();
}

void frmSetting::cmdCancel_Click()
{
    // Goes through the override, so the button and Esc share one path.
    reject();
}

void frmSetting::reject()
{
    m_cancelled = true;
    QDialog::reject();
}

void frmSetting::closeEvent(QCloseEvent* event)
{
    // Unloaded: the next showing starts from the design again, on the first
    // tab.
    m_loaded = false;
    m_tbsSeting->setCurrentIndex(0);
    // While the dialog is visible the base handler calls reject, and the override marks the
    // showing as cancelled.
    QDialog::closeEvent(event);
}

bool frmSetting::SaveSetting()
{
    SettingChanges changes;
    for (int row = 0; row < m_lstLogFile->count(); ++row) {
        const QListWidgetItem* item = m_lstLogFile->item(row);
        if (item->checkState() == Qt::Checked)
            changes.deletedFiles.append(item->text());
    }
    for (int row = 0; row < m_lsvCat->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_lsvCat->topLevelItem(row);
        changes.aliases.append({item->text(0), item->text(1)});
    }
    // The error box comes up once the work has ended, on the window's
    // thread; the transaction has been rolled back by then.
    Workspace& store = m_store();
    StoreResult<> saved;
    {
        WaitCursor wait;
        if (m_runWork)
            m_runWork([&] { saved = SaveSettingChanges(store, changes); });
        else
            saved = SaveSettingChanges(store, changes);
    }
    if (!saved)
        showStoreError(saved.error());
    return saved.ok();
}

} // namespace hmr
