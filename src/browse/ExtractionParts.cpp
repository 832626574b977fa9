#include "browse/ExtractionParts.h"

#include "browse/ExtractionCondition.h"
#include "browse/ExtractionFields.h"
#include "store/CategoryRegistry.h"
#include "store/Database.h"
#include "store/ParallelScan.h"
#include "store/TrigramIndex.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <vector>

namespace hmr {
namespace {

// A part holds at most this many rows, and fewer on a small store, so that
// every worker gets several parts to even out their costs.
constexpr qint64 MostRowsPerPart = 8192;
constexpr qint64 LeastRowsPerPart = 1024;
constexpr int PartsPerWorker = 8;
// Parts read ahead of the next one to be handed on, at least, per worker:
// enough that a worker seldom waits for a slower part before its own.
constexpr int PartsAheadPerWorker = 2;

constexpr qint64 NoNumber = std::numeric_limits<qint64>::max();

// The statements below select the columns' fields in column order, then the
// rowid.
constexpr int RowidColumn = ExtractionColumnCount;
const QString SelectFields =
    QStringLiteral("SELECT ") + SelectedFields() + QStringLiteral(", rowid FROM LOG WHERE ");
// The rows of one category: named by the rowid of one of its messages, so
// that its value matches whatever its type, and read through the key's
// index.
const QString OfCategory = QStringLiteral("CAT = (SELECT CAT FROM LOG WHERE rowid = ?1)");
const QString InNumbers = QStringLiteral(" AND LNO BETWEEN ?2 AND ?3");
// How many rows of one category lie in the numbers and the rowids they
// span, read from the key's index alone.
const QString RowidsInNumbers =
    QStringLiteral("SELECT count(*), min(rowid), max(rowid) FROM LOG WHERE ") + OfCategory +
    InNumbers;
const QString InRowids = QStringLiteral("rowid BETWEEN ?1 AND ?2");

// A category of LOG and the numbers its messages span.
struct CategorySpan
{
    qint64 rowid = 0; // of one of its messages
    qint64 first = 0;
    qint64 last = 0;
    QString name; // as the rows read in UTF-8 give it
};

// A run of numbers, both ends in it.
struct NumberRange
{
    qint64 first = 0;
    qint64 last = 0;
};

// A category's display text, or the error that reading it met.
struct Alias
{
    QString text;
    std::optional<StoreError> error;
};

// A row's place in the statement's order, and where it was read.
struct RowKey
{
    qint32 number;
    qint64 rowid;
    quint32 row;
};

// What a worker reads one part into; held until the part is handed on.
struct Slot
{
    ExtractionPart part;
    std::vector<RowKey> keys;
    // The rows end before the first one of a category whose display text
    // could not be read: the error that ends the extraction after them.
    std::optional<StoreError> error;
};

// The messages of the indexed part that the trigram index names for
// condition, when reading them one by one is faster than reading that part.
// Reading a message by its rowid costs about ten times its share of a scan
// (measured on a million messages): ExtractionScanOptions::lookupCost.
std::optional<TrigramCandidates> usefulCandidates(Database& database, qint64 rowidSpan,
                                                  const QString& condition, qint64 lookupCost)
{
    // Without an index the phrases are not worked out here: their patterns
    // are first compiled on the workers, while the others start.
    if (!HasTrigramIndex(database))
        return std::nullopt;
    const std::optional<QString> query = ContentTrigramQuery(condition);
    if (!query)
        return std::nullopt;
    // More candidates than the messages divided by the cost are not worth
    // reading one by one; the index stops being read there.
    const qint64 enough =
        lookupCost > 0 ? rowidSpan / lookupCost : std::numeric_limits<qint64>::max();
    std::optional<TrigramCandidates> candidates = FindTrigramCandidates(database, *query, enough);
    if (candidates && lookupCost > 0 &&
        qint64(candidates->rowids.size()) * lookupCost >=
            std::min(rowidSpan, candidates->indexedUpTo))
        return std::nullopt;
    return candidates;
}

// Every category of LOG with the numbers it spans, each found by seeking
// past the one before in the key's index, so that the table is not read.
std::vector<CategorySpan> categorySpans(Database& database)
{
    Statement first =
        database.prepare(QStringLiteral("SELECT rowid FROM LOG ORDER BY CAT LIMIT 1"));
    Statement next = database.prepare(QStringLiteral("SELECT rowid FROM LOG WHERE CAT > (SELECT "
                                                     "CAT FROM LOG WHERE rowid = ?1) ORDER BY "
                                                     "CAT LIMIT 1"));
    Statement least = database.prepare(QStringLiteral("SELECT LNO, CAT FROM LOG WHERE ") +
                                       OfCategory + QStringLiteral(" ORDER BY LNO LIMIT 1"));
    Statement greatest =
        database.prepare(QStringLiteral("SELECT LNO FROM LOG WHERE ") + OfCategory +
                         QStringLiteral(" ORDER BY LNO DESC LIMIT 1"));
    std::vector<CategorySpan> spans;
    for (Statement* seek = &first; seek->step();) {
        CategorySpan& span = spans.emplace_back();
        span.rowid = seek->int64(0);
        seek->reset();
        least.bind(1, std::int64_t{span.rowid});
        if (least.step()) {
            span.first = least.int64(0);
            const std::string_view name = least.utf8View(1);
            span.name = QString::fromUtf8(name.data(), qsizetype(name.size()));
        }
        least.reset();
        greatest.bind(1, std::int64_t{span.rowid});
        span.last = greatest.step() ? greatest.int64(0) : span.first;
        greatest.reset();
        next.bind(1, std::int64_t{span.rowid});
        seek = &next;
    }
    return spans;
}

// The parts of the numbers, in order: runs of numbers that together hold
// every row. A category holds each number once, so a run that the spans of
// n categories cover holds at most as many rows as it has numbers times n:
// runs are made rowsPerPart / n numbers long, and end where another
// category's span begins. firstFrom(c, from) gives the first number of
// category c from from on that may hold a row (NoNumber: none). More than
// limit parts stop the count (the caller then counts them another way).
template <class FirstFrom>
std::vector<NumberRange> numberRanges(const std::vector<CategorySpan>& spans, qint64 rowsPerPart,
                                      std::size_t limit, const FirstFrom& firstFrom)
{
    std::vector<NumberRange> ranges;
    qint64 end = std::numeric_limits<qint64>::min();
    for (const CategorySpan& span : spans)
        end = std::max(end, span.last);
    qint64 from = std::numeric_limits<qint64>::min();
    while (ranges.size() <= limit) {
        qint64 start = NoNumber;
        for (std::size_t c = 0; c < spans.size(); ++c) {
            if (spans[c].last >= from)
                start = std::min(start, firstFrom(c, from));
        }
        if (start == NoNumber)
            break;
        qint64 spanning = 0;
        qint64 nextFirst = NoNumber;
        for (const CategorySpan& span : spans) {
            if (span.first <= start && start <= span.last)
                ++spanning;
            else if (span.first > start)
                nextFirst = std::min(nextFirst, span.first);
        }
        const qint64 width = std::max<qint64>(1, rowsPerPart / std::max<qint64>(spanning, 1));
        const qint64 last = std::min({start + width - 1, nextFirst - 1, end});
        ranges.push_back({start, last});
        if (last >= end)
            break;
        from = last + 1;
    }
    return ranges;
}

// The parts of the numbers for a read of about rows rows: first on the
// spans alone; where numbers are so sparse that this makes many more parts
// than the rows need, each part is made to begin at a number that holds a
// row, looked up in the key's index.
std::vector<NumberRange> partsOfNumbers(Database& database, const std::vector<CategorySpan>& spans,
                                        qint64 rowsPerPart, qint64 rows)
{
    const std::size_t enough = std::size_t(4 * (rows / rowsPerPart) + 1024);
    std::vector<NumberRange> ranges =
        numberRanges(spans, rowsPerPart, enough, [&spans](std::size_t c, qint64 from) {
            return std::max(from, spans[c].first);
        });
    if (ranges.size() <= enough)
        return ranges;
    Statement at = database.prepare(QStringLiteral("SELECT LNO FROM LOG WHERE ") + OfCategory +
                                    QStringLiteral(" AND LNO >= ?2 ORDER BY LNO LIMIT 1"));
    // Each category's first number from some earlier point on, good while
    // it is not behind the point asked for.
    std::vector<qint64> known(spans.size());
    for (std::size_t c = 0; c < spans.size(); ++c)
        known[c] = spans[c].first;
    return numberRanges(
        spans, rowsPerPart, std::numeric_limits<std::size_t>::max(),
        [&](std::size_t c, qint64 from) {
            if (known[c] < from) {
                at.bind(1, std::int64_t{spans[c].rowid}).bind(2, std::int64_t{from});
                known[c] = at.step() ? at.int64(0) : NoNumber;
                at.reset();
            }
            return known[c];
        });
}

// The display text of every category, read before the parts so that the
// workers need not read the store for them.
QHash<QString, Alias> aliasesOf(Database& database, const std::vector<CategorySpan>& spans)
{
    QHash<QString, Alias> aliases;
    for (const CategorySpan& span : spans) {
        Alias& alias = aliases[span.name];
        try {
            alias.text = GetCategoryAlias(database, span.name);
        } catch (const StoreFailure& failure) {
            alias.error = failure.error();
        }
    }
    return aliases;
}

// The rows a statement bound for one category gives, appended to the slot.
void readRows(Statement& query, Slot& slot)
{
    static const FieldColumns columns = SelectedFieldColumns();
    ExtractionRows& rows = slot.part.rows;
    while (query.step()) {
        AppendExtractionRow(query, columns, rows);
        slot.keys.push_back(
            {rows.number(rows.size() - 1), query.int64(RowidColumn), quint32(rows.size() - 1)});
    }
    query.reset();
}

// Whether the rows of a category in the numbers are every row of a run of
// rowids, and if so reads its matching rows by that run: the table is then
// read in its own order, where the key's index would have it seek each row.
// countInNumbers counts them (RowidsInNumbers), inRowids reads a run's
// matching rows.
bool readRowidRun(const CategorySpan& span, const NumberRange& numbers, Statement& countInNumbers,
                  Statement& inRowids, Slot& slot)
{
    countInNumbers.bind(1, std::int64_t{span.rowid})
        .bind(2, std::int64_t{numbers.first})
        .bind(3, std::int64_t{numbers.last});
    if (!countInNumbers.step() || countInNumbers.isNull(1)) {
        countInNumbers.reset();
        return true; // no row in the numbers
    }
    const qint64 count = countInNumbers.int64(0);
    const qint64 first = countInNumbers.int64(1);
    const qint64 last = countInNumbers.int64(2);
    countInNumbers.reset();
    // Distinct rowids from first to last, as many as the run holds: every
    // rowid of the run is one of them. The difference is taken unsigned, as
    // the run may span the whole 64-bit range.
    if (quint64(last) - quint64(first) != quint64(count) - 1)
        return false;
    inRowids.bind(1, std::int64_t{first}).bind(2, std::int64_t{last});
    readRows(inRowids, slot);
    return true;
}

// Reads one part: the rows of each category whose span meets the numbers.
// Without candidates, queries holds the statement of a category's matching
// rows in the numbers, then those of readRowidRun; with them, the statement
// of a category's rowids in the numbers, read from the key's index alone,
// and the statement of the row of a rowid if it matches, which reads only
// the messages after the indexed part and those the index names.
void readPart(const std::vector<CategorySpan>& spans, const NumberRange& numbers,
              const TrigramCandidates* candidates, std::vector<Statement>& queries, Slot& slot)
{
    std::vector<qint64> wanted;
    for (const CategorySpan& span : spans) {
        if (span.last < numbers.first || span.first > numbers.last)
            continue;
        Statement& inNumbers = queries[0];
        inNumbers.bind(1, std::int64_t{span.rowid})
            .bind(2, std::int64_t{numbers.first})
            .bind(3, std::int64_t{numbers.last});
        if (!candidates) {
            if (!readRowidRun(span, numbers, queries[1], queries[2], slot))
                readRows(inNumbers, slot);
            continue;
        }
        wanted.clear();
        while (inNumbers.step()) {
            const qint64 rowid = inNumbers.int64(0);
            if (rowid > candidates->indexedUpTo ||
                std::binary_search(candidates->rowids.begin(), candidates->rowids.end(), rowid))
                wanted.push_back(rowid);
        }
        inNumbers.reset();
        for (const qint64 rowid : wanted) {
            queries[1].bind(1, std::int64_t{rowid});
            readRows(queries[1], slot);
        }
    }
}

// The rows of a part in the statement's order: by number, rows of the same
// number (of different categories) by rowid.
void putInOrder(Slot& slot)
{
    std::sort(slot.keys.begin(), slot.keys.end(), [](const RowKey& a, const RowKey& b) {
        return a.number != b.number ? a.number < b.number : a.rowid < b.rowid;
    });
    std::vector<quint32>& order = slot.part.order;
    order.resize(slot.keys.size());
    for (std::size_t i = 0; i < slot.keys.size(); ++i)
        order[i] = slot.keys[i].row;
    std::vector<RowKey>().swap(slot.keys);
}

// The display texts of a part's categories; the rows end before the first
// one, in order, of a category whose text could not be read.
void showAliases(const QHash<QString, Alias>& aliases, Slot& slot)
{
    ExtractionRows& rows = slot.part.rows;
    std::vector<const StoreError*> failed(std::size_t(rows.categoryCount()), nullptr);
    bool anyFailed = false;
    for (int index = 0; index < rows.categoryCount(); ++index) {
        const auto alias = aliases.constFind(rows.categoryName(index));
        if (alias == aliases.constEnd())
            continue;
        if (alias->error) {
            failed[std::size_t(index)] = &*alias->error;
            anyFailed = true;
        } else {
            rows.setCategoryText(index, alias->text);
        }
    }
    if (!anyFailed)
        return;
    std::vector<quint32>& order = slot.part.order;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (const StoreError* error = failed[std::size_t(rows.categoryIndex(order[i]))]) {
            slot.error = *error;
            order.resize(i);
            return;
        }
    }
}

qint64 rowsPerPartFor(const ParallelScan& scan, const ExtractionScanOptions& options)
{
    if (options.scan.rowsPerPart > 0)
        return options.scan.rowsPerPart;
    return std::clamp(scan.rowidSpan() / (qint64(scan.workers()) * PartsPerWorker),
                      LeastRowsPerPart, MostRowsPerPart);
}

} // namespace

std::optional<StoreError> ReadExtractionInParts(Database& database, ParallelScan& scan,
                                                const QString& condition,
                                                const ExtractionScanOptions& options,
                                                ExtractionSink& sink)
{
    const std::optional<TrigramCandidates> candidates =
        usefulCandidates(database, scan.rowidSpan(), condition, options.lookupCost);
    const std::vector<CategorySpan> spans = categorySpans(database);
    const qint64 rowsPerPart = rowsPerPartFor(scan, options);
    const std::vector<NumberRange> ranges =
        partsOfNumbers(database, spans, rowsPerPart, scan.rowidSpan());
    const QHash<QString, Alias> aliases = aliasesOf(database, spans);

    // The workers test each row with the condition's comparisons of one
    // field joined by OR as one call, which folds the field's text once.
    const QString matching =
        QStringLiteral(" AND (") + GroupedLikeCondition(condition).value_or(condition) + u')';
    QStringList sql;
    if (candidates) {
        sql << QStringLiteral("SELECT rowid FROM LOG WHERE ") + OfCategory + InNumbers
            << SelectFields + QStringLiteral("rowid = ?1") + matching;
    } else {
        sql << SelectFields + OfCategory + InNumbers + matching << RowidsInNumbers
            << SelectFields + InRowids + matching;
    }
    const qint64 ahead =
        std::max<qint64>(options.rowsAhead / rowsPerPart, scan.workers() * PartsAheadPerWorker);
    const int window = int(std::min<qint64>(ahead, std::max<qint64>(qint64(ranges.size()), 1)));
    std::vector<Slot> held(static_cast<std::size_t>(window));
    return scan
        .runInOrder(
            sql, int(ranges.size()), window,
            [&](int part, std::vector<Statement>& queries) {
                Slot& slot = held[std::size_t(part % window)];
                slot = Slot();
                readPart(spans, ranges[std::size_t(part)], candidates ? &*candidates : nullptr,
                         queries, slot);
                putInOrder(slot);
                showAliases(aliases, slot);
                sink.prepare(slot.part);
            },
            [&](int part) {
                Slot& slot = held[std::size_t(part % window)];
                sink.take(slot.part);
                const std::optional<StoreError> error = std::move(slot.error);
                slot = Slot();
                if (error)
                    throw StoreFailure(*error);
            })
        .failure();
}

} // namespace hmr
