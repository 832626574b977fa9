// What the main window tells of an import run: the warnings of its files and
// a run stopped early.
#include "import/LogFileConverter.h"
#include "store/StoreHandles.h"
#include "support/Cp932.h"
#include "support/PastLogText.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "support/WindowControls.h"
#include "ui/frmHMR.h"

#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::messageBlock;
using hmr::test::named;
using hmr::test::ScriptedMessageBoxes;
using hmr::test::TempStore;
using hmr::test::toCp932;

namespace {

class frmHMRImportTest : public testing::Test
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

    QString info() const { return named<QLabel>(m_window, "Info")->text(); }

    TempStore m_store;
    QTemporaryDir m_settingsDir;
    ScriptedMessageBoxes m_boxes;
    std::unique_ptr<frmHMR> m_window;
};

} // namespace

// A file in UTF-8 dropped on the tree goes in as code page 932, and the
// closing notice says which file and why; the Info panel counts it.
TEST_F(frmHMRImportTest, AWarnedFileIsNamedInTheClosingNotice)
{
    const QString good =
        m_store.writeFile(QStringLiteral("free_1.txt"),
                          toCp932(messageBlock(1, QStringLiteral("題"), QStringLiteral("本文"))));
    const QString utf8 = m_store.writeFile(
        QStringLiteral("free_2.txt"),
        messageBlock(2, QStringLiteral("題名"), QStringLiteral("短い本文")).toUtf8());
    m_window->DropLogFiles({good, utf8});
    ASSERT_EQ(m_boxes.shown().size(), 1);
    const auto& notice = m_boxes.shown()[0];
    EXPECT_EQ(notice.icon, MessageIcon::Information);
    const QString warning = LogFileConverter::WarningOf(1, ForeignEncoding::Utf8);
    EXPECT_EQ(notice.text, QStringLiteral("読込終了\r\n\r\n警告のあるファイルが1個あります。\r\n"
                                          "free_2.txt：") +
                               warning);
    EXPECT_EQ(notice.detail, utf8 + u'：' + warning);
    EXPECT_TRUE(info().startsWith(QStringLiteral("2ファイル：2件読込"))) << info().toStdString();
    EXPECT_TRUE(info().endsWith(QStringLiteral("、警告1件"))) << info().toStdString();
}

// A run the user stops after a failed file counts only the files it came
// to and says how many were left.
TEST_F(frmHMRImportTest, AStoppedRunSaysSoAndCountsOnlyWhatWasDone)
{
    const QString bad =
        m_store.writeFile(QStringLiteral("free_1.txt"),
                          toCp932(QStringLiteral("||番号||#x\r\n") + hmr::test::separatorLine()));
    const QString second =
        m_store.writeFile(QStringLiteral("free_2.txt"),
                          toCp932(messageBlock(2, QStringLiteral("題"), QStringLiteral("本文"))));
    const QString third =
        m_store.writeFile(QStringLiteral("free_3.txt"),
                          toCp932(messageBlock(3, QStringLiteral("題"), QStringLiteral("本文"))));
    m_boxes.queueAnswer(MessageAnswer::Ok); // the converter's error box
    m_boxes.queueAnswer(MessageAnswer::No); // 処理を続けますか？
    m_window->DropLogFiles({bad, second, third});
    EXPECT_EQ(info(), QStringLiteral("1ファイル：0件読込（新規0件、上書き0件）、スキップ0件、"
                                     "失敗1件、変換できないバイト列0個、中止（残り2ファイル）"));
}
