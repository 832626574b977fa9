#pragma once

#include <QtGlobal>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hmr {

class Database;
class Statement;

// Making a chunk of the phrase index (TrigramIndex.h): the lists of the
// messages of a run of rowids, in blocks of rising keys (TrigramPostings.h).
//
// Workers, each on a connection of its own, read the messages part by part,
// fold their contents and cut them into (sequence, message) pairs, each
// part's pairs put in ranges of keys (shards); then they gather each
// shard's pairs of every part by key, a worker a shard at a time, and
// encode the chunk's blocks of that range. Lists are encoded from all of a
// round's pairs at once: encoding each part's lists and merging them cost
// more than all the rest where most sequences are rare. A step of more
// pairs than a round holds merges each earlier round into exact lists
// first (TrigramBuildLimits). The caller stores the blocks on its own
// connection, as they come (TrigramChunkSink) or at the end. It holds the
// store's write lock throughout, so no other connection changes a message
// while the workers read.

// The keys (TrigramKey) of the distinct three-character sequences of a
// folded text, in rising order, in keys.
void TrigramKeysOf(std::string_view folded, std::vector<std::uint64_t>& keys);

struct TrigramBlock
{
    std::uint64_t firstKey = 0;
    std::string lists;
    std::uint64_t lastKey = 0; // of its last list, where it is made
};

struct TrigramChunk
{
    qint64 first = 0;    // positions are offsets from it
    qint64 last = 0;     // the last rowid the chunk covers
    qint64 messages = 0; // read for it (BuildTrigramChunkOf)
    std::vector<TrigramBlock> blocks;
    std::uint64_t lists = 0;
};

// A chunk stored before, ending where the new messages begin, whose lists
// the new chunk takes in: a chunk of many short lists is smaller as one
// than as two, each with the keys of them all.
struct EarlierTrigramChunk
{
    qint64 first = 0;
    std::vector<TrigramBlock> blocks;
};

struct TrigramBuildLimits
{
    int workers = 0; // 0: one per processor
    // No part is begun after this (the first always is).
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // The bytes of (sequence, message) pairs, about 10 a pair, a step
    // holds at once before it merges them into lists (a round).
    std::size_t roundBytes = std::size_t(128) << 20;
    // No round is begun once the lists of the rounds before come to this
    // many bytes, less a quarter of a round; nor is one let reach it.
    std::size_t maxBytes = std::size_t(192) << 20;
};

// Where BuildTrigramChunk hands a chunk's blocks over, on the caller's
// thread, while its workers go on merging the blocks after them: begin
// once the chunk's rowids are known, then every block in rising key order.
// What it throws ends the build and is thrown on.
class TrigramChunkSink
{
public:
    virtual void begin(qint64 first, qint64 last) = 0;
    virtual void add(const std::vector<TrigramBlock>& blocks) = 0;

protected:
    ~TrigramChunkSink() = default;
};

// The chunk of the messages with rowids from first to at most last (both
// in LOG), cut short at the limits: its last is then the last rowid of
// the parts done. With earlier, the chunk holds its lists too, and starts
// at its first. With sink, its blocks go there instead of into the chunk.
// Throws StoreFailure.
TrigramChunk BuildTrigramChunk(Database& database, qint64 first, qint64 last,
                               const TrigramBuildLimits& limits,
                               const EarlierTrigramChunk* earlier = nullptr,
                               TrigramChunkSink* sink = nullptr);

// The chunk of the messages a statement gives as (rowid, content) rows in
// rising rowid order, read on the caller's connection up to maxRows rows;
// nothing when it gives none. Throws StoreFailure.
std::optional<TrigramChunk> BuildTrigramChunkOf(Statement& rows, qint64 maxRows);

} // namespace hmr
