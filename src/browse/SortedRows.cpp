#include "browse/ExtractionList.h"
#include "browse/KeyedRowSort.h"
#include "browse/Pieces.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>

namespace hmr {
namespace {

// A row's place in a sort: 16 bytes of its key, then its index.
struct SortItem
{
    std::uint64_t high;
    std::uint64_t low;
    quint32 row;
    quint32 place; // the item's place before a sort that breaks ties by it
};

using Items = SortItem*;

// Fewer rows are sorted on the caller's thread alone.
constexpr std::size_t ParallelRows = 50000;

// A stable sort of [first, last) on several threads: the pieces sorted
// apart, then merged in pairs, each earlier piece first, so that equal
// items keep their order. The merges go back and forth through one
// scratch buffer.
template <class Less> void stableSort(Items first, Items last, const Less& less)
{
    const std::size_t count = std::size_t(last - first);
    if (count < 2)
        return;
    const std::size_t pieces = count < ParallelRows ? 1 : PieceWorkers();
    if (pieces == 1) {
        std::stable_sort(first, last, less);
        return;
    }
    // Not cleared: the first merge writes every item before it is read.
    const auto scratchItems = std::make_unique_for_overwrite<SortItem[]>(count);
    SortItem* items = first;
    SortItem* scratch = scratchItems.get();
    std::vector<std::size_t> bounds;
    const std::size_t per = (count + pieces - 1) / pieces;
    for (std::size_t at = 0; at < count; at += per)
        bounds.push_back(at);
    bounds.push_back(count);
    RunInPieces(bounds.size() - 1, bounds.size() - 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t piece = from; piece < to; ++piece)
            std::stable_sort(items + bounds[piece], items + bounds[piece + 1], less);
    });
    SortItem* source = items;
    SortItem* target = scratch;
    while (bounds.size() > 2) {
        const std::size_t pieceCount = bounds.size() - 1;
        RunInPieces(pieceCount, (pieceCount + 1) / 2, [&](std::size_t from, std::size_t to) {
            for (std::size_t piece = from - from % 2; piece < to; piece += 2) {
                const std::size_t middle = bounds[piece + 1];
                const std::size_t end = piece + 2 < bounds.size() ? bounds[piece + 2] : middle;
                std::merge(source + bounds[piece], source + middle, source + middle, source + end,
                           target + bounds[piece], less);
            }
        });
        std::vector<std::size_t> merged;
        for (std::size_t i = 0; i < bounds.size(); i += 2)
            merged.push_back(bounds[i]);
        if (merged.back() != count)
            merged.push_back(count);
        bounds = std::move(merged);
        std::swap(source, target);
    }
    if (source != items)
        std::copy(source, source + count, items);
}

// UTF-8 in code-point order but for one thing: UTF-16 puts the characters
// of U+E000 to U+FFFF (lead bytes EE and EF) after the supplementary ones
// (lead bytes F0 to F4). Moving those two lead bytes above F4 gives UTF-16
// order byte by byte; no continuation byte is that large.
inline unsigned char utf16Ordered(unsigned char byte)
{
    return byte == 0xEE ? 0xF5 : byte == 0xEF ? 0xF6 : byte;
}

// Bytes [from, from + 16) of text as two big-endian numbers, in UTF-16
// order, zero past the end.
void loadKey(std::string_view text, std::size_t from, SortItem& item)
{
    unsigned char bytes[16] = {};
    if (from < text.size())
        std::memcpy(bytes, text.data() + from, std::min<std::size_t>(16, text.size() - from));
    for (unsigned char& byte : bytes)
        byte = utf16Ordered(byte);
    item.high = 0;
    item.low = 0;
    for (int i = 0; i < 8; ++i) {
        item.high = item.high << 8 | bytes[i];
        item.low = item.low << 8 | bytes[8 + i];
    }
}

// Items in the order of their keys, ascending or descending.
inline auto keyOrder(bool descending)
{
    return [descending](const SortItem& a, const SortItem& b) {
        if (descending)
            return a.high != b.high ? a.high > b.high : a.low > b.low;
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    };
}

// A row's text. The sorts read each text before they ask for another on
// the same thread, so a text may be made in a buffer of the thread's own.
using TextOf = std::function<std::string_view(quint32 row)>;

void sortByText(Items first, Items last, const TextOf& textOf, std::size_t from, bool descending);

// The runs of equal keys in sorted [first, last) whose texts go on past
// the bytes compared, each sorted again by the next 16 bytes; many runs are
// shared out among several threads.
void sortRuns(Items first, Items last, const TextOf& textOf, std::size_t from, bool descending)
{
    std::vector<std::pair<Items, Items>> runs;
    std::size_t inRuns = 0;
    for (auto run = first; run != last;) {
        auto end = run + 1;
        while (end != last && end->high == run->high && end->low == run->low)
            ++end;
        if (end - run > 1) {
            bool longer = false;
            for (auto item = run; item != end && !longer; ++item)
                longer = textOf(item->row).size() > from + 16;
            if (longer) {
                runs.emplace_back(run, end);
                inRuns += std::size_t(end - run);
            }
        }
        run = end;
    }
    // One long run is sorted by its own pieces; many short ones a run a
    // thread at a time.
    if (runs.size() == 1 || inRuns < ParallelRows) {
        for (const auto& [begin, end] : runs)
            sortByText(begin, end, textOf, from + 16, descending);
        return;
    }
    std::atomic<std::size_t> next = 0;
    const std::size_t workers = PieceWorkers();
    RunInPieces(workers, workers, [&](std::size_t, std::size_t) {
        for (std::size_t i; (i = next.fetch_add(1)) < runs.size();)
            sortByText(runs[i].first, runs[i].second, textOf, from + 16, descending);
    });
}

// Sorts items stably by their texts, 16 bytes at a time.
void sortByText(Items first, Items last, const TextOf& textOf, std::size_t from, bool descending)
{
    const std::size_t count = std::size_t(last - first);
    RunInPieces(count, count < ParallelRows ? 1 : PieceWorkers(),
                [&](std::size_t begin, std::size_t end) {
                    for (auto item = first + std::ptrdiff_t(begin);
                         item != first + std::ptrdiff_t(end); ++item)
                        loadKey(textOf(item->row), from, *item);
                });
    stableSort(first, last, keyOrder(descending));
    sortRuns(first, last, textOf, from, descending);
}

// The rows of present with their keys of 32 bits each, keyOf(row), as
// SortKeyedRows takes them, made on several threads.
template <class KeyOf>
std::unique_ptr<std::uint64_t[]> keyedItems(const std::vector<quint32>& present, const KeyOf& keyOf)
{
    const std::size_t count = present.size();
    auto items = std::make_unique_for_overwrite<std::uint64_t[]>(count);
    RunInPieces(count, count < ParallelRows ? 1 : PieceWorkers(),
                [&](std::size_t first, std::size_t last) {
                    for (std::size_t i = first; i < last; ++i)
                        items[i] = KeyedRow(keyOf(present[i]), present[i]);
                });
    return items;
}

// The rows of present sorted by their keys, keys[row]; the keys are given
// back before the sort takes its room.
std::vector<quint32> sortByRowKeys(const std::vector<quint32>& present, bool descending,
                                   std::vector<quint32> keys)
{
    auto items = keyedItems(present, [&keys](quint32 row) { return keys[row]; });
    keys = {};
    return SortKeyedRows(std::move(items), present.size(), descending);
}

// The rows of present sorted by a key of 32 bits each, keyOf(row). Where
// present holds most rows, the keys are made in the rows' own order first:
// reading the rows in the order of an earlier sort takes several times as
// long, and their keys take a sixth of their room.
template <class KeyOf>
std::vector<quint32> sortByKey(const ExtractionRows& rows, const std::vector<quint32>& present,
                               bool descending, const KeyOf& keyOf)
{
    if (present.size() < rows.size() / 2)
        return SortKeyedRows(keyedItems(present, keyOf), present.size(), descending);
    std::vector<quint32> keys(rows.size());
    RunInPieces(rows.size(), rows.size() < ParallelRows ? 1 : PieceWorkers(),
                [&](std::size_t first, std::size_t last) {
                    for (std::size_t row = first; row < last; ++row)
                        keys[row] = keyOf(quint32(row));
                });
    return sortByRowKeys(present, descending, std::move(keys));
}

// Buckets of a parallel sort of texts, a few for each thread, so that
// uneven ones still keep every thread busy.
constexpr std::size_t BucketsPerWorker = 16;
// Keys sampled for each bucket's bounds.
constexpr std::size_t SamplesPerBucket = 32;

// Sorts count items, their first keys made (turned over when descending,
// so that they ascend), by their texts on several threads into target,
// which has room for them: a sample of the keys gives
// the bounds of buckets, the items go to their buckets in target, each
// piece's after those of the pieces before it, and each bucket is sorted on
// a thread of its own, then its runs of equal keys as sortByText does.
// Equal keys share a bucket, where they keep their order by their places,
// so the sort is stable. Without textOf the keys are the whole texts.
void sortInBuckets(const SortItem* items, std::size_t count, SortItem* target, const TextOf& textOf,
                   bool descending)
{
    const std::size_t workers = PieceWorkers();
    const auto keyLess = keyOrder(false);
    // Bounds from evenly spread samples, equal ones kept once.
    const std::size_t wanted = workers * BucketsPerWorker;
    const std::size_t sampleCount = std::min(count, wanted * SamplesPerBucket);
    std::vector<SortItem> samples(sampleCount);
    for (std::size_t i = 0; i < sampleCount; ++i)
        samples[i] = items[i * count / sampleCount];
    std::sort(samples.begin(), samples.end(), keyLess);
    std::vector<SortItem> bounds;
    for (std::size_t bucket = 1; bucket < wanted; ++bucket) {
        const SortItem& bound = samples[bucket * sampleCount / wanted];
        if (bounds.empty() || keyLess(bounds.back(), bound))
            bounds.push_back(bound);
    }
    const std::size_t buckets = bounds.size() + 1;
    // Each item's bucket (how many bounds lie at or before its key), each
    // piece's count in each bucket, then where its first item there goes.
    static_assert(BucketsPerWorker * 8 <= 256, "a bucket's number fits a byte");
    const auto bucketOf = std::make_unique_for_overwrite<std::uint8_t[]>(count);
    std::vector<std::size_t> next(workers * buckets, 0);
    RunNumberedPieces(count, workers, [&](std::size_t piece, std::size_t first, std::size_t last) {
        std::size_t* counts = &next[piece * buckets];
        for (std::size_t i = first; i < last; ++i) {
            const auto bucket = std::size_t(
                std::upper_bound(bounds.begin(), bounds.end(), items[i], keyLess) - bounds.begin());
            bucketOf[i] = std::uint8_t(bucket);
            ++counts[bucket];
        }
    });
    std::vector<std::size_t> starts(buckets + 1);
    std::size_t at = 0;
    for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
        starts[bucket] = at;
        for (std::size_t piece = 0; piece < workers; ++piece) {
            const std::size_t inPiece = next[piece * buckets + bucket];
            next[piece * buckets + bucket] = at;
            at += inPiece;
        }
    }
    starts[buckets] = count;
    RunNumberedPieces(count, workers, [&](std::size_t piece, std::size_t first, std::size_t last) {
        std::size_t* places = &next[piece * buckets];
        for (std::size_t i = first; i < last; ++i)
            target[places[bucketOf[i]]++] = items[i];
    });
    // The largest buckets first, each to the first thread free.
    std::vector<std::size_t> order(buckets);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&starts](std::size_t a, std::size_t b) {
        return starts[a + 1] - starts[a] > starts[b + 1] - starts[b];
    });
    const auto less = [](const SortItem& a, const SortItem& b) {
        if (a.high != b.high)
            return a.high < b.high;
        return a.low != b.low ? a.low < b.low : a.place < b.place;
    };
    std::atomic<std::size_t> taken = 0;
    RunInPieces(workers, workers, [&](std::size_t, std::size_t) {
        for (std::size_t i; (i = taken.fetch_add(1)) < buckets;) {
            SortItem* first = target + starts[order[i]];
            SortItem* last = target + starts[order[i] + 1];
            std::sort(first, last, less);
            if (textOf)
                sortRuns(first, last, textOf, 0, descending);
        }
    });
}

// The rows of present, each below rowCount and none twice, sorted by their
// texts, textOf(row).
template <class Text>
std::vector<quint32> sortByTexts(const std::vector<quint32>& present, std::size_t rowCount,
                                 bool descending, const Text& textOf)
{
    const std::size_t count = present.size();
    const std::size_t pieces = count < ParallelRows ? 1 : PieceWorkers();
    // Not cleared: each item is written before it is read. Many items have
    // their keys turned over when descending, as sortInBuckets takes them.
    const bool turned = pieces > 1 && descending;
    auto items = std::make_unique_for_overwrite<SortItem[]>(count);
    // Whether some text goes on past its key: else the keys alone decide.
    std::atomic<bool> longer = false;
    // Row's item, its place before the sort and where it is put.
    const auto load = [&](quint32 row, quint32 place, std::size_t at, bool& longerHere) {
        SortItem& item = items[at];
        item.row = row;
        item.place = place;
        const std::string_view text = textOf(row);
        longerHere |= text.size() > 16;
        loadKey(text, 0, item);
        if (turned) {
            item.high = ~item.high;
            item.low = ~item.low;
        }
    };
    if (pieces > 1 && count == rowCount) {
        // Every row: the items in the rows' own order, where their texts lie
        // one after another, their keys made in that order. The buckets'
        // sort goes by the keys and the places alone, not by where the
        // items lie.
        RunInPieces(count, pieces, [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i)
                items[present[i]].place = quint32(i);
        });
        RunInPieces(count, pieces, [&](std::size_t first, std::size_t last) {
            bool longerHere = false;
            for (std::size_t row = first; row < last; ++row)
                load(quint32(row), items[row].place, row, longerHere);
            if (longerHere)
                longer = true;
        });
    } else {
        RunInPieces(count, pieces, [&](std::size_t first, std::size_t last) {
            bool longerHere = false;
            for (std::size_t i = first; i < last; ++i)
                load(present[i], quint32(i), i, longerHere);
            if (longerHere)
                longer = true;
        });
    }
    if (pieces > 1) {
        auto sorted = std::make_unique_for_overwrite<SortItem[]>(count);
        sortInBuckets(items.get(), count, sorted.get(), longer ? TextOf(textOf) : TextOf(),
                      descending);
        std::swap(items, sorted);
    } else {
        stableSort(items.get(), items.get() + count, keyOrder(descending));
        if (longer)
            sortRuns(items.get(), items.get() + count, textOf, 0, descending);
    }
    std::vector<quint32> rows(count);
    RunInPieces(count, pieces, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i)
            rows[i] = items[i].row;
    });
    return rows;
}

// The categories' ranks by their display texts, by index; equal texts
// share a rank.
std::vector<quint32> categoryRanks(const ExtractionRows& rows)
{
    std::vector<int> byText(std::size_t(rows.categoryCount()));
    std::iota(byText.begin(), byText.end(), 0);
    std::vector<QString> names(byText.size());
    for (int index = 0; index < rows.categoryCount(); ++index)
        names[std::size_t(index)] = rows.categoryText(index);
    std::stable_sort(byText.begin(), byText.end(), [&names](int a, int b) {
        return names[std::size_t(a)] < names[std::size_t(b)];
    });
    std::vector<quint32> rank(byText.size());
    for (std::size_t i = 0; i < byText.size(); ++i) {
        rank[std::size_t(byText[i])] =
            i > 0 && names[std::size_t(byText[i])] == names[std::size_t(byText[i - 1])]
                ? rank[std::size_t(byText[i - 1])]
                : quint32(i);
    }
    return rank;
}

// The keys of a number column's rows in a sort, by row: the number plus
// one (0 for none), less the least of them where they go beyond 32 bits,
// when every number lies from 0 to 9,999,999,999, whose fixed-width texts
// sort as the numbers do, an empty text first, and the keys span fewer
// than 2 to the power of 32.
std::optional<std::vector<quint32>> numberKeys(const ExtractionRows& rows, int column)
{
    constexpr qint64 Widest = 9999999999;
    const auto keyOf = [&rows, column](std::size_t row) -> std::optional<std::uint64_t> {
        const std::optional<qint64> value = rows.value(row, column);
        if (!value)
            return 0;
        if (*value < 0 || *value > Widest)
            return std::nullopt;
        return std::uint64_t(*value) + 1;
    };
    std::vector<quint32> keys(rows.size());
    std::atomic<bool> plain = true;
    std::mutex mutex;
    std::uint64_t least = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t largest = 0;
    const std::size_t pieces = rows.size() < ParallelRows ? 1 : PieceWorkers();
    RunInPieces(rows.size(), pieces, [&](std::size_t first, std::size_t last) {
        std::uint64_t low = std::numeric_limits<std::uint64_t>::max();
        std::uint64_t high = 0;
        for (std::size_t row = first; row < last && plain; ++row) {
            const std::optional<std::uint64_t> key = keyOf(row);
            if (!key) {
                plain = false;
                break;
            }
            keys[row] = quint32(*key);
            low = std::min(low, *key);
            high = std::max(high, *key);
        }
        const std::lock_guard lock(mutex);
        least = std::min(least, low);
        largest = std::max(largest, high);
    });
    if (!plain || (largest >= least && largest - least > std::numeric_limits<quint32>::max()))
        return std::nullopt;
    // Keys beyond 32 bits, not too far apart: less the least.
    if (largest > std::numeric_limits<quint32>::max()) {
        RunInPieces(rows.size(), pieces, [&](std::size_t first, std::size_t last) {
            for (std::size_t row = first; row < last; ++row)
                keys[row] = quint32(*keyOf(row) - least);
        });
    }
    return keys;
}

// Ranks of the texts a title or user column's rows share, by place: the
// texts ranked once, equal texts sharing a rank.
class SharedTextRanks
{
public:
    SharedTextRanks(const ExtractionRows& rows, int column, std::size_t count)
    {
        std::vector<std::string_view> texts;
        m_places.reserve(rows.sharedTextCount(column));
        texts.reserve(rows.sharedTextCount(column));
        rows.forEachSharedText(column, [&](std::uint64_t place, std::string_view text) {
            m_places.push_back(place);
            texts.push_back(text);
        });
        std::vector<quint32> ranked(texts.size());
        std::iota(ranked.begin(), ranked.end(), 0);
        ranked = sortByTexts(ranked, texts.size(), false, [&texts](quint32 i) { return texts[i]; });
        m_ranks.resize(texts.size());
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            const quint32 text = ranked[i];
            m_ranks[text] =
                i > 0 && texts[text] == texts[ranked[i - 1]] ? m_ranks[ranked[i - 1]] : quint32(i);
        }
        // Each place's rank at once, when the places are few beside the rows.
        if (rows.sharedTextPlaces(column) <= count) {
            m_dense.resize(std::size_t(rows.sharedTextPlaces(column)));
            for (std::size_t i = 0; i < m_places.size(); ++i)
                m_dense[std::size_t(m_places[i])] = m_ranks[i];
        }
    }
    quint32 at(std::uint64_t place) const
    {
        if (!m_dense.empty())
            return m_dense[std::size_t(place)];
        return m_ranks[std::size_t(std::lower_bound(m_places.begin(), m_places.end(), place) -
                                   m_places.begin())];
    }

private:
    std::vector<std::uint64_t> m_places;
    std::vector<quint32> m_ranks; // by the index of the place
    std::vector<quint32> m_dense; // by place
};

} // namespace

std::vector<quint32> SortedRows(const ExtractionRows& rows, const std::vector<quint32>& present,
                                int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ExtractionColumnCount)
        return present;
    const bool descending = order == Qt::DescendingOrder;
    switch (ExtractionColumns[std::size_t(column)].text) {
    case ColumnText::Category: {
        const std::vector<quint32> rank = categoryRanks(rows);
        return sortByKey(rows, present, descending,
                         [&](quint32 row) { return rank[std::size_t(rows.categoryIndex(row))]; });
    }
    case ColumnText::FixedNumber: {
        if (std::optional<std::vector<quint32>> keys = numberKeys(rows, column))
            return sortByRowKeys(present, descending, std::move(*keys));
        std::vector<std::string> texts(rows.size());
        for (std::size_t row = 0; row < rows.size(); ++row)
            texts[row] = rows.text(row, column).toStdString();
        return sortByTexts(present, rows.size(), descending,
                           [&texts](quint32 row) { return std::string_view(texts[row]); });
    }
    case ColumnText::Text:
        break;
    }
    if (column == DateColumn && rows.datesPacked()) {
        // Packed dates order as their texts do.
        return sortByKey(rows, present, descending,
                         [&rows](quint32 row) { return rows.packedDate(row); });
    }
    if (column == DateColumn) {
        // A packed date's text is made in a buffer of the thread's own: the
        // sort reads each text it is given before it asks for another.
        return sortByTexts(present, rows.size(), descending, [&rows](quint32 row) {
            thread_local ExtractionRows::DateText buffer;
            return rows.date(row, buffer);
        });
    }
    if (rows.sharedTextCount(column) <= present.size() / 2) {
        // Few texts beside the rows: the rows by the ranks of their texts.
        const SharedTextRanks ranks(rows, column, present.size());
        return sortByKey(rows, present, descending,
                         [&](quint32 row) { return ranks.at(rows.sharedTextPlace(row, column)); });
    }
    // Neither title nor user needs the buffer.
    return sortByTexts(present, rows.size(), descending, [&rows, column](quint32 row) {
        ExtractionRows::DateText unused;
        return rows.utf8(row, column, unused);
    });
}

} // namespace hmr
