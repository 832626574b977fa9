#include "FaultSupport.h"
#include "core/ProgressHost.h"
#include "dialogs/SettingStore.h"
#include "import/ImportRun.h"
#include "import/LogFileConverter.h"
#include "store/Database.h"
#include "store/StoreCompaction.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "store/StoreStartup.h"
#include "support/Cp932.h"
#include "support/ScriptedImportDecisions.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "support/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace hmr;
using hmr::test::q;
using namespace hmr::test;

namespace {

const QString FullText = q(u"ディスクまたはデータベースの空き領域が不足しています。");
const QString LockedText = q(u"データベースは他のプロセスによってロックされています。");

void chmodPath(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// The store operations a fault can hit, run on the process-wide handles as
// the windows run them; each returns true when it succeeded.
enum class Operation
{
    Import,
    Delete,
    Compact
};

const char* nameOf(Operation operation)
{
    switch (operation) {
    case Operation::Import:
        return "import";
    case Operation::Delete:
        return "delete";
    case Operation::Compact:
        return "compact";
    }
    return "?";
}

class StoreFaultTest : public testing::Test
{
protected:
    void SetUp() override { newLog = writeLog(QStringLiteral("free_new.txt"), 90000, 50); }

    // Imports the files into the open handles; the boxes shown are kept.
    bool importFiles(const QStringList& files)
    {
        ImportRunHost host;
        ScriptedImportDecisions decisions;
        LogFileConverter converter(*StoreDatabase, *StoreWorkspace, host, boxes);
        bool all = true;
        ImportLogFiles(files, *StoreDatabase, host, boxes, decisions, [&](const QString& path) {
            const bool done = converter.convert(path);
            all = all && done;
            return done;
        });
        return all && errors().isEmpty();
    }

    QString writeLog(const QString& name, int first, int count, int bodyChars = 40)
    {
        return files.writeFile(name, toCp932(logText(first, count, bodyChars)));
    }

    bool run(Operation operation, const QString& directory)
    {
        switch (operation) {
        case Operation::Import:
            return importFiles({newLog});
        case Operation::Delete:
            return DeleteLogFiles(*StoreWorkspace, {QStringLiteral("free_a.txt")}, boxes);
        case Operation::Compact: {
            // Shown as the window and hmr-cli show it.
            const CompactionOutcome outcome = CompactStore(directory);
            if (outcome.failure)
                boxes.error(outcome.failure->number, outcome.failure->description);
            return outcome.completed();
        }
        }
        return false;
    }

    // Every critical box, as its title and text.
    QList<ScriptedMessageBoxes::Shown> errors() const
    {
        QList<ScriptedMessageBoxes::Shown> shown;
        for (const auto& box : boxes.shown()) {
            if (box.icon == MessageIcon::Critical)
                shown << box;
        }
        return shown;
    }
    // The one critical box: the engine's primary result code and its text.
    void expectOneError(int primaryCode, const QString& textStart)
    {
        const auto shown = errors();
        ASSERT_EQ(shown.size(), 1) << boxes.texts().join(u'\n').toStdString();
        EXPECT_EQ(shown[0].title.toInt() & 0xff, primaryCode) << shown[0].title.toStdString();
        EXPECT_TRUE(shown[0].text.startsWith(textStart)) << shown[0].text.toStdString();
    }

    TempStore files; // the past-log files, and the store where a test needs no other
    ScriptedMessageBoxes boxes;
    QString newLog; // a file no store holds yet
};

TEST_F(StoreFaultTest, AFullFileSystemFailsADeletionWhole)
{
    SmallFileSystem disk(512 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.error().toStdString();
    const QString storePath = StorePathIn(disk.directory());
    ASSERT_TRUE(StartStore(storePath, boxes));
    ASSERT_TRUE(importFiles({writeLog(QStringLiteral("free_a.txt"), 1, 200, 100),
                             writeLog(QStringLiteral("free_b.txt"), 1000, 5)}));
    boxes.clear();
    const QStringList before = messagesPerFile(storePath);
    ASSERT_TRUE(disk.fillLeaving(0));

    EXPECT_FALSE(run(Operation::Delete, disk.directory()));
    expectOneError(EngineError::Full, FullText);
    EXPECT_FALSE(StoreWorkspace->inTransaction());
    EXPECT_FALSE(QFileInfo::exists(storePath + QStringLiteral("-journal")));
    EXPECT_EQ(messagesPerFile(storePath), before);
    EXPECT_EQ(integrityOf(storePath), q(u"ok"));

    // With room again the same handles delete.
    disk.removeFiller();
    boxes.clear();
    EXPECT_TRUE(run(Operation::Delete, disk.directory()));
    EXPECT_EQ(messagesPerFile(storePath), QStringList{q(u"free_b.txt 5")});
    ReleaseStoreHandles();
}

// A compaction that fills the disk leaves the store as it was; a copy left
// half-way is deleted by the next compaction, which then succeeds.
TEST_F(StoreFaultTest, AFullFileSystemDuringACompactionLeavesTheStoreWhole)
{
    struct Case
    {
        const char* name;
        bool roomForTheCopy; // the copy fits, its write back does not
    };
    for (const Case c :
         {Case{"compacting into the copy", false}, Case{"writing the copy back", true}}) {
        SCOPED_TRACE(c.name);
        SmallFileSystem disk(8 * 1024 * 1024);
        if (!disk.mounted())
            GTEST_SKIP() << disk.error().toStdString();
        const QString storePath = StorePathIn(disk.directory());
        ASSERT_TRUE(StartStore(storePath, boxes));
        ASSERT_TRUE(importFiles({writeLog(QStringLiteral("free_a.txt"), 1, 600, 300),
                                 writeLog(QStringLiteral("free_b.txt"), 1000, 600, 300),
                                 writeLog(QStringLiteral("free_c.txt"), 2000, 600, 300)}));
        ASSERT_TRUE(DeleteLogFiles(*StoreWorkspace, {QStringLiteral("free_b.txt")}, boxes));
        boxes.clear();

        // The size of the compacted copy, made outside the small disk.
        const QString probe = files.path(QStringLiteral("probe.mdb"));
        QFile::remove(probe);
        StoreDatabase->prepare(QStringLiteral("VACUUM INTO ?1")).bind(1, probe).run();
        const qint64 copySize = QFileInfo(probe).size();
        ASSERT_GT(copySize, 64 * 1024);

        const QStringList before = messagesPerFile(storePath);
        const QByteArray bytesBefore = fileBytes(storePath);
        ASSERT_TRUE(disk.fillLeaving(c.roomForTheCopy ? copySize + 16 * 1024 : 8 * 1024));

        EXPECT_FALSE(run(Operation::Compact, disk.directory()));
        expectOneError(EngineError::Full, FullText);
        EXPECT_FALSE(StoreHandlesOpen()); // the program ends now
        EXPECT_FALSE(QFileInfo::exists(storePath + QStringLiteral("-journal")));
        EXPECT_EQ(fileBytes(storePath), bytesBefore);

        // The next start: the store as before, and a compaction that works.
        disk.removeFiller();
        EXPECT_EQ(integrityOf(storePath), q(u"ok"));
        EXPECT_EQ(messagesPerFile(storePath), before);
        boxes.clear();
        ASSERT_TRUE(StartStore(storePath, boxes));
        EXPECT_TRUE(run(Operation::Compact, disk.directory()));
        EXPECT_TRUE(errors().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(TemporaryPathIn(disk.directory())));
        EXPECT_EQ(messagesPerFile(storePath), before);
        EXPECT_LT(QFileInfo(storePath).size(), bytesBefore.size());
        ReleaseStoreHandles();
        boxes.clear();
    }
}

// Another process writing (a reserved lock: reading still works) or holding
// the store exclusively: the first write waits, then fails with a clear
// error; nothing of the store is lost.
TEST_F(StoreFaultTest, AStoreLockedByAnotherConnectionFailsTheFirstWrite)
{
    struct Case
    {
        const char* lock;
        Operation operation;
    };
    const Case cases[] = {
        {"BEGIN IMMEDIATE", Operation::Import},  {"BEGIN EXCLUSIVE", Operation::Import},
        {"BEGIN IMMEDIATE", Operation::Delete},  {"BEGIN EXCLUSIVE", Operation::Delete},
        {"BEGIN IMMEDIATE", Operation::Compact},
    };
    files.open();
    ASSERT_TRUE(importFiles({writeLog(QStringLiteral("free_a.txt"), 1, 30)}));
    const QString storePath = files.storePath();
    const QStringList before = messagesPerFile(storePath);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lock) + ", " + nameOf(c.operation));
        if (!StoreHandlesOpen()) {
            ASSERT_TRUE(StartStore(storePath, boxes));
        }
        boxes.clear();
        std::unique_ptr<Database> other = Database::open(storePath);
        other->exec(c.lock);
        const QByteArray bytesBefore = fileBytes(storePath);

        EXPECT_FALSE(run(c.operation, files.directory()));
        expectOneError(EngineError::Busy, LockedText);
        if (StoreHandlesOpen()) {
            EXPECT_FALSE(StoreWorkspace->inTransaction());
        }
        EXPECT_EQ(fileBytes(storePath), bytesBefore);

        other->exec("ROLLBACK");
        other.reset();
        EXPECT_EQ(messagesPerFile(storePath), before);
        EXPECT_EQ(integrityOf(storePath), q(u"ok"));
    }
}

// A store that may only be read (the file, or the folder the journal goes
// into): the store opens, the first write fails with a clear error and the
// store keeps every message.
TEST_F(StoreFaultTest, AReadOnlyStoreFailsTheFirstWriteAndLosesNothing)
{
    struct Case
    {
        const char* what;
        mode_t folderMode;
        mode_t fileMode;
        Operation operation;
    };
    const Case cases[] = {
        {"file", 0777, 0444, Operation::Import},   {"file", 0777, 0444, Operation::Delete},
        {"file", 0777, 0444, Operation::Compact},  {"folder", 0555, 0666, Operation::Import},
        {"folder", 0555, 0666, Operation::Delete}, {"folder", 0555, 0666, Operation::Compact},
    };
    TempStore home;
    const QString storePath = home.storePath();
    ASSERT_TRUE(StartStore(storePath, boxes));
    ASSERT_TRUE(importFiles({writeLog(QStringLiteral("free_a.txt"), 1, 30)}));
    ReleaseStoreHandles();
    const QStringList before = messagesPerFile(storePath);
    const QByteArray bytesBefore = fileBytes(storePath);
    chmodPath(files.directory(), 0755); // the past-log files stay readable
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("read-only ") + c.what + ", " + nameOf(c.operation));
        boxes.clear();
        chmodPath(storePath, c.fileMode);
        chmodPath(home.directory(), c.folderMode);
        {
            // Root writes whatever the permission bits say; its file access
            // goes as an ordinary user here.
            std::optional<FileSystemUser> user;
            if (geteuid() == 0) {
                user.emplace(NobodyUid);
                if (!user->active()) {
                    chmodPath(home.directory(), 0700);
                    GTEST_SKIP() << "running as root and the file-system user cannot be changed";
                }
            }
            ScriptedMessageBoxes startBoxes;
            ASSERT_TRUE(StartStore(storePath, startBoxes));
            EXPECT_TRUE(startBoxes.shown().isEmpty());
            EXPECT_FALSE(run(c.operation, home.directory()));
            const auto shown = errors();
            ASSERT_EQ(shown.size(), 1) << boxes.texts().join(u'\n').toStdString();
            const int primary = shown[0].title.toInt() & 0xff;
            EXPECT_TRUE(primary == EngineError::ReadOnly || primary == EngineError::CantOpen)
                << shown[0].title.toStdString() << ' ' << shown[0].text.toStdString();
            EXPECT_FALSE(shown[0].text.isEmpty());
            ReleaseStoreHandles();
        }
        chmodPath(home.directory(), 0700);
        chmodPath(storePath, 0644);
        QFile::remove(TemporaryPathIn(home.directory()));
        EXPECT_EQ(fileBytes(storePath), bytesBefore);
        EXPECT_EQ(messagesPerFile(storePath), before);
    }
}

// A store file that is damaged or no store at all: start-up shows the
// engine's error and ends, and the file keeps every byte.
TEST_F(StoreFaultTest, ADamagedStoreEndsTheStartWithTheEngineErrorAndIsNotTouched)
{
    files.open();
    ASSERT_TRUE(importFiles({writeLog(QStringLiteral("free_a.txt"), 1, 300, 200)}));
    ReleaseStoreHandles();
    const QByteArray good = fileBytes(files.storePath());
    ASSERT_GT(good.size(), 16 * 4096);

    std::mt19937 random(1234);
    auto noise = [&](qsizetype size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(random() & 0xff);
        return bytes;
    };
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"random bytes", noise(64 * 1024)},
        {"cut inside the header", good.left(60)},
        {"cut after the first page", good.left(4096)},
        {"cut to half", good.left(good.size() / 2)},
        {"cut one page short", good.left(good.size() - 4096)},
        {"the first page after its header overwritten",
         good.left(100) + noise(3996) + good.mid(4096)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempStore home;
        const QString storePath = home.storePath();
        ASSERT_TRUE(writeBytes(storePath, c.bytes));
        boxes.clear();

        EXPECT_FALSE(StartStore(storePath, boxes));
        ASSERT_EQ(boxes.shown().size(), 1);
        const auto& box = boxes.shown()[0];
        EXPECT_EQ(box.icon, MessageIcon::Critical);
        const int primary = box.title.toInt() & 0xff;
        EXPECT_TRUE(primary == EngineError::NotADatabase || primary == EngineError::Corrupt)
            << box.title.toStdString() << ' ' << box.text.toStdString();
        EXPECT_FALSE(StoreHandlesOpen());
        EXPECT_EQ(fileBytes(storePath), c.bytes);
        EXPECT_EQ(QDir(home.directory()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("HMR.mdb")});
    }
}

} // namespace
