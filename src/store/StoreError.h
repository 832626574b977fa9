#pragma once

#include <QString>
#include <exception>
#include <utility>

struct sqlite3;

namespace hmr {

// A failure of the store or of an operation on it: a number (SQLite's extended
// result code, or one of the program's own numbers below), the Japanese text
// shown to the user and the engine's own text behind it (empty for the
// program's own failures), shown apart as the box's detail. A store file
// that cannot be opened is named at the head of the detail, so that the
// person knows which file to move away.
struct StoreError
{
    StoreError() = default;
    StoreError(int number_, QString description_, QString detail_ = {})
        : number(number_), description(std::move(description_)), detail(std::move(detail_))
    {}

    int number = 0;
    QString description;
    QString detail;
};

// The program's own error numbers, for failures that do not come from SQLite.
namespace ErrorNumber {
constexpr int Aborted = -1;      // the user's Cancel during an import
constexpr int Overflow = 6;      // a number outside the 32-bit range
constexpr int TypeMismatch = 13; // a text that does not read as a number
constexpr int TooLong = 18;      // a line or message longer than the store holds
constexpr int FileNotFound = 53; // a past-log file that is not there
constexpr int FileIo = 57;       // a past-log file that cannot be read
constexpr int PermissionDenied = 70;
constexpr int PathNotFile = 75; // a path that names a directory or the like
// A store whose schema holds what would run SQL the program did not write: a
// trigger or view it does not make, or a definition calling a function that
// the store's schema may not call. Its low byte is no engine result code.
constexpr int ForeignSchema = 3033;
// A database that holds tables, but neither LOG nor CAT: another program's.
constexpr int NotAStore = 3049;
} // namespace ErrorNumber

// The engine's numbers for the failures the program tells apart (SQLite's
// result codes; StoreError.cpp checks that they match). An extended number
// carries its primary one in its low byte.
namespace EngineError {
constexpr int Error = 1;
constexpr int Busy = 5;
constexpr int NoMemory = 7;
constexpr int ReadOnly = 8;
constexpr int Interrupt = 9;
constexpr int Corrupt = 11;
constexpr int Full = 13;
constexpr int CantOpen = 14;
constexpr int Misuse = 21;
constexpr int TooBig = 18;
constexpr int NotADatabase = 26;
constexpr int ConstraintCheck = 19 | (1 << 8);

constexpr int PrimaryOf(int number)
{
    return number & 0xff;
}
} // namespace EngineError

// Thrown by the store's classes; operations catch it at their boundary, show
// it and undo their work.
class StoreFailure : public std::exception
{
public:
    explicit StoreFailure(StoreError error) : m_error(std::move(error)) {}
    StoreFailure(int number, QString description) : m_error{number, std::move(description)} {}

    const StoreError& error() const noexcept { return m_error; }
    int number() const noexcept { return m_error.number; }
    const QString& description() const noexcept { return m_error.description; }
    const QString& detail() const noexcept { return m_error.detail; }
    const char* what() const noexcept override { return "store failure"; }

private:
    StoreError m_error;
};

// The error of the last failed call on db (or of rc alone when db is null),
// with a Japanese description for the failures the program foresees.
StoreError ErrorFromSqlite(int rc, sqlite3* db);

// The error the engine gives when the schema's rule named constraint
// (TABLE_FIELD_RULE) refuses a value, for a rule checked before the value
// reaches the engine.
StoreError ErrorOfFailedRule(const char* constraint);

// Whether an error number says that another connection holds the store, so
// that the same work may succeed when tried again later.
bool IsLockedByAnother(int number);

// The error with the store file at path (a local path) named at the head of
// its detail, before the engine's text.
StoreError NamingStoreFile(StoreError error, const QString& path);

// Throws the failure ErrorFromSqlite describes.
[[noreturn]] void throwSqlite(int rc, sqlite3* db);

} // namespace hmr
