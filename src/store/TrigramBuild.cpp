#include "store/TrigramBuild.h"

#include "store/Database.h"
#include "store/StoreError.h"
#include "store/TrigramPostings.h"
#include "text/RadixSort.h"
#include "text/TextFolding.h"
#include "text/Utf8.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <queue>
#include <sqlite3.h>
#include <system_error>
#include <thread>

namespace hmr {
namespace {

// A block of about this many bytes: a few pages, read whole for each key
// looked up in it.
constexpr std::size_t BlockBytes = 16384;
// A list is kept at the coarsest grain (TrigramPostings.h) at which its
// groups still cover at most this share of its chunk's rowids.
constexpr std::uint64_t CoarseShare = 64;
constexpr int MaxWorkers = 16;
// Parts small enough that a time limit is kept to within one part, and
// that every worker has several; large enough that each part's lists are
// longer than their keys.
constexpr qint64 MinPartRows = 256;
constexpr qint64 MaxPartRows = 2048;
constexpr int PartsPerWorker = 4;
// The messages whose sequences tell how the keys are spread, for cutting
// them into ranges of about as many pairs for the workers.
constexpr int SampleMessages = 64;
constexpr int ShardsPerWorker = 2;
// Worker connections read each page once.
constexpr const char* WorkerCacheSize = "PRAGMA cache_size = 16";

// A sequence and the offset of its message from the first rowid of a part
// (or of the stale messages read together), packed: a part holds millions.
struct __attribute__((packed)) Pair
{
    std::uint64_t key;
    std::uint32_t offset;
};
static_assert(sizeof(Pair) == 12);

// One part's lists, positions from its own first rowid, cut into the key
// ranges (shards) the merge takes one by one.
struct Run
{
    std::uint64_t first = 0;
    std::vector<TrigramBlock> shards;
    std::size_t bytes = 0;
};

int workerCount(int asked)
{
    if (asked > 0)
        return std::min(asked, MaxWorkers);
    return std::clamp(int(std::thread::hardware_concurrency()), 1, MaxWorkers);
}

// The pairs of one message's content, at offset.
void addContent(std::string_view content, std::uint32_t offset, std::string& buffer,
                std::vector<std::uint64_t>& keys, std::vector<Pair>& pairs)
{
    TrigramKeysOf(FoldForLike(content, buffer), keys);
    for (const std::uint64_t key : keys)
        pairs.push_back({key, offset});
}

std::string_view contentOf(Statement& rows, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows.handle(), column));
    if (!text)
        return {};
    return {text, std::size_t(sqlite3_column_bytes(rows.handle(), column))};
}

// Sorts the pairs by key (offsets rising within a key, as they were added)
// and encodes them, each shard's keys apart: shard i holds the keys below
// bounds[i] and at or above bounds[i - 1].
Run encodeRun(std::uint64_t first, std::vector<Pair>& pairs,
              const std::vector<std::uint64_t>& bounds)
{
    // Stably by key: the offsets of a key stay in the rising order they
    // were added in. A radix sort takes a second array but a third of the
    // time of a comparison sort of millions of pairs.
    StableRadixSort(pairs, 63, [](const Pair& pair) { return pair.key; });
    Run run;
    run.first = first;
    run.shards.resize(bounds.size() + 1);
    std::vector<TrigramBlockWriter> writers(run.shards.size());
    std::vector<std::uint64_t> positions;
    std::size_t shard = 0;
    for (std::size_t i = 0; i < pairs.size();) {
        const std::uint64_t key = pairs[i].key;
        positions.clear();
        for (; i < pairs.size() && pairs[i].key == key; ++i)
            positions.push_back(pairs[i].offset);
        while (shard < bounds.size() && key >= bounds[shard])
            ++shard;
        if (writers[shard].empty())
            writers[shard].start(key);
        writers[shard].add(key, positions.data(), positions.size());
    }
    for (std::size_t s = 0; s < writers.size(); ++s) {
        run.shards[s].firstKey = writers[s].firstKey();
        run.shards[s].lists = writers[s].take();
        run.bytes += run.shards[s].lists.size();
    }
    return run;
}

// Where a merge reads one source's lists: one run's shard, or the blocks of
// an earlier chunk from the first key of the shard on.
struct Cursor
{
    TrigramBlockReader reader;
    std::uint64_t base = 0;
    const std::vector<TrigramBlock>* blocks = nullptr; // an earlier chunk's
    std::size_t block = 0;
    std::uint64_t end = ~std::uint64_t(0); // the shard's keys end before it

    static TrigramBlockReader readerOf(const TrigramBlock& block)
    {
        return {reinterpret_cast<const unsigned char*>(block.lists.data()), block.lists.size(),
                block.firstKey};
    }
    // To the next list of the shard; false past its last.
    bool next()
    {
        for (;;) {
            if (reader.next())
                return reader.key() < end;
            if (reader.failed() || !blocks || ++block >= blocks->size())
                return false;
            reader = readerOf((*blocks)[block]);
        }
    }
};

// Merges shard of every run, the runs in rowid order, into the chunk's
// blocks for that key range; positions become offsets from chunkFirst, and
// each list at a coarser grain where it is sparse in the chunk's rowids.
// An earlier chunk's lists (from chunkFirst, before every run) come first;
// one kept at a grain keeps at least that grain.
std::vector<TrigramBlock> mergeShard(std::vector<Run>& runs, std::size_t shard,
                                     const std::vector<std::uint64_t>& bounds,
                                     const EarlierTrigramChunk* earlier, std::uint64_t chunkFirst,
                                     std::uint64_t span, std::uint64_t& lists)
{
    const std::uint64_t from = shard > 0 ? bounds[shard - 1] : 0;
    const std::uint64_t end = shard < bounds.size() ? bounds[shard] : ~std::uint64_t(0);
    std::vector<Cursor> cursors;
    using Head = std::pair<std::uint64_t, std::size_t>; // key, cursor
    std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
    const auto enter = [&](Cursor cursor, bool atKey) {
        if (!atKey && !cursor.next())
            return;
        heads.push({cursor.reader.key(), cursors.size()});
        cursors.push_back(cursor);
    };
    if (earlier && !earlier->blocks.empty()) {
        const auto& blocks = earlier->blocks;
        const auto after = std::upper_bound(
            blocks.begin(), blocks.end(), from,
            [](std::uint64_t key, const TrigramBlock& block) { return key < block.firstKey; });
        Cursor cursor;
        cursor.blocks = &blocks;
        cursor.block = after == blocks.begin() ? 0 : std::size_t(after - blocks.begin()) - 1;
        cursor.reader = Cursor::readerOf(blocks[cursor.block]);
        cursor.end = end;
        bool atKey = false;
        while ((atKey = cursor.next()) && cursor.reader.key() < from) {
        }
        if (atKey)
            enter(cursor, true);
    }
    for (const Run& run : runs) {
        const TrigramBlock& part = run.shards[shard];
        if (part.lists.empty())
            continue;
        Cursor cursor;
        cursor.reader = Cursor::readerOf(part);
        cursor.base = run.first - chunkFirst;
        enter(cursor, false);
    }

    std::vector<TrigramBlock> blocks;
    TrigramBlockWriter writer;
    std::vector<std::size_t> holders;
    std::vector<std::uint64_t> positions;
    std::vector<std::uint64_t> grouped; // an earlier chunk's, at its grain
    while (!heads.empty()) {
        const std::uint64_t key = heads.top().first;
        holders.clear();
        while (!heads.empty() && heads.top().first == key) {
            holders.push_back(heads.top().second);
            heads.pop();
        }
        // The cursors are numbered in rowid order.
        std::sort(holders.begin(), holders.end());
        positions.clear();
        grouped.clear();
        unsigned least = 0;
        for (const std::size_t holder : holders) {
            Cursor& cursor = cursors[holder];
            if (cursor.reader.grain() > 0) {
                least = cursor.reader.grain();
                cursor.reader.positions(grouped, cursor.base);
            } else {
                cursor.reader.positions(positions, cursor.base);
            }
            if (cursor.next())
                heads.push({cursor.reader.key(), holder});
        }
        const std::uint64_t count = positions.size() + grouped.size();
        unsigned grain = 0;
        while (grain < MaxGrain && (count << (grain + 1)) * CoarseShare <= span)
            ++grain;
        grain = std::max(grain, least);
        if (!grouped.empty()) {
            for (std::uint64_t& position : grouped)
                position >>= grain - least;
            for (const std::uint64_t position : positions)
                grouped.push_back(position >> grain);
            positions.swap(grouped);
        } else if (grain > 0) {
            for (std::uint64_t& position : positions)
                position >>= grain;
        }
        if (grain > 0)
            positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        if (writer.empty())
            writer.start(key);
        writer.add(key, positions.data(), positions.size(), grain);
        ++lists;
        if (writer.size() >= BlockBytes) {
            const std::uint64_t firstKey = writer.firstKey();
            blocks.push_back({firstKey, writer.take()});
        }
    }
    if (!writer.empty()) {
        const std::uint64_t firstKey = writer.firstKey();
        blocks.push_back({firstKey, writer.take()});
    }
    // Given back as soon as merged, so that the blocks take their room.
    for (Run& run : runs)
        std::string().swap(run.shards[shard].lists);
    return blocks;
}

// The keys below which each shard but the last ends, from the sequences of
// a few messages spread over the rowids from first to last, so that the
// shards hold about as many pairs each.
std::vector<std::uint64_t> shardBounds(Database& database, qint64 first, qint64 last, int shards)
{
    std::vector<std::uint64_t> sample;
    if (shards > 1) {
        Statement& next = database.cached(
            "SELECT rowid, CONTENT FROM LOG WHERE rowid >= ?1 ORDER BY rowid LIMIT 1");
        ResetOnExit done(next);
        std::string buffer;
        std::vector<std::uint64_t> keys;
        const long double step = (static_cast<long double>(last) - first + 1) / SampleMessages;
        qint64 previous = first - 1;
        for (int i = 0; i < SampleMessages; ++i) {
            const qint64 at = std::max(previous + 1, first + qint64(step * i));
            if (at > last)
                break;
            next.reset();
            next.bind(1, std::int64_t{at});
            if (!next.step() || next.int64(0) > last)
                break;
            previous = next.int64(0);
            TrigramKeysOf(FoldForLike(contentOf(next, 1), buffer), keys);
            sample.insert(sample.end(), keys.begin(), keys.end());
        }
    }
    std::sort(sample.begin(), sample.end());
    std::vector<std::uint64_t> bounds;
    for (int i = 1; i < shards && !sample.empty(); ++i) {
        const std::uint64_t bound = sample[sample.size() * std::size_t(i) / std::size_t(shards)];
        if (bound > 0 && (bounds.empty() || bound > bounds.back()))
            bounds.push_back(bound);
    }
    return bounds;
}

// The first failure of any worker, rethrown once all have ended.
class FirstFailure
{
public:
    void recordCurrent()
    {
        const std::lock_guard lock(m_mutex);
        if (!m_exception)
            m_exception = std::current_exception();
        m_failed = true;
    }
    bool failed() const { return m_failed.load(std::memory_order_relaxed); }
    void rethrow()
    {
        if (m_exception)
            std::rethrow_exception(m_exception);
    }

private:
    std::mutex m_mutex;
    std::atomic<bool> m_failed{false};
    std::exception_ptr m_exception;
};

// Runs work(worker) on count threads, or on the caller's thread alone.
template <typename Work> void onWorkers(int count, const Work& work, FirstFailure& failure)
{
    const auto guarded = [&](int worker) {
        try {
            work(worker);
        } catch (...) {
            failure.recordCurrent();
        }
    };
    if (count <= 1) {
        guarded(0);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        try {
            threads.emplace_back(guarded, i);
        } catch (const std::system_error&) {
            break; // the workers already running take the rest
        }
    }
    if (threads.empty())
        guarded(0);
    for (std::thread& thread : threads)
        thread.join();
}

// The blocks of every shard of runs, in key order, the shards merged on
// the workers; lists counts the lists.
std::vector<TrigramBlock> mergeRuns(std::vector<Run>& runs,
                                    const std::vector<std::uint64_t>& bounds,
                                    const EarlierTrigramChunk* earlier, std::uint64_t chunkFirst,
                                    std::uint64_t span, int workers, std::uint64_t& lists)
{
    const std::size_t shards = bounds.size() + 1;
    std::vector<std::vector<TrigramBlock>> merged(shards);
    std::vector<std::uint64_t> counts(shards, 0);
    std::atomic<std::size_t> nextShard{0};
    FirstFailure failure;
    onWorkers(
        std::min<int>(workers, int(shards)),
        [&](int) {
            for (std::size_t shard = nextShard++; shard < shards && !failure.failed();
                 shard = nextShard++)
                merged[shard] =
                    mergeShard(runs, shard, bounds, earlier, chunkFirst, span, counts[shard]);
        },
        failure);
    failure.rethrow();
    std::vector<TrigramBlock> blocks;
    lists = 0;
    for (std::size_t shard = 0; shard < shards; ++shard) {
        lists += counts[shard];
        for (TrigramBlock& block : merged[shard])
            blocks.push_back(std::move(block));
    }
    return blocks;
}

// Whether other connections can read the store database reads: a file on
// disk (an in-memory store is read on its own connection).
bool othersCanRead(Database& database)
{
    const char* file = sqlite3_db_filename(database.handle(), "main");
    return file && *file;
}

} // namespace

void TrigramKeysOf(std::string_view folded, std::vector<std::uint64_t>& keys)
{
    keys.clear();
    char32_t a = 0;
    char32_t b = 0;
    int read = 0;
    for (std::size_t at = 0; at < folded.size();) {
        const char32_t c = utf8::Next(folded, at);
        if (++read >= 3)
            keys.push_back(TrigramKey(a, b, c));
        a = b;
        b = c;
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

TrigramChunk BuildTrigramChunk(Database& database, qint64 first, qint64 last,
                               const TrigramBuildLimits& limits, const EarlierTrigramChunk* earlier)
{
    int workers = othersCanRead(database) ? workerCount(limits.workers) : 1;
    // Rowids set by hand may lie far apart: the span is worked out wide.
    const long double span = static_cast<long double>(last) - first + 1;
    const qint64 partRows = qint64(
        std::clamp<long double>(span / (workers * PartsPerWorker), MinPartRows, MaxPartRows));
    const long double partCount = (span + partRows - 1) / partRows;
    const std::size_t parts = std::size_t(std::min<long double>(partCount, 1 << 30));
    workers = int(std::min<std::size_t>(std::size_t(workers), parts));
    const std::vector<std::uint64_t> bounds =
        shardBounds(database, first, last, workers * ShardsPerWorker);

    std::vector<Run> runs(parts);
    std::vector<char> done(parts, 0);
    std::atomic<std::size_t> nextPart{0};
    std::atomic<std::size_t> bytes{0};
    std::atomic<bool> closed{false};
    FirstFailure failure;
    const QString path = QString::fromUtf8(sqlite3_db_filename(database.handle(), "main"));
    onWorkers(
        workers,
        [&](int) {
            std::unique_ptr<Database> own;
            Database* connection = &database;
            if (workers > 1) {
                own = Database::open(path, Database::OpenMode::ReadOnly);
                own->exec(WorkerCacheSize);
                connection = own.get();
            }
            Statement rows = connection->prepare(QStringLiteral(
                "SELECT rowid, CONTENT FROM LOG WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid"));
            std::vector<Pair> pairs;
            std::vector<std::uint64_t> keys;
            std::string buffer;
            while (!failure.failed()) {
                if (closed.load(std::memory_order_relaxed))
                    break;
                const std::size_t part = nextPart++;
                if (part >= parts)
                    break;
                const qint64 from = first + qint64(part) * partRows;
                const qint64 to = part + 1 == parts ? last : from + partRows - 1;
                rows.reset();
                rows.bind(1, std::int64_t{from}).bind(2, std::int64_t{to});
                pairs.clear();
                while (rows.step()) {
                    const auto offset = std::uint32_t(rows.int64(0) - from);
                    addContent(contentOf(rows, 1), offset, buffer, keys, pairs);
                }
                runs[part] = encodeRun(std::uint64_t(from), pairs, bounds);
                done[part] = 1;
                if ((bytes += runs[part].bytes) >= limits.maxBytes ||
                    (limits.deadline && std::chrono::steady_clock::now() >= *limits.deadline))
                    closed = true;
            }
        },
        failure);
    failure.rethrow();

    // Every part handed out was read through: the parts done are the first.
    const std::size_t through = std::size_t(std::find(done.begin(), done.end(), 0) - done.begin());
    runs.resize(std::max<std::size_t>(through, 1));
    TrigramChunk chunk;
    chunk.first = earlier ? earlier->first : first;
    chunk.last = through >= parts ? last : first + qint64(through) * partRows - 1;
    const std::uint64_t chunkSpan = std::uint64_t(chunk.last) - std::uint64_t(chunk.first) + 1;
    chunk.blocks = mergeRuns(runs, bounds, earlier, std::uint64_t(chunk.first), chunkSpan,
                             workerCount(limits.workers), chunk.lists);
    return chunk;
}

std::optional<TrigramChunk> BuildTrigramChunkOf(Statement& rows, qint64 maxRows)
{
    std::vector<Pair> pairs;
    std::vector<std::uint64_t> keys;
    std::string buffer;
    std::optional<TrigramChunk> chunk;
    qint64 read = 0;
    while (read < maxRows && rows.step()) {
        const qint64 rowid = rows.int64(0);
        if (!chunk) {
            chunk.emplace();
            chunk->first = rowid;
        }
        const std::uint64_t offset = std::uint64_t(rowid) - std::uint64_t(chunk->first);
        if (offset > std::numeric_limits<std::uint32_t>::max())
            break; // left for a chunk of its own
        chunk->last = rowid;
        addContent(contentOf(rows, 1), std::uint32_t(offset), buffer, keys, pairs);
        ++read;
    }
    if (!chunk)
        return chunk;
    chunk->messages = read;
    std::vector<Run> runs;
    runs.push_back(encodeRun(std::uint64_t(chunk->first), pairs, {}));
    const std::uint64_t span = std::uint64_t(chunk->last) - std::uint64_t(chunk->first) + 1;
    chunk->blocks =
        mergeRuns(runs, {}, nullptr, std::uint64_t(chunk->first), span, 1, chunk->lists);
    return chunk;
}

} // namespace hmr
