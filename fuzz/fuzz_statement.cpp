// Builds the extraction statement for an arbitrary condition and runs it on a
// small store: the statement either runs or the store refuses it with a
// StoreFailure; nothing else may happen. Every statement is one that can be
// read in parts, and the trigram index accepts the query made of it.

#include "browse/ExtractionCondition.h"
#include "forms/ExtractionStatement.h"
#include "store/Database.h"
#include "store/Statement.h"
#include "store/StoreError.h"
#include "store/StoreSchema.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

hmr::Database& store()
{
    static const std::unique_ptr<hmr::Database> database = [] {
        auto db = hmr::Database::open(QStringLiteral(":memory:"),
                                      hmr::Database::OpenMode::CreateIfMissing);
        hmr::CreateLogTable(*db);
        db->exec(
            "INSERT INTO LOG VALUES"
            " ('free', 1, 'Hello', '', '', 'a', '2001-02-03 04:05:06', 0, 'abc''def', 'f.txt'),"
            " ('free', 2, 'ＡＢＣ ｶﾅ', '', '', 'b', '2001-02-03 04:05:06', 1, '*?#[]', 'f.txt'),"
            " ('mc', 3, '', NULL, NULL, NULL, '1899-12-30 00:00:00', 0, NULL, 'm.txt')");
        return db;
    }();
    return *database;
}

// A trigram table like the store's, empty: only the query's syntax counts.
hmr::Database& trigramTable()
{
    static const std::unique_ptr<hmr::Database> database = [] {
        auto db = hmr::Database::open(QStringLiteral(":memory:"),
                                      hmr::Database::OpenMode::CreateIfMissing);
        db->exec("CREATE VIRTUAL TABLE T USING fts5(BODY, content = '', detail = 'none',"
                 " tokenize = 'trigram case_sensitive 1')");
        return db;
    }();
    return *database;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const hmr::ExtractionField field =
        data[0] & 1 ? hmr::ExtractionField::Content : hmr::ExtractionField::Title;
    const QString condition =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString sql = hmr::BuildExtractionStatement(condition, field);
    if (sql.isEmpty()) {
        if (!hmr::IsEmptyCondition(condition)) {
            std::fprintf(stderr, "fuzz_statement: no statement for a condition\n");
            std::abort();
        }
        return 0;
    }
    const std::optional<QString> rowwise = hmr::RowwiseCondition(sql);
    if (!rowwise) {
        std::fprintf(stderr, "fuzz_statement: a statement that cannot be read in parts\n");
        std::abort();
    }
    if (const std::optional<QString> query = hmr::ContentTrigramQuery(*rowwise)) {
        try {
            hmr::Statement match =
                trigramTable().prepare(QStringLiteral("SELECT rowid FROM T WHERE T MATCH ?1"));
            match.bind(1, *query);
            match.step();
        } catch (const hmr::StoreFailure& failure) {
            std::fprintf(stderr, "fuzz_statement: the index refuses %s: %s\n", qPrintable(*query),
                         qPrintable(failure.description()));
            std::abort();
        }
    }
    try {
        hmr::Statement statement = store().prepare(sql);
        int rows = 0;
        while (statement.step()) {
            if (++rows > 3) {
                std::fprintf(stderr, "fuzz_statement: more rows than the store holds\n");
                std::abort();
            }
        }
    } catch (const hmr::StoreFailure&) {
        // refused by the store: an unbalanced or misplaced operator
    }
    return 0;
}
