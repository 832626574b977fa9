#include "store/Database.h"

#include "store/JapaneseCollation.h"
#include "store/LikeFunction.h"
#include "store/StoreError.h"

#include <sqlite3.h>

namespace hmr {
namespace {

// Far above any real message, so that a runaway file fails cleanly instead of
// exhausting memory.
constexpr int MaxValueBytes = 256 * 1024 * 1024;
constexpr int BusyTimeoutMs = 2000;

} // namespace

std::unique_ptr<Database> Database::open(const QString& path, OpenMode mode)
{
    // SQLite counts every allocation under one lock of the whole process
    // unless told otherwise before its first use. The program never reads
    // the counts, and the parallel reads of an extraction would all wait on
    // that lock. Too late (SQLite already in use) changes nothing.
    static const bool uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(uncounted);

    int flags = SQLITE_OPEN_NOMUTEX;
    flags |= mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (mode == OpenMode::CreateIfMissing)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const QByteArray utf8 = path.toUtf8();
    const int rc = sqlite3_open_v2(utf8.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const StoreError error = errorFromSqlite(rc, db);
        sqlite3_close_v2(db);
        throw StoreFailure(error);
    }
    std::unique_ptr<Database> database(new Database(db, path));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, MaxValueBytes);
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    registerJapaneseCollation(db, JapaneseCollation);
    registerLikeMatcher(db);
    // Reading the schema makes a damaged file or one that is not a database
    // fail now.
    database->exec("SELECT count(*) FROM sqlite_master");
    return database;
}

Database::Database(sqlite3* db, QString path) : m_db(db), m_path(std::move(path)) {}

Database::~Database()
{
    m_cache.clear();
    sqlite3_close_v2(m_db);
}

Statement& Database::cached(const char* sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end())
        it = m_cache.emplace(sql, std::make_unique<Statement>(m_db, QString::fromUtf8(sql))).first;
    it->second->reset();
    return *it->second;
}

Statement Database::prepare(const QString& sql)
{
    return Statement(m_db, sql);
}

void Database::exec(const char* sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK)
        throwSqlite(rc, m_db);
}

bool Database::hasSchemaEntry(const char* type, const QString& name)
{
    Statement& query = cached("SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2");
    ResetOnExit done(query);
    query.bind(1, QString::fromLatin1(type)).bind(2, name);
    return query.step();
}

bool Database::hasTable(const QString& name)
{
    return hasSchemaEntry("table", name);
}

bool Database::hasIndex(const QString& name)
{
    return hasSchemaEntry("index", name);
}

bool Database::isReadOnly() const
{
    return sqlite3_db_readonly(m_db, "main") == 1;
}

} // namespace hmr
