#include "store/LikeFunction.h"

#include "store/StoreError.h"
#include "text/LikeAnyPattern.h"
#include "text/LikePattern.h"

#include <memory>
#include <new>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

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

// The patterns of one call of like_any compiled together, with the texts
// they were compiled from: kept beside the statement, they are used again
// only while every pattern of the call is the same.
struct CompiledAny
{
    CompiledAny(std::vector<std::optional<std::string>> sources,
                const std::vector<std::string_view>& patterns)
        : sources(std::move(sources)), patterns(patterns)
    {}
    std::vector<std::optional<std::string>> sources; // nothing for a Null
    LikeAnyPattern patterns;                         // the patterns that are not Null
    bool anyNull = false;
    std::string buffer;
};

void destroyCompiledAny(void* p)
{
    delete static_cast<CompiledAny*>(p);
}

std::optional<std::string_view> patternOf(sqlite3_value* value)
{
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return std::nullopt;
    return textOf(value);
}

bool sameSources(const CompiledAny& compiled, int argc, sqlite3_value** argv)
{
    if (compiled.sources.size() != std::size_t(argc - 1))
        return false;
    for (int i = 1; i < argc; ++i) {
        const std::optional<std::string>& source = compiled.sources[std::size_t(i - 1)];
        const std::optional<std::string_view> pattern = patternOf(argv[i]);
        if (source.has_value() != pattern.has_value() || (pattern && *pattern != *source))
            return false;
    }
    return true;
}

std::unique_ptr<CompiledAny> compileAny(int argc, sqlite3_value** argv)
{
    std::vector<std::optional<std::string>> sources;
    std::vector<std::string_view> patterns;
    bool anyNull = false;
    for (int i = 1; i < argc; ++i) {
        const std::optional<std::string_view> pattern = patternOf(argv[i]);
        anyNull = anyNull || !pattern;
        sources.push_back(pattern ? std::optional<std::string>(*pattern) : std::nullopt);
        if (pattern)
            patterns.push_back(*pattern);
    }
    auto compiled = std::make_unique<CompiledAny>(std::move(sources), patterns);
    compiled->anyNull = anyNull;
    return compiled;
}

void likeAnyFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc < 2) {
        sqlite3_result_error(context, "like_any needs a text and one pattern or more", -1);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return; // the result stays Null
    try {
        // Kept on the first pattern, and checked against all of them.
        auto* compiled = static_cast<CompiledAny*>(sqlite3_get_auxdata(context, 1));
        std::unique_ptr<CompiledAny> fresh;
        if (!compiled || !sameSources(*compiled, argc, argv)) {
            fresh = compileAny(argc, argv);
            compiled = fresh.get();
        }
        if (compiled->patterns.matches(textOf(argv[0]), compiled->buffer))
            sqlite3_result_int(context, 1);
        else if (!compiled->anyNull)
            sqlite3_result_int(context, 0);
        if (fresh)
            sqlite3_set_auxdata(context, 1, fresh.release(), destroyCompiledAny);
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
    const int rc = sqlite3_create_function_v2(db, "like_any", -1, flags, nullptr, likeAnyFunction,
                                              nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwSqlite(rc, db);
}

} // namespace hmr
