#include "store/Database.h"

#include "store/ForeignSchema.h"
#include "store/JapaneseCollation.h"
#include "store/LikeFunction.h"
#include "store/PathBytes.h"
#include "store/StoreError.h"

#include <sqlite3.h>
#include <thread>

namespace hmr {
namespace {

// Far above any real message, so that a runaway file fails cleanly instead of
// exhausting memory.
constexpr int MaxValueBytes = 256 * 1024 * 1024;
// How long a statement waits for another connection's lock on the store
// before it fails with the locked error: long enough for another program's
// import of a file, an index step or the compaction of a store of a few
// hundred thousand messages.
constexpr auto BusyTimeout = std::chrono::milliseconds(5000);

void setOption(sqlite3* db, int option, int on)
{
    int now = -1;
    const int rc = sqlite3_db_config(db, option, on, &now);
    if (rc != SQLITE_OK)
        throwSqlite(rc, db);
    if (now != on) // an engine built without the option
        throw StoreFailure(ErrorFromSqlite(SQLITE_MISUSE, nullptr));
}

// A store from someone else must not run SQL of its own: defensive mode
// keeps statements from writing the schema or the index's shadow tables
// directly, and with the schema untrusted, its triggers, views, checks,
// defaults, generated columns and index expressions may call only the
// functions marked harmless (the program's like() is not one of them).
void distrustSchema(sqlite3* db)
{
    setOption(db, SQLITE_DBCONFIG_DEFENSIVE, 1);
    setOption(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0);
}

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
    // The path's own bytes, which need not be UTF-8 (PathBytes.h).
    const QByteArray bytes = LocalPathBytes(path);
    const int rc = sqlite3_open_v2(bytes.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const StoreError error = ErrorFromSqlite(rc, db);
        sqlite3_close_v2(db);
        throw StoreFailure(NamingStoreFile(error, path));
    }
    std::unique_ptr<Database> database(new Database(db, path));
    try {
        sqlite3_extended_result_codes(db, 1);
        distrustSchema(db);
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, MaxValueBytes);
        sqlite3_busy_handler(db, &Database::waitForLock, database.get());
        RegisterJapaneseCollation(db, JapaneseCollation);
        RegisterLikeMatcher(db);
        // Reading the schema makes a damaged file, one that is not a
        // database, or one whose schema would run SQL of its own fail now,
        // before anything is written to it.
        RefuseForeignSchema(*database);
    } catch (const StoreFailure& failure) {
        throw StoreFailure(NamingStoreFile(failure.error(), path));
    }
    return database;
}

Database::Database(sqlite3* db, QString path)
    : m_db(db), m_path(std::move(path)), m_holder(std::this_thread::get_id())
{}

Database::~Database()
{
    assertHeld();
    m_cache.clear();
    sqlite3_close_v2(m_db);
}

void Database::takeOver()
{
    m_holder.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool Database::heldByThisThread() const
{
    return m_holder.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void Database::assertHeld() const
{
    Q_ASSERT_X(heldByThisThread(), "Database",
               "the store connection is used on a thread that does not hold it");
}

Statement& Database::cached(const char* sql)
{
    assertHeld();
    auto it = m_cache.find(sql);
    if (it == m_cache.end())
        it = m_cache.emplace(sql, std::make_unique<Statement>(m_db, QString::fromUtf8(sql))).first;
    it->second->reset();
    return *it->second;
}

CachedStatement Database::cachedStatement(const char* sql)
{
    return CachedStatement(cached(sql));
}

Statement Database::prepare(const QString& sql)
{
    assertHeld();
    return Statement(m_db, sql);
}

void Database::exec(const char* sql)
{
    assertHeld();
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK)
        throwSqlite(rc, m_db);
}

bool Database::hasSchemaEntry(const char* type, const QString& name)
{
    CachedStatement query =
        cachedStatement("SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2");
    query->bind(1, QString::fromLatin1(type)).bind(2, name);
    return query->step();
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

std::int64_t Database::changes() const
{
    assertHeld();
    return sqlite3_changes64(m_db);
}

int Database::lengthLimit() const
{
    assertHeld();
    return sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, -1);
}

void Database::setLengthLimit(int bytes)
{
    assertHeld();
    sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, bytes);
}

void Database::interrupt()
{
    sqlite3_interrupt(m_db);
}

void Database::watchStatements(StatementWatcher watcher)
{
    assertHeld();
    m_watcher = std::move(watcher);
    if (m_watcher)
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, &Database::traced, this);
    else
        sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
}

// SQLite's own busy timeout sleeps longer and longer (up to 100 ms) between
// tries, while a writer that commits file after file frees the lock only for
// a moment between them: the waiting one would keep missing that moment and
// fail however long it waited. Trying every few milliseconds takes it.
int Database::waitForLock(void* context, int attempt)
{
    auto* self = static_cast<Database*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0)
        self->m_waitStarted = now;
    if (now - self->m_waitStarted >= BusyTimeout)
        return 0; // give up: the statement fails with SQLITE_BUSY
    std::this_thread::sleep_for(std::chrono::milliseconds(attempt < 50 ? 1 : 4));
    return 1;
}

int Database::traced(unsigned type, void* context, void* statement, void* sql)
{
    auto* self = static_cast<Database*>(context);
    if (type == SQLITE_TRACE_STMT)
        self->m_watcher(StatementEvent::Started, static_cast<const char*>(sql));
    else if (type == SQLITE_TRACE_ROW)
        self->m_watcher(StatementEvent::Row, sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    return 0;
}

} // namespace hmr
