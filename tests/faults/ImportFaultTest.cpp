#include "FaultSupport.h"
#include "import/ImportRun.h"
#include "import/LocalPath.h"
#include "import/LogFileConverter.h"
#include "import/PastLogReader.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "store/StoreStartup.h"
#include "support/Cp932.h"
#include "support/RecordingHost.h"
#include "support/ScriptedImportDecisions.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "support/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace hmr;
using hmr::test::q;
using namespace hmr::test;

namespace {

// The messages of the store's handles: "FILE LNO" each, in key order.
QStringList storedKeys()
{
    Statement rows =
        StoreDatabase->prepare(QStringLiteral("SELECT FILE, LNO FROM LOG ORDER BY CAT, LNO"));
    QStringList keys;
    while (rows.step())
        keys << rows.text(0) + u' ' + QString::number(rows.int64(1));
    return keys;
}

QString contentOf(int number)
{
    Statement row =
        StoreDatabase->prepare(QStringLiteral("SELECT CONTENT FROM LOG WHERE LNO = ?1"));
    row.bind(1, number);
    return row.step() ? row.text(0) : QStringLiteral("<no row>");
}

class ImportFaultTest : public testing::Test
{
public:
    void SetUp() override { store.open(); }

    QString writeLog(const QString& name, const QByteArray& bytes)
    {
        return store.writeFile(name, bytes);
    }
    QString writeLog(const QString& name, int first, int count, int bodyChars = 40)
    {
        return store.writeFile(name, toCp932(logText(first, count, bodyChars)));
    }

    void runImport(const QStringList& files,
                   int yieldIntervalMs = LogFileConverter::DefaultYieldIntervalMs)
    {
        LogFileConverter converter(*StoreDatabase, *StoreWorkspace, host, yieldIntervalMs);
        // As the viewer and hmr-cli run it: the files are read ahead.
        converter.readAhead(files);
        ImportLogFiles(files, *StoreDatabase, host, decisions,
                       [&](const QString& path) { return converter.convertCounted(path); });
        EXPECT_FALSE(StoreWorkspace->inTransaction());
    }

    // The critical boxes shown (a failed file's as the window shows it), as
    // "title: first line".
    QStringList errors() const
    {
        QStringList shown;
        for (const auto& box : boxes.shown()) {
            if (box.icon == MessageIcon::Critical)
                shown << box.title + QStringLiteral(": ") + box.text.section(u'\r', 0, 0);
        }
        return shown;
    }

    // A log of two messages named 表示_001.txt in code page 932 bytes (the
    // trail byte of 表 is "\\"); the bytes of its full path.
    QByteArray writeCp932NamedLog()
    {
        const QByteArray path =
            QFile::encodeName(store.directory()) + '/' + toCp932(q(u"表示_001.txt"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        const QByteArray text = toCp932(logText(1, 2));
        const bool written =
            fd >= 0 && ::write(fd, text.constData(), std::size_t(text.size())) == text.size();
        if (fd >= 0)
            ::close(fd);
        return written ? path : QByteArray();
    }

    TempStore store;
    ScriptedMessageBoxes boxes;
    ScriptedImportDecisions decisions{&boxes};
    RecordingHost host;
};

TEST_F(ImportFaultTest, BadCodesBecomeReplacementCharactersAndNulsAreKept)
{
    struct Case
    {
        const char* name;
        QByteArray body; // one body line, without its line end
        QString content; // what the message's content must be
    };
    const Case cases[] = {
        {"a lead byte before the line end", QByteArray("ab\x81"), q(u"ab\uFFFD\r\n")},
        {"a lead byte with a trail byte out of range", QByteArray("a\x81\x20z"),
         q(u"a\uFFFD z\r\n")},
        {"an unassigned double-byte code", QByteArray("<\x85\x40>"), q(u"<\uFFFD>\r\n")},
        {"a pair, then a lead byte alone", QByteArray("\x81\x81\x81"), q(u"\uFF1D\uFFFD\r\n")},
        {"NUL bytes", QByteArray("a\0b\0\0", 5), QString::fromUtf16(u"a\0b\0\0\r\n", 7)},
        {"a NUL after a lead byte", QByteArray("x\x82\0y", 4),
         QString::fromUtf16(u"x\uFFFD\0y\r\n", 6)},
    };
    int number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = toCp932(q(u"||番号||#") + QString::number(number) + q(u"\r\n")) +
                                 c.body + "\r\n" + toCp932(separatorLine() + q(u"\r\n"));
        const QString path = writeLog(QStringLiteral("free_%1.txt").arg(number), bytes);
        runImport({path});
        EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
        EXPECT_EQ(contentOf(number), c.content);
        boxes.clear();
        decisions.clear();
        ++number;
    }
}

TEST_F(ImportFaultTest, TheReaderKeepsATruncatedLastSequenceAndEveryNul)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"a lead byte at the end of the file",
         QByteArray("ok\r\nx\x81"),
         {q(u"ok"), q(u"x\uFFFD")}},
        {"a lone lead byte as the file", QByteArray("\x9F"), {q(u"\uFFFD")}},
        {"NULs and a lead byte at the end",
         QByteArray("\0\r\n\0\xE0", 5),
         {QString(QChar(0)), QString::fromUtf16(u"\0\uFFFD", 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A chunk of one byte splits every sequence between two reads.
        for (std::size_t chunk : {std::size_t(1), PastLogReader::DefaultChunkBytes}) {
            const QString path = writeLog(QStringLiteral("reader.txt"), c.bytes);
            PastLogReader reader(chunk);
            reader.open(path);
            QStringList lines;
            QString line;
            while (reader.readLine(line))
                lines << line;
            EXPECT_EQ(lines, c.lines) << "chunk " << chunk;
        }
    }
}

TEST_F(ImportFaultTest, ATenMegabyteLineIsOneBodyLine)
{
    // An odd start puts a double-byte character across every chunk boundary.
    const QString line = u'x' + QString(5 * 1024 * 1024, QChar(u'あ'));
    const QByteArray bytes = toCp932(q(u"||番号||#7\r\n") + line + q(u"\r\n") + separatorLine() +
                                     q(u"\r\n") + logText(8, 1));
    ASSERT_GT(bytes.size(), 10 * 1024 * 1024);
    runImport({writeLog(QStringLiteral("free_big.txt"), bytes)});
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
    EXPECT_EQ(contentOf(7), line + q(u"\r\n"));
    EXPECT_EQ(storedKeys(), (QStringList{q(u"free_big.txt 7"), q(u"free_big.txt 8")}));
}

// A file that cannot be read, in the middle of a run: its own error box, none
// of it stored, the question to go on, and the next file imported.
TEST_F(ImportFaultTest, AFileThatCannotBeReadFailsAloneAndTheRunGoesOn)
{
    struct Case
    {
        const char* name;
        int number;                                       // the error box's title
        std::function<QString(ImportFaultTest&)> prepare; // the bad file's path
        bool deletedAfterTheDialog = false;
        bool unreadable = false;
    };
    const Case cases[] = {
        {"a folder", ErrorNumber::PathNotFile,
         [](ImportFaultTest& t) {
             const QString path = t.store.path(QStringLiteral("free_dir.txt"));
             QDir().mkpath(path);
             return path;
         }},
        {"a file deleted after the dialog", ErrorNumber::FileNotFound,
         [](ImportFaultTest& t) { return t.writeLog(QStringLiteral("free_gone.txt"), 500, 3); },
         true},
        {"a file that may not be read", ErrorNumber::PermissionDenied,
         [](ImportFaultTest& t) {
             const QString path = t.writeLog(QStringLiteral("free_locked.txt"), 500, 3);
             ::chmod(QFile::encodeName(path).constData(), 0);
             return path;
         },
         false, true},
    };
    int next = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bad = c.prepare(*this);
        const QString before = writeLog(QStringLiteral("free_a%1.txt").arg(next), next, 2);
        const QString after = writeLog(QStringLiteral("free_b%1.txt").arg(next), next + 10, 2);
        // Gone once chosen, before the run reads it (the run reads files
        // ahead of their turn, so a file removed during the run may still
        // be read as it was).
        if (c.deletedAfterTheDialog)
            QFile::remove(bad);
        const QStringList keysBefore = storedKeys();
        if (c.unreadable && geteuid() == 0) {
            // Root reads any file: the run goes as an ordinary user, which
            // needs the store's folder open to it for the journal.
            ::chmod(QFile::encodeName(store.directory()).constData(), 0777);
            FileSystemUser user(NobodyUid);
            if (!user.active())
                GTEST_SKIP() << "running as root and the file-system user cannot be changed";
            runImport({before, bad, after});
        } else {
            runImport({before, bad, after});
        }
        const QString badName = QFileInfo(bad).fileName();
        ASSERT_EQ(errors().size(), 1) << errors().join(u'\n').toStdString();
        EXPECT_EQ(boxes.shown()[0].title, QString::number(c.number));
        EXPECT_TRUE(boxes.shown()[0].text.contains(bad));
        EXPECT_EQ(boxes.shown()[0].icon, MessageIcon::Critical);
        EXPECT_EQ(decisions.asked, QStringList{q(u"continue ") + bad});
        EXPECT_EQ(decisions.summaries.size(), 1);

        QStringList expected = keysBefore;
        expected << QFileInfo(before).fileName() + u' ' + QString::number(next)
                 << QFileInfo(before).fileName() + u' ' + QString::number(next + 1)
                 << QFileInfo(after).fileName() + u' ' + QString::number(next + 10)
                 << QFileInfo(after).fileName() + u' ' + QString::number(next + 11);
        EXPECT_EQ(storedKeys(), expected);
        EXPECT_FALSE(storedKeys().join(u'\n').contains(badName));
        boxes.clear();
        decisions.clear();
        next += 100;
    }
}

// The store refuses pages beyond a bound on the converter's connection.
TEST_F(ImportFaultTest, AFullStoreRollsTheFileBackAndKeepsTheEarlierOnes)
{
    runImport({writeLog(QStringLiteral("free_first.txt"), 1, 5)});
    ASSERT_TRUE(errors().isEmpty());
    boxes.clear();
    decisions.clear();
    const QStringList earlier = storedKeys();

    Statement pages = StoreDatabase->prepare(QStringLiteral("PRAGMA page_count"));
    ASSERT_TRUE(pages.step());
    const QByteArray bound = "PRAGMA max_page_count = " + QByteArray::number(pages.int64(0) + 4);
    pages.reset();
    StoreDatabase->exec(bound.constData());

    const QString big = writeLog(QStringLiteral("free_big.txt"), 100, 2000, 200);
    const QString small = writeLog(QStringLiteral("free_small.txt"), 9000, 1);
    runImport({big, small});
    ASSERT_GE(errors().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QString::number(EngineError::Full));
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(
        q(u"ディスクまたはデータベースの空き領域が不足しています。")))
        << boxes.shown()[0].text.toStdString();
    EXPECT_TRUE(boxes.shown()[0].text.contains(big));
    EXPECT_EQ(decisions.asked, QStringList{q(u"continue ") + big});
    EXPECT_FALSE(storedKeys().join(u'\n').contains(q(u"free_big.txt")));
    EXPECT_TRUE(storedKeys().contains(q(u"free_small.txt 9000")))
        << storedKeys().join(u'\n').toStdString();

    // The next start finds the earlier file whole and nothing left over.
    ReleaseStoreHandles();
    EXPECT_FALSE(QFileInfo::exists(store.storePath() + QStringLiteral("-journal")));
    EXPECT_EQ(integrityOf(store.storePath()), q(u"ok"));
    EXPECT_EQ(messagesPerFile(store.storePath()),
              (QStringList{q(u"free_first.txt 5"), q(u"free_small.txt 1")}));
    store.open();
    EXPECT_EQ(storedKeys().mid(0, earlier.size()), earlier);
}

TEST_F(ImportFaultTest, AFullFileSystemRollsTheFileBackAndTheStoreStillOpens)
{
    SmallFileSystem disk(512 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.error().toStdString();
    ReleaseStoreHandles();
    const QString storePath = StorePathIn(disk.directory());
    ASSERT_TRUE(StartStore(storePath));
    runImport({writeLog(QStringLiteral("free_first.txt"), 1, 5)});
    ASSERT_TRUE(errors().isEmpty());
    boxes.clear();
    decisions.clear();

    // Far more than the file system holds.
    runImport({writeLog(QStringLiteral("free_big.txt"), 100, 4000, 200)});
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QString::number(EngineError::Full));
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(
        q(u"ディスクまたはデータベースの空き領域が不足しています。")));
    // The engine may leave its journal for the next reader to play back; the
    // handles read the earlier file alone, and leave no journal behind.
    EXPECT_EQ(storedKeys(),
              (QStringList{q(u"free_first.txt 1"), q(u"free_first.txt 2"), q(u"free_first.txt 3"),
                           q(u"free_first.txt 4"), q(u"free_first.txt 5")}));
    ReleaseStoreHandles();

    EXPECT_FALSE(QFileInfo::exists(storePath + QStringLiteral("-journal")));
    EXPECT_EQ(integrityOf(storePath), q(u"ok"));
    EXPECT_EQ(messagesPerFile(storePath), QStringList{q(u"free_first.txt 5")});
    EXPECT_TRUE(StartStore(storePath));
    ReleaseStoreHandles();
}

// The store's length limit, made small: a line no field could hold, and a
// message whose content grows past what the store keeps, fail the file at
// the line that passes the bound, with the earlier blocks of the file rolled
// back; what the store can hold up to the limit is stored.
TEST_F(ImportFaultTest, ALineOrMessageTheStoreCannotHoldFailsTheFileAtOnce)
{
    constexpr int Limit = 4096; // bytes; values are bound as UTF-16, 2048 units
    StoreDatabase->setLengthLimit(Limit);
    const QString lineTooLong = q(u"行が長すぎて読み込めません（1 行 2048 文字まで）。");
    const QString contentTooLong =
        q(u"メッセージの本文が長すぎて格納できません（4096 バイトまで）。");
    struct Case
    {
        const char* name;
        QStringList lines;   // the second block, after one good block
        QString failure;     // empty: the file goes in
        int failingLine = 0; // counted within lines
    };
    const QString ascii(50, u'x');
    const QString kana(100, u'あ'); // 102 units, 302 bytes in UTF-8 with its line end
    const Case cases[] = {
        {"a body line longer than any field",
         {q(u"||番号||#2"), QString(2049, u'x')},
         lineTooLong,
         2},
        {"a label line as long", {q(u"||題名||") + QString(2043, u'x')}, lineTooLong, 1},
        {"a block that never ends", QStringList(200, ascii), contentTooLong, 40}, // 52 units a line
        {"text that passes the limit in UTF-8 first", QStringList(20, kana), contentTooLong, 14},
        {"content of exactly 2048 units", {QString(2046, u'x'), separatorLine()}, QString()},
        {"4,000 bytes of kana", QStringList(13, kana) << separatorLine(), QString()},
    };
    int next = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        decisions.clear();
        const QString name = QStringLiteral("free_%1.txt").arg(next);
        const QString text = logText(next * 10, 1) + c.lines.join(q(u"\r\n")) + q(u"\r\n") +
                             logText(next * 10 + 5, 1);
        const QString bad = writeLog(name, toCp932(text));
        const QString good = writeLog(QStringLiteral("free_%1b.txt").arg(next), next * 10 + 8, 1);
        runImport({bad, good});
        if (c.failure.isEmpty()) {
            EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
            EXPECT_TRUE(storedKeys().contains(name + u' ' + QString::number(next * 10)));
        } else {
            ASSERT_EQ(errors().size(), 1) << errors().join(u'\n').toStdString();
            const int line = int(logText(1, 1).count(q(u"\r\n"))) + c.failingLine;
            const QString before = text.split(q(u"\r\n"))[line - 2];
            EXPECT_EQ(boxes.shown()[0].title, QString::number(ErrorNumber::TooLong));
            EXPECT_EQ(boxes.shown()[0].text, c.failure + q(u"\r\nファイル名：") + bad +
                                                 q(u"\r\n行：") + QString::number(line) +
                                                 q(u"\r\n内容:") + before);
            EXPECT_EQ(decisions.asked, QStringList{q(u"continue ") + bad});
            EXPECT_FALSE(storedKeys().join(u'\n').contains(name));
        }
        EXPECT_TRUE(
            storedKeys().contains(QStringLiteral("free_%1b.txt %2").arg(next).arg(next * 10 + 8)));
        ++next;
    }
}

// A source without line ends is read no further than the bound: /dev/zero,
// and a pipe whose writer counts what was taken from it.
// A device or a FIFO named like a past-log file is no file: it fails at once,
// without being read or waited on, and the run goes on with the next file.
// The FIFO has a writer, so that a reader that opened it would read on to
// the line bound and fail with that instead of hanging.
TEST_F(ImportFaultTest, ASourceThatIsNoFileFailsAtOnceAndTheRunGoesOn)
{
    const QString fifo = store.path(QStringLiteral("free_pipe.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString good = writeLog(QStringLiteral("free_1.txt"), 1, 2);
    StoreDatabase->setLengthLimit(4096);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    // A writer that feeds the pipe endlessly whenever a reader has it open.
    // It never blocks, so that it stops when told whether or not the import
    // ever opened the pipe.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        const QByteArray block(4096, 'x');
        while (!stop) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) { // no reader yet
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            while (!stop && (::write(fd, block.constData(), std::size_t(block.size())) > 0 ||
                             errno == EAGAIN)) {
            }
            ::close(fd);
        }
    });
    runImport({QStringLiteral("/dev/zero"), fifo, good});
    stop = true;
    writer.join();
    std::signal(SIGPIPE, previous);
    const QString notAFile = q(u"75: 通常のファイルではないため読み込めません。");
    EXPECT_EQ(errors(), (QStringList{notAFile, notAFile}));
    EXPECT_EQ(storedKeys(), (QStringList{q(u"free_1.txt 1"), q(u"free_1.txt 2")}));
}

// Memory that runs out in the middle of a file fails that file with the
// store's out-of-memory box; the run goes on with the next file.
TEST_F(ImportFaultTest, RunningOutOfMemoryFailsTheFileWithTheStoresBox)
{
    const QString first = writeLog(QStringLiteral("free_oom.txt"), 1, 3);
    const QString second = writeLog(QStringLiteral("free_after.txt"), 10, 1);
    int yields = 0;
    host.onYield = [&](const QString&) {
        // The run's own turn, then one before each line: the third line.
        if (++yields == 4)
            throw std::bad_alloc();
    };
    runImport({first, second}, 0);
    ASSERT_EQ(errors().size(), 1) << errors().join(u'\n').toStdString();
    const auto& box = boxes.shown()[0];
    EXPECT_EQ(box.title, QString::number(EngineError::NoMemory));
    EXPECT_EQ(box.text, ErrorFromSqlite(EngineError::NoMemory, nullptr).description +
                            q(u"\r\nファイル名：") + first + q(u"\r\n行：3\r\n内容:") +
                            logText(1, 1).split(q(u"\r\n"))[1]);
    EXPECT_TRUE(box.text.startsWith(q(u"メモリが不足しています。")));
    EXPECT_EQ(decisions.asked, QStringList{q(u"continue ") + first});
    EXPECT_EQ(storedKeys(), QStringList{q(u"free_after.txt 10")});
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HMR_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define HMR_SANITIZED 1
#endif
#endif

// The real thing: a file of one endless line (4 GiB of NUL bytes, sparse)
// read under a memory limit far below the store's length limit ends in the
// box, not in std::bad_alloc's abort.
TEST_F(ImportFaultTest, AnImportUnderAMemoryLimitShowsTheBoxInsteadOfAborting)
{
#ifdef HMR_SANITIZED
    GTEST_SKIP() << "a sanitizer reserves more address space than the limit leaves";
#else
    const QString endless = writeLog(QStringLiteral("free_zero.txt"), QByteArray());
    ASSERT_TRUE(QFile::resize(endless, qint64(4) << 30));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            ::_exit(10);
        const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
        const rlim_t bytes = rlim_t(pages * ::sysconf(_SC_PAGESIZE) + 96 * 1024 * 1024);
        const rlimit limit{bytes, bytes};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(11);
        LogFileConverter converter(*StoreDatabase, *StoreWorkspace, host);
        const FileConversion conversion = converter.convertCounted(endless);
        if (conversion.committed || !conversion.failure)
            ::_exit(12);
        ::_exit(conversion.failure->number == EngineError::NoMemory ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

// A file whose name is in code page 932 bytes (a trail byte of 表 is "\")
// is opened by those bytes, from a path given as bytes and from a drop of
// its URL; its category and FILE are the name as text.
TEST_F(ImportFaultTest, AFileNamedInCodePage932IsImportedUnderItsJapaneseName)
{
    const QByteArray bytes = writeCp932NamedLog();
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(QFile::exists(QFile::decodeName(bytes))); // Qt's reading of the name is lossy

    const QString path = LocalPathFromBytes(bytes);
    runImport({path});
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
    EXPECT_EQ(storedKeys(), (QStringList{q(u"表示_001.txt 1"), q(u"表示_001.txt 2")}));
    Statement categories = StoreDatabase->prepare(QStringLiteral("SELECT DISTINCT CAT FROM LOG"));
    ASSERT_TRUE(categories.step());
    EXPECT_EQ(categories.text(0), q(u"表示"));
    categories.reset();

    // Dropped: the duplicate check finds it by the same name and asks with
    // the path as text; No skips it.
    const QByteArray url = "file://" + bytes.toPercentEncoding("/");
    const QStringList dropped = DroppedLogFiles({LocalPathOfUrl(QUrl(QString::fromLatin1(url)))});
    ASSERT_EQ(dropped, QStringList{path});
    boxes.clear();
    decisions.clear();
    decisions.queueAnswer(false);
    runImport(dropped);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
    EXPECT_EQ(decisions.asked,
              QStringList{q(u"reimport ") + store.directory() + q(u"/表示_001.txt")});
}

#ifdef HMR_CLI_BINARY
// hmr-cli takes its arguments as the bytes they are.
TEST_F(ImportFaultTest, HmrCliImportsAFileNamedInCodePage932ByItsRawName)
{
    const QByteArray path = writeCp932NamedLog();
    ASSERT_FALSE(path.isEmpty());
    const QByteArray home = QFile::encodeName(store.directory());
    const char* const argv[] = {HMR_CLI_BINARY, "--home",         home.constData(),
                                "import",       path.constData(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(
        ::posix_spawn(&child, HMR_CLI_BINARY, nullptr, nullptr, const_cast<char**>(argv), environ),
        0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(storedKeys(), (QStringList{q(u"表示_001.txt 1"), q(u"表示_001.txt 2")}));
}
#endif

} // namespace
