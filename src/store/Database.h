#pragma once

#include "store/Statement.h"

#include <QString>
#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;

namespace hmr {

// The open store: one SQLite connection with the program's collation and
// pattern matching registered, and a cache of statements prepared once.
// Every failure throws StoreFailure.
class Database
{
public:
    enum class OpenMode
    {
        Existing,        // the file must exist; opened for reading and writing
        CreateIfMissing, // a new, empty store file is made when none is there
        ReadOnly         // the file must exist; every write fails
    };

    // Opens the store at path and reads its schema, so that a file that is no
    // store fails here and not at the first query.
    static std::unique_ptr<Database> open(const QString& path, OpenMode mode = OpenMode::Existing);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A statement prepared on first use and kept for the life of the
    // connection; it comes back reset, with no bindings.
    Statement& cached(const char* sql);
    // A statement of its own, for texts that vary.
    Statement prepare(const QString& sql);
    // Runs one or more statements that return no rows.
    void exec(const char* sql);

    bool hasTable(const QString& name);
    bool hasIndex(const QString& name);
    // True when the store was opened read-only: every write fails.
    bool isReadOnly() const;

    const QString& path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // The name of the Japanese collation on every store connection.
    static constexpr const char* JapaneseCollation = "JAPANESE";

private:
    Database(sqlite3* db, QString path);
    bool hasSchemaEntry(const char* type, const QString& name);

    sqlite3* m_db;
    QString m_path;
    std::unordered_map<std::string, std::unique_ptr<Statement>> m_cache;
};

} // namespace hmr
