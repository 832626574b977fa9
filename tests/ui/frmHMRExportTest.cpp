// File > export, driven as a user does: which messages it saves, and how a
// file that cannot be written is told.
#include "dialogs/frmFilter.h"
#include "store/Database.h"
#include "store/StoreHandles.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "support/Text.h"
#include "support/WindowControls.h"
#include "ui/ExtractionListPane.h"
#include "ui/frmHMR.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::menuItem;
using hmr::test::ScriptedMessageBoxes;
using hmr::test::TempStore;
using hmr::test::u8;

namespace {

class frmHMRExportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.open();
        // pc: 1 ─┬─ 2 ── 3     4 (another thread)
        //        └─ 5
        StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES, TITLE, CONTENT) VALUES"
                            " ('pc', 1, 0, '始まり', 'アイテム' || char(13, 10)),"
                            " ('pc', 2, 1, 'Re: 始まり', 'なし' || char(13, 10)),"
                            " ('pc', 3, 2, 'Re: Re: 始まり', 'アイテムです' || char(13, 10)),"
                            " ('pc', 4, 0, '別', 'アイテム' || char(13, 10)),"
                            " ('pc', 5, 1, 'Re: 始まり', '<b>' || char(13, 10))");
        m_window = std::make_unique<frmHMR>(
            m_boxes, std::make_unique<QSettings>(m_settingsDir.filePath(QStringLiteral("h.ini")),
                                                 QSettings::IniFormat));
        m_window->BuildCategoryNodes();
        m_window->show();
    }

    void extract(const QString& condition)
    {
        QTimer::singleShot(0, [&] {
            frmFilter& dialog = m_window->filterDialog();
            dialog.optFilter(1)->setChecked(true);
            dialog.txtFilter()->setText(condition);
            dialog.cmdOK()->click();
        });
        m_window->mnuS_Click(0);
    }

    // File > export, the save dialog answered with path (none: cancelled).
    void exportTo(const QString& path)
    {
        if (!path.isEmpty())
            m_boxes.queueSaveFile(path);
        QAction* item = menuItem(m_window, "mnuF", 5);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
    }

    QString saved(const QString& name) const
    {
        QFile file(m_out.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The numbers of a page's messages, in its order.
    static QStringList numbers(const QString& page)
    {
        QStringList found;
        static const QRegularExpression heading(u8("<h2>[^<]*番号 (\\d+)"));
        for (const QRegularExpressionMatch& match : heading.globalMatch(page))
            found << match.captured(1);
        return found;
    }

    TempStore m_store;
    QTemporaryDir m_settingsDir;
    QTemporaryDir m_out;
    ScriptedMessageBoxes m_boxes;
    std::unique_ptr<frmHMR> m_window;
};

} // namespace

TEST_F(frmHMRExportTest, TheShownMessagesThreadIsSavedWhenThereIsNoList)
{
    // Nothing shown, nothing listed: refused.
    exportTo({});
    ASSERT_EQ(m_boxes.shown().size(), 1);
    EXPECT_EQ(m_boxes.shown()[0].text, u8("エクスポートするメッセージがありません。"));
    EXPECT_EQ(m_boxes.shown()[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(m_boxes.saveDialogCount, 0);
    m_boxes.clear();

    m_window->ShowMessage(u8("pc"), 3);
    exportTo({}); // cancelled in the dialog
    EXPECT_EQ(m_boxes.saveDialogCount, 1);
    EXPECT_EQ(m_boxes.lastSaveName, u8("pc_3.html"));
    EXPECT_EQ(m_boxes.lastDialogTitle, u8("エクスポート"));
    EXPECT_TRUE(m_boxes.shown().isEmpty());

    exportTo(m_out.filePath(QStringLiteral("t.html")));
    EXPECT_TRUE(m_boxes.shown().isEmpty());
    const QString page = saved(QStringLiteral("t.html"));
    EXPECT_EQ(numbers(page), (QStringList{u8("1"), u8("2"), u8("3"), u8("5")}));
    EXPECT_TRUE(page.contains(u8("<title>pc　スレッド 1「始まり」</title>")));
    EXPECT_TRUE(page.contains(u8("&lt;b&gt;")));
    EXPECT_FALSE(page.contains(u8("<mark>")));
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.html")});
}

TEST_F(frmHMRExportTest, WithAListAndAMessageThePersonSaysWhich)
{
    extract(u8("アイテム"));
    ExtractionListPane& list = m_window->extractionList();
    ASSERT_EQ(list.rowCount(), 3);
    // Sorted by number, descending: the page keeps the list's order.
    list.ColumnClick(1);
    list.ColumnClick(1);
    ASSERT_EQ(list.text(0, 1).trimmed(), u8("4"));
    list.ItemClick(list.item(1)); // pc 3, its hits marked

    m_boxes.queueAnswer(MessageAnswer::Yes);
    exportTo(m_out.filePath(QStringLiteral("list.html")));
    ASSERT_EQ(m_boxes.shown().size(), 1);
    EXPECT_EQ(m_boxes.shown()[0].text,
              u8("抽出リストの3件をエクスポートしますか？\n"
                 "「いいえ」を選ぶと、表示中のメッセージのスレッドをエクスポートします。"));
    EXPECT_EQ(m_boxes.shown()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(m_boxes.shown()[0].icon, MessageIcon::Question);
    EXPECT_EQ(m_boxes.lastSaveName, u8("抽出.html"));
    const QString listPage = saved(QStringLiteral("list.html"));
    EXPECT_EQ(numbers(listPage), (QStringList{u8("4"), u8("3"), u8("1")}));
    EXPECT_TRUE(listPage.contains(u8("<title>pc　「アイテム」で抽出</title>")));
    EXPECT_EQ(listPage.count(u8("<mark>アイテム</mark>")), 3);
    m_boxes.clear();

    // No: the thread of the message shown from the list, its hits marked.
    m_boxes.queueAnswer(MessageAnswer::No);
    exportTo(m_out.filePath(QStringLiteral("thread.html")));
    EXPECT_EQ(m_boxes.shown().size(), 1);
    EXPECT_EQ(m_boxes.lastSaveName, u8("pc_3.html"));
    const QString threadPage = saved(QStringLiteral("thread.html"));
    EXPECT_EQ(numbers(threadPage), (QStringList{u8("1"), u8("2"), u8("3"), u8("5")}));
    EXPECT_TRUE(
        threadPage.contains(u8("<title>pc　スレッド 1「始まり」　条件「アイテム」</title>")));
    EXPECT_EQ(threadPage.count(u8("<mark>アイテム</mark>")), 2);
}

TEST_F(frmHMRExportTest, AFileThatCannotBeWrittenIsToldLikeAStoreError)
{
    m_window->ShowMessage(u8("pc"), 1);
    const QString plain = m_out.filePath(QStringLiteral("plain.txt"));
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case
    {
        QString path;
        QString title;
        QString text;
    };
    const Case cases[] = {
        {QStringLiteral("/dev/full"), QStringLiteral("61"),
         u8("ディスクの空き容量が足りないため、'/dev/full' に書き込めません。")},
        {plain + QStringLiteral("/t.html"), QStringLiteral("76"),
         u8("'%1' はフォルダーではないため、'%1/t.html' を作成できません。").arg(plain)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        m_boxes.clear();
        exportTo(c.path);
        ASSERT_EQ(m_boxes.shown().size(), 1);
        EXPECT_EQ(m_boxes.shown()[0].text, c.text);
        EXPECT_EQ(m_boxes.shown()[0].title, c.title);
        EXPECT_EQ(m_boxes.shown()[0].icon, MessageIcon::Critical);
        EXPECT_EQ(m_boxes.shown()[0].buttons, MessageButtons::Ok);
        EXPECT_FALSE(m_boxes.shown()[0].detail.isEmpty());
        EXPECT_FALSE(m_window->busy());
    }
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("plain.txt")});
}
