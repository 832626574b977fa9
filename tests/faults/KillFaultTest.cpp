#include "FaultSupport.h"
#include "support/Cp932.h"
#include "support/Text.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace hmr::test;

using hmr::test::q;

namespace {

constexpr int Files = 24;
constexpr int MessagesPerFile = 1500;

QString logName(int index)
{
    return QStringLiteral("free_%1.txt").arg(index, 3, 10, QLatin1Char('0'));
}

// hmr-cli in a store folder of its own, as a user runs it.
class KillFaultTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_logs = new QTemporaryDir;
        for (int i = 0; i < Files; ++i) {
            QFile file(s_logs->filePath(logName(i)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(toCp932(logText(i * 10000, MessagesPerFile, 200)));
        }
    }
    static void TearDownTestSuite()
    {
        delete s_logs;
        s_logs = nullptr;
    }

    static QStringList logPaths()
    {
        QStringList paths;
        for (int i = 0; i < Files; ++i)
            paths << s_logs->filePath(logName(i));
        return paths;
    }

    void start(QProcess& process, const QString& home, const QStringList& arguments)
    {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral(HMR_CLI_BINARY),
                      QStringList{QStringLiteral("--home"), home} + arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    int runToEnd(const QString& home, const QStringList& arguments)
    {
        QProcess process;
        start(process, home, arguments);
        EXPECT_TRUE(process.waitForFinished(300000));
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    static void kill(QProcess& process)
    {
        process.kill(); // SIGKILL
        EXPECT_TRUE(process.waitForFinished(10000));
    }

    // Every file in the store is whole; the names of those there.
    static QStringList wholeFiles(const QString& storePath)
    {
        QStringList names;
        for (const QString& line : messagesPerFile(storePath)) {
            EXPECT_TRUE(line.endsWith(u' ' + QString::number(MessagesPerFile)))
                << line.toStdString();
            names << line.section(u' ', 0, 0);
        }
        return names;
    }

    static QTemporaryDir* s_logs;
};

QTemporaryDir* KillFaultTest::s_logs = nullptr;

// Killed once the given number of files is committed (as a reader of the
// store sees them): the next start finds each file whole or absent and every
// file seen committed; a run that follows imports the rest.
TEST_F(KillFaultTest, AnImportKilledHalfWayKeepsTheFilesCommittedBefore)
{
    for (const int committed : {1, 3, 8}) {
        SCOPED_TRACE(committed);
        QTemporaryDir home;
        const QString storePath = QDir(home.path()).filePath(QStringLiteral("HMR.mdb"));
        QProcess process;
        start(process, home.path(), QStringList{QStringLiteral("import")} + logPaths());

        QStringList seen;
        QElapsedTimer clock;
        clock.start();
        while (process.state() == QProcess::Running && clock.elapsed() < 120000) {
            if (QFileInfo::exists(storePath)) {
                const QStringList lines = messagesPerFile(storePath);
                if (!lines.isEmpty() && !lines[0].startsWith(u"error:") &&
                    lines.size() >= committed) {
                    seen = lines;
                    break;
                }
            }
            QThread::msleep(2);
        }
        ASSERT_GE(seen.size(), committed) << "the import ended before it could be killed";
        ASSERT_EQ(process.state(), QProcess::Running) << "the import ended before the kill";
        kill(process);

        // The store as the next start opens it: the committed files whole.
        EXPECT_EQ(runToEnd(home.path(), {QStringLiteral("categories")}), 0);
        EXPECT_EQ(integrityOf(storePath), q(u"ok"));
        const QStringList there = wholeFiles(storePath);
        for (const QString& line : seen)
            EXPECT_TRUE(there.contains(line.section(u' ', 0, 0))) << line.toStdString();
        EXPECT_LT(there.size(), Files);

        // Importing again skips what is there and completes the rest; the
        // engine's journal of the killed transaction is gone by then.
        EXPECT_EQ(runToEnd(home.path(), QStringList{QStringLiteral("import")} + logPaths()), 0);
        EXPECT_EQ(wholeFiles(storePath).size(), Files);
        EXPECT_FALSE(QFileInfo::exists(storePath + QStringLiteral("-journal")));
    }
}

// Killed at several moments of a compaction of a big store: the store opens
// with every message, and the next compaction succeeds and leaves no copy.
TEST_F(KillFaultTest, ACompactionKilledAtAnyMomentLeavesAWholeStore)
{
    QTemporaryDir prepared;
    const QString preparedStore = QDir(prepared.path()).filePath(QStringLiteral("HMR.mdb"));
    ASSERT_EQ(runToEnd(prepared.path(), QStringList{QStringLiteral("import")} + logPaths()), 0);
    QStringList gone;
    for (int i = 0; i < Files; i += 2)
        gone << logName(i);
    ASSERT_EQ(runToEnd(prepared.path(), QStringList{QStringLiteral("delete")} + gone), 0);
    const QStringList expected = messagesPerFile(preparedStore);
    ASSERT_EQ(expected.size(), Files / 2);
    const qint64 sizeBefore = QFileInfo(preparedStore).size();

    auto freshCopy = [&](QTemporaryDir& home) {
        const QString path = QDir(home.path()).filePath(QStringLiteral("HMR.mdb"));
        EXPECT_TRUE(QFile::copy(preparedStore, path));
        return path;
    };

    // How long a whole compaction takes here.
    qint64 duration = 0;
    {
        QTemporaryDir home;
        const QString storePath = freshCopy(home);
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(runToEnd(home.path(), {QStringLiteral("compact")}), 0);
        duration = clock.elapsed();
        EXPECT_EQ(messagesPerFile(storePath), expected);
        EXPECT_LT(QFileInfo(storePath).size(), sizeBefore);
    }

    int killedRunning = 0;
    for (const int percent : {5, 20, 40, 60, 75, 90}) {
        SCOPED_TRACE(percent);
        QTemporaryDir home;
        const QString storePath = freshCopy(home);
        QProcess process;
        start(process, home.path(), {QStringLiteral("compact")});
        QThread::msleep(unsigned(duration * percent / 100));
        if (process.state() == QProcess::Running) {
            ++killedRunning;
            kill(process);
        } else {
            process.waitForFinished();
        }

        EXPECT_EQ(runToEnd(home.path(), {QStringLiteral("categories")}), 0);
        EXPECT_EQ(integrityOf(storePath), q(u"ok"));
        EXPECT_EQ(messagesPerFile(storePath), expected);

        // The next compaction works and leaves no file beside the store; the
        // engine's journal of the killed one is gone by then too.
        EXPECT_EQ(runToEnd(home.path(), {QStringLiteral("compact")}), 0);
        EXPECT_FALSE(QFileInfo::exists(QDir(home.path()).filePath(QStringLiteral("Tmp.mdb"))));
        EXPECT_FALSE(QFileInfo::exists(storePath + QStringLiteral("-journal")));
        EXPECT_EQ(messagesPerFile(storePath), expected);
        EXPECT_LT(QFileInfo(storePath).size(), sizeBefore);
    }
    // At least some of the kills must have hit a running compaction.
    EXPECT_GE(killedRunning, 3) << "a whole compaction took " << duration << " ms";
}

} // namespace
