#pragma once

struct sqlite3;

namespace hmr {

// Registers, under name, the Japanese collating order on a connection: ICU's
// "ja" collator, with ties broken by the binary order of the UTF-8 text so
// that only equal texts compare equal. Categories are presented in this order.
void RegisterJapaneseCollation(sqlite3* db, const char* name);

// The same comparison, for code that orders texts outside the store.
int CompareJapanese(const char* a, int aBytes, const char* b, int bBytes);

} // namespace hmr
