#include "store/Statement.h"

#include "store/StoreError.h"

#include <limits>
#include <sqlite3.h>
#include <utility>

namespace hmr {

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    // The persistent flag tells SQLite that the statement will be kept and reused. The null tail
    // argument means that text after the first statement in sql is ignored.
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        throwSqlite(rc, db);
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr))
{}

Statement& Statement::operator=(Statement&& other) noexcept
{
    // Without this test a self-move would finalize the statement and then keep nothing.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

Statement& Statement::bind(int index, const QString& value)
{
    // This buffer dies on return, so SQLITE_TRANSIENT makes SQLite take its own copy.
    const QByteArray utf8 = value.toUtf8();
    // An empty QString still binds empty text, never Null.
    const int rc = sqlite3_bind_text64(m_stmt, index, utf8.constData() ? utf8.constData() : "",
                                       sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        throwSqlite(rc, m_db);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        throwSqlite(rc, m_db);
    return *this;
}

Statement& Statement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK)
        throwSqlite(rc, m_db);
    return *this;
}

Statement& Statement::bindView(int index, QStringView text)
{
    // The length is in bytes, not characters: 3 UTF-16 units give 6. A null pointer would bind
    // Null, hence the empty literal.
    const int rc =
        sqlite3_bind_text16(m_stmt, index, text.isNull() ? u"" : text.utf16(),
                            int(text.size() * qsizetype(sizeof(char16_t))), SQLITE_STATIC);
    if (rc != SQLITE_OK)
        throwSqlite(rc, m_db);
    return *this;
}

Statement& Statement::bindView(int index, std::string_view utf8)
{
    const int rc = sqlite3_bind_text64(m_stmt, index, utf8.data() ? utf8.data() : "",
                                       sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        throwSqlite(rc, m_db);
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The error is read before the reset, while the connection still describes the failed step.
    // The reset then ends the statement's read before the throw.
    const StoreError error = ErrorFromSqlite(rc, m_db);
    sqlite3_reset(m_stmt);
    throw StoreFailure(error);
}

void Statement::run()
{
    while (step()) {
    }
}

bool Statement::runUpsert()
{
    // A new row id is one more than the largest, or 1, or a free positive
    // one once the largest is taken: never the smallest 64-bit number.
    constexpr sqlite3_int64 NoRowAdded = std::numeric_limits<sqlite3_int64>::min();
    sqlite3_set_last_insert_rowid(m_db, NoRowAdded);
    run();
    return sqlite3_last_insert_rowid(m_db) != NoRowAdded;
}

void Statement::reset()
{
    // sqlite3_reset alone keeps the bindings; clearing them drops pointers given to bindView, and
    // parameters not bound again read as Null.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString Statement::text(int column) const
{
    // The text is fetched before its size, because fetching may convert the value and the byte
    // count must be that of the converted form.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    const int bytes = sqlite3_column_bytes(m_stmt, column);
    return data ? QString::fromUtf8(data, bytes) : QString();
}

std::string_view Statement::utf8View(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return data ? std::string_view(data, std::size_t(sqlite3_column_bytes(m_stmt, column)))
                : std::string_view();
}

QStringView Statement::utf16View(int column) const
{
    // SQLite counts bytes here too, so 6 bytes make a view of 3 units.
    const auto* data = static_cast<const char16_t*>(sqlite3_column_text16(m_stmt, column));
    return data ? QStringView(data, sqlite3_column_bytes16(m_stmt, column) / 2) : QStringView();
}

std::int64_t Statement::int64(int column) const
{
    // Null reads as 0, so a caller that must tell them apart asks isNull first.
    return sqlite3_column_int64(m_stmt, column);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    const char* name = sqlite3_column_name(m_stmt, column);
    return name ? QString::fromUtf8(name) : QString();
}

} // namespace hmr
