#pragma once

#include "store/Statement.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

struct sqlite3;

namespace hmr {

// The open store: one SQLite connection with the program's collation and
// pattern matching registered, and a cache of statements prepared once.
// Every failure throws StoreFailure.
//
// The connection runs without the engine's own locking, so it serves one
// thread at a time: the thread that holds it, the one that opened it until
// another takes it over (takeOver). Debug builds assert that every use comes
// from the holder; only interrupt() may be called from anywhere.
class Database
{
public:
    enum class OpenMode
    {
        Existing,        // the file must exist; opened for reading and writing
        CreateIfMissing, // a new, empty store file is made when none is there
        ReadOnly         // the file must exist; every write fails
    };

    // Opens the store at path (a local path, PathBytes.h) and reads its
    // schema, so that a file that is no store fails here and not at the
    // first query, and so does a store whose schema would run SQL the
    // program did not write (RefuseForeignSchema). The connection is in
    // defensive mode and does not trust the schema. A failure names the
    // file at the head of its detail.
    static std::unique_ptr<Database> open(const QString& path, OpenMode mode = OpenMode::Existing);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A statement prepared on first use and kept for the life of the
    // connection, held for one use: reset again when the guard goes.
    CachedStatement cachedStatement(const char* sql);
    // The same statement without the guard; it comes back reset, with no
    // bindings, and the caller resets it when done (see ResetOnExit).
    Statement& cached(const char* sql);
    // A statement of its own, for texts that vary.
    Statement prepare(const QString& sql);
    // Runs one or more statements that return no rows.
    void exec(const char* sql);

    bool hasTable(const QString& name);
    bool hasIndex(const QString& name);
    // True when the store was opened read-only: every write fails.
    bool isReadOnly() const;

    // The rows the last INSERT, UPDATE or DELETE that ran to its end
    // changed, not counting those of triggers.
    std::int64_t changes() const;
    // The most bytes a text or blob value may hold on this connection, and
    // a smaller bound for it (tests use one to reach the bound quickly).
    int lengthLimit() const;
    void setLengthLimit(int bytes);
    // Makes the statement running on the connection fail at its next step
    // (EngineError::Interrupt); safe to call from a watcher.
    void interrupt();

    // What a statement watcher hears: a statement starting (a trigger's
    // statements too, their text a comment) or handing out a row.
    enum class StatementEvent
    {
        Started,
        Row
    };
    using StatementWatcher = std::function<void(StatementEvent, const char* sql)>;
    // Calls watcher for every statement the connection starts and every row
    // it hands out, until another watcher, or none (an empty one), is set.
    // For tests and measurements; the store itself watches nothing.
    void watchStatements(StatementWatcher watcher);

    // The calling thread holds the connection from now on. Work handed to
    // another thread takes it over there, and the thread that handed it
    // takes it back when the work has ended.
    void takeOver();
    bool heldByThisThread() const;

    const QString& path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // The name of the Japanese collation on every store connection.
    static constexpr const char* JapaneseCollation = "JAPANESE";

private:
    Database(sqlite3* db, QString path);
    bool hasSchemaEntry(const char* type, const QString& name);
    void assertHeld() const;
    static int traced(unsigned type, void* context, void* statement, void* sql);
    static int waitForLock(void* context, int attempt);

    sqlite3* m_db;
    QString m_path;
    std::unordered_map<std::string, std::unique_ptr<Statement>> m_cache;
    StatementWatcher m_watcher;
    std::chrono::steady_clock::time_point m_waitStarted;
    std::atomic<std::thread::id> m_holder;
};

} // namespace hmr
