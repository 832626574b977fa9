#include "import/ImportRun.h"

#include "store/Database.h"
#include "store/StoreHandles.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"

#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::ScriptedMessageBoxes;
using hmr::test::TempStore;

namespace {

// Records what the run shows in the window and lets a test press Cancel.
class RecordingHost : public ImportRunHost
{
public:
    void setFileCount(const QString& text) override { fileCounts.append(text); }
    void setImportRunning(bool running) override { runningStates.append(running); }
    void yield() override { ++yields; }
    bool abortRequested() const override { return abort; }

    QStringList fileCounts;
    QList<bool> runningStates;
    int yields = 0;
    bool abort = false;
};

class ImportRunTest : public testing::Test
{
protected:
    void SetUp() override { m_store.open(); }

    // Runs the import with a converter that fails for the names in failing
    // (and sets the abort request for those in aborting); the paths it was
    // called with come back.
    QStringList run(const QStringList& files, const QStringList& failing,
                    const QStringList& aborting = {})
    {
        QStringList converted;
        ImportLogFiles(files, *StoreDatabase, host, boxes, [&](const QString& path) {
            converted.append(path);
            if (aborting.contains(path))
                host.abort = true;
            return !failing.contains(path) && !aborting.contains(path);
        });
        return converted;
    }

    TempStore m_store;
    RecordingHost host;
    ScriptedMessageBoxes boxes;
};

} // namespace

TEST_F(ImportRunTest, OneFileThatFailsAsksNothingAndEndsWithTheNotice)
{
    EXPECT_EQ(run({"/a/x_1.txt"}, {"/a/x_1.txt"}), QStringList{"/a/x_1.txt"});
    EXPECT_EQ(boxes.texts(), QStringList{"読込終了"});
    EXPECT_EQ(boxes.shown()[0].icon, MessageIcon::Information);
    EXPECT_EQ(host.runningStates, (QList<bool>{true, false}));
}

TEST_F(ImportRunTest, SecondOfThreeFailsAndNoLeavesTheThirdUntouched)
{
    boxes.queueAnswer(MessageAnswer::No);
    EXPECT_EQ(run({"/a/1.txt", "/a/2.txt", "/a/3.txt"}, {"/a/2.txt"}),
              (QStringList{"/a/1.txt", "/a/2.txt"}));
    EXPECT_EQ(boxes.texts(), (QStringList{"処理を続けますか？", "読込終了"}));
    EXPECT_EQ(boxes.shown()[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(boxes.shown()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(host.fileCounts, (QStringList{"1/3", "2/3", ""}));
}

TEST_F(ImportRunTest, YesGoesOnAndEveryFileCountIsShownThenCleared)
{
    boxes.queueAnswer(MessageAnswer::Yes);
    EXPECT_EQ(run({"/a/1.txt", "/a/2.txt", "/a/3.txt"}, {"/a/2.txt"}).size(), 3);
    EXPECT_EQ(host.fileCounts, (QStringList{"1/3", "2/3", "3/3", ""}));
    EXPECT_EQ(host.yields, 3);
}

TEST_F(ImportRunTest, CancelDuringTheFirstEndsTheRunWithoutTheQuestion)
{
    EXPECT_EQ(run({"/a/1.txt", "/a/2.txt", "/a/3.txt"}, {}, {"/a/1.txt"}), QStringList{"/a/1.txt"});
    EXPECT_EQ(boxes.texts(), QStringList{"読込終了"});
    EXPECT_EQ(host.runningStates.last(), false);
}

TEST_F(ImportRunTest, NameImportedFromAnotherFolderIsQuestionedOnlyByName)
{
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, FILE) VALUES ('free', 1, 'free_1.txt'),"
                        " ('quote', 1, 'it''s_1.txt')");
    boxes.queueAnswer(MessageAnswer::No);  // free_1.txt: skip
    boxes.queueAnswer(MessageAnswer::Yes); // it's_1.txt: import again
    const QStringList converted = run({"/other/free_1.txt", "/x/it's_1.txt", "/x/new_1.txt"}, {});
    EXPECT_EQ(converted, (QStringList{"/x/it's_1.txt", "/x/new_1.txt"}));
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[0].text,
              QStringLiteral("既に/other/free_1.txtは読込済みの可能性があります。読み込みますか"));
    EXPECT_EQ(boxes.shown()[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(boxes.shown()[0].buttons, MessageButtons::YesNo);
    EXPECT_TRUE(IsReimportQuestion(boxes.shown()[1].text));
    EXPECT_EQ(boxes.shown()[2].text, QStringLiteral("読込終了"));
}

TEST_F(ImportRunTest, StoreFailureInTheDuplicateCheckSkipsThatFileAndGoesOn)
{
    // Without LOG the duplicate check cannot run.
    StoreDatabase->exec("DROP TABLE LOG");
    const QStringList converted = run({"/a/1.txt", "/a/2.txt"}, {});
    EXPECT_TRUE(converted.isEmpty());
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[0].icon, MessageIcon::Critical);
    EXPECT_EQ(boxes.shown()[1].icon, MessageIcon::Critical);
    EXPECT_EQ(boxes.shown()[2].text, QStringLiteral("読込終了"));
}

TEST(DroppedLogFiles, KeepsTxtInAnyCaseInDropOrder)
{
    EXPECT_EQ(DroppedLogFiles({"/d/a.TXT", "/d/b.txt", "/d/c.doc", "/d/folder", "/d/e.Txt",
                               "/d/noext", "/d/dir.txt"}),
              (QStringList{"/d/a.TXT", "/d/b.txt", "/d/e.Txt", "/d/dir.txt"}));
    EXPECT_TRUE(DroppedLogFiles({"/d/folder"}).isEmpty());
}
