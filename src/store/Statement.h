#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <string_view>
#include <utility>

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
    // Text bound without a copy, for the hot paths: it must stay alive and
    // unchanged until the statement is reset or the parameter bound again.
    // An empty or null view binds empty text, never Null.
    Statement& bindView(int index, QStringView text);      // UTF-16
    Statement& bindView(int index, std::string_view utf8); // UTF-8

    // Steps once: true when a row is there to read, false when done.
    bool step();
    // Steps to the end, for statements that return no rows.
    void run();
    // Runs an INSERT ... ON CONFLICT DO UPDATE on a table with row ids: true
    // when it added a row, false when it updated the one there. An insert
    // sets the connection's last row id and an update leaves it, so it is
    // set first to a value no added row can have.
    bool runUpsert();
    // Ready to run again with new values; the bindings are cleared.
    void reset();

    bool isNull(int column) const;
    QString text(int column) const; // Null reads as empty text
    // The text of a column of the current row without a copy (Null reads as
    // empty). Valid until the next step or reset, or until the same column is
    // read in the other encoding.
    std::string_view utf8View(int column) const;
    QStringView utf16View(int column) const;
    std::int64_t int64(int column) const;
    int columnCount() const;
    // The name of a result column: its alias, else its field's name; null
    // when the engine has none to give (no such column, or out of memory).
    QString columnName(int column) const;

    sqlite3_stmt* handle() const { return m_stmt; }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// A statement of the connection's cache held for one use (see
// Database::cachedStatement): it comes reset, with no bindings, and is reset
// again when the guard goes, so that no read stays open on the connection and
// no binding outlives the values it points to, on the error path too.
class CachedStatement
{
public:
    explicit CachedStatement(Statement& statement) : m_statement(&statement) {}
    ~CachedStatement()
    {
        if (m_statement)
            m_statement->reset();
    }
    CachedStatement(CachedStatement&& other) noexcept
        : m_statement(std::exchange(other.m_statement, nullptr))
    {}
    CachedStatement& operator=(CachedStatement&&) = delete;
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;

    Statement* operator->() const { return m_statement; }
    Statement& operator*() const { return *m_statement; }

private:
    Statement* m_statement;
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
