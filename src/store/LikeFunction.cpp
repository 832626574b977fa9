#include "store/LikeFunction.h"

#include "store/StoreError.h"
#include "text/LikePattern.h"

#include <memory>
#include <new>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace hmr {
namespace {

struct CompiledLike
{
    explicit CompiledLike(std::string_view pattern) : pattern(pattern) {}
    LikePattern pattern;
    std::string buffer; // scratch for folding each row's text
};

void destroyCompiled(void* p)
{
    delete static_cast<CompiledLike*>(p);
}

std::string_view textOf(sqlite3_value* value)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const int length = sqlite3_value_bytes(value);
    return bytes ? std::string_view(bytes, std::size_t(length)) : std::string_view();
}

void likeFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc != 2) {
        sqlite3_result_error(context, "LIKE ... ESCAPE is not supported; use [*], [?], [#], [[]",
                             -1);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return; // the result stays Null
    try {
        // The pattern is compiled once per statement and kept beside it for
        // as long as the argument stays the same.
        auto* compiled = static_cast<CompiledLike*>(sqlite3_get_auxdata(context, 0));
        std::unique_ptr<CompiledLike> fresh;
        if (!compiled) {
            fresh = std::make_unique<CompiledLike>(textOf(argv[0]));
            compiled = fresh.get();
        }
        const bool found = compiled->pattern.matches(textOf(argv[1]), compiled->buffer);
        sqlite3_result_int(context, found ? 1 : 0);
        // SQLite may free it at once, so it is handed over only after use.
        if (fresh)
            sqlite3_set_auxdata(context, 0, fresh.release(), destroyCompiled);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

} // namespace

void RegisterLikeMatcher(sqlite3* db)
{
    // Deterministic: the same pattern and text always match alike. Direct
    // only: nothing of the program's schema calls it, and a store's own
    // triggers, views and definitions must not (Database::open).
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
    for (const int arguments : {2, 3}) {
        const int rc = sqlite3_create_function_v2(db, "like", arguments, flags, nullptr,
                                                  likeFunction, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throwSqlite(rc, db);
    }
}

} // namespace hmr
