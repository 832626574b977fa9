#include "import/ImportRun.h"

#include "store/Database.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "support/RecordingHost.h"
#include "support/ScriptedImportDecisions.h"
#include "support/TempStore.h"

#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::RecordingHost;
using hmr::test::ScriptedImportDecisions;
using hmr::test::TempStore;

namespace {

class ImportRunTest : public testing::Test
{
protected:
    // ImportLogFiles receives the dereferenced store handle, so the store has to be open before
    // run is called.
    void SetUp() override { m_store.open(); }

    // Runs the import with a converter that fails for the names in failing
    // (and sets the abort request for those in aborting); the paths it was
    // called with come back.
    QStringList run(const QStringList& files, const QStringList& failing,
                    const QStringList& aborting = {})
    {
        QStringList converted;
        summary = ImportLogFiles(files, *StoreDatabase, host, decisions, [&](const QString& path) {
            converted.append(path);
            if (aborting.contains(path))
                host.abort = true;
            return !failing.contains(path) && !aborting.contains(path);
        });
        return converted;
    }

    static ImportSummary summaryOf(int files, int imported, int skipped, int failed, bool stopped)
    {
        // The empty reports at the end match what countsOf leaves, so the two can be compared
        // directly.
        return {files, imported, skipped, failed, stopped, {}};
    }
    // Summaries without their files' reports, which these cases leave aside.
    static ImportSummary countsOf(ImportSummary summary)
    {
        // The summary is passed by value, so the reports of the caller's object stay as they are.
        summary.reports.clear();
        return summary;
    }
    static QList<ImportSummary> countsOf(QList<ImportSummary> summaries)
    {
        for (ImportSummary& summary : summaries)
            summary.reports.clear();
        return summaries;
    }

    TempStore m_store;
    RecordingHost host;
    ScriptedImportDecisions decisions;
    ImportSummary summary;
};

} // namespace

TEST_F(ImportRunTest, OneFileThatFailsAsksNothingAndFinishesTheRun)
{
    EXPECT_EQ(run({"/a/x_1.txt"}, {"/a/x_1.txt"}), QStringList{"/a/x_1.txt"});
    EXPECT_TRUE(decisions.asked.isEmpty());
    EXPECT_TRUE(decisions.failures.isEmpty());
    EXPECT_EQ(countsOf(decisions.summaries), QList<ImportSummary>{summaryOf(1, 0, 0, 1, false)});
    EXPECT_EQ(summary, decisions.summaries.value(0));
    EXPECT_EQ(host.runningStates, (QList<bool>{true, false}));
}

TEST_F(ImportRunTest, SecondOfThreeFailsAndNoLeavesTheThirdUntouched)
{
    decisions.queueAnswer(false);
    EXPECT_EQ(run({"/a/1.txt", "/a/2.txt", "/a/3.txt"}, {"/a/2.txt"}),
              (QStringList{"/a/1.txt", "/a/2.txt"}));
    EXPECT_EQ(decisions.asked, QStringList{"continue /a/2.txt"});
    // Three files, one imported, none skipped, one failed, stopped. The third file appears in no
    // count, so the counts add up to 2 of 3.
    EXPECT_EQ(countsOf(decisions.summaries), QList<ImportSummary>{summaryOf(3, 1, 0, 1, true)});
    EXPECT_EQ(host.fileCounts, (QStringList{"1/3", "2/3", ""}));
}

// The summary counts the files the run came to; a stopped run says so and
// how many files it left untouched.
TEST_F(ImportRunTest, AStoppedRunSumsUpOnlyWhatWasDone)
{
    const QString counts = QStringLiteral("（新規0件、上書き0件）、スキップ0件、");
    run({"/a/1.txt", "/a/2.txt", "/a/3.txt", "/a/4.txt", "/a/5.txt"}, {}, {"/a/2.txt"});
    EXPECT_EQ(ImportSummaryText(summary),
              QStringLiteral("2ファイル：0件読込") + counts +
                  QStringLiteral("失敗1件、変換できないバイト列0個、中止（残り3ファイル）"));

    host.abort = false;
    decisions.queueAnswer(false);
    run({"/a/1.txt", "/a/2.txt", "/a/3.txt"}, {"/a/1.txt"});
    EXPECT_EQ(ImportSummaryText(summary),
              QStringLiteral("1ファイル：0件読込") + counts +
                  QStringLiteral("失敗1件、変換できないバイト列0個、中止（残り2ファイル）"));

    // Cancel at the last file stops the run too, with nothing left.
    run({"/a/1.txt", "/a/2.txt"}, {}, {"/a/2.txt"});
    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(ImportSummaryText(summary),
              QStringLiteral("2ファイル：0件読込") + counts +
                  QStringLiteral("失敗1件、変換できないバイト列0個、中止"));
}

TEST_F(ImportRunTest, YesGoesOnAndEveryFileCountIsShownThenCleared)
{
    decisions.queueAnswer(true);
    EXPECT_EQ(run({"/a/1.txt", "/a/2.txt", "/a/3.txt"}, {"/a/2.txt"}).size(), 3);
    EXPECT_EQ(countsOf(summary), summaryOf(3, 2, 0, 1, false));
    // The empty text at the end clears the display once the run is over.
    EXPECT_EQ(host.fileCounts, (QStringList{"1/3", "2/3", "3/3", ""}));
    EXPECT_EQ(host.yields, 3);
}

TEST_F(ImportRunTest, CancelDuringTheFirstEndsTheRunWithoutTheQuestion)
{
    EXPECT_EQ(run({"/a/1.txt", "/a/2.txt", "/a/3.txt"}, {}, {"/a/1.txt"}), QStringList{"/a/1.txt"});
    EXPECT_TRUE(decisions.asked.isEmpty());
    // The cancelled file counts as failed and the run as stopped, the same marks that a "no" after
    // a failure leaves.
    EXPECT_EQ(countsOf(decisions.summaries), QList<ImportSummary>{summaryOf(3, 0, 0, 1, true)});
    EXPECT_EQ(host.runningStates.last(), false);
}

TEST_F(ImportRunTest, NameImportedFromAnotherFolderIsQuestionedOnlyByName)
{
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, FILE) VALUES ('free', 1, 'free_1.txt'),"
                        " ('quote', 1, 'it''s_1.txt')");
    decisions.queueAnswer(false); // free_1.txt: skip
    decisions.queueAnswer(true);  // it's_1.txt: import again
    const QStringList converted = run({"/other/free_1.txt", "/x/it's_1.txt", "/x/new_1.txt"}, {});
    EXPECT_EQ(converted, (QStringList{"/x/it's_1.txt", "/x/new_1.txt"}));
    EXPECT_EQ(decisions.asked,
              (QStringList{"reimport /other/free_1.txt", "reimport /x/it's_1.txt"}));
    EXPECT_EQ(countsOf(summary), summaryOf(3, 2, 1, 0, false));
    EXPECT_TRUE(decisions.failures.isEmpty());
}

TEST_F(ImportRunTest, StoreFailureInTheDuplicateCheckSkipsThatFileAndGoesOn)
{
    // Without LOG the duplicate check cannot run.
    StoreDatabase->exec("DROP TABLE LOG");
    const QStringList converted = run({"/a/1.txt", "/a/2.txt"}, {});
    EXPECT_TRUE(converted.isEmpty());
    // Each file's failure is the store's error as the engine gives it.
    ASSERT_EQ(decisions.failures.size(), 2);
    EXPECT_EQ(decisions.failures[0].number, EngineError::Error);
    EXPECT_TRUE(decisions.failures[0].detail.contains(QStringLiteral("LOG")))
        << decisions.failures[0].detail.toStdString();
    EXPECT_EQ(decisions.failures[1], decisions.failures[0]);
    EXPECT_TRUE(decisions.asked.isEmpty());
    EXPECT_EQ(countsOf(summary), summaryOf(2, 0, 0, 2, false));
}

// Records how many failures had been told when the question came.
class OrderedDecisions : public ScriptedImportDecisions
{
public:
    bool continueAfterFailure(const QString& path) override
    {
        failuresAtQuestion.append(int(failures.size()));
        return ScriptedImportDecisions::continueAfterFailure(path);
    }
    QList<int> failuresAtQuestion;
};

TEST_F(ImportRunTest, AFailedConversionIsToldWithItsErrorBeforeTheQuestion)
{
    const StoreError error(ErrorNumber::TooLong, QStringLiteral("長すぎます\r\nファイル名：b"),
                           QStringLiteral("engine"));
    OrderedDecisions ordered;
    ordered.queueAnswer(true);
    QStringList converted;
    summary = ImportLogFiles({"/a/a.txt", "/a/b.txt", "/a/c.txt"}, *StoreDatabase, host, ordered,
                             [&](const QString& path) -> FileConversion {
                                 converted.append(path);
                                 if (path == u"/a/b.txt")
                                     return {false, {}, error};
                                 // Failed, known only by its outcome: nothing to tell.
                                 return path != u"/a/c.txt";
                             });
    EXPECT_EQ(converted.size(), 3);
    EXPECT_EQ(ordered.failures,
              (QList<FileFailure>{{error.number, error.description, error.detail}}));
    EXPECT_EQ(ordered.asked, QStringList{"continue /a/b.txt"});
    EXPECT_EQ(ordered.failuresAtQuestion, QList<int>{1});
    EXPECT_EQ(countsOf(summary), summaryOf(3, 1, 0, 2, false));
}

TEST(DroppedLogFiles, KeepsTxtInAnyCaseInDropOrder)
{
    // The choice goes by the ending of the name: "/d/dir.txt" stays whatever it may be on disk,
    // and "/d/folder" and "/d/noext" go because they have no ending.
    EXPECT_EQ(DroppedLogFiles({"/d/a.TXT", "/d/b.txt", "/d/c.doc", "/d/folder", "/d/e.Txt",
                               "/d/noext", "/d/dir.txt"}),
              (QStringList{"/d/a.TXT", "/d/b.txt", "/d/e.Txt", "/d/dir.txt"}));
    EXPECT_TRUE(DroppedLogFiles({"/d/folder"}).isEmpty());
}
