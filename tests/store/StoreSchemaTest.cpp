#include "store/StoreSchema.h"

#include "store/Database.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "store/StoreStartup.h"
#include "support/TempStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace hmr;
using hmr::test::TempStore;

namespace {

QStringList columnsOf(Database& db, const char* table)
{
    Statement query =
        db.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"));
    query.bind(1, QString::fromUtf8(table));
    QStringList names;
    while (query.step())
        names << query.text(0);
    return names;
}

// Turns a thrown failure into its number, so that success and refusal can be compared in the same
// way. LNO is fixed at 1, so two calls with the same cat collide on the primary key.
int insertLog(Database& db, const QString& cat, const QString& title)
{
    try {
        Statement insert =
            db.prepare(QStringLiteral("INSERT INTO LOG (CAT, LNO, TITLE) VALUES (?1, 1, ?2)"));
        insert.bind(1, cat).bind(2, title).run();
        return SQLITE_OK;
    } catch (const StoreFailure& failure) {
        return failure.number();
    }
}

} // namespace

TEST(StoreStartup, FirstStartInEmptyFolderMakesBothTables)
{
    TempStore store;
    ASSERT_FALSE(QFileInfo::exists(store.storePath()));
    ASSERT_TRUE(StartStore(store.storePath()));
    ASSERT_TRUE(QFileInfo(store.storePath()).isFile());
    ASSERT_TRUE(StoreHandlesOpen());

    Database& db = *StoreDatabase;
    EXPECT_EQ(columnsOf(db, "LOG"), (QStringList{"CAT", "LNO", "TITLE", "HP", "MAIL", "USER",
                                                 "DATE", "RES", "CONTENT", "FILE"}));
    EXPECT_EQ(columnsOf(db, "CAT"), (QStringList{"NAME", "ALIAS"}));

    Statement index = db.prepare(QStringLiteral(
        "SELECT group_concat(name, ',') FROM pragma_index_info('RES') ORDER BY seqno"));
    ASSERT_TRUE(index.step());
    EXPECT_EQ(index.text(0), QStringLiteral("CAT,RES"));
    EXPECT_TRUE(db.hasIndex(QStringLiteral("FILE")));
}

TEST(StoreStartup, ConstraintsRefuseWhatTheFieldsDoNotAllow)
{
    TempStore store;
    store.open();
    Database& db = *StoreDatabase;
    // The character takes three bytes in UTF-8, so 255 of them are 765 bytes. That this title is
    // accepted shows the limit counts characters, not bytes.
    const QString long255(255, u'題');
    const QString long256(256, u'題');

    EXPECT_EQ(insertLog(db, QStringLiteral("free"), long255), SQLITE_OK);
    // Another category keeps the key (free, 1) out of play, so the length is the only rule broken
    // here.
    EXPECT_EQ(insertLog(db, QStringLiteral("other"), long256), SQLITE_CONSTRAINT_CHECK);
    // A null QString is bound as empty text, so the CHECK refuses it and not NOT NULL, which the
    // literal NULL below reaches.
    EXPECT_EQ(insertLog(db, QString(), QStringLiteral("x")), SQLITE_CONSTRAINT_CHECK);
    // The same key twice is refused: the pair is the primary key.
    EXPECT_EQ(insertLog(db, QStringLiteral("free"), QStringLiteral("x")),
              SQLITE_CONSTRAINT_PRIMARYKEY);

    try {
        // SQLite's printf repeats the character as often as the precision says, here 256 times,
        // one past the limit.
        db.exec("INSERT INTO LOG (CAT, LNO, TITLE) VALUES ('a', 2, printf('%.256c', 'x'))");
        FAIL() << "an over-long title was stored";
    } catch (const StoreFailure& failure) {
        EXPECT_TRUE(failure.description().contains(QStringLiteral("LOG.TITLE")));
        EXPECT_TRUE(failure.description().contains(QStringLiteral("長すぎます")));
    }
    try {
        db.exec("INSERT INTO CAT (NAME) VALUES ('')");
        FAIL() << "an empty category name was stored";
    } catch (const StoreFailure& failure) {
        EXPECT_TRUE(failure.description().contains(QStringLiteral("長さ 0")));
    }
    try {
        db.exec("INSERT INTO LOG (CAT, LNO) VALUES (NULL, 3)");
        FAIL() << "a Null category was stored";
    } catch (const StoreFailure& failure) {
        EXPECT_EQ(failure.number(), SQLITE_CONSTRAINT_NOTNULL);
    }
    try {
        // 2147483648 is 2^31, one more than a signed 32-bit number holds. SQLite's own integers
        // have 64 bits, so without the CHECK it would be stored.
        db.exec("INSERT INTO LOG (CAT, LNO) VALUES ('a', 2147483648)");
        FAIL() << "a number beyond 32 bits was stored";
    } catch (const StoreFailure& failure) {
        EXPECT_EQ(failure.number(), SQLITE_CONSTRAINT_CHECK);
    }
}

TEST(StoreStartup, OlderStoreWithoutCategoryTableGetsItAndKeepsRows)
{
    TempStore store;
    {
        ASSERT_TRUE(CreateStore(store.storePath()));
        auto db = Database::open(store.storePath());
        EXPECT_FALSE(db->hasTable(QStringLiteral("CAT")));
        db->exec("INSERT INTO LOG (CAT, LNO, TITLE) VALUES ('free', 1, 'kept')");
        db->exec("DROP INDEX FILE"); // stores of earlier versions had no such index
    }
    ASSERT_TRUE(StartStore(store.storePath()));
    EXPECT_TRUE(StoreDatabase->hasTable(QStringLiteral("CAT")));
    EXPECT_TRUE(StoreDatabase->hasIndex(QStringLiteral("FILE")));
    Statement row = StoreDatabase->prepare(QStringLiteral("SELECT TITLE FROM LOG"));
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), QStringLiteral("kept"));
}

TEST(StoreStartup, StoreCutShortBeforeLogGetsLog)
{
    // A creation cut short leaves an empty database file, or one with CAT
    // only; neither is another program's database.
    for (const bool withCategories : {false, true}) {
        SCOPED_TRACE(withCategories ? "CAT only" : "empty file");
        TempStore store;
        store.writeFile(QStringLiteral("HMR.mdb"), QByteArray());
        if (withCategories) {
            auto db = Database::open(store.storePath());
            CreateCategoryTable(*db);
            db->exec("INSERT INTO CAT (NAME, ALIAS) VALUES ('free', '雑談')");
        }
        ASSERT_TRUE(StartStore(store.storePath()));
        EXPECT_TRUE(StoreDatabase->hasTable(QStringLiteral("LOG")));
        EXPECT_TRUE(StoreDatabase->hasTable(QStringLiteral("CAT")));
        StoreDatabase->exec("INSERT INTO LOG (CAT, LNO) VALUES ('free', 1)");
        Statement aliases = StoreDatabase->prepare(QStringLiteral("SELECT count(*) FROM CAT"));
        ASSERT_TRUE(aliases.step());
        EXPECT_EQ(aliases.int64(0), withCategories ? 1 : 0);
        ReleaseStoreHandles();
    }
}

TEST(StoreStartup, FileThatIsNoStoreShowsEngineErrorAndLeavesFileAlone)
{
    TempStore store;
    const QByteArray garbage(8192, '\x5a');
    store.writeFile(QStringLiteral("HMR.mdb"), garbage);
    const StoreStart start = StartStore(store.storePath());
    EXPECT_EQ(start.status, StoreStart::Status::Failed);
    EXPECT_FALSE(StoreHandlesOpen());
    EXPECT_EQ(start.error.number, SQLITE_NOTADB);
    EXPECT_TRUE(start.error.description.contains(QStringLiteral("形式")));
    QFile file(store.storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
}

TEST(StoreStartup, CreationThatFailsEndsSilently)
{
    TempStore store;
    // A folder where the store file should be: nothing can be created there.
    const QString path = store.path(QStringLiteral("HMR.mdb"));
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_EQ(StartStore(path).status, StoreStart::Status::NotCreated);
}

TEST(StoreStartup, JapaneseCollationOrdersKanaBeforeKanjiAndBreaksTiesExactly)
{
    TempStore store;
    store.open();
    Database& db = *StoreDatabase;
    // With LNO 1 in every row, only CAT keeps the keys apart. The insert works because the key
    // tells かな from カナ and abc from ABC.
    db.exec("INSERT INTO LOG (CAT, LNO) VALUES ('漢字', 1), ('かな', 1), ('カナ', 1), ('abc', 1),"
            " ('ABC', 1)");
    // The collation is named for the sort only; grouping still uses the column's own comparison,
    // so texts that differ only in case or kana stay separate rows.
    Statement query = db.prepare(
        QStringLiteral("SELECT CAT FROM LOG GROUP BY CAT ORDER BY CAT COLLATE JAPANESE"));
    QStringList order;
    while (query.step())
        order << query.text(0);
    ASSERT_EQ(order.size(), 5); // binary keys: nothing merged
    EXPECT_LT(order.indexOf(QStringLiteral("abc")), order.indexOf(QStringLiteral("かな")));
    EXPECT_LT(order.indexOf(QStringLiteral("かな")), order.indexOf(QStringLiteral("漢字")));
    EXPECT_LT(order.indexOf(QStringLiteral("カナ")), order.indexOf(QStringLiteral("漢字")));
}
