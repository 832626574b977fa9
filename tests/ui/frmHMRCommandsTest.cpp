// The main window's import commands and Tools menu, driven as a user does.
#include "GreenModeCases.h"
#include "dialogs/frmFilter.h"
#include "dialogs/frmSetting.h"
#include "store/BackgroundIndexer.h"
#include "store/Database.h"
#include "store/Statement.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "store/TrigramIndex.h"
#include "support/Cp932.h"
#include "support/PastLogText.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "support/WindowControls.h"
#include "ui/ExtractionListPane.h"
#include "ui/ImageLists.h"
#include "ui/LogTreePane.h"
#include "ui/PaneTreeView.h"
#include "ui/WaitPanel.h"
#include "ui/frmHMR.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::GreenModeCase;
using hmr::test::GreenModeCases;
using hmr::test::menuItem;
using hmr::test::named;
using hmr::test::ScriptedMessageBoxes;
using hmr::test::TempStore;
using hmr::test::toCp932;

namespace {

const QString Separator = hmr::test::separatorLine();

QString block(int number, int res = 0)
{
    return QStringLiteral("||番号||#%1\r\n||題名||題%1\r\n||レス元||%2\r\n本文\r\n")
               .arg(number)
               .arg(res ? QStringLiteral("#%1").arg(res) : QString()) +
           Separator + QStringLiteral("\r\n");
}

qint64 registeredCategories()
{
    Statement count = StoreDatabase->prepare(QStringLiteral("SELECT count(*) FROM CAT"));
    count.step();
    return count.int64(0);
}

// The main window that logs its pointer changes: the pointer shown after
// each, and how many categories were registered at that moment.
class PointerLogWindow : public frmHMR
{
public:
    using frmHMR::frmHMR;

    void setBusyPointer(bool busy) override
    {
        frmHMR::setBusyPointer(busy);
        const QCursor* cursor = QGuiApplication::overrideCursor();
        changes << QStringLiteral("%1 with %2 registered")
                       .arg(cursor && cursor->shape() == Qt::WaitCursor ? u"hourglass" : u"arrow")
                       .arg(registeredCategories());
    }

    QStringList changes;
};

class frmHMRCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.open();
        m_window = std::make_unique<frmHMR>(
            m_boxes, std::make_unique<QSettings>(m_settingsDir.filePath(QStringLiteral("h.ini")),
                                                 QSettings::IniFormat));
        m_window->BuildCategoryNodes();
        m_window->show();
    }

    QString logFile(const QString& name, const QString& text)
    {
        return m_store.writeFile(name, toCp932(text));
    }
    qint64 rows(const QString& where = QStringLiteral("1"))
    {
        Statement count =
            StoreDatabase->prepare(QStringLiteral("SELECT count(*) FROM LOG WHERE ") + where);
        count.step();
        return count.int64(0);
    }
    // A window of its own, which logs its pointer changes.
    std::unique_ptr<PointerLogWindow> pointerLogWindow()
    {
        return std::make_unique<PointerLogWindow>(
            m_boxes, std::make_unique<QSettings>(m_settingsDir.filePath(QStringLiteral("p.ini")),
                                                 QSettings::IniFormat));
    }
    QStringList categoryNodes() const
    {
        QStringList keys;
        const LogTreeModel& tree = m_window->logTree().model();
        for (int i = 0; i < tree.rowCount(); ++i)
            keys << LogTreePane::nodeKey(tree.index(i, 0));
        return keys;
    }

    TempStore m_store;
    QTemporaryDir m_settingsDir;
    ScriptedMessageBoxes m_boxes;
    std::unique_ptr<frmHMR> m_window;
};

} // namespace

TEST_F(frmHMRCommandsTest, ReadFromTheMenuImportsRebuildsTheTreeAndRestoresTheButtons)
{
    const QString a = logFile(QStringLiteral("free_1.txt"), block(1) + block(2, 1));
    const QString b = logFile(QStringLiteral("chat_1.txt"), block(7));
    m_boxes.queueFiles({a, b});
    m_window->mnuF_Click(0);

    EXPECT_EQ(m_boxes.dialogCount, 1);
    EXPECT_EQ(m_boxes.lastDialogTitle, QStringLiteral("Hamaru過去ログ"));
    EXPECT_EQ(m_boxes.lastDialogFilter, QStringLiteral("*.txt|*.txt"));
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("読込終了")});
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(categoryNodes(), (QStringList{QStringLiteral("chat"), QStringLiteral("free")}));
    EXPECT_TRUE(m_window->fileCountPanel()->text().isEmpty());
    EXPECT_TRUE(named<QAction>(m_window, "Read")->isEnabled());
    EXPECT_FALSE(named<QAction>(m_window, "Cancel")->isEnabled());
    EXPECT_TRUE(named<QAction>(m_window, "Filter")->isEnabled());
    EXPECT_FALSE(m_window->busy());
    Statement registered = StoreDatabase->prepare(QStringLiteral("SELECT count(*) FROM CAT"));
    registered.step();
    EXPECT_EQ(registered.int64(0), 2);
}

TEST_F(frmHMRCommandsTest, ButtonsAndFileCountWhileTheRunIsUnderWay)
{
    const QString a = logFile(QStringLiteral("a_1.txt"), block(1));
    const QString b = logFile(QStringLiteral("b_1.txt"), block(1));
    const QString c = logFile(QStringLiteral("c_1.txt"), block(1));
    QStringList seen;
    bool readEnabled = true, cancelEnabled = false, filterEnabled = true;
    // Every conversion starts with a turn of the event loop, where the
    // window's state can be read as the user sees it.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const QString text = m_window->fileCountPanel()->text();
        if (!text.isEmpty() && !seen.contains(text)) {
            seen << text;
            readEnabled = named<QAction>(m_window, "Read")->isEnabled();
            cancelEnabled = named<QAction>(m_window, "Cancel")->isEnabled();
            filterEnabled = named<QAction>(m_window, "Filter")->isEnabled();
        }
    });
    probe.start(0);
    m_window->ImportLogFiles({a, b, c});
    EXPECT_EQ(seen, (QStringList{"1/3", "2/3", "3/3"}));
    EXPECT_FALSE(readEnabled);
    EXPECT_TRUE(cancelEnabled);
    EXPECT_FALSE(filterEnabled);
    EXPECT_TRUE(m_window->fileCountPanel()->text().isEmpty());
}

TEST_F(frmHMRCommandsTest, TheRunAsksItsQuestionsInBoxes)
{
    const QString known = logFile(QStringLiteral("known_1.txt"), block(1));
    m_window->ImportLogFiles({known});
    m_boxes.clear();
    const QString bad =
        logFile(QStringLiteral("bad_1.txt"),
                QStringLiteral("||番号||#abc\r\n") + Separator + QStringLiteral("\r\n"));
    const QString last = logFile(QStringLiteral("last_1.txt"), block(5));
    m_boxes.queueAnswer(MessageAnswer::Yes); // import known_1.txt again
    m_boxes.queueAnswer(MessageAnswer::Ok);  // the error box of bad_1.txt
    m_boxes.queueAnswer(MessageAnswer::No);  // do not go on
    m_window->ImportLogFiles({known, bad, last});

    const QList<ScriptedMessageBoxes::Shown>& shown = m_boxes.shown();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].text, QStringLiteral("既に") + known +
                                 QStringLiteral("は読込済みの可能性があります。読み込みますか"));
    // The conversion's error: its number as the title, the file named.
    EXPECT_EQ(shown[1].icon, MessageIcon::Critical);
    EXPECT_EQ(shown[1].buttons, MessageButtons::Ok);
    EXPECT_EQ(shown[1].title, QString::number(ErrorNumber::TypeMismatch));
    EXPECT_TRUE(shown[1].text.startsWith(QStringLiteral("型が一致しません\r\nファイル名：") + bad))
        << shown[1].text.toStdString();
    EXPECT_EQ(shown[2].text, QStringLiteral("処理を続けますか？"));
    for (const int question : {0, 2}) {
        EXPECT_EQ(shown[question].title, QStringLiteral("HMR"));
        EXPECT_EQ(shown[question].icon, MessageIcon::Exclamation);
        EXPECT_EQ(shown[question].buttons, MessageButtons::YesNo);
    }
    EXPECT_EQ(shown[3].text, QStringLiteral("読込終了"));
    EXPECT_EQ(shown[3].icon, MessageIcon::Information);
    EXPECT_EQ(shown[3].buttons, MessageButtons::Ok);
    EXPECT_EQ(rows(QStringLiteral("FILE = 'known_1.txt'")), 1);
    EXPECT_EQ(rows(QStringLiteral("FILE = 'last_1.txt'")), 0);

    // No to the question skips the file.
    m_boxes.clear();
    m_boxes.queueAnswer(MessageAnswer::No);
    EXPECT_TRUE(m_window->ConfirmNotLoaded(known));
    EXPECT_FALSE(m_window->ConfirmNotLoaded(last));
    EXPECT_EQ(m_boxes.shown().size(), 1);
}

TEST_F(frmHMRCommandsTest, CancelledDialogRegistersOnceFromTheToolbarAndNeverFromTheMenu)
{
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO) VALUES ('free', 1)");
    const auto window = pointerLogWindow();
    window->BuildCategoryNodes();
    // A rebuild would reset the model and so invalidate this index.
    const QPersistentModelIndex before = window->logTree().model().index(0, 0);
    window->changes.clear();
    window->mnuF_Click(0);
    EXPECT_TRUE(window->changes.isEmpty());
    EXPECT_EQ(registeredCategories(), 0);

    // The registration's hourglass, once.
    window->tlbHMR_ButtonClick(named<QAction>(window, "Read"));
    EXPECT_EQ(window->changes, (QStringList{QStringLiteral("hourglass with 0 registered"),
                                            QStringLiteral("arrow with 1 registered")}));
    EXPECT_EQ(m_boxes.dialogCount, 2);
    EXPECT_TRUE(m_boxes.shown().isEmpty());
    // Not rebuilt: the very same node is still there.
    EXPECT_TRUE(before.isValid());
    EXPECT_EQ(before, window->logTree().model().index(0, 0));
}

TEST_F(frmHMRCommandsTest, DropsTakeTxtFilesInAnyCaseInDropOrder)
{
    const QString a = logFile(QStringLiteral("a_1.TXT"), block(1));
    const QString b = logFile(QStringLiteral("b_1.txt"), block(1));
    const QString c = logFile(QStringLiteral("c_1.doc"), block(1));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(c),
                  QUrl(QStringLiteral("https://example.invalid/x.txt"))});
    QWidget* viewport = m_window->trvLog()->viewport();
    // As from the shell: the drag enters, then drops.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    QTRY_COMPARE(categoryNodes(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(rows(QStringLiteral("FILE = 'c_1.doc'")), 0);
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("読込終了")});
    EXPECT_FALSE(m_window->busy());

    // A folder, and a drop while busy: nothing at all.
    m_boxes.clear();
    m_window->dropLogFiles({m_store.directory()});
    m_window->setBusy(true);
    m_window->dropLogFiles({b});
    m_window->setBusy(false);
    EXPECT_TRUE(m_boxes.shown().isEmpty());
}

TEST_F(frmHMRCommandsTest, StartUpOfferOnAnEmptyStoreRunsTheReadCommand)
{
    const QString a = logFile(QStringLiteral("free_1.txt"), block(1));
    m_boxes.queueAnswer(MessageAnswer::Yes);
    m_boxes.queueFiles({a});
    auto window = std::make_unique<frmHMR>(
        m_boxes, std::make_unique<QSettings>(m_settingsDir.filePath(QStringLiteral("o.ini")),
                                             QSettings::IniFormat));
    window->Load();
    ASSERT_GE(m_boxes.shown().size(), 2);
    EXPECT_EQ(m_boxes.shown()[0].text, QStringLiteral("データベースを構築しますか？"));
    EXPECT_EQ(m_boxes.shown()[1].text, QStringLiteral("読込終了"));
    EXPECT_EQ(window->logTree().model().rowCount(), 1);
    EXPECT_FALSE(window->busy());
}

TEST_F(frmHMRCommandsTest, QuitDuringAnImportClosesOnlyAfterTheFileIsRolledBack)
{
    QString text;
    for (int n = 1; n <= 3000; ++n)
        text += block(n);
    const QString big = logFile(QStringLiteral("big_1.txt"), text);
    const QString next = logFile(QStringLiteral("next_1.txt"), block(1));
    m_boxes.queueFiles({big, next});

    // Quit is chosen at the first turn of the event loop the run gives, while
    // the first file is about to be converted.
    bool quitAsked = false;
    QTimer quit;
    QObject::connect(&quit, &QTimer::timeout, [&] {
        if (quitAsked || m_window->fileCountPanel()->text() != QStringLiteral("1/2"))
            return;
        quitAsked = true;
        m_window->mnuF_Click(3);
    });
    quit.start(0);
    m_window->mnuF_Click(0);
    ASSERT_TRUE(quitAsked) << "the import ended before the Quit command came";
    // The import has returned and rolled its file back; the second file was
    // never touched; nothing was asked.
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(m_boxes.shown().isEmpty());
    ASSERT_TRUE(StoreHandlesOpen());
    // The window closes once the command has finished.
    QTRY_VERIFY(!m_window->isVisible());
    EXPECT_FALSE(StoreHandlesOpen());
}

TEST_F(frmHMRCommandsTest, CloseBoxDuringAnImportIsRefused)
{
    m_window->setBusy(true);
    EXPECT_FALSE(m_window->close());
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("処理中です。終了できません")});
    m_window->setBusy(false);
}

TEST_F(frmHMRCommandsTest, CompactionCancelledAndDone)
{
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES) VALUES ('free', 1, 0), ('free', 2, 1)");
    m_window->BuildCategoryNodes();
    const LogTreeModel& model = m_window->logTree().model();
    m_window->trvLog()->expand(model.index(0, 0));
    const Database* before = StoreDatabase.get();

    m_boxes.queueAnswer(MessageAnswer::Cancel);
    m_window->mnuT_Click(2);
    ASSERT_EQ(m_boxes.shown().size(), 1);
    EXPECT_EQ(m_boxes.shown()[0].text, QStringLiteral("データベースの最適化を行います"));
    EXPECT_EQ(m_boxes.shown()[0].title, QStringLiteral("HMR"));
    EXPECT_EQ(m_boxes.shown()[0].icon, MessageIcon::Information);
    EXPECT_EQ(m_boxes.shown()[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(StoreDatabase.get(), before); // the store stays open, unchanged
    EXPECT_TRUE(named<QLabel>(m_window, "Info")->text().isEmpty());
    EXPECT_TRUE(m_window->isEnabled());
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 1); // untouched

    m_boxes.clear();
    m_window->mnuT_Click(2);
    EXPECT_EQ(m_boxes.texts(), (QStringList{QStringLiteral("データベースの最適化を行います"),
                                            QStringLiteral("データベースの最適化が完了しました")}));
    EXPECT_EQ(m_boxes.shown()[1].title, QStringLiteral("HMR"));
    EXPECT_EQ(m_boxes.shown()[1].icon, MessageIcon::Information);
    EXPECT_EQ(m_boxes.shown()[1].buttons, MessageButtons::Ok);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(named<QLabel>(m_window, "Info")->text(), QStringLiteral("データベース最適化完了"));
    EXPECT_TRUE(m_window->isEnabled());
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_FALSE(m_window->trvLog()->isExpanded(model.index(0, 0)));
    EXPECT_FALSE(QFileInfo::exists(TemporaryPathIn(m_store.directory())));
    EXPECT_EQ(rows(), 2);
}

// Boxes that also write each box to the error stream as it is shown, with
// whether the busy pointer is on, for a run that ends the process.
class EchoingBoxes : public ScriptedMessageBoxes
{
public:
    MessageAnswer show(const QString& text, const QString& title, MessageIcon icon,
                       MessageButtons buttons) override
    {
        const QString line = QStringLiteral("[%1 %2 %3 %4]\n")
                                 .arg(icon == MessageIcon::Critical ? u"critical" : u"other")
                                 .arg(QApplication::overrideCursor() ? u"busy" : u"normal")
                                 .arg(title, text);
        std::fputs(line.toUtf8().constData(), stderr);
        return ScriptedMessageBoxes::show(text, title, icon, buttons);
    }
};

// A compaction that fails shows the error (its number as the title) with
// the busy pointer still on, and ends the program at once, saving no
// settings.
TEST_F(frmHMRCommandsTest, AFailedCompactionShowsTheErrorAndEndsTheProgram)
{
    const QString settings = m_settingsDir.filePath(QStringLiteral("failed.ini"));
    EXPECT_EXIT(
        {
            // Another connection holds the store for writing longer than a
            // writer waits.
            auto other = Database::open(StorePathIn(m_store.directory()));
            other->exec("BEGIN IMMEDIATE");
            EchoingBoxes boxes;
            frmHMR window(boxes, std::make_unique<QSettings>(settings, QSettings::IniFormat));
            window.show();
            window.mnuT_Click(2);
            std::fputs("[the command returned]\n", stderr);
        },
        testing::ExitedWithCode(EXIT_FAILURE),
        // The window repaints during the compaction: whatever its platform
        // prints meanwhile may come between the two boxes.
        "\\[other normal HMR データベースの最適化を行います\\]\n"
        "([^[][^\n]*\n)*"
        "\\[critical busy 5 データベースは他のプロセスによってロックされています。[^]]*\\]\n$");
    EXPECT_FALSE(QFileInfo::exists(settings));
}

TEST_F(frmHMRCommandsTest, ToolsCommandsAreRefusedWhileAnImportRuns)
{
    const QString file = logFile(QStringLiteral("free_1.txt"), block(1));
    bool tried = false;
    QTimer during;
    during.setSingleShot(true);
    QObject::connect(&during, &QTimer::timeout, [&] {
        tried = true;
        m_window->mnuT_Click(2);
        m_window->mnuT_Click(0);
    });
    during.start(0);
    m_window->ImportLogFiles({file});
    ASSERT_TRUE(tried);
    EXPECT_EQ(m_boxes.texts(), (QStringList{QStringLiteral("処理中です。実行できません"),
                                            QStringLiteral("処理中です。実行できません"),
                                            QStringLiteral("読込終了")}));
    EXPECT_EQ(rows(), 1);
}

TEST_F(frmHMRCommandsTest, SettingsRoundTripAppliesTheLayoutOnlyOnOk)
{
    const QRect before = m_window->trvLog()->geometry();
    // Cancel: nothing changes.
    QTimer::singleShot(0, [&] { m_window->settingDialog().cmdCancel()->click(); });
    m_window->mnuT_Click(0);
    EXPECT_EQ(m_window->layoutNumber(), 0);
    EXPECT_EQ(m_window->trvLog()->geometry(), before);

    // OK with layout 3 chosen: the panes move, the tree is not rebuilt.
    int rebuilds = 0;
    QObject::connect(&m_window->logTree().model(), &QAbstractItemModel::modelReset,
                     [&rebuilds] { ++rebuilds; });
    QTimer::singleShot(0, [&] {
        m_window->settingDialog().optLayout(3)->click();
        m_window->settingDialog().cmdOK()->click();
    });
    m_window->mnuT_Click(0);
    EXPECT_EQ(m_window->layoutNumber(), 3);
    EXPECT_NE(m_window->trvLog()->geometry(), before);
    EXPECT_EQ(rebuilds, 0);
}

TEST_F(frmHMRCommandsTest, LargeIconsReimageAnExpandedTreeAndComeBack)
{
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES) VALUES ('free', 1, 0), ('free', 2, 1)");
    m_window->BuildCategoryNodes();
    const LogTreeModel& model = m_window->logTree().model();
    const QModelIndex category = model.index(0, 0);
    m_window->trvLog()->expand(category);
    const QModelIndex thread = model.index(0, 0, category);
    m_window->trvLog()->expand(thread);
    const auto sizesOf = [](const QModelIndex& node) {
        return node.data(Qt::DecorationRole).value<QIcon>().availableSizes();
    };

    m_window->mnuT_Click(4);
    EXPECT_TRUE(menuItem(m_window, "mnuT", 4)->isChecked());
    EXPECT_EQ(m_window->trvLog()->iconSize(), QSize(32, 32));
    EXPECT_EQ(named<QToolBar>(m_window, "tlbHMR")->iconSize(), QSize(32, 32));
    EXPECT_TRUE(sizesOf(category).contains(QSize(32, 32)));
    EXPECT_TRUE(sizesOf(model.index(0, 0, thread)).contains(QSize(32, 32)));

    m_window->mnuT_Click(4);
    EXPECT_FALSE(menuItem(m_window, "mnuT", 4)->isChecked());
    EXPECT_EQ(m_window->trvLog()->iconSize(), QSize(16, 16));
    EXPECT_TRUE(sizesOf(thread).contains(QSize(16, 16)));
    EXPECT_FALSE(sizesOf(thread).contains(QSize(32, 32)));
}

TEST_F(frmHMRCommandsTest, AfterAnIconSwitchExpandedMessageNodesShowLog2)
{
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES) VALUES ('free', 1, 0), ('free', 2, 1)");
    m_window->BuildCategoryNodes();
    const LogTreeModel& model = m_window->logTree().model();
    const QModelIndex category = model.index(0, 0);
    m_window->trvLog()->expand(category);
    const QModelIndex thread = model.index(0, 0, category);
    m_window->trvLog()->expand(thread);

    // The view draws an expanded row's icon in its On state, a collapsed
    // one's in its Off state.
    const auto shows = [](const QModelIndex& node, QIcon::State state, const ImageList& images,
                          const char* key) {
        const QSize size(images.size(), images.size());
        return node.data(Qt::DecorationRole)
                   .value<QIcon>()
                   .pixmap(size, QIcon::Normal, state)
                   .toImage() == images.image(QString::fromLatin1(key)).toImage();
    };
    for (const ImageList* images : {&IconSet::imlTrvL(), &IconSet::imlTrv()}) {
        m_window->mnuT_Click(4);
        SCOPED_TRACE(images->size());
        EXPECT_TRUE(shows(thread, QIcon::On, *images, "Log2"));
        EXPECT_TRUE(shows(thread, QIcon::Off, *images, "Log1"));
        EXPECT_TRUE(shows(model.index(0, 0, thread), QIcon::On, *images, "Log2"));
        EXPECT_TRUE(shows(category, QIcon::On, *images, "Cat"));
    }
}

TEST_F(frmHMRCommandsTest, RegisteringCategoriesShowsTheHourglassOnBothPaths)
{
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES) VALUES ('free', 1, 0), ('chat', 1, 0)");
    const auto window = pointerLogWindow();
    // On before the first category is added, off after the last.
    window->RegisterCategories();
    EXPECT_EQ(window->changes, (QStringList{QStringLiteral("hourglass with 0 registered"),
                                            QStringLiteral("arrow with 2 registered")}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES) VALUES ('new', 1, 0)");
    StoreDatabase->exec("CREATE TRIGGER refuse BEFORE INSERT ON CAT"
                        " BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    window->changes.clear();
    window->RegisterCategories();
    // The store's error in its box: its number as the title, the engine's
    // text as the detail.
    ASSERT_EQ(m_boxes.shown().size(), 1);
    EXPECT_EQ(m_boxes.shown()[0].icon, MessageIcon::Critical);
    EXPECT_EQ(EngineError::PrimaryOf(m_boxes.shown()[0].title.toInt()),
              EngineError::PrimaryOf(EngineError::ConstraintCheck));
    EXPECT_TRUE(m_boxes.shown()[0].detail.contains(QStringLiteral("refused by test")));
    EXPECT_EQ(window->changes, (QStringList{QStringLiteral("hourglass with 2 registered"),
                                            QStringLiteral("arrow with 2 registered")}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(frmHMRCommandsTest, GreenModeColoursNodesAddedLaterOnlyUnderSlashDIG)
{
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES) VALUES ('free', 1, 0)");
    for (const GreenModeCase& c : GreenModeCases()) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        ScriptedMessageBoxes boxes;
        auto window = std::make_unique<frmHMR>(
            boxes,
            std::make_unique<QSettings>(m_settingsDir.filePath(QStringLiteral("g.ini")),
                                        QSettings::IniFormat),
            c.arguments);
        window->Load();
        const LogTreeModel& model = window->logTree().model();
        const QModelIndex category = model.index(0, 0);
        window->trvLog()->expand(category);
        ASSERT_EQ(model.rowCount(category), 1);
        const QModelIndex message = model.index(0, 0, category);
        const bool green = c.green;
        // An unset brush also reads as black: its style tells it apart.
        // An unset colour reads as none.
        const auto coloured = [&message](int role, const QColor& color) {
            const QVariant value = message.data(role);
            return value.isValid() && value.value<QColor>() == color;
        };
        EXPECT_EQ(coloured(Qt::ForegroundRole, QColor(0, 255, 0)), green);
        EXPECT_EQ(coloured(Qt::BackgroundRole, QColor(0, 0, 0)), green);
        EXPECT_EQ(window->lsvLog()->palette().color(QPalette::Base) == QColor(0, 0, 0), green);
        EXPECT_EQ(window->rtxLog()->palette().color(QPalette::Base) == QColor(0, 0, 0), green);
        window->close();
        ReleaseStoreHandles();
        OpenStoreHandles(m_store.storePath());
    }
}

TEST_F(frmHMRCommandsTest, ExtractionFillsTheListAndARowClickRevealsItsMessage)
{
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES, TITLE) VALUES"
                        " ('free', 1, 0, 'はじめに'), ('free', 2, 1, 'Re: ＰＣの話'),"
                        " ('free', 3, 2, 'Re: Re: pcの話'), ('chat', 1, 0, 'PC')");
    m_window->BuildCategoryNodes();
    QTimer::singleShot(0, [&] {
        frmFilter& dialog = m_window->filterDialog();
        dialog.txtFilter()->setText(QStringLiteral("pc"));
        dialog.cmdOK()->click();
    });
    m_window->mnuS_Click(0);

    ExtractionListPane& list = m_window->extractionList();
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(named<QLabel>(m_window, "Info")->text(), QStringLiteral("pcで抽出しました"));
    EXPECT_EQ(m_window->fileCountPanel()->text(), QStringLiteral("3件抽出"));
    EXPECT_FALSE(m_window->busy());

    // The reply two levels down, found through a collapsed category.
    QModelIndex row;
    for (int i = 0; i < list.rowCount(); ++i) {
        if (ExtractionListPane::itemKey(list.item(i)) == QStringLiteral("free@3"))
            row = list.item(i);
    }
    ASSERT_TRUE(row.isValid());
    list.ItemClick(row);
    EXPECT_TRUE(
        m_window->rtxLog()->toPlainText().startsWith(QStringLiteral("タイトル：Re: Re: pcの話")));
    const QModelIndex selected = m_window->logTree().selectedNode();
    ASSERT_TRUE(selected.isValid());
    EXPECT_EQ(LogTreePane::nodeKey(selected), QStringLiteral("free@3"));
    EXPECT_TRUE(m_window->trvLog()->isExpanded(selected.parent()));
}

TEST_F(frmHMRCommandsTest, WithTheBackgroundIndexerImportExtractionAndCompactionGoOn)
{
    // Messages whose contents hold the phrase or not, in two files.
    const auto messages = [](int from, int count) {
        QString text;
        for (int n = from; n < from + count; ++n) {
            text += QStringLiteral("||番号||#%1\r\n||題名||題%1\r\n本文%2\r\n")
                        .arg(n)
                        .arg(n % 3 == 0 ? QStringLiteral("よろしくお願いします")
                                        : QStringLiteral("ありがとう")) +
                    Separator + QStringLiteral("\r\n");
        }
        return text;
    };
    BackgroundIndexer indexer(m_store.storePath(), 25);
    m_window->setIndexer(&indexer);
    const auto extractPhrase = [&] {
        QTimer::singleShot(0, [&] {
            frmFilter& dialog = m_window->filterDialog();
            dialog.optFilter(1)->setChecked(true);
            dialog.txtFilter()->setText(QStringLiteral("よろしく"));
            dialog.cmdOK()->click();
        });
        m_window->mnuS_Click(0);
        return m_window->extractionList().rowCount();
    };

    m_boxes.queueFiles({logFile(QStringLiteral("free_1.txt"), messages(1, 300))});
    m_window->mnuF_Click(0);
    EXPECT_EQ(rows(), 300);
    // An extraction while the index is being made, and once it is whole.
    EXPECT_EQ(extractPhrase(), 100);
    ASSERT_TRUE(indexer.waitUntilComplete(30000));
    EXPECT_EQ(extractPhrase(), 100);

    m_boxes.queueFiles({logFile(QStringLiteral("chat_1.txt"), messages(1, 90))});
    m_window->mnuF_Click(0);
    EXPECT_EQ(extractPhrase(), 130);

    m_boxes.clear();
    m_window->mnuT_Click(2); // compaction, which removes the index
    EXPECT_EQ(named<QLabel>(m_window, "Info")->text(), QStringLiteral("データベース最適化完了"));
    EXPECT_EQ(extractPhrase(), 130);
    ASSERT_TRUE(indexer.waitUntilComplete(30000));
    EXPECT_TRUE(HasTrigramIndex(*StoreDatabase));
    EXPECT_EQ(extractPhrase(), 130);
    m_window->setIndexer(nullptr);
}

TEST_F(frmHMRCommandsTest, LargeIconsAtStartUpKeepThePanesBelowTheTallerToolbar)
{
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO) VALUES ('free', 1)");
    const QString path = m_settingsDir.filePath(QStringLiteral("large.ini"));
    {
        QSettings seed(path, QSettings::IniFormat);
        seed.setValue(QStringLiteral("frmHMR/LIcon"), QStringLiteral("True"));
    }
    auto window =
        std::make_unique<frmHMR>(m_boxes, std::make_unique<QSettings>(path, QSettings::IniFormat));
    window->Load();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    EXPECT_EQ(named<QToolBar>(window, "tlbHMR")->iconSize(), QSize(32, 32));
    EXPECT_GE(window->trvLog()->geometry().top(),
              named<QToolBar>(window, "tlbHMR")->geometry().bottom());
}

// Commands chosen inside an import's yields: the import keeps its busy flag
// and its buttons, and a drop or a context menu meanwhile is refused, also
// when something has cleared the flag.
TEST_F(frmHMRCommandsTest, CommandsInsideAnImportLeaveItsFlagAndButtonsAndDropsAreRefused)
{
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES) VALUES ('free', 1, 0)");
    m_window->BuildCategoryNodes();
    QTreeView* tree = m_window->trvLog();
    tree->expand(m_window->logTree().model().index(0, 0));
    m_window->setSyncFlag(true);

    QString text;
    for (int n = 1; n <= 3000; ++n)
        text += block(n);
    m_boxes.queueFiles({logFile(QStringLiteral("big_1.txt"), text)});
    const QString dropped = logFile(QStringLiteral("drop_1.txt"), block(1));

    bool commandsDone = false;
    int laterTurns = 0;
    bool busyAfterCommands = false;
    bool treeMenu = true, listMenu = true, posterItems = true;
    // At every later turn of the run: its buttons, and the tree not rebuilt.
    bool buttonsKept = true, treeKept = true;
    QPersistentModelIndex categoryDuringRun;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (commandsDone) {
            if (!m_window->importRunning())
                return;
            ++laterTurns;
            buttonsKept = buttonsKept && !named<QAction>(m_window, "Read")->isEnabled() &&
                          named<QAction>(m_window, "Cancel")->isEnabled() &&
                          !named<QAction>(m_window, "Filter")->isEnabled();
            treeKept = treeKept && categoryDuringRun.isValid();
            return;
        }
        if (m_window->fileCountPanel()->text() != QStringLiteral("1/1"))
            return;
        commandsDone = true;
        categoryDuringRun = m_window->logTree().model().index(0, 0);
        // ツリー連動 twice (Sync as it was) and a refused Tools command (its
        // item is shown disabled, so it is run as a shortcut would).
        menuItem(m_window, "mnuS", 2)->trigger();
        menuItem(m_window, "mnuS", 2)->trigger();
        m_window->mnuT_Click(0);
        busyAfterCommands = m_window->busy();

        // A drop from the shell, then the same files as if the deferred start
        // came now; both also with the flag cleared.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dropped)});
        for (const bool busy : {true, false}) {
            m_window->setBusy(busy);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &drop);
            m_window->dropLogFiles({dropped});
        }
        // The context menus, with the flag cleared; the message node is
        // looked up again, since a nested run would have rebuilt the tree.
        if (const QModelIndex node = m_window->logTree().node(QStringLiteral("free@1"));
            node.isValid()) {
            tree->setCurrentIndex(node);
            QTest::mouseClick(tree->viewport(), Qt::RightButton, {},
                              tree->visualRect(node).center());
            treeMenu = m_window->mnuNode()->isVisible();
            m_window->mnuNode()->hide();
        } else {
            treeKept = false;
        }
        QTest::mouseClick(m_window->lsvLog()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        listMenu = named<QMenu>(m_window, "mnuSerach")->isVisible();
        named<QMenu>(m_window, "mnuSerach")->hide();
        // The poster items, opened from the menu bar, are off.
        emit m_window->mnuNode()->aboutToShow();
        posterItems =
            m_window->posterItemOfNode()->isEnabled() || m_window->posterItemOfList()->isEnabled();
        m_window->setBusy(true);
    });
    probe.start(0);
    m_window->mnuF_Click(0);
    probe.stop();

    // The drop's deferred start would have come at the first later turn.
    ASSERT_GT(laterTurns, 0) << "the import ended before the probe had looked twice";
    EXPECT_TRUE(busyAfterCommands);
    EXPECT_FALSE(treeMenu);
    EXPECT_FALSE(listMenu);
    EXPECT_FALSE(posterItems);
    EXPECT_TRUE(buttonsKept);
    EXPECT_TRUE(treeKept);
    EXPECT_EQ(m_boxes.texts(), (QStringList{QStringLiteral("処理中です。実行できません"),
                                            QStringLiteral("読込終了")}));
    EXPECT_EQ(rows(QStringLiteral("FILE = 'big_1.txt'")), 3000);
    EXPECT_EQ(rows(QStringLiteral("FILE = 'drop_1.txt'")), 0);
    EXPECT_FALSE(m_window->busy());
    EXPECT_TRUE(named<QAction>(m_window, "Read")->isEnabled());
    EXPECT_FALSE(named<QAction>(m_window, "Cancel")->isEnabled());
    EXPECT_TRUE(m_window->syncFlag());
}

// A command in the yield an extraction gives before its query keeps the
// flag, and a drop or the list's menu meanwhile is refused.
TEST_F(frmHMRCommandsTest, CommandsInsideAnExtractionLeaveItsFlagAndDropsAreRefused)
{
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES, TITLE) VALUES ('free', 1, 0, 'pc')");
    m_window->BuildCategoryNodes();
    const QString dropped = logFile(QStringLiteral("drop_1.txt"), block(1));
    QTimer::singleShot(0, [&] {
        frmFilter& dialog = m_window->filterDialog();
        dialog.txtFilter()->setText(QStringLiteral("pc"));
        dialog.cmdOK()->click();
    });
    bool looked = false, busyAfterCommand = false, listMenu = true, posterItem = true;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (looked || named<QLabel>(m_window, "Info")->text() != ExtractionListPane::loadingText())
            return;
        looked = true;
        menuItem(m_window, "mnuS", 2)->trigger();
        menuItem(m_window, "mnuS", 2)->trigger();
        busyAfterCommand = m_window->busy();
        m_window->setBusy(false);
        m_window->dropLogFiles({dropped});
        QTest::mouseClick(m_window->lsvLog()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        listMenu = named<QMenu>(m_window, "mnuSerach")->isVisible();
        named<QMenu>(m_window, "mnuSerach")->hide();
        // An extraction by poster meanwhile is refused, and its item off.
        emit named<QMenu>(m_window, "mnuSerach")->aboutToShow();
        posterItem = m_window->posterItemOfList()->isEnabled();
        m_window->showPosterExtraction(QStringLiteral("u"));
        posterItem = posterItem ||
                     named<QLabel>(m_window, "Info")->text() != ExtractionListPane::loadingText();
        m_window->setBusy(true);
    });
    probe.start(0);
    m_window->mnuS_Click(0);
    probe.stop();

    ASSERT_TRUE(looked);
    EXPECT_TRUE(busyAfterCommand);
    EXPECT_FALSE(listMenu);
    EXPECT_FALSE(posterItem);
    EXPECT_TRUE(m_boxes.shown().isEmpty());
    EXPECT_EQ(rows(QStringLiteral("FILE = 'drop_1.txt'")), 0);
    EXPECT_EQ(m_window->extractionList().rowCount(), 1);
    EXPECT_EQ(m_window->fileCountPanel()->text(), QStringLiteral("1件抽出"));
    EXPECT_FALSE(m_window->busy());
}

// Every way the list is emptied (a compaction, the settings dialog's
// deletion, the tree's rebuild after an import) empties the panels that
// counted and described its rows.
TEST_F(frmHMRCommandsTest, PanelsAreEmptiedWithTheList)
{
    struct Case
    {
        const char* name;
        std::function<void()> emptyTheList;
        QString info; // what the Info panel says afterwards
    };
    const QString file = logFile(QStringLiteral("chat_1.txt"), block(1));
    const Case cases[] = {
        {"compaction", [&] { m_window->mnuT_Click(2); }, QStringLiteral("データベース最適化完了")},
        {"deletion in the settings dialog",
         [&] {
             m_boxes.queueAnswer(MessageAnswer::Yes);
             QTimer::singleShot(0, [&] {
                 frmSetting& dialog = m_window->settingDialog();
                 dialog.lstLogFile()->item(0)->setCheckState(Qt::Checked);
                 dialog.cmdOK()->click();
             });
             m_window->mnuT_Click(0);
         },
         QString()},
        // The run's summary follows the rebuild.
        {"rebuild after an import", [&] { m_window->dropLogFiles({file}); },
         QStringLiteral("1ファイル：1件読込（新規1件、上書き0件）、スキップ0件、失敗0件、"
                        "変換できないバイト列0個")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDatabase->exec("INSERT OR REPLACE INTO LOG (CAT, LNO, RES, TITLE, FILE)"
                            " VALUES ('free', 1, 0, 'pc', 'free_1.txt')");
        m_window->BuildCategoryNodes();
        QTimer::singleShot(0, [&] {
            frmFilter& dialog = m_window->filterDialog();
            dialog.txtFilter()->setText(QStringLiteral("pc"));
            dialog.cmdOK()->click();
        });
        m_window->mnuS_Click(0);
        ASSERT_EQ(m_window->fileCountPanel()->text(), QStringLiteral("1件抽出"));

        m_boxes.clear();
        c.emptyTheList();
        EXPECT_EQ(m_window->extractionList().rowCount(), 0);
        EXPECT_TRUE(m_window->fileCountPanel()->text().isEmpty());
        EXPECT_EQ(named<QLabel>(m_window, "Info")->text(), c.info);
    }
}

// The Tools menu shows its settings and compaction disabled while an import
// runs, and enabled again afterwards; the large-icon switch stays offered.
TEST_F(frmHMRCommandsTest, ToolsItemsAreShownDisabledWhileAnImportRuns)
{
    const QString file = logFile(QStringLiteral("free_1.txt"), block(1));
    std::vector<bool> during;
    QTimer::singleShot(0, [&] {
        emit named<QMenu>(m_window, "mnuTool")->aboutToShow();
        for (int index : {0, 2, 4})
            during.push_back(menuItem(m_window, "mnuT", index)->isEnabled());
    });
    m_window->ImportLogFiles({file});
    EXPECT_EQ(during, (std::vector<bool>{false, false, true}));
    emit named<QMenu>(m_window, "mnuTool")->aboutToShow();
    for (int index : {0, 2, 4})
        EXPECT_TRUE(menuItem(m_window, "mnuT", index)->isEnabled()) << index;
}

// In every layout, also with a pane narrower than the rule, the rule under
// the header stays one line while the body wraps at the pane's width.
TEST_F(frmHMRCommandsTest, TheHeaderRuleNeverWrapsAndTheBodyDoes)
{
    const QString body = QString(300, u'あ') + QStringLiteral("\r\nend");
    Statement insert = StoreDatabase->prepare(
        QStringLiteral("INSERT INTO LOG (CAT, LNO, RES, CONTENT) VALUES ('free', 1, 0, ?)"));
    insert.bind(1, body);
    insert.step();
    for (int layout = 0; layout <= 5; ++layout) {
        SCOPED_TRACE(layout);
        m_window->setLayoutNumber(layout);
        m_window->resize(280 + layout, 300); // a resize arranges the panes
        m_window->ShowMessage(QStringLiteral("free"), 1);
        QTextEdit* pane = m_window->rtxLog();
        QTextDocument* document = pane->document();
        const QTextBlock rule = document->findBlockByNumber(5);
        ASSERT_EQ(rule.text(), QString(80, u'-'));
        ASSERT_LT(pane->viewport()->width(), pane->fontMetrics().horizontalAdvance(rule.text()));
        document->documentLayout()->blockBoundingRect(document->lastBlock()); // laid out
        EXPECT_EQ(rule.layout()->lineCount(), 1);
        const QTextBlock first = rule.next();
        EXPECT_TRUE(first.text().startsWith(u'あ'));
        EXPECT_GT(first.layout()->lineCount(), 1);
        // Only the rule is kept from wrapping.
        EXPECT_FALSE(first.blockFormat().nonBreakableLines());
    }
}

// The progress bar runs over the bytes of every file of the run, a skipped
// file included, and is shown only while the run is under way.
TEST_F(frmHMRCommandsTest, TheProgressBarRunsOverTheBytesOfAllTheFiles)
{
    QString big;
    for (int n = 1; n <= 12000; ++n)
        big += block(n);
    const QString first = logFile(QStringLiteral("big_1.txt"), big);
    const QString second = logFile(QStringLiteral("big_2.txt"), big);
    QProgressBar* bar = named<QProgressBar>(m_window, "ImportProgress");
    EXPECT_FALSE(bar->isVisible());

    QList<int> values; // while the first file is read, then the second
    QList<int> secondValues;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!m_window->importRunning())
            return;
        EXPECT_TRUE(bar->isVisible());
        const QString count = m_window->fileCountPanel()->text();
        (count == QStringLiteral("1/2") ? values : secondValues) << bar->value();
    });
    probe.start(0);
    m_window->ImportLogFiles({first, second});
    probe.stop();

    ASSERT_FALSE(values.isEmpty());
    ASSERT_FALSE(secondValues.isEmpty());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_TRUE(std::is_sorted(secondValues.begin(), secondValues.end()));
    // Two files of one size: the first fills the bar's first half.
    EXPECT_LE(values.back(), bar->maximum() / 2);
    EXPECT_GT(values.back(), 0);
    EXPECT_GE(secondValues.front(), bar->maximum() / 2);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(rows(), 12000); // one category and numbers: the second overwrote
}

// The settings dialog's deletion runs off the window's thread once the
// dialog is gone: here another connection holds the store until the
// window's own timer lets go, which it could not do if the deletion held
// the window's thread. Meanwhile the wait panel and an indeterminate bar
// show, and a close asked for by the system waits until the work has ended.
TEST_F(frmHMRCommandsTest, TheSettingsDeletionRunsOffTheWindowsThread)
{
    StoreDatabase->exec(
        "INSERT INTO LOG (CAT, LNO, RES, FILE) VALUES"
        " ('free', 1, 0, 'a.txt'), ('free', 2, 0, 'a.txt'), ('chat', 1, 0, 'b.txt')");
    m_window->BuildCategoryNodes();
    std::unique_ptr<Database> other = Database::open(m_store.storePath());
    other->exec("BEGIN IMMEDIATE");

    m_boxes.queueAnswer(MessageAnswer::Yes);
    QTimer::singleShot(0, [&] {
        frmSetting& dialog = m_window->settingDialog();
        for (int row = 0; row < dialog.lstLogFile()->count(); ++row) {
            QListWidgetItem* item = dialog.lstLogFile()->item(row);
            if (item->text() == QStringLiteral("a.txt"))
                item->setCheckState(Qt::Checked);
        }
        dialog.cmdOK()->click();
    });
    bool seen = false, dialogHidden = false, waitShown = false, indeterminate = false;
    bool openDuringWork = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (seen || !m_window->storeWorkRunning())
            return;
        seen = true;
        dialogHidden = !m_window->settingDialog().isVisible();
        waitShown = m_window->picWait()->isVisible();
        indeterminate = named<QProgressBar>(m_window, "ImportProgress")->isVisible() &&
                        named<QProgressBar>(m_window, "ImportProgress")->maximum() == 0;
        m_window->closeBySystem();
        openDuringWork = m_window->isVisible();
        other->exec("COMMIT"); // the deletion may go on now
    });
    probe.start(5);
    m_window->mnuT_Click(0);
    probe.stop();

    EXPECT_TRUE(seen);
    EXPECT_TRUE(dialogHidden);
    EXPECT_TRUE(waitShown);
    EXPECT_TRUE(indeterminate);
    EXPECT_TRUE(openDuringWork);
    EXPECT_EQ(m_boxes.texts().size(), 1)
        << m_boxes.texts().join(u'|').toStdString(); // the question
    EXPECT_FALSE(m_window->picWait()->isVisible());
    EXPECT_FALSE(named<QProgressBar>(m_window, "ImportProgress")->isVisible());
    // Deleted in the work, and the tree rebuilt after it.
    EXPECT_EQ(rows(QStringLiteral("FILE = 'a.txt'")), 0);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(categoryNodes(), QStringList{QStringLiteral("chat")});
    // The close asked for during the work comes once it has ended.
    QTRY_VERIFY(!m_window->isVisible());
}

// The compaction runs off the window's thread, with the window disabled,
// the wait panel and an indeterminate bar shown, the question box gone.
TEST_F(frmHMRCommandsTest, TheCompactionRunsOffTheWindowsThreadWithTheWindowDisabled)
{
    StoreDatabase->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                        " WHERE i < 60000)"
                        " INSERT INTO LOG (CAT, LNO, RES, CONTENT, FILE)"
                        " SELECT 'free', i, 0, printf('%.300c', 'x'), 'a.txt' FROM n");
    m_window->BuildCategoryNodes();
    bool seen = false, disabled = false, waitShown = false, indeterminate = false;
    bool noBox = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (seen || !m_window->storeWorkRunning())
            return;
        seen = true;
        disabled = !m_window->isEnabled();
        waitShown = m_window->picWait()->isVisible();
        indeterminate = named<QProgressBar>(m_window, "ImportProgress")->maximum() == 0 &&
                        named<QProgressBar>(m_window, "ImportProgress")->isVisible();
        noBox = QApplication::activeModalWidget() == nullptr;
    });
    probe.start(0);
    m_window->mnuT_Click(2);
    probe.stop();

    ASSERT_TRUE(seen) << "the compaction ended before the window's loop ran";
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(waitShown);
    EXPECT_TRUE(indeterminate);
    EXPECT_TRUE(noBox);
    EXPECT_EQ(m_boxes.texts(), (QStringList{QStringLiteral("データベースの最適化を行います"),
                                            QStringLiteral("データベースの最適化が完了しました")}));
    EXPECT_TRUE(m_window->isEnabled());
    EXPECT_EQ(rows(), 60000);
    EXPECT_EQ(named<QLabel>(m_window, "Info")->text(), QStringLiteral("データベース最適化完了"));
}
