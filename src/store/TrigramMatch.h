#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace hmr {

// Works out a query over the phrase index, in the FTS5 form TrigramQuery
// and ContentTrigramQuery write: phrases of three characters in double
// quotes (a quote inside doubled), joined by AND and OR, AND binding more
// tightly, grouped in parentheses. listOf gives the messages whose folded
// content holds a sequence (by its TrigramKey), in rising rowid order.
// The messages the query names, in rising order; nothing when it does not
// read as a whole, or when it may name every message (a phrase of another
// length holds no sequence the index keeps).
std::optional<std::vector<qint64>>
MatchTrigramQuery(const QString& query,
                  const std::function<std::vector<qint64>(std::uint64_t key)>& listOf);

// The most messages the same query may name, with countOf giving how many
// messages a sequence's list names: an OR at most the sum of its sides, an
// AND at most its fewer. Nothing when it may name every message.
std::optional<qint64> TrigramQueryBound(const QString& query,
                                        const std::function<qint64(std::uint64_t key)>& countOf);

} // namespace hmr
