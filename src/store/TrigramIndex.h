#pragma once

#include <QString>
#include <QtGlobal>
#include <limits>
#include <optional>
#include <vector>

namespace hmr {

class Database;

// An index of every three-character sequence of the messages' folded
// contents (FoldForLike), which tells an extraction which messages may hold
// a phrase, so that it reads those instead of every message.
//
// The index lives in the store beside LOG and is made after the import, in
// steps, by IndexMoreMessages, whose workers read and cut the messages in
// parallel (TrigramBuild.h); it covers the messages up to a rowid (the
// indexed part). LOG keeps it true by itself, with triggers:
// - a message of the indexed part whose content changes is listed as stale:
//   the index may lack the sequences of its new content;
// - a message added with a rowid inside the indexed part (SQLite gives the
//   numbers of deleted last messages out again) is listed as stale too;
// - a deletion that leaves no message at or above the end of the indexed
//   part lowers that end to the last message left, so that the messages
//   added later are numbered after it and few are listed as stale.
// A message the index names may not hold the phrase (the index keeps no
// positions, keeps sparse sequences at a coarser grain than one message, and
// keeps the sequences of deleted or changed contents); the
// extraction's LIKE decides on every message it reads, so the index only
// has to name every message that may match, which these rules keep true.
//
// VACUUM may renumber the rowids, so a compacted store is made without the
// index (DropTrigramIndex), to be made again; an index that went through a
// VACUUM all the same is not trusted (see isCurrent).

// Whether the store holds the index, complete or not.
bool HasTrigramIndex(Database& database);

struct TrigramIndexProgress
{
    qint64 indexedUpTo = 0; // the last rowid of the indexed part
    qint64 lastRowid = 0;   // the last rowid of LOG
    qint64 stale = 0;       // stale messages of the indexed part left
    bool complete() const { return indexedUpTo >= lastRowid && stale == 0; }
};

// Makes the index if the store has none and holds messages, then indexes up
// to maxMessages messages in one transaction: first the stale ones again
// (their new contents are added; see indexStaleMessages), then those after
// the indexed part. With maxMilliseconds, it stops once that much time has
// gone by since it began, so that a busy machine does not keep the store
// from other writers for longer. Only when more than half of the indexed
// part is stale does the index start again from nothing.
// Throws StoreFailure.
TrigramIndexProgress IndexMoreMessages(Database& database, int maxMessages,
                                       qint64 maxMilliseconds = 0);

// Removes an index that was made without the trigger for messages added
// inside the indexed part, which may have missed such messages, or with
// another folding of the contents (FoldingVersion); the next
// IndexMoreMessages makes it again (and does this itself, as
// FindTrigramCandidates ignores such an index). Nothing on a store opened
// read-only. Throws StoreFailure.
void RepairTrigramIndex(Database& database);

// Removes the index and its triggers from the store.
void DropTrigramIndex(Database& database);

// The messages of the indexed part that may match a query over the index
// (ftsQuery, in the FTS5 form TrigramQuery makes; TrigramMatch.h), with the
// stale messages of the indexed part, in rowid order; and the last rowid of
// the indexed part. Every message after it must be read. A sequence held by
// few messages is kept at a coarser grain, so that the messages named may
// include neighbours of those that hold it, and rowids no message has.
// Nothing when the store has no index or one that cannot be trusted
// (RepairTrigramIndex), or a damaged one, and nothing once the messages the
// index names and the stale ones come to more than maxRowids, or once the
// sizes of the query's lists alone may (an AND counted as its shortest
// list, an OR as the sum of its sides), before the lists are read.
// To be read in the transaction that reads the messages. Throws StoreFailure.
struct TrigramCandidates
{
    qint64 indexedUpTo = 0;
    std::vector<qint64> rowids;
};
std::optional<TrigramCandidates>
FindTrigramCandidates(Database& database, const QString& ftsQuery,
                      qint64 maxRowids = std::numeric_limits<qint64>::max());

// The FTS5 query that names the messages whose folded content may hold
// every literal part of a LIKE pattern: each part of three characters or
// more as all of its three-character sequences. Nothing when no part is that
// long.
std::optional<QString> TrigramQuery(const QString& likePattern);

} // namespace hmr
