#pragma once

#include <QString>
#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

namespace hmr {

// One prepared statement; finalized when the object goes. Every call that
// fails throws StoreFailure. Values from outside always enter as bound
// parameters (indexes from 1).
class Statement
{
public:
    Statement() = default;
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const QString& value);
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, std::int64_t{value}); }
    Statement& bindNull(int index);

    // Steps once: true when a row is there to read, false when done.
    bool step();
    // Steps to the end, for statements that return no rows.
    void run();
    // Ready to run again with new values; the bindings are cleared.
    void reset();

    bool isNull(int column) const;
    QString text(int column) const; // Null reads as empty text
    std::int64_t int64(int column) const;
    int columnCount() const;

    sqlite3_stmt* handle() const { return m_stmt; }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// Leaves a cached statement reset when it goes, so that no read stays open on
// the connection once the caller is done with it, on the error path too.
class ResetOnExit
{
public:
    explicit ResetOnExit(Statement& statement) : m_statement(statement) {}
    ~ResetOnExit() { m_statement.reset(); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    Statement& m_statement;
};

} // namespace hmr
