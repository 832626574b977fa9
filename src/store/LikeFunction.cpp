#include "store/LikeFunction.h"

#include "store/StoreError.h"
#include "text/LikeAnyPattern.h"
#include "text/LikePattern.h"

#include <algorithm>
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
    explicit CompiledLike(std::string_view pattern) : source(pattern), pattern(pattern) {}
    std::string source;
    LikePattern pattern;
    std::string buffer; // scratch for folding each row's text
};

// The patterns of one call of like_any compiled together, with the texts
// they were compiled from: used again only while every pattern of the call
// is the same.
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

// The patterns a connection compiled last. SQLite keeps a compiled pattern
// beside its statement only until the statement is reset, and a parted read
// runs one statement many times over: each run takes the pattern from here
// rather than compiling it again. A connection runs one statement at a time,
// on one thread at a time, so the cache needs no lock; a call that uses a
// pattern holds its own reference to it.
struct PatternCache
{
    static constexpr std::size_t Kept = 8;

    template <class Compiled, class Same>
    std::shared_ptr<Compiled> find(std::vector<std::shared_ptr<Compiled>>& kept, const Same& same)
    {
        const auto found = std::find_if(
            kept.begin(), kept.end(), [&](const std::shared_ptr<Compiled>& c) { return same(*c); });
        return found == kept.end() ? nullptr : *found;
    }
    template <class Compiled>
    void keep(std::vector<std::shared_ptr<Compiled>>& kept, std::shared_ptr<Compiled> compiled)
    {
        if (kept.size() >= Kept)
            kept.erase(kept.begin());
        kept.push_back(std::move(compiled));
    }

    std::vector<std::shared_ptr<CompiledLike>> likes;
    std::vector<std::shared_ptr<CompiledAny>> anys;
};

void destroyCache(void* p)
{
    delete static_cast<PatternCache*>(p);
}

// What SQLite keeps beside a statement: a reference to the cache's pattern.
template <class Compiled> void destroyHeld(void* p)
{
    delete static_cast<std::shared_ptr<Compiled>*>(p);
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
        // The pattern is compiled once per connection and kept beside the
        // statement for as long as the argument stays the same.
        auto* held = static_cast<std::shared_ptr<CompiledLike>*>(sqlite3_get_auxdata(context, 0));
        std::shared_ptr<CompiledLike> compiled = held ? *held : nullptr;
        if (!compiled) {
            auto& cache = *static_cast<PatternCache*>(sqlite3_user_data(context));
            const std::string_view source = textOf(argv[0]);
            compiled =
                cache.find(cache.likes, [&](const CompiledLike& c) { return c.source == source; });
            if (!compiled) {
                compiled = std::make_shared<CompiledLike>(source);
                cache.keep(cache.likes, compiled);
            }
        }
        const bool found = compiled->pattern.matches(textOf(argv[1]), compiled->buffer);
        sqlite3_result_int(context, found ? 1 : 0);
        // SQLite may free it at once, so it is handed over only after use.
        if (!held)
            sqlite3_set_auxdata(context, 0, new std::shared_ptr<CompiledLike>(std::move(compiled)),
                                destroyHeld<CompiledLike>);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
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

std::shared_ptr<CompiledAny> compileAny(int argc, sqlite3_value** argv)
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
    auto compiled = std::make_shared<CompiledAny>(std::move(sources), patterns);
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
        auto* held = static_cast<std::shared_ptr<CompiledAny>*>(sqlite3_get_auxdata(context, 1));
        std::shared_ptr<CompiledAny> compiled =
            held && sameSources(**held, argc, argv) ? *held : nullptr;
        const bool keep = !compiled;
        if (!compiled) {
            auto& cache = *static_cast<PatternCache*>(sqlite3_user_data(context));
            compiled = cache.find(cache.anys,
                                  [&](const CompiledAny& c) { return sameSources(c, argc, argv); });
            if (!compiled) {
                compiled = compileAny(argc, argv);
                cache.keep(cache.anys, compiled);
            }
        }
        if (compiled->patterns.matches(textOf(argv[0]), compiled->buffer))
            sqlite3_result_int(context, 1);
        else if (!compiled->anyNull)
            sqlite3_result_int(context, 0);
        if (keep)
            sqlite3_set_auxdata(context, 1, new std::shared_ptr<CompiledAny>(std::move(compiled)),
                                destroyHeld<CompiledAny>);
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
    // One cache for the connection's three functions, owned by like_any's
    // registration (even when it fails) and freed with the connection.
    auto* cache = new PatternCache;
    int rc = sqlite3_create_function_v2(db, "like_any", -1, flags, cache, likeAnyFunction, nullptr,
                                        nullptr, destroyCache);
    if (rc != SQLITE_OK)
        throwSqlite(rc, db);
    for (const int arguments : {2, 3}) {
        rc = sqlite3_create_function_v2(db, "like", arguments, flags, cache, likeFunction, nullptr,
                                        nullptr, nullptr);
        if (rc != SQLITE_OK)
            throwSqlite(rc, db);
    }
}

} // namespace hmr
