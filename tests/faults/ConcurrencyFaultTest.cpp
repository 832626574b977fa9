#include "FaultSupport.h"
#include "support/Cp932.h"
#include "support/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

using namespace hmr::test;

using hmr::test::q;

namespace {

const QString LockedText = q(u"データベースは他のプロセスによってロックされています。");

struct CliRun
{
    int exitCode = -1;
    QString err;
};

// Two hmr-cli processes on one store, as two programs of a user run them:
// what one reports as done is there afterwards, and one that finds the
// store busy waits for the other instead of failing at once.
class ConcurrencyFaultTest : public testing::Test
{
protected:
    static void start(QProcess& process, const QString& home, const QStringList& arguments)
    {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral(HMR_CLI_BINARY),
                      QStringList{QStringLiteral("--home"), home} + arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    // Whether the process still runs, as far as it can be told now.
    static bool running(QProcess& process)
    {
        process.waitForFinished(0);
        return process.state() != QProcess::NotRunning;
    }
    static CliRun finish(QProcess& process)
    {
        if (process.state() != QProcess::NotRunning) {
            EXPECT_TRUE(process.waitForFinished(300000));
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardError())};
    }
    static CliRun run(const QString& home, const QStringList& arguments)
    {
        QProcess process;
        start(process, home, arguments);
        return finish(process);
    }

    QString writeLog(const QString& name, int first, int count, int bodyChars)
    {
        const QString path = m_logs.filePath(name);
        EXPECT_TRUE(writeBytes(path, toCp932(logText(first, count, bodyChars))));
        return path;
    }

    // A store of bigCount files of 1,500 messages of bodyChars characters, every
    // other file deleted again (so that a compaction has work to do); the
    // names of the files left.
    QStringList prepareBigStore(const QString& home, int bigCount, int bodyChars = 200)
    {
        QStringList paths;
        for (int i = 0; i < bigCount; ++i)
            paths << writeLog(QStringLiteral("free_%1.txt").arg(i, 3, 10, QLatin1Char('0')),
                              i * 10000, 1500, bodyChars);
        EXPECT_EQ(run(home, QStringList{QStringLiteral("import")} + paths).exitCode, 0);
        QStringList gone;
        QStringList kept;
        for (int i = 0; i < bigCount; ++i)
            (i % 2 ? kept : gone) << QFileInfo(paths[i]).fileName();
        EXPECT_EQ(run(home, QStringList{QStringLiteral("delete")} + gone).exitCode, 0);
        return kept;
    }

    static QString storeIn(const QString& home)
    {
        return QDir(home).filePath(QStringLiteral("HMR.mdb"));
    }

    QTemporaryDir m_logs;
};

// hmr-cli compact while another hmr-cli imports files one at a time, deletes
// a file's messages and sets an alias, over several rounds: every write that
// reported success is in the store afterwards. A write fails only with the
// store's box for a busy store, and only while the compaction still holds
// it: on a slow machine the compaction may outlast the writer's wait, and
// that write then fails and is not in the store.
TEST_F(ConcurrencyFaultTest, ACompactionKeepsEveryWriteOfAnotherProcess)
{
    QTemporaryDir prepared;
    const QStringList bigFiles = prepareBigStore(prepared.path(), 40, 400);
    ASSERT_EQ(messagesPerFile(storeIn(prepared.path())).size(), 20);

    constexpr int Rounds = 5;
    int writesDuringCompaction = 0;
    int succeeded = 0;
    QStringList failures;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir home;
        const QString storePath = storeIn(home.path());
        ASSERT_TRUE(QFile::copy(storeIn(prepared.path()), storePath));

        // What the store must hold afterwards, by file, and the alias.
        QMap<QString, int> expected;
        for (const QString& name : bigFiles)
            expected[name] = 1500;
        QString alias;
        QStringList deletable = bigFiles;

        QProcess compact;
        start(compact, home.path(), {QStringLiteral("compact")});
        // The writes start while the compaction runs and go on a little
        // after it ended.
        int afterwards = 0;
        for (int write = 0; afterwards < 3; ++write) {
            const bool during = running(compact);
            if (!during)
                ++afterwards;
            QStringList arguments;
            QString imported;
            QString deleted;
            QString newAlias;
            switch (write % 3) {
            case 0: {
                const QString path =
                    writeLog(QStringLiteral("new_r%1w%2.txt").arg(round).arg(write),
                             round * 100000 + write * 100, 30, 60);
                imported = QFileInfo(path).fileName();
                arguments = {QStringLiteral("import"), path};
                break;
            }
            case 1:
                if (deletable.isEmpty())
                    continue;
                deleted = deletable.takeFirst();
                arguments = {QStringLiteral("delete"), deleted};
                break;
            default:
                newAlias = QStringLiteral("別名%1-%2").arg(round).arg(write);
                arguments = {QStringLiteral("alias"), QStringLiteral("free"), newAlias};
                break;
            }
            const CliRun result = run(home.path(), arguments);
            const bool compactionRunsOn = running(compact);
            if (during)
                ++writesDuringCompaction;
            if (result.exitCode == 0) {
                ++succeeded;
                if (!imported.isEmpty())
                    expected[imported] = 30;
                if (!deleted.isEmpty())
                    expected.remove(deleted);
                if (!newAlias.isEmpty())
                    alias = newAlias;
            } else {
                if (!compactionRunsOn)
                    failures << arguments.join(u' ') + QStringLiteral(": ") + result.err;
                EXPECT_TRUE(result.err.contains(LockedText))
                    << arguments.join(u' ').toStdString() << ": " << result.err.toStdString();
            }
        }
        const CliRun compacted = finish(compact);
        EXPECT_EQ(compacted.exitCode, 0) << compacted.err.toStdString();

        EXPECT_EQ(integrityOf(storePath), q(u"ok"));
        QStringList lines;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            lines << it.key() + u' ' + QString::number(it.value());
        EXPECT_EQ(messagesPerFile(storePath), lines);
        if (!alias.isEmpty()) {
            QProcess categories;
            categories.start(QStringLiteral(HMR_CLI_BINARY),
                             {QStringLiteral("--home"), home.path(), QStringLiteral("categories")});
            ASSERT_TRUE(categories.waitForFinished(60000));
            const QString out = QString::fromUtf8(categories.readAllStandardOutput());
            EXPECT_TRUE(out.contains(QStringLiteral("free\t") + alias + u'\n'))
                << out.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(QDir(home.path()).filePath(QStringLiteral("Tmp.mdb"))));
    }
    // The rounds must have written while compactions ran; a machine too
    // fast for that would prove nothing.
    EXPECT_GE(writesDuringCompaction, Rounds) << succeeded << " writes succeeded";
    // No write failed once the compaction was over.
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

// Writers that each read before they write, started together on one store:
// two imports of many small files, imports beside an index being made, and
// imports beside extractions and category registrations. None fails: each
// waits for the other writer as the busy timeout allows.
TEST_F(ConcurrencyFaultTest, ImportsWaitForAnotherWriterInsteadOfFailing)
{
    constexpr int FilesEach = 100;
    // Two imports of many small files at once.
    {
        QTemporaryDir home;
        ASSERT_EQ(run(home.path(), {QStringLiteral("categories")}).exitCode, 0);
        QStringList first;
        QStringList second;
        for (int i = 0; i < FilesEach; ++i) {
            first << writeLog(QStringLiteral("a_%1.txt").arg(i), i * 1000, 100, 20);
            second << writeLog(QStringLiteral("b_%1.txt").arg(i), i * 1000, 100, 20);
        }
        QProcess one;
        QProcess other;
        start(one, home.path(), QStringList{QStringLiteral("import")} + first);
        start(other, home.path(), QStringList{QStringLiteral("import")} + second);
        const CliRun oneRun = finish(one);
        const CliRun otherRun = finish(other);
        EXPECT_EQ(oneRun.exitCode, 0) << oneRun.err.toStdString();
        EXPECT_EQ(otherRun.exitCode, 0) << otherRun.err.toStdString();
        EXPECT_EQ(messagesPerFile(storeIn(home.path())).size(), 2 * FilesEach);
    }

    // Files imported one at a time while another process makes the index,
    // and then while two others extract, over and over.
    QTemporaryDir home;
    prepareBigStore(home.path(), 16);
    const int before = int(messagesPerFile(storeIn(home.path())).size());
    QStringList failures;
    int imported = 0;
    int duringIndexing = 0;
    {
        QProcess index;
        start(index, home.path(), {QStringLiteral("index")});
        for (int i = 0; running(index) && i < 200; ++i) {
            const QString path = writeLog(QStringLiteral("c_%1.txt").arg(i), i * 10, 5, 40);
            const CliRun result = run(home.path(), {QStringLiteral("import"), path});
            ++duringIndexing;
            if (result.exitCode == 0)
                ++imported;
            else
                failures << QStringLiteral("beside the index: ") + result.err;
        }
        const CliRun indexRun = finish(index);
        EXPECT_EQ(indexRun.exitCode, 0) << indexRun.err.toStdString();
    }
    {
        std::vector<std::unique_ptr<QProcess>> readers;
        // An extraction, and the tree's category level, which registers the
        // categories first as the viewer's start-up does: a read, then a
        // write when a category is new.
        const QStringList readings[] = {{QStringLiteral("extract"), QStringLiteral("--content"),
                                         QStringLiteral("本本本 AND 見つからない")},
                                        {QStringLiteral("tree")}};
        for (int i = 0; i < 40; ++i) {
            // Both always under way.
            for (std::size_t r = 0; r < readers.size(); ++r) {
                if (!running(*readers[r])) {
                    const CliRun reading = finish(*readers[r]);
                    if (reading.exitCode != 0)
                        failures << readings[r].join(u' ') + QStringLiteral(": ") + reading.err;
                    start(*readers[r], home.path(), readings[r]);
                }
            }
            while (readers.size() < 2) {
                readers.push_back(std::make_unique<QProcess>());
                start(*readers.back(), home.path(), readings[readers.size() - 1]);
            }
            // A category of its own, new to each reading.
            const QString path = writeLog(QStringLiteral("d%1_1.txt").arg(i), 1, 5, 40);
            const CliRun result = run(home.path(), {QStringLiteral("import"), path});
            if (result.exitCode == 0)
                ++imported;
            else
                failures << QStringLiteral("beside readings: ") + result.err;
        }
        for (std::size_t r = 0; r < readers.size(); ++r) {
            const CliRun reading = finish(*readers[r]);
            if (reading.exitCode != 0)
                failures << readings[r].join(u' ') + QStringLiteral(": ") + reading.err;
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " failed:\n"
                                    << failures.join(u'\n').toStdString();
    EXPECT_GE(duringIndexing, 3) << "the index was made before imports could run beside it";
    EXPECT_EQ(int(messagesPerFile(storeIn(home.path())).size()), before + imported);
}

} // namespace
