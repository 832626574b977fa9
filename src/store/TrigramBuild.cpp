#include "store/TrigramBuild.h"

#include "store/Database.h"
#include "store/StoreError.h"
#include "store/TrigramPostings.h"
#include "text/TextFolding.h"
#include "text/Utf8.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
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
// that every worker has several; at most as many rows as a part's offsets
// (Pair) can tell apart.
constexpr qint64 MinPartRows = 256;
constexpr qint64 MaxPartRows = 1024;
constexpr int PartsPerWorker = 8;
// The messages whose sequences tell how the keys are spread, for cutting
// them into ranges of about as many pairs; many more ranges than workers,
// so that the workers' shares even out and each range's table of keys
// stays in a core's cache.
constexpr int SampleMessages = 256;
constexpr int ShardsPerWorker = 12;
static_assert(MaxWorkers * ShardsPerWorker < 256); // a shard's number is a byte
// Worker connections read each page once.
constexpr const char* WorkerCacheSize = "PRAGMA cache_size = 16";

// A sequence and the offset of its message from the first rowid of its
// part, packed: a step holds tens of millions.
struct __attribute__((packed)) Pair
{
    std::uint64_t key;
    std::uint16_t offset;
};
static_assert(sizeof(Pair) == 10);
constexpr qint64 MaxPartOffset = std::numeric_limits<std::uint16_t>::max();
static_assert(MaxPartRows <= MaxPartOffset + 1);

// One part's pairs, shard by shard (a shard is a range of keys the merge
// takes as one), each shard's in the order of its messages, each message's
// sequences once.
struct Part
{
    std::uint64_t first = 0;
    std::vector<Pair> pairs;
    std::vector<std::uint32_t> shardEnds; // the end of each shard's pairs
};

int workerCount(int asked)
{
    if (asked > 0)
        return std::min(asked, MaxWorkers);
    return std::clamp(int(std::thread::hardware_concurrency()), 1, MaxWorkers);
}

std::string_view contentOf(Statement& rows, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows.handle(), column));
    if (!text)
        return {};
    return {text, std::size_t(sqlite3_column_bytes(rows.handle(), column))};
}

// Calls take with the key (TrigramKey) of every three-character sequence
// of a folded text, in the text's order, repeats included.
template <typename Take> void forEachTrigramKey(std::string_view folded, const Take& take)
{
    char32_t a = 0;
    char32_t b = 0;
    int read = 0;
    for (std::size_t at = 0; at < folded.size();) {
        const char32_t c = utf8::Next(folded, at);
        if (++read >= 3)
            take(TrigramKey(a, b, c));
        a = b;
        b = c;
    }
}

// The shard of a key, without branches (the keys of a message come in no
// order): the shard bounds padded with keys above every key to one less
// than a power of two.
class ShardOf
{
public:
    explicit ShardOf(const std::vector<std::uint64_t>& bounds)
    {
        std::size_t size = 1;
        while (size < bounds.size() + 1)
            size *= 2;
        m_padded.assign(size - 1, ~std::uint64_t(0));
        std::copy(bounds.begin(), bounds.end(), m_padded.begin());
        m_size = size;
    }
    std::size_t operator()(std::uint64_t key) const
    {
        std::size_t shard = 0;
        for (std::size_t half = m_size / 2; half > 0; half /= 2)
            shard += m_padded[shard + half - 1] <= key ? half : 0;
        return shard;
    }

private:
    std::vector<std::uint64_t> m_padded;
    std::size_t m_size = 1;
};

// The two open-addressing tables of keys below: a power of two of slots,
// at least least and twice count, and a key's first slot taken from the
// high bits of its product with an odd constant (about 2^64 / phi).
std::size_t tableSlots(std::size_t least, std::size_t count)
{
    return std::bit_ceil(std::max(least, count * 2));
}
constexpr std::uint64_t KeyMix = 0x9E3779B97F4A7C15ull;

// The keys one message gave so far: most messages repeat many of their
// sequences, and a pair each time would take the room and the merge's time
// of several. Open addressing; a slot whose mark is not the message's is
// empty, so that a message begins without clearing the table.
class SeenKeys
{
public:
    // For a message of at most bytes bytes (and as many sequences).
    void start(std::size_t bytes)
    {
        const std::size_t size = tableSlots(256, bytes);
        if (size > m_keys.size()) {
            m_keys.assign(size, 0);
            m_marks.assign(size, 0);
            m_mark = 0;
        }
        m_mask = size - 1;
        if (++m_mark == 0) { // the marks went round: every slot emptied
            std::fill(m_marks.begin(), m_marks.end(), 0);
            m_mark = 1;
        }
    }
    // Whether key is new in this message.
    bool insert(std::uint64_t key)
    {
        for (std::size_t at = std::size_t((key * KeyMix) >> 40) & m_mask;; at = (at + 1) & m_mask) {
            if (m_marks[at] != m_mark) {
                m_marks[at] = m_mark;
                m_keys[at] = key;
                return true;
            }
            if (m_keys[at] == key)
                return false;
        }
    }

private:
    std::vector<std::uint64_t> m_keys;
    std::vector<std::uint32_t> m_marks;
    std::uint32_t m_mark = 0;
    std::size_t m_mask = 0;
};

// Cuts messages into a part's pairs: add each message, then take the part.
class PartCutter
{
public:
    PartCutter(const ShardOf& shardOf, std::size_t shards) : m_shardOf(shardOf), m_shards(shards) {}

    void add(std::string_view content, std::uint16_t offset)
    {
        const std::string_view folded = FoldForLike(content, m_buffer);
        m_seen.start(folded.size());
        forEachTrigramKey(folded, [&](std::uint64_t key) {
            if (m_seen.insert(key)) {
                m_pairs.push_back({key, offset});
                m_shardOfPair.push_back(std::uint8_t(m_shardOf(key)));
            }
        });
    }

    // The pairs added since the last take, put in their shards (a
    // counting sort: the order of each shard's pairs stays as added).
    Part take(std::uint64_t first)
    {
        Part part;
        part.first = first;
        part.shardEnds.assign(m_shards, 0);
        for (const std::uint8_t shard : m_shardOfPair)
            ++part.shardEnds[shard];
        std::vector<std::uint32_t> at(m_shards, 0);
        std::uint32_t sum = 0;
        for (std::size_t s = 0; s < m_shards; ++s) {
            at[s] = sum;
            sum += part.shardEnds[s];
            part.shardEnds[s] = sum;
        }
        part.pairs.resize(m_pairs.size());
        for (std::size_t i = 0; i < m_pairs.size(); ++i)
            part.pairs[at[m_shardOfPair[i]]++] = m_pairs[i];
        m_pairs.clear();
        m_shardOfPair.clear();
        return part;
    }

private:
    const ShardOf& m_shardOf;
    std::size_t m_shards;
    std::string m_buffer;
    SeenKeys m_seen;
    std::vector<Pair> m_pairs;
    std::vector<std::uint8_t> m_shardOfPair;
};

// The distinct keys of a shard's pairs, each numbered in the order first
// seen, with the number of its messages and the last one counted; open
// addressing, grown at half full. A slot holds all a pair needs, so that
// counting a pair reads one place.
class KeyTable
{
public:
    explicit KeyTable(std::size_t expected)
    {
        const std::size_t size = tableSlots(1024, expected);
        m_slots.assign(size, Slot{});
        m_mask = size - 1;
    }

    // The number of key, and whether position (a message) is new for it:
    // positions come rising, so a repeat is the last one counted.
    std::uint32_t count(std::uint64_t key, std::uint64_t position, bool& added)
    {
        std::size_t at = slotOf(key);
        for (;;) {
            Slot& slot = m_slots[at];
            if (slot.id == Empty) {
                const auto id = std::uint32_t(m_used++);
                slot = {key, position, id, 1};
                added = true;
                if (m_used * 2 > m_slots.size())
                    grow();
                return id;
            }
            if (slot.key == key) {
                added = slot.last != position;
                if (added) {
                    slot.last = position;
                    ++slot.messages;
                }
                return slot.id;
            }
            at = (at + 1) & m_mask;
        }
    }
    std::size_t size() const { return m_used; }

    struct Key
    {
        std::uint64_t key;
        std::uint32_t id;
        std::uint32_t messages;
        bool operator<(const Key& other) const { return key < other.key; }
    };
    // Every key, in rising order.
    std::vector<Key> inOrder() const
    {
        std::vector<Key> keys;
        keys.reserve(m_used);
        for (const Slot& slot : m_slots) {
            if (slot.id != Empty)
                keys.push_back({slot.key, slot.id, slot.messages});
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }

private:
    static constexpr std::uint32_t Empty = ~std::uint32_t(0);
    struct Slot
    {
        std::uint64_t key = 0;
        std::uint64_t last = 0;
        std::uint32_t id = Empty;
        std::uint32_t messages = 0;
    };
    std::size_t slotOf(std::uint64_t key) const
    {
        return std::size_t((key * KeyMix) >> 32) & m_mask;
    }
    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2, Slot{});
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.id == Empty)
                continue;
            std::size_t at = slotOf(slot.key);
            while (m_slots[at].id != Empty)
                at = (at + 1) & m_mask;
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_used = 0;
};

// Where a merge reads the lists of an earlier chunk: its blocks from the
// first key of the shard on.
struct Cursor
{
    TrigramBlockReader reader;
    const std::vector<TrigramBlock>* blocks = nullptr;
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

// Writes one key's lists into a shard's blocks, each list at a coarser
// grain where it is sparse in the chunk's rowids; one kept at a grain by an
// earlier chunk keeps at least that grain.
class ShardWriter
{
public:
    // exact: every list at grain 0 (a run a later merge reads again).
    ShardWriter(std::uint64_t span, bool exact) : m_span(span), m_exact(exact) {}

    // positions (single rowids, rising) after the grouped ones of an
    // earlier chunk at grain least (none when grouped is empty).
    void add(std::uint64_t key, std::uint64_t* positions, std::size_t count,
             std::vector<std::uint64_t>& grouped, unsigned least)
    {
        const std::uint64_t listed = count + grouped.size();
        // The largest grain whose groups, one a position, cover at most
        // 1/CoarseShare of the span.
        const std::uint64_t room = m_exact ? 0 : m_span / (listed * CoarseShare);
        unsigned grain = room > 0 ? std::min(unsigned(std::bit_width(room)) - 1, MaxGrain) : 0;
        grain = std::max(grain, least);
        const std::uint64_t* list = positions;
        std::size_t length = count;
        if (!grouped.empty()) {
            for (std::uint64_t& position : grouped)
                position >>= grain - least;
            for (std::size_t i = 0; i < count; ++i)
                grouped.push_back(positions[i] >> grain);
            list = grouped.data();
            length = grouped.size();
            if (grain > 0)
                length = std::size_t(std::unique(grouped.begin(), grouped.end()) - grouped.begin());
        } else if (grain > 0) {
            for (std::size_t i = 0; i < count; ++i)
                positions[i] >>= grain;
            length = std::size_t(std::unique(positions, positions + count) - positions);
        }
        if (m_writer.empty())
            m_writer.start(key);
        m_writer.add(key, list, length, grain);
        ++m_lists;
        if (m_writer.size() >= BlockBytes)
            cut();
    }
    std::uint64_t lists() const { return m_lists; }
    std::vector<TrigramBlock> take()
    {
        if (!m_writer.empty())
            cut();
        return std::move(m_blocks);
    }

private:
    void cut()
    {
        const std::uint64_t firstKey = m_writer.firstKey();
        const std::uint64_t lastKey = m_writer.lastKey();
        m_blocks.push_back({firstKey, m_writer.take(), lastKey});
    }

    std::uint64_t m_span;
    bool m_exact;
    std::uint64_t m_lists = 0;
    TrigramBlockWriter m_writer;
    std::vector<TrigramBlock> m_blocks;
};

// The chunk's blocks for one shard: the pairs of that shard of every part
// (the parts in rowid order) gathered by key, each message once, positions
// as offsets from chunkFirst, after the lists of the block lists before
// (in rowid order, all before every part, each from chunkFirst): an earlier
// chunk's, which alone may keep lists at a grain, and the runs of the
// step's earlier rounds.
std::vector<TrigramBlock> mergeShard(std::vector<Part>& parts, std::size_t shard,
                                     const std::vector<std::uint64_t>& bounds,
                                     const std::vector<const std::vector<TrigramBlock>*>& before,
                                     std::uint64_t chunkFirst, std::uint64_t span, bool exact,
                                     std::uint64_t& lists)
{
    const auto pairsOf = [shard](const Part& part) {
        const std::uint32_t from = shard > 0 ? part.shardEnds[shard - 1] : 0;
        return std::pair{part.pairs.data() + from, part.pairs.data() + part.shardEnds[shard]};
    };
    std::size_t total = 0;
    for (const Part& part : parts) {
        const auto [from, to] = pairsOf(part);
        total += std::size_t(to - from);
    }

    // Each pair's key numbered (a repeat within its message marked), then
    // the keys put in order and each key's positions gathered in the order
    // of their messages: a counting sort over the keys' numbers.
    constexpr std::uint32_t Repeat = ~std::uint32_t(0);
    KeyTable table(total / 4);
    std::vector<std::uint32_t> ids(total);
    std::size_t unique = 0;
    {
        std::size_t i = 0;
        for (const Part& part : parts) {
            const std::uint64_t base = part.first - chunkFirst;
            const auto [from, to] = pairsOf(part);
            for (const Pair* pair = from; pair != to; ++pair) {
                bool added = false;
                const std::uint32_t id = table.count(pair->key, base + pair->offset, added);
                ids[i++] = added ? id : Repeat;
                unique += added ? 1 : 0;
            }
        }
    }
    const std::vector<KeyTable::Key> order = table.inOrder();
    std::vector<std::uint32_t> starts(table.size());
    {
        std::uint32_t sum = 0;
        for (const KeyTable::Key& key : order) {
            starts[key.id] = sum;
            sum += key.messages;
        }
    }
    std::vector<std::uint64_t> positions(unique);
    {
        std::size_t i = 0;
        for (Part& part : parts) {
            const std::uint64_t base = part.first - chunkFirst;
            const auto [from, to] = pairsOf(part);
            for (const Pair* pair = from; pair != to; ++pair) {
                const std::uint32_t id = ids[i++];
                if (id != Repeat)
                    positions[starts[id]++] = base + pair->offset;
            }
        }
    }
    std::vector<std::uint32_t>().swap(ids);

    // The lists before, merged in by key.
    const std::uint64_t shardFrom = shard > 0 ? bounds[shard - 1] : 0;
    const std::uint64_t shardEnd = shard < bounds.size() ? bounds[shard] : ~std::uint64_t(0);
    std::vector<Cursor> cursors;
    for (const std::vector<TrigramBlock>* blocks : before) {
        if (blocks->empty())
            continue;
        const auto after = std::upper_bound(
            blocks->begin(), blocks->end(), shardFrom,
            [](std::uint64_t key, const TrigramBlock& block) { return key < block.firstKey; });
        Cursor cursor;
        cursor.blocks = blocks;
        cursor.block = after == blocks->begin() ? 0 : std::size_t(after - blocks->begin()) - 1;
        cursor.reader = Cursor::readerOf((*blocks)[cursor.block]);
        cursor.end = shardEnd;
        bool atKey = false;
        while ((atKey = cursor.next()) && cursor.reader.key() < shardFrom) {
        }
        if (atKey)
            cursors.push_back(cursor);
    }

    ShardWriter writer(span, exact);
    std::vector<std::uint64_t> grouped; // an earlier chunk's list, at its grain
    std::vector<std::uint64_t> single;  // the lists at grain 0
    std::size_t next = 0;
    for (;;) {
        std::uint64_t key = next < order.size() ? order[next].key : ~std::uint64_t(0);
        bool any = next < order.size();
        for (const Cursor& cursor : cursors) {
            if (!any || cursor.reader.key() < key)
                key = cursor.reader.key();
            any = true;
        }
        if (!any)
            break;
        grouped.clear();
        single.clear();
        unsigned least = 0;
        // In rowid order: the earlier chunk's list first.
        for (std::size_t i = 0; i < cursors.size();) {
            Cursor& cursor = cursors[i];
            if (cursor.reader.key() != key) {
                ++i;
                continue;
            }
            if (cursor.reader.grain() > 0 && grouped.empty() && single.empty()) {
                least = cursor.reader.grain();
                cursor.reader.positions(grouped);
            } else {
                cursor.reader.positions(single);
            }
            if (cursor.next())
                ++i;
            else
                cursors.erase(cursors.begin() + std::ptrdiff_t(i));
        }
        if (next < order.size() && order[next].key == key) {
            const KeyTable::Key& own = order[next++];
            std::uint64_t* ownPositions = positions.data() + (starts[own.id] - own.messages);
            if (single.empty() && grouped.empty()) {
                writer.add(key, ownPositions, own.messages, grouped, 0);
                continue;
            }
            single.insert(single.end(), ownPositions, ownPositions + own.messages);
        }
        writer.add(key, single.data(), single.size(), grouped, least);
    }
    lists = writer.lists();
    return writer.take();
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

// The lists of parts (and of those before them), each shard's blocks
// apart; bytes counts the bytes of the blocks, lists their lists.
struct Merged
{
    std::vector<std::vector<TrigramBlock>> shards;
    std::size_t bytes = 0;
    std::uint64_t lists = 0;
};

// Takes each shard's blocks, in key order, as soon as they are merged.
using DeliverBlocks = std::function<void(std::vector<TrigramBlock>&)>;

// Joins block b onto a, the block before it, where a is not full: every
// shard's blocks end at its last key, and a short block a shard would take
// part of a page each. b's first list, written at distance 0 from its own
// first key, is written at its distance from a's last one instead.
bool joinBlocks(TrigramBlock& a, TrigramBlock& b)
{
    if (a.lists.empty() || b.lists.empty() || a.lists.size() >= BlockBytes ||
        a.lists.size() + b.lists.size() > BlockBytes + BlockBytes / 2 || b.lists[0] != 0 ||
        b.firstKey <= a.lastKey)
        return false;
    std::uint64_t delta = b.firstKey - a.lastKey;
    while (delta >= 0x80) {
        a.lists.push_back(char((delta & 0x7F) | 0x80));
        delta >>= 7;
    }
    a.lists.push_back(char(delta));
    a.lists.append(b.lists, 1);
    a.lastKey = b.lastKey;
    return true;
}

// Hands the shards' blocks on in key order, each shard's last block held
// until the next shard's first is known, to be joined to it.
class JoinedBlocks
{
public:
    explicit JoinedBlocks(const DeliverBlocks& out) : m_out(out) {}
    void add(std::vector<TrigramBlock>& blocks)
    {
        if (blocks.empty())
            return;
        std::size_t from = 0;
        if (m_held && joinBlocks(*m_held, blocks.front()))
            from = 1;
        if (from == blocks.size())
            return;
        std::vector<TrigramBlock> out;
        if (m_held)
            out.push_back(std::move(*m_held));
        for (std::size_t i = from; i + 1 < blocks.size(); ++i)
            out.push_back(std::move(blocks[i]));
        m_held = std::move(blocks.back());
        if (!out.empty())
            m_out(out);
    }
    void finish()
    {
        if (!m_held)
            return;
        std::vector<TrigramBlock> out;
        out.push_back(std::move(*m_held));
        m_held.reset();
        m_out(out);
    }

private:
    const DeliverBlocks& m_out;
    std::optional<TrigramBlock> m_held;
};

// The blocks of every shard of parts after those of the runs before, an
// earlier chunk's first, the shards merged on the workers. With deliver,
// the caller's thread hands each shard's blocks to it, in key order, as
// the workers go on with the shards after it, and merged keeps none. The
// parts are given back.
Merged mergeParts(std::vector<Part>& parts, const std::vector<std::uint64_t>& bounds,
                  const EarlierTrigramChunk* earlier, const std::vector<Merged>& runs,
                  std::uint64_t chunkFirst, std::uint64_t span, int workers, bool exact,
                  const DeliverBlocks* deliver = nullptr)
{
    const std::size_t shards = bounds.size() + 1;
    Merged merged;
    merged.shards.resize(shards);
    std::vector<std::uint64_t> counts(shards, 0);
    std::atomic<std::size_t> nextShard{0};
    FirstFailure failure;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<char> ready(shards, 0);
    bool ended = false;
    const auto work = [&](int) {
        std::vector<const std::vector<TrigramBlock>*> before;
        for (std::size_t shard = nextShard++; shard < shards && !failure.failed();
             shard = nextShard++) {
            before.clear();
            if (earlier)
                before.push_back(&earlier->blocks);
            for (const Merged& run : runs)
                before.push_back(&run.shards[shard]);
            merged.shards[shard] =
                mergeShard(parts, shard, bounds, before, chunkFirst, span, exact, counts[shard]);
            {
                const std::lock_guard lock(mutex);
                ready[shard] = 1;
            }
            changed.notify_all();
        }
    };
    const int threads = std::min<int>(workers, int(shards));
    const auto runAll = [&] {
        onWorkers(threads, work, failure);
        {
            const std::lock_guard lock(mutex);
            ended = true;
        }
        changed.notify_all();
    };
    std::optional<std::thread> pool;
    if (deliver) {
        try {
            pool.emplace(runAll);
        } catch (const std::system_error&) {
            runAll(); // merged first, then handed over
        }
        try {
            JoinedBlocks joined(*deliver);
            std::size_t shard = 0;
            for (; shard < shards; ++shard) {
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return ready[shard] || ended; });
                    if (!ready[shard])
                        break; // a worker failed
                }
                for (const TrigramBlock& block : merged.shards[shard])
                    merged.bytes += block.lists.size();
                joined.add(merged.shards[shard]);
                std::vector<TrigramBlock>().swap(merged.shards[shard]);
            }
            if (shard == shards)
                joined.finish();
        } catch (...) {
            failure.recordCurrent(); // the workers stop at their next shard
        }
        if (pool)
            pool->join();
    } else {
        runAll();
        for (std::size_t shard = 0; shard < shards; ++shard) {
            for (const TrigramBlock& block : merged.shards[shard])
                merged.bytes += block.lists.size();
        }
    }
    failure.rethrow();
    std::vector<Part>().swap(parts);
    for (std::size_t shard = 0; shard < shards; ++shard)
        merged.lists += counts[shard];
    return merged;
}

// The blocks of every shard in key order, joined where a shard ends.
std::vector<TrigramBlock> blocksOf(Merged& merged)
{
    std::vector<TrigramBlock> blocks;
    const DeliverBlocks keep = [&blocks](std::vector<TrigramBlock>& more) {
        for (TrigramBlock& block : more)
            blocks.push_back(std::move(block));
    };
    JoinedBlocks joined(keep);
    for (std::vector<TrigramBlock>& shard : merged.shards)
        joined.add(shard);
    joined.finish();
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
    forEachTrigramKey(folded, [&keys](std::uint64_t key) { keys.push_back(key); });
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

TrigramChunk BuildTrigramChunk(Database& database, qint64 first, qint64 last,
                               const TrigramBuildLimits& limits, const EarlierTrigramChunk* earlier,
                               TrigramChunkSink* sink)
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
        shardBounds(database, first, last, workerCount(limits.workers) * ShardsPerWorker);
    const ShardOf shardOf(bounds);

    // In rounds of parts of about roundBytes of pairs: each round but the
    // last is merged into a run of exact lists (grain 0), which the last
    // round's merge takes in with the earlier chunk's to make the chunk's
    // blocks. A step thus holds one round's pairs at most whatever its
    // messages, and its chunk is stored once.
    std::vector<Part> cut(parts);
    std::vector<Merged> runs;
    std::size_t runBytes = 0;
    std::atomic<std::size_t> nextPart{0};
    std::atomic<bool> closed{false};
    FirstFailure failure;
    const QString path = QString::fromUtf8(sqlite3_db_filename(database.handle(), "main"));
    TrigramChunk chunk;
    chunk.first = earlier ? earlier->first : first;
    for (std::size_t roundFirst = 0;;) {
        const std::size_t roundLimit =
            std::min(limits.roundBytes, limits.maxBytes - std::min(limits.maxBytes, runBytes));
        std::atomic<std::size_t> bytes{0};
        std::atomic<std::size_t> partsDone{0};
        // Whether the round's parts done and those being cut, taken as long
        // as the parts done on average, reach its limit: each worker holds
        // a part being cut, so that the round would pass it by as many.
        const auto full = [&] {
            const std::size_t claimed = nextPart.load() - roundFirst;
            const std::size_t finished = partsDone.load();
            const std::size_t held = bytes.load();
            return finished > 0 &&
                   held + (claimed + 1 - finished) * (held / finished) >= roundLimit;
        };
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
                PartCutter cutter(shardOf, bounds.size() + 1);
                // Every part taken is cut whole: the round's parts are those
                // taken, one at least.
                while (!failure.failed() && !closed.load(std::memory_order_relaxed)) {
                    if (nextPart.load() > roundFirst && full())
                        break;
                    const std::size_t part = nextPart++;
                    if (part >= parts)
                        break;
                    const qint64 from = first + qint64(part) * partRows;
                    const qint64 to = part + 1 == parts ? last : from + partRows - 1;
                    rows.reset();
                    rows.bind(1, std::int64_t{from}).bind(2, std::int64_t{to});
                    while (rows.step())
                        cutter.add(contentOf(rows, 1), std::uint16_t(rows.int64(0) - from));
                    cut[part] = cutter.take(std::uint64_t(from));
                    bytes += cut[part].pairs.size() * sizeof(Pair);
                    ++partsDone;
                    if (limits.deadline && std::chrono::steady_clock::now() >= *limits.deadline)
                        closed = true;
                }
            },
            failure);
        failure.rethrow();

        const std::size_t through = std::min(nextPart.load(), parts);
        std::vector<Part> round(std::make_move_iterator(cut.begin() + std::ptrdiff_t(roundFirst)),
                                std::make_move_iterator(cut.begin() + std::ptrdiff_t(through)));
        // The last round: all parts cut, the time up, or no room for a
        // round more.
        const bool lastRound =
            closed || through >= parts || runBytes + limits.roundBytes / 4 >= limits.maxBytes;
        chunk.last = through >= parts ? last : first + qint64(through) * partRows - 1;
        const std::uint64_t chunkSpan = std::uint64_t(chunk.last) - std::uint64_t(chunk.first) + 1;
        if (lastRound) {
            const DeliverBlocks deliver = [sink](std::vector<TrigramBlock>& blocks) {
                sink->add(blocks);
            };
            if (sink)
                sink->begin(chunk.first, chunk.last);
            Merged merged =
                mergeParts(round, bounds, earlier, runs, std::uint64_t(chunk.first), chunkSpan,
                           workerCount(limits.workers), false, sink ? &deliver : nullptr);
            chunk.lists = merged.lists;
            if (!sink)
                chunk.blocks = blocksOf(merged);
            return chunk;
        }
        runs.push_back(mergeParts(round, bounds, nullptr, {}, std::uint64_t(chunk.first), chunkSpan,
                                  workerCount(limits.workers), true));
        runBytes += runs.back().bytes;
        roundFirst = through;
    }
}

std::optional<TrigramChunk> BuildTrigramChunkOf(Statement& rows, qint64 maxRows)
{
    const std::vector<std::uint64_t> bounds;
    const ShardOf shardOf(bounds);
    PartCutter cutter(shardOf, 1);
    std::vector<Part> parts;
    std::optional<TrigramChunk> chunk;
    qint64 read = 0;
    std::uint64_t partFirst = 0;
    while (read < maxRows && rows.step()) {
        const qint64 rowid = rows.int64(0);
        if (!chunk) {
            chunk.emplace();
            chunk->first = rowid;
            partFirst = std::uint64_t(rowid);
        }
        const std::uint64_t offset = std::uint64_t(rowid) - std::uint64_t(chunk->first);
        if (offset > std::numeric_limits<std::uint32_t>::max())
            break; // left for a chunk of its own
        // The stale messages lie anywhere: a part ends where its offsets do.
        if (std::uint64_t(rowid) - partFirst > std::uint64_t(MaxPartOffset)) {
            parts.push_back(cutter.take(partFirst));
            partFirst = std::uint64_t(rowid);
        }
        chunk->last = rowid;
        cutter.add(contentOf(rows, 1), std::uint16_t(std::uint64_t(rowid) - partFirst));
        ++read;
    }
    if (!chunk)
        return chunk;
    parts.push_back(cutter.take(partFirst));
    chunk->messages = read;
    const std::uint64_t span = std::uint64_t(chunk->last) - std::uint64_t(chunk->first) + 1;
    Merged merged =
        mergeParts(parts, bounds, nullptr, {}, std::uint64_t(chunk->first), span, 1, false);
    chunk->lists = merged.lists;
    chunk->blocks = blocksOf(merged);
    return chunk;
}

} // namespace hmr
