/*
 * Orders UTF-8 texts the same way for SQLite and for direct callers: the registered callback
 * forwards to CompareJapanese, which asks ICU first and goes by bytes on a tie or an ICU error.
 */
#include "store/JapaneseCollation.h"

#include "store/StoreError.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <unicode/ucol.h>

namespace hmr {
namespace {

// One collator for the process; the program is single-threaded and ICU
// collators may be used from one thread at a time.
UCollator* collator()
{
    static UCollator* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* c = ucol_open("ja", &status);
        // A failed open is kept as null for the life of the process, so every later comparison
        // goes by bytes alone.
        return U_FAILURE(status) ? nullptr : c;
    }();
    return instance;
}

int compareBinary(const char* a, int aBytes, const char* b, int bBytes)
{
    const int common = std::min(aBytes, bBytes);
    const int c = common > 0 ? std::memcmp(a, b, size_t(common)) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    // With the common bytes equal, the shorter text comes first: "ab" against "abc" gives 2 < 3,
    // so -1.
    return aBytes < bBytes ? -1 : (aBytes > bBytes ? 1 : 0);
}

int collate(void*, int aBytes, const void* a, int bBytes, const void* b)
{
    return CompareJapanese(static_cast<const char*>(a), aBytes, static_cast<const char*>(b),
                           bBytes);
}

} // namespace

int CompareJapanese(const char* a, int aBytes, const char* b, int bBytes)
{
    if (UCollator* c = collator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(c, a, aBytes, b, bBytes, &status);
        // A tie must not return 0 here, or SQLite would take differing texts as duplicates under
        // this collation.
        if (U_SUCCESS(status) && r != UCOL_EQUAL)
            return r == UCOL_LESS ? -1 : 1;
    }
    return compareBinary(a, aBytes, b, bBytes);
}

void RegisterJapaneseCollation(sqlite3* db, const char* name)
{
    const int rc = sqlite3_create_collation_v2(db, name, SQLITE_UTF8, nullptr, collate, nullptr);
    if (rc != SQLITE_OK)
        throwSqlite(rc, db);
}

} // namespace hmr
