#pragma once

struct sqlite3;

namespace hmr {

// Registers the pattern language on a connection as SQL's like(pattern, text),
// so that X LIKE 'pattern' uses it. The ESCAPE form, like(pattern, text,
// escape), is refused with an error: the language escapes with lists ([*]).
void RegisterLikeMatcher(sqlite3* db);

} // namespace hmr
