// An import run whose files are read ahead on other threads: the report, the
// questions, the boxes and the abort as when each file is read in its turn,
// with the default limits and with limits so small that every worker waits
// for room.
#include "import/ImportRun.h"
#include "import/LogFileConverter.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "support/Cp932.h"
#include "support/PastLogText.h"
#include "support/RecordingHost.h"
#include "support/ScriptedImportDecisions.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "support/Text.h"

#include <QFileInfo>
#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

using namespace hmr;
using namespace hmr::test;

namespace {

struct Reading
{
    const char* name;
    int workers;
    LogFileReadAhead::Limits limits;
};

void PrintTo(const Reading& reading, std::ostream* out)
{
    *out << reading.name;
}

// One batch of two messages at a time, one file ahead, no text queued ahead
// beyond a single batch: the workers wait for the writer at every step.
const Reading Readings[] = {
    {"default limits", LogFileReadAhead::defaultWorkers(), {}},
    {"tiny limits, one worker", 1, {1, 1, 1, 2}},
    {"tiny limits, three workers", 3, {1, 1, 1, 2}},
    // As when no thread can be started: each file read in its turn.
    {"no worker", 0, {1, 1, 1, 2}},
};

class ImportPipelineTest : public testing::TestWithParam<Reading>
{
protected:
    void SetUp() override { store.open(); }

    QString writeLog(const QString& name, const QString& text)
    {
        return store.writeFile(name, toCp932(text));
    }

    ImportSummary runImport(const QStringList& files)
    {
        LogFileConverter converter(*StoreDatabase, *StoreWorkspace, host, 0);
        converter.readAhead(files, GetParam().workers, GetParam().limits);
        const ImportSummary summary =
            ImportLogFiles(files, *StoreDatabase, host, decisions,
                           [&](const QString& path) { return converter.convertCounted(path); });
        EXPECT_FALSE(StoreWorkspace->inTransaction());
        return summary;
    }

    // "FILE LNO" of every message, in key order.
    static QStringList storedKeys()
    {
        Statement rows =
            StoreDatabase->prepare(QStringLiteral("SELECT FILE, LNO FROM LOG ORDER BY CAT, LNO"));
        QStringList keys;
        while (rows.step())
            keys << rows.text(0) + u' ' + QString::number(rows.int64(1));
        return keys;
    }

    static QStringList keysOf(const QString& path, int first, int count)
    {
        QStringList keys;
        for (int i = 0; i < count; ++i)
            keys << QFileInfo(path).fileName() + u' ' + QString::number(first + i);
        return keys;
    }

    static QList<FileImportReport::Status> statusesOf(const ImportSummary& summary)
    {
        QList<FileImportReport::Status> statuses;
        for (const FileImportReport& report : summary.reports)
            statuses << report.status;
        return statuses;
    }

    TempStore store;
    ScriptedMessageBoxes boxes;
    // A failed file's box as the window shows it.
    ScriptedImportDecisions decisions{&boxes};
    RecordingHost host;
};

} // namespace

// Five entries: a good file, one imported before and declined, one that
// fails part way, a long one, and the declined one again, now taken.
TEST_P(ImportPipelineTest, TheReportKeepsTheOrderAroundASkippedAndAFailedFile)
{
    const QString known = writeLog(QStringLiteral("free_known.txt"), logText(900, 1));
    ASSERT_EQ(runImport({known}).imported, 1);
    decisions.clear();

    const QString first = writeLog(QStringLiteral("free_a.txt"), logText(1, 5));
    // The third block's number is no number: the file fails at that line.
    const QString badLine = q(u"||番号||#x");
    const QString badText = logText(100, 2) + badLine + q(u"\r\n") + logText(103, 3);
    const QString bad = writeLog(QStringLiteral("free_bad.txt"), badText);
    const qint64 badLineNumber = badText.left(badText.indexOf(badLine)).count(u'\n') + 1;
    const QString longer = writeLog(QStringLiteral("free_d.txt"), logText(200, 31, 300));
    writeLog(QStringLiteral("free_known.txt"), logText(900, 2));

    decisions.queueAnswer(false); // not the known file again
    decisions.queueAnswer(true);  // go on after the failed one
    decisions.queueAnswer(true);  // the known file, this time
    const ImportSummary summary = runImport({first, known, bad, longer, known});

    EXPECT_EQ(decisions.asked, (QStringList{q(u"reimport ") + known, q(u"continue ") + bad,
                                            q(u"reimport ") + known}));
    using Status = FileImportReport::Status;
    EXPECT_EQ(statusesOf(summary), (QList<Status>{Status::Imported, Status::Skipped, Status::Failed,
                                                  Status::Imported, Status::Imported}));
    EXPECT_EQ(summary.reports[0].counts, (FileImportCounts{5, 5, 0, 0, {}}));
    EXPECT_EQ(summary.reports[3].counts, (FileImportCounts{31, 31, 0, 0, {}}));
    EXPECT_EQ(summary.reports[4].counts, (FileImportCounts{2, 1, 1, 0, {}}));
    EXPECT_FALSE(summary.stopped);

    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QString::number(ErrorNumber::TypeMismatch));
    EXPECT_TRUE(boxes.shown()[0].text.endsWith(q(u"\r\nファイル名：") + bad + q(u"\r\n行：") +
                                               QString::number(badLineNumber) + q(u"\r\n内容:") +
                                               badLine));
    EXPECT_EQ(storedKeys(), keysOf(first, 1, 5) + keysOf(longer, 200, 31) + keysOf(known, 900, 2));
}

// Cancel while the third of four files is written: it is rolled back with
// the abort's box naming the line about to be read and showing the one
// before, the files before it stay, the last one is never written, and no
// question is asked.
TEST_P(ImportPipelineTest, AnAbortInTheMiddleStopsTheRunAndKeepsTheFilesBefore)
{
    QStringList files;
    for (int i = 0; i < 4; ++i)
        files << writeLog(QStringLiteral("free_%1.txt").arg(i), logText(100 * i, 40));
    const QStringList thirdLines = logText(200, 40).split(q(u"\r\n"));
    int turnsInThird = 0;
    host.onYield = [&](const QString& count) {
        // The run's own turn, then one before each line: line 199.
        if (count == u"3/4" && ++turnsInThird == 200)
            host.abort = true;
    };
    const ImportSummary summary = runImport(files);

    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QString::number(ErrorNumber::Aborted));
    EXPECT_EQ(boxes.shown()[0].text, q(u"処理は中止されました\r\nファイル名：") + files[2] +
                                         q(u"\r\n行：199\r\n内容:") + thirdLines[197]);
    using Status = FileImportReport::Status;
    EXPECT_EQ(statusesOf(summary),
              (QList<Status>{Status::Imported, Status::Imported, Status::Failed}));
    EXPECT_TRUE(summary.stopped);
    EXPECT_TRUE(decisions.asked.isEmpty());
    EXPECT_EQ(storedKeys(), keysOf(files[0], 0, 40) + keysOf(files[1], 100, 40));
}

INSTANTIATE_TEST_SUITE_P(Readings, ImportPipelineTest, testing::ValuesIn(Readings),
                         [](const testing::TestParamInfo<Reading>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             }
                             return name;
                         });
