// What the main window tells of an import run: the warnings of its files and
// a run stopped early.
#include "import/LogFileConverter.h"
#include "store/StoreHandles.h"
#include "support/Cp932.h"
#include "support/PastLogText.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "support/WindowControls.h"
#include "ui/QtMessageBoxes.h"
#include "ui/frmHMR.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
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
    m_window->dropLogFiles({good, utf8});
    ASSERT_EQ(m_boxes.shown().size(), 1);
    const auto& notice = m_boxes.shown()[0];
    EXPECT_EQ(notice.icon, MessageIcon::Information);
    const QString warning = LogFileConverter::warningOf(1, ForeignEncoding::Utf8);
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
    m_window->dropLogFiles({bad, second, third});
    EXPECT_EQ(info(), QStringLiteral("1ファイル：0件読込（新規0件、上書き0件）、スキップ0件、"
                                     "失敗1件、変換できないバイト列0個、中止（残り2ファイル）"));
}

// The folder the files were chosen from is kept in hmr.ini, in a section of
// its own: the dialog of a later run, in a new window, opens there.
TEST_F(frmHMRImportTest, TheImportFolderIsKeptAcrossRuns)
{
    ASSERT_TRUE(QDir(m_store.directory()).mkdir(QStringLiteral("logs")));
    const QString file =
        m_store.writeFile(QStringLiteral("logs/free_1.txt"),
                          toCp932(messageBlock(1, QStringLiteral("題"), QStringLiteral("本文"))));
    const QString folder = QFileInfo(file).absolutePath();
    const QString ini = m_settingsDir.filePath(QStringLiteral("kept.ini"));
    {
        ScriptedMessageBoxes boxes;
        frmHMR window(boxes, std::make_unique<QSettings>(ini, QSettings::IniFormat));
        boxes.queueFiles({file});
        window.mnuF_Click(0);
        EXPECT_TRUE(boxes.lastDialogFolder.isEmpty());
    }
    QSettings settings(ini, QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Import/Folder")).toString(), folder);
    EXPECT_FALSE(settings.contains(QStringLiteral("frmHMR/Folder")));

    ScriptedMessageBoxes boxes;
    frmHMR window(boxes, std::make_unique<QSettings>(ini, QSettings::IniFormat));
    window.mnuF_Click(0); // the dialog is cancelled
    EXPECT_EQ(boxes.lastDialogFolder, folder);
}

// The dialog's choice comes back as local paths, through URLs: names that
// URLs escape come back as they are, and the dialog opens where the last
// choice came from.
TEST_F(frmHMRImportTest, TheFileDialogGivesLocalPaths)
{
    const QString file = m_store.writeFile(QStringLiteral("a b#c%d 表示_1.txt"), QByteArray("x"));
    QtMessageBoxes boxes;
    QString openedIn;
    const auto choose = [&](const QString& path) {
        QTimer::singleShot(0, [&, path] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            openedIn = dialog->directory().absolutePath();
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        return boxes.chooseFiles(QStringLiteral("Hamaru過去ログ"), QStringLiteral("*.txt|*.txt"));
    };
    boxes.setFileFolder(QDir::rootPath());
    EXPECT_EQ(choose(file), QStringList{file});
    EXPECT_EQ(openedIn, QDir::rootPath());
    EXPECT_EQ(boxes.fileFolder(), QFileInfo(file).absolutePath());
    EXPECT_TRUE(choose(QString()).isEmpty());
    EXPECT_EQ(openedIn, QFileInfo(file).absolutePath());
}
