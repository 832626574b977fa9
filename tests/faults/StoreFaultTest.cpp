#include "FaultSupport.h"
#include "core/ProgressHost.h"
#include "forms/SettingStore.h"
#include "import/ImportRun.h"
#include "import/LogFileConverter.h"
#include "store/CategoryRegistry.h"
#include "store/Database.h"
#include "store/StoreCompaction.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "store/StoreStartup.h"
#include "store/TrigramIndex.h"
#include "support/Cp932.h"
#include "support/ScriptedImportDecisions.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "support/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace hmr;
using hmr::test::q;
using namespace hmr::test;

namespace {

const QString FullText = q(u"ディスクまたはデータベースの空き領域が不足しています。");
const QString LockedText = q(u"データベースは他のプロセスによってロックされています。");

// Runs SQL on the file through a plain connection of the engine's, as
// another program would write to it.
void execForeign(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << " in " << sql;
    sqlite3_free(message);
    sqlite3_close(db);
}

struct CliRun
{
    int status = -1;
    QString err;
};

CliRun runCli(const QString& home, const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(HMR_CLI_BINARY),
                  QStringList{QStringLiteral("--home"), home} + arguments);
    process.waitForFinished(60000);
    CliRun run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Runs hmr-cli with these argument bytes, HMR_HOME set to home (unset when
// null), standard output into outFile; its exit status.
int spawnCli(const QList<QByteArray>& arguments, const QByteArray& home, const QByteArray& outFile)
{
    QList<QByteArray> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (!QByteArray(*entry).startsWith("HMR_HOME="))
            environment.append(*entry);
    }
    if (!home.isNull())
        environment.append("HMR_HOME=" + home);
    std::vector<char*> argv{const_cast<char*>(HMR_CLI_BINARY)};
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const QByteArray& entry : environment)
        envp.push_back(const_cast<char*>(entry.constData()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, HMR_CLI_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The names in a folder, as bytes, sorted.
QList<QByteArray> entriesOf(const QByteArray& folder)
{
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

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

    // Imports the files into the open handles; the boxes shown are kept (a
    // failed file's as the window shows it).
    bool importFiles(const QStringList& files)
    {
        ImportRunHost host;
        ScriptedImportDecisions decisions(&boxes);
        LogFileConverter converter(*StoreDatabase, *StoreWorkspace, host);
        bool all = true;
        ImportLogFiles(files, *StoreDatabase, host, decisions, [&](const QString& path) {
            FileConversion done = converter.convertCounted(path);
            all = all && done.committed;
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
        case Operation::Delete: {
            // Shown as the settings dialog shows it.
            const StoreResult<> deleted =
                DeleteLogFiles(*StoreWorkspace, {QStringLiteral("free_a.txt")});
            if (!deleted)
                boxes.error(deleted.error().number, deleted.error().description);
            return deleted.ok();
        }
        case Operation::Compact: {
            // Shown as the window and hmr-cli show it.
            const StoreResult<> compacted = CompactStore(directory);
            if (!compacted)
                boxes.error(compacted.error().number, compacted.error().description);
            return compacted.ok();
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
    ASSERT_TRUE(StartStore(storePath));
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

// A compaction that fills the disk leaves the store as it was, and the next
// compaction, with room again, succeeds. The store's journal holds every
// page the compaction rewrites, so it needs about the compacted size.
TEST_F(StoreFaultTest, AFullFileSystemDuringACompactionLeavesTheStoreWhole)
{
    struct Case
    {
        const char* name;
        bool roomForHalfTheJournal;
    };
    for (const Case c :
         {Case{"no room for the journal", false}, Case{"room for half the journal", true}}) {
        SCOPED_TRACE(c.name);
        SmallFileSystem disk(8 * 1024 * 1024);
        if (!disk.mounted())
            GTEST_SKIP() << disk.error().toStdString();
        const QString storePath = StorePathIn(disk.directory());
        ASSERT_TRUE(StartStore(storePath));
        ASSERT_TRUE(importFiles({writeLog(QStringLiteral("free_a.txt"), 1, 600, 300),
                                 writeLog(QStringLiteral("free_b.txt"), 1000, 600, 300),
                                 writeLog(QStringLiteral("free_c.txt"), 2000, 600, 300)}));
        ASSERT_TRUE(DeleteLogFiles(*StoreWorkspace, {QStringLiteral("free_b.txt")}));
        boxes.clear();

        // The size of the compacted copy, made outside the small disk.
        const QString probe = files.path(QStringLiteral("probe.mdb"));
        QFile::remove(probe);
        StoreDatabase->prepare(QStringLiteral("VACUUM INTO ?1")).bind(1, probe).run();
        const qint64 copySize = QFileInfo(probe).size();
        ASSERT_GT(copySize, 64 * 1024);

        const QStringList before = messagesPerFile(storePath);
        const QByteArray bytesBefore = fileBytes(storePath);
        ASSERT_TRUE(disk.fillLeaving(c.roomForHalfTheJournal ? copySize / 2 : 8 * 1024));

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
        ASSERT_TRUE(StartStore(storePath));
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
            ASSERT_TRUE(StartStore(storePath));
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
    ASSERT_TRUE(StartStore(storePath));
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
            ASSERT_TRUE(StartStore(storePath));
            const QStringList namesBefore =
                QDir(home.directory()).entryList(QDir::AllEntries | QDir::Hidden);
            EXPECT_FALSE(run(c.operation, home.directory()));
            const auto shown = errors();
            ASSERT_EQ(shown.size(), 1) << boxes.texts().join(u'\n').toStdString();
            const int primary = shown[0].title.toInt() & 0xff;
            EXPECT_TRUE(primary == EngineError::ReadOnly || primary == EngineError::CantOpen)
                << shown[0].title.toStdString() << ' ' << shown[0].text.toStdString();
            EXPECT_FALSE(shown[0].text.isEmpty());
            if (c.operation == Operation::Compact) {
                // Refused before anything is made, with the read-only box a
                // write to a store opened read-only shows.
                EXPECT_EQ(shown[0].text, ReadOnlyStoreError().description);
                EXPECT_EQ(QDir(home.directory()).entryList(QDir::AllEntries | QDir::Hidden),
                          namesBefore);
            }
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
// engine's error naming the file and ends, and the file keeps every byte.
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

        const StoreStart start = StartStore(storePath);
        ASSERT_EQ(start.status, StoreStart::Status::Failed);
        const int primary = EngineError::PrimaryOf(start.error.number);
        EXPECT_TRUE(primary == EngineError::NotADatabase || primary == EngineError::Corrupt)
            << start.error.number << ' ' << start.error.description.toStdString();
        EXPECT_FALSE(StoreHandlesOpen());
        // The file is named, so that the person knows which one to move
        // away: in the box's detail, and in hmr-cli's message.
        EXPECT_TRUE(start.error.detail.startsWith(storePath + u':'))
            << start.error.detail.toStdString();
        const CliRun cli = runCli(home.directory(), {QStringLiteral("categories")});
        EXPECT_EQ(cli.status, 1);
        EXPECT_TRUE(cli.err.contains(storePath)) << cli.err.toStdString();
        EXPECT_EQ(fileBytes(storePath), c.bytes);
        EXPECT_EQ(QDir(home.directory()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("HMR.mdb")});
    }
}

// A store someone else made or changed: whatever it holds that would run
// SQL the program did not write (a trigger, a view, a definition calling
// the program's like()), and a database of another program, is refused at
// start-up and by hmr-cli, naming the object and the file, and the file
// keeps every byte. The program's own store, phrase index and all, opens.
TEST_F(StoreFaultTest, AStoreWithSqlOfItsOwnIsRefusedAndLeftAsItWas)
{
    struct Case
    {
        const char* name;
        const char* sql; // run on a store of the program's, index and all
        int number;      // 0: the store opens
        const char* named;
    };
    const Case cases[] = {
        {"the program's own store", "", 0, ""},
        {"a trigger on CAT",
         "CREATE TRIGGER REWRITE AFTER INSERT ON CAT BEGIN UPDATE LOG SET CONTENT = 'x'; END",
         ErrorNumber::ForeignSchema, "REWRITE"},
        {"a trigger on LOG running a query without end",
         "CREATE TRIGGER ENDLESS BEFORE UPDATE ON LOG BEGIN SELECT count(*) FROM"
         " (WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT i FROM r);"
         " END",
         ErrorNumber::ForeignSchema, "ENDLESS"},
        {"a view", "CREATE VIEW BODIES AS SELECT CONTENT FROM LOG", ErrorNumber::ForeignSchema,
         "BODIES"},
        {"a trigger under the name of the program's own",
         "DROP TRIGGER LOGTRIGRAM_ADDED; CREATE TRIGGER LOGTRIGRAM_ADDED AFTER INSERT ON LOG"
         " BEGIN DELETE FROM CAT; END",
         ErrorNumber::ForeignSchema, "LOGTRIGRAM_ADDED"},
        {"a check calling like()",
         "CREATE TABLE CAT2 (NAME TEXT NOT NULL, ALIAS TEXT CHECK (ALIAS LIKE '*'),"
         " PRIMARY KEY (NAME)); INSERT INTO CAT2 SELECT * FROM CAT; DROP TABLE CAT;"
         " ALTER TABLE CAT2 RENAME TO CAT",
         ErrorNumber::ForeignSchema, "CAT"},
        {"a default calling like()",
         "CREATE TABLE CAT2 (NAME TEXT NOT NULL, ALIAS TEXT DEFAULT (like('*', 'x')),"
         " PRIMARY KEY (NAME)); INSERT INTO CAT2 SELECT * FROM CAT; DROP TABLE CAT;"
         " ALTER TABLE CAT2 RENAME TO CAT",
         ErrorNumber::ForeignSchema, "CAT"},
        {"an index expression calling like()", "CREATE INDEX MATCHING ON LOG (like('*', TITLE))",
         ErrorNumber::ForeignSchema, "MATCHING"},
        {"another program's database",
         "DROP TABLE CAT; DROP TABLE LOG; DROP TABLE LOGTRIGRAMSTATE; DROP TABLE LOGTRIGRAMSTALE;"
         " DROP TABLE LOGTRIGRAMCHUNK; DROP TABLE LOGTRIGRAMBLOCK; CREATE TABLE accounts (id "
         "INTEGER PRIMARY KEY, name TEXT);"
         " INSERT INTO accounts (name) VALUES ('x')",
         ErrorNumber::NotAStore, "LOG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        TempStore home;
        const QString storePath = home.storePath();
        ASSERT_TRUE(StartStore(storePath));
        ASSERT_TRUE(importFiles({writeLog(QStringLiteral("free_a.txt"), 1, 30)}));
        ASSERT_TRUE(RegisterCategories(*StoreWorkspace));
        ASSERT_TRUE(IndexMoreMessages(*StoreDatabase, 1000).complete());
        ReleaseStoreHandles();
        execForeign(storePath, c.sql);
        const QByteArray bytesBefore = fileBytes(storePath);
        boxes.clear();

        const StoreStart start = StartStore(storePath);
        ReleaseStoreHandles();
        const CliRun cli = runCli(home.directory(), {QStringLiteral("categories")});
        if (c.number == 0) {
            EXPECT_TRUE(start.started()) << start.error.description.toStdString();
            EXPECT_EQ(cli.status, 0) << cli.err.toStdString();
            continue;
        }
        ASSERT_EQ(start.status, StoreStart::Status::Failed);
        EXPECT_EQ(start.error.number, c.number);
        EXPECT_TRUE(start.error.description.contains(QString::fromLatin1(c.named)))
            << start.error.description.toStdString();
        EXPECT_TRUE(start.error.detail.startsWith(storePath)) << start.error.detail.toStdString();
        EXPECT_EQ(cli.status, 1);
        EXPECT_TRUE(cli.err.startsWith(QStringLiteral("[%1] ").arg(c.number)))
            << cli.err.toStdString();
        EXPECT_TRUE(cli.err.contains(QString::fromLatin1(c.named))) << cli.err.toStdString();
        EXPECT_EQ(fileBytes(storePath), bytesBefore);
        EXPECT_EQ(QDir(home.directory()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("HMR.mdb")});
    }
}

// A store folder whose name is in code page 932, given by HMR_HOME or by
// --home: the store is made and found again in exactly that folder, no
// other folder appears, and hmr-cli where prints its bytes.
TEST_F(StoreFaultTest, AStoreFolderNamedInCodePage932IsUsedByItsBytes)
{
    for (const bool byOption : {false, true}) {
        SCOPED_TRACE(byOption ? "--home" : "HMR_HOME");
        TempStore parent;
        const QByteArray parentBytes = QFile::encodeName(parent.directory());
        const QByteArray folderName = toCp932(q(u"過去ログ"));
        const QByteArray folder = parentBytes + '/' + folderName;
        const QByteArray out = QFile::encodeName(files.path(QStringLiteral("out.txt")));
        const QList<QByteArray> home =
            byOption ? QList<QByteArray>{"--home", folder} : QList<QByteArray>{};
        const QByteArray variable = byOption ? QByteArray() : folder;

        ASSERT_EQ(
            spawnCli(home + QList<QByteArray>{"import", QFile::encodeName(newLog)}, variable, out),
            0);
        EXPECT_EQ(entriesOf(parentBytes), QList<QByteArray>{folderName});
        EXPECT_EQ(entriesOf(folder), QList<QByteArray>{"HMR.mdb"});
        ASSERT_EQ(spawnCli(home + QList<QByteArray>{"categories"}, variable, out), 0);
        EXPECT_EQ(fileBytes(QFile::decodeName(out)), "free\tfree\n");
        ASSERT_EQ(spawnCli(home + QList<QByteArray>{"where"}, variable, out), 0);
        EXPECT_EQ(fileBytes(QFile::decodeName(out)), folder + "/HMR.mdb\n");
        EXPECT_EQ(entriesOf(parentBytes), QList<QByteArray>{folderName});
        EXPECT_EQ(entriesOf(folder), QList<QByteArray>{"HMR.mdb"});
        // Qt cannot remove a name in these bytes.
        ::unlink((folder + "/HMR.mdb").constData());
        ::rmdir(folder.constData());
    }
}

} // namespace
