#include "store/StoreSchema.h"

#include "store/Database.h"
#include "store/StoreError.h"
#include "store/Workspace.h"

namespace hmr {
namespace {

// The import's duplicate check and the deletion by file look rows up by
// FILE; without this index each would read the whole table.
constexpr const char* FileIndexSql = "CREATE INDEX IF NOT EXISTS FILE ON LOG (FILE);";

// Constraints are named TABLE_FIELD_RULE; StoreError turns the name back into
// a message about that field. Text fields hold at most 255 characters, long
// integers 32 bits; CAT and NAME refuse empty text; the keys admit no Null.
constexpr const char* LogTableSql =
    "CREATE TABLE LOG ("
    " CAT TEXT NOT NULL"
    "  CONSTRAINT LOG_CAT_LENGTH CHECK (length(CAT) <= 255)"
    "  CONSTRAINT LOG_CAT_EMPTY CHECK (CAT <> ''),"
    " LNO INTEGER NOT NULL"
    "  CONSTRAINT LOG_LNO_RANGE CHECK (LNO BETWEEN -2147483648 AND 2147483647),"
    " TITLE TEXT CONSTRAINT LOG_TITLE_LENGTH CHECK (length(TITLE) <= 255),"
    " HP TEXT CONSTRAINT LOG_HP_LENGTH CHECK (length(HP) <= 255),"
    " MAIL TEXT CONSTRAINT LOG_MAIL_LENGTH CHECK (length(MAIL) <= 255),"
    " USER TEXT CONSTRAINT LOG_USER_LENGTH CHECK (length(USER) <= 255),"
    " DATE TEXT,"
    " RES INTEGER CONSTRAINT LOG_RES_RANGE CHECK (RES BETWEEN -2147483648 AND 2147483647),"
    " CONTENT TEXT,"
    " FILE TEXT CONSTRAINT LOG_FILE_LENGTH CHECK (length(FILE) <= 255),"
    " PRIMARY KEY (CAT, LNO));"
    "CREATE INDEX RES ON LOG (CAT, RES);";

constexpr const char* CategoryTableSql =
    "CREATE TABLE CAT ("
    " NAME TEXT NOT NULL"
    "  CONSTRAINT CAT_NAME_LENGTH CHECK (length(NAME) <= 255)"
    "  CONSTRAINT CAT_NAME_EMPTY CHECK (NAME <> ''),"
    " ALIAS TEXT CONSTRAINT CAT_ALIAS_LENGTH CHECK (length(ALIAS) <= 255),"
    " PRIMARY KEY (NAME));";

bool holdsTables(Database& database)
{
    Statement tables = database.prepare(QStringLiteral(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name NOT GLOB 'sqlite_*'"));
    return tables.step();
}

} // namespace

void CreateLogTable(Database& database)
{
    database.exec(LogTableSql);
    database.exec(FileIndexSql);
}

void CreateCategoryTable(Database& database)
{
    database.exec(CategoryTableSql);
}

bool CreateStore(const QString& path)
{
    try {
        auto database = Database::open(path, Database::OpenMode::CreateIfMissing);
        Workspace workspace(*database);
        Transaction transaction(workspace);
        CreateLogTable(*database);
        transaction.commit();
        return true;
    } catch (const StoreFailure&) {
        return false;
    }
}

StoreResult<> EnsureCategoryTable(const QString& path, StoreAccess access)
{
    const bool writable = access == StoreAccess::ReadWrite;
    // Its failure is the engine's alone, with no file named.
    StoreResult<std::unique_ptr<Database>> opened = CatchStoreFailure([&] {
        return Database::open(path, writable ? Database::OpenMode::Existing
                                             : Database::OpenMode::ReadOnly);
    });
    if (!opened)
        return opened.error();
    const std::unique_ptr<Database> database = std::move(opened).value();
    try {
        const bool needsLog = !database->hasTable(QStringLiteral("LOG"));
        const bool needsCat = !database->hasTable(QStringLiteral("CAT"));
        // Tables, but neither of the store's: another program's database,
        // which is left as it is. An empty file is a creation cut short.
        if (needsLog && needsCat && holdsTables(*database))
            throw StoreFailure(StoreError(
                ErrorNumber::NotAStore,
                QStringLiteral("このデータベースには LOG テーブルも CAT テーブルもないため、"
                               "HMR のデータベースとして開けません。")));
        // The index only speeds lookups up: a store that cannot be written
        // is used without it.
        const bool needsFileIndex =
            writable && !needsLog && !database->hasIndex(QStringLiteral("FILE"));
        if (!needsLog && !needsCat && !needsFileIndex)
            return {};
        Workspace workspace(*database);
        Transaction transaction(workspace);
        if (needsLog)
            CreateLogTable(*database);
        if (needsCat)
            CreateCategoryTable(*database);
        if (needsFileIndex)
            database->exec(FileIndexSql);
        transaction.commit();
        return {};
    } catch (const StoreFailure& failure) {
        return NamingStoreFile(failure.error(), path);
    }
}

} // namespace hmr
