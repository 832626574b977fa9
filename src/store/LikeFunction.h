#pragma once

struct sqlite3;

namespace hmr {

// Registers the pattern language on a connection as SQL's like(pattern, text),
// so that X LIKE 'pattern' uses it. The ESCAPE form, like(pattern, text,
// escape), is refused with an error: the language escapes with lists ([*]).
//
// Registers as well like_any(text, pattern, ...), which gives what
// "text LIKE pattern OR text LIKE ..." over the same patterns gives (Null
// when the text is Null; else 1 when one matches, else Null when a pattern
// is Null, else 0), and folds the text at most once for all of them
// (LikeAnyPattern).
void RegisterLikeMatcher(sqlite3* db);

} // namespace hmr
