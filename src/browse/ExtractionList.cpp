#include "browse/ExtractionList.h"

#include "browse/ExtractionCondition.h"
#include "browse/LogTree.h"
#include "browse/MessageView.h"
#include "browse/NodeKey.h"
#include "store/CategoryRegistry.h"
#include "store/Database.h"
#include "store/ParallelScan.h"
#include "store/TrigramIndex.h"
#include "text/RadixSort.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <limits>
#include <numeric>

namespace hmr {
namespace {

// Where the fields of the list's columns stand in the statement's result,
// by column (-1: not selected), found by name so that the statement may
// select the fields of LOG in any order.
using FieldColumns = std::array<int, ExtractionColumnCount>;

FieldColumns fieldColumns(const Statement& query)
{
    FieldColumns columns;
    columns.fill(-1);
    const int count = query.columnCount();
    for (int i = 0; i < count; ++i) {
        const QString name = query.columnName(i);
        if (name.isNull())
            continue;
        const QByteArray field = name.toUtf8().toUpper();
        for (const ExtractionColumnInfo& column : ExtractionColumns) {
            int& slot = columns[std::size_t(column.column)];
            if (slot < 0 &&
                std::string_view(field.constData(), std::size_t(field.size())) == column.field)
                slot = i;
        }
    }
    return columns;
}

// The fields of every column, in column order, as a statement selects them.
QString selectedFields()
{
    QString fields;
    for (const ExtractionColumnInfo& column : ExtractionColumns) {
        if (!fields.isEmpty())
            fields += QStringLiteral(", ");
        fields += QLatin1StringView(column.field.data(), qsizetype(column.field.size()));
    }
    return fields;
}

} // namespace

std::optional<qint32> NumberOfColumnText(const QString& text)
{
    bool ok = false;
    const int value = QStringView(text).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

namespace {

std::string_view utf8Of(const Statement& query, int column)
{
    return column < 0 ? std::string_view() : query.utf8View(column);
}

// A row as read from the store, appended to rows; its category column shows
// the category's name until the aliases are looked up.
void readRow(const Statement& query, const FieldColumns& columns, ExtractionRows& rows)
{
    const auto at = [&columns](ExtractionColumn column) { return columns[std::size_t(column)]; };
    ExtractionRows::Fields fields;
    // The category's text is read first: reading LNO as a number could
    // convert the column that holds it.
    fields.category = utf8Of(query, at(CategoryColumn));
    fields.number = at(NumberColumn) < 0 ? 0 : qint32(query.int64(at(NumberColumn)));
    fields.title = utf8Of(query, at(TitleColumn));
    fields.user = utf8Of(query, at(UserColumn));
    std::string date;
    if (at(DateColumn) >= 0 && !query.isNull(at(DateColumn))) {
        date = ListDateText(utf8Of(query, at(DateColumn)));
        fields.date = date;
    }
    if (at(ResColumn) >= 0 && !query.isNull(at(ResColumn)))
        fields.res = query.int64(at(ResColumn));
    rows.append(fields);
}

// The same for rows left in their parts: each name looked up once, when its
// first row comes in the order of the rows; a failure drops the rows from
// there on.
void showAliasesInParts(Database& database, ExtractionResult& result)
{
    std::vector<std::vector<bool>> shown(result.parts.size());
    for (std::size_t p = 0; p < result.parts.size(); ++p)
        shown[p].assign(std::size_t(result.parts[p].categoryCount()), false);
    QHash<QString, QString> aliases;
    for (std::size_t i = 0; i < result.order.size(); ++i) {
        ExtractionRows& part = result.parts[result.order[i].set];
        const int index = part.categoryIndex(result.order[i].row);
        if (shown[result.order[i].set][std::size_t(index)])
            continue;
        const QString name = part.categoryName(index);
        auto alias = aliases.constFind(name);
        if (alias == aliases.constEnd()) {
            try {
                alias = aliases.insert(name, GetCategoryAlias(database, name));
            } catch (const StoreFailure& failure) {
                result.order.resize(i);
                if (!result.error)
                    result.error = failure.error();
                return;
            }
        }
        part.setCategoryText(index, *alias);
        shown[result.order[i].set][std::size_t(index)] = true;
    }
}

// The category column of every row from the category's name to its display
// text, looked up once per category. A failure drops the rows from the first
// one of that category on: the categories are numbered in the order the rows
// first name them.
void showAliases(Database& database, ExtractionResult& result)
{
    if (!result.parts.empty()) {
        showAliasesInParts(database, result);
        return;
    }
    ExtractionRows& rows = result.rows;
    for (int index = 0; index < rows.categoryCount(); ++index) {
        try {
            rows.setCategoryText(index, GetCategoryAlias(database, rows.categoryName(index)));
        } catch (const StoreFailure& failure) {
            std::size_t first = 0;
            while (first < rows.size() && rows.categoryIndex(first) != index)
                ++first;
            rows.truncate(first);
            if (!result.error)
                result.error = failure.error();
            return;
        }
    }
}

// The statement stepped through on the caller's connection.
void readInOnePass(Statement& query, ExtractionResult& result)
{
    try {
        const FieldColumns columns = fieldColumns(query);
        while (query.step())
            readRow(query, columns, result.rows);
    } catch (const StoreFailure& failure) {
        result.error = failure.error();
    }
}

// The messages of the indexed part that the trigram index names for
// condition, when reading them one by one is faster than scanning that part.
// Reading a message by its rowid costs about ten times its share of a scan
// (measured on a million messages): ExtractionScanOptions::lookupCost.
std::optional<TrigramCandidates> usefulCandidates(Database& database, const ParallelScan& scan,
                                                  const QString& condition, qint64 lookupCost)
{
    // Without an index the phrases are not worked out here: their patterns
    // are first compiled on the workers, while the others start.
    if (!HasTrigramIndex(database))
        return std::nullopt;
    const std::optional<QString> query = ContentTrigramQuery(condition);
    if (!query)
        return std::nullopt;
    // More candidates than the scan's messages divided by the cost are not
    // worth reading one by one; the index stops being read there.
    const qint64 enough =
        lookupCost > 0 ? scan.rowidSpan() / lookupCost : std::numeric_limits<qint64>::max();
    std::optional<TrigramCandidates> candidates = FindTrigramCandidates(database, *query, enough);
    if (candidates && lookupCost > 0 &&
        qint64(candidates->rowids.size()) * lookupCost >=
            std::min(scan.rowidSpan(), candidates->indexedUpTo))
        return std::nullopt;
    return candidates;
}

// How many parts, from the first on, were read through: the parts are handed
// out in order, so after a failure the parts before the first one not read
// through are whole, and their rows are the rows of a plain scan up to that
// part, whatever the order in which the workers finished them.
std::size_t partsReadThrough(const std::vector<char>& done)
{
    return std::size_t(std::find(done.begin(), done.end(), 0) - done.begin());
}

// The rows of condition read part by part of LOG, each part in rowid order,
// then put in LNO order, rows of the same number in rowid order: the order in
// which the statement's own sort returns them after its scan of the table.
// With the trigram index, the indexed part of LOG is read only at the
// messages the index names, one at a time; the rest part by part. After a
// failure the rows of the parts before the first part not read through are
// kept, in that same order, with the error: the rows that a scan of the table
// had read before it, as a read in one pass keeps them.
void readInParts(Database& database, ParallelScan& scan, const QString& condition,
                 qint64 lookupCost, qint64 rowLimit, bool merge, ExtractionResult& result)
{
    std::vector<ExtractionRows> parts;
    // The fields in the order the statements below select them: column order.
    FieldColumns columns;
    std::iota(columns.begin(), columns.end(), 0);
    // Rows held by every worker together, against the limit; once it is
    // passed, every worker stops at its next row.
    std::atomic<qint64> held = 0;
    std::atomic<bool> overLimit = false;
    const auto readRows = [&](ExtractionRows& part, Statement& query) {
        while (!overLimit.load(std::memory_order_relaxed) && query.step()) {
            if (rowLimit > 0 && held.fetch_add(1, std::memory_order_relaxed) >= rowLimit) {
                overLimit = true;
                return;
            }
            readRow(query, columns, part);
        }
    };
    // Past the limit the parts are cut short anywhere: none is kept, and an
    // error met meanwhile is left to the caller's read in one pass, which
    // meets it again in its place.
    const auto gaveUp = [&] {
        if (!overLimit)
            return false;
        result.overLimit = true;
        result.error.reset();
        return true;
    };
    // Each part marked when its worker has read it through (each worker
    // writes only the marks of its own parts; they are read after the run).
    std::vector<char> done;
    const QString select =
        QStringLiteral("SELECT ") + selectedFields() + QStringLiteral(" FROM LOG WHERE ");
    const QString matching = QStringLiteral(" AND (") + condition + u')';

    bool failed = false;
    if (const std::optional<TrigramCandidates> candidates =
            usefulCandidates(database, scan, condition, lookupCost)) {
        const std::vector<qint64>& rowids = candidates->rowids;
        const std::size_t perPart = std::max<std::size_t>(256, rowids.size() / 64);
        parts.resize((rowids.size() + perPart - 1) / perPart);
        done.assign(parts.size(), 0);
        result.error = scan.runParts(select + QStringLiteral("rowid = ?1") + matching,
                                     int(parts.size()), [&](int index, Statement& query) {
                                         const std::size_t first = std::size_t(index) * perPart;
                                         const std::size_t last =
                                             std::min(rowids.size(), first + perPart);
                                         for (std::size_t i = first; i < last; ++i) {
                                             query.bind(1, std::int64_t{rowids[i]});
                                             readRows(parts[std::size_t(index)], query);
                                             query.reset();
                                         }
                                         done[std::size_t(index)] = 1;
                                     });
        if (gaveUp())
            return;
        failed = result.error.has_value();
        if (!failed)
            scan.startAt(candidates->indexedUpTo + 1);
    }

    if (!failed) {
        const std::size_t rangesFrom = parts.size();
        parts.resize(rangesFrom + std::size_t(scan.partCount()));
        done.resize(parts.size(), 0);
        result.error = scan.run(select + QStringLiteral("rowid BETWEEN ?1 AND ?2") + matching,
                                [&](int index, Statement& query) {
                                    const std::size_t part = rangesFrom + std::size_t(index);
                                    readRows(parts[part], query);
                                    done[part] = 1;
                                });
        if (gaveUp())
            return;
    }
    if (result.error)
        parts.resize(partsReadThrough(done));

    struct Entry
    {
        qint32 number;
        quint32 part;
        quint32 row;
    };
    std::vector<Entry> order;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        for (std::size_t i = 0; i < parts[p].size(); ++i)
            order.push_back({parts[p].number(i), quint32(p), quint32(i)});
    }
    // In number order, equal numbers as they came: the numbers as unsigned,
    // their sign bit turned over.
    StableRadixSort(order, 32,
                    [](const Entry& entry) { return std::uint32_t(entry.number) ^ 0x80000000u; });
    if (!merge) {
        result.order.reserve(order.size());
        for (const Entry& entry : order)
            result.order.push_back({entry.part, entry.row});
        result.parts = std::move(parts);
        return;
    }
    // Each part's categories are looked up by name once, when their first
    // row comes, so that they are numbered in the order of the rows.
    constexpr quint32 NotYet = std::numeric_limits<quint32>::max();
    std::size_t bytes = 0;
    std::vector<std::vector<quint32>> categories(parts.size());
    for (std::size_t p = 0; p < parts.size(); ++p) {
        bytes += parts[p].textBytes();
        categories[p].assign(std::size_t(parts[p].categoryCount()), NotYet);
    }
    result.rows.reserve(order.size(), bytes);
    for (const Entry& entry : order) {
        const ExtractionRows& part = parts[entry.part];
        const int index = part.categoryIndex(entry.row);
        quint32& category = categories[entry.part][std::size_t(index)];
        if (category == NotYet)
            category = result.rows.adoptCategory(part, index);
        result.rows.append(part, entry.row, category);
    }
}

} // namespace

ExtractionResult RunExtraction(Database& database, const QString& statement,
                               const ExtractionScanOptions& options)
{
    ExtractionResult result;
    try {
        // Prepared first in every case, so that a statement the store
        // refuses fails with the store's own error.
        Statement query = database.prepare(statement);
        if (const std::optional<QString> condition = RowwiseCondition(statement)) {
            ParallelScan scan(database, QStringLiteral("LOG"), options.scan);
            if (scan.rowidSpan() >= options.minimumRows) {
                readInParts(database, scan, *condition, options.lookupCost, options.rowLimit,
                            options.mergeParts, result);
                showAliases(database, result);
                return result;
            }
        }
        readInOnePass(query, result);
        showAliases(database, result);
    } catch (const StoreFailure& failure) {
        result.error = failure.error();
    }
    return result;
}

void ExtractionSort::clickColumn(int column)
{
    m_order = m_order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_key = column;
}

std::vector<int> SortedRowOrder(const std::vector<std::optional<QString>>& texts,
                                Qt::SortOrder order)
{
    std::vector<int> rows(texts.size());
    std::iota(rows.begin(), rows.end(), 0);
    const auto less = [&texts](int left, int right) {
        const std::optional<QString>& l = texts[std::size_t(left)];
        const std::optional<QString>& r = texts[std::size_t(right)];
        if (!l)
            return false;
        if (!r)
            return true;
        return *l < *r;
    };
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), less);
    else
        std::stable_sort(rows.begin(), rows.end(),
                         [&less](int left, int right) { return less(right, left); });
    return rows;
}

namespace {

// A row's place in a sort: 16 bytes of its key, then its index.
struct SortItem
{
    std::uint64_t high;
    std::uint64_t low;
    quint32 row;
};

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
    for (std::size_t i = 0; i < 16 && from + i < text.size(); ++i)
        bytes[i] = utf16Ordered(static_cast<unsigned char>(text[from + i]));
    item.high = 0;
    item.low = 0;
    for (int i = 0; i < 8; ++i) {
        item.high = item.high << 8 | bytes[i];
        item.low = item.low << 8 | bytes[8 + i];
    }
}

// Sorts items stably by their keys; runs of equal keys whose texts go on
// are sorted again by the next 16 bytes.
void sortByText(std::vector<SortItem>::iterator first, std::vector<SortItem>::iterator last,
                const std::function<std::string_view(quint32)>& textOf, std::size_t from,
                bool descending)
{
    for (auto item = first; item != last; ++item)
        loadKey(textOf(item->row), from, *item);
    const auto less = [descending](const SortItem& a, const SortItem& b) {
        if (descending)
            return a.high != b.high ? a.high > b.high : a.low > b.low;
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    };
    std::stable_sort(first, last, less);
    for (auto run = first; run != last;) {
        auto end = run + 1;
        while (end != last && end->high == run->high && end->low == run->low)
            ++end;
        if (end - run > 1) {
            bool longer = false;
            for (auto item = run; item != end && !longer; ++item)
                longer = textOf(item->row).size() > from + 16;
            if (longer)
                sortByText(run, end, textOf, from + 16, descending);
        }
        run = end;
    }
}

} // namespace

std::vector<quint32> SortedRows(const ExtractionRows& rows, const std::vector<quint32>& present,
                                int column, Qt::SortOrder order)
{
    std::vector<SortItem> items(present.size());
    for (std::size_t i = 0; i < present.size(); ++i)
        items[i].row = present[i];
    const bool descending = order == Qt::DescendingOrder;
    const auto sortByNumber = [&](const std::function<std::uint64_t(quint32)>& keyOf) {
        for (SortItem& item : items) {
            item.high = keyOf(item.row);
            item.low = 0;
        }
        std::stable_sort(items.begin(), items.end(),
                         [descending](const SortItem& a, const SortItem& b) {
                             return descending ? a.high > b.high : a.high < b.high;
                         });
    };

    if (column == CategoryColumn) {
        // The few categories ranked by their display texts once.
        std::vector<int> byText(std::size_t(rows.categoryCount()));
        std::iota(byText.begin(), byText.end(), 0);
        std::vector<QString> names(byText.size());
        for (int index = 0; index < rows.categoryCount(); ++index)
            names[std::size_t(index)] = rows.categoryText(index);
        std::stable_sort(byText.begin(), byText.end(), [&names](int a, int b) {
            return names[std::size_t(a)] < names[std::size_t(b)];
        });
        std::vector<std::uint64_t> rank(byText.size());
        for (std::size_t i = 0; i < byText.size(); ++i) {
            // Equal texts share a rank.
            rank[std::size_t(byText[i])] =
                i > 0 && names[std::size_t(byText[i])] == names[std::size_t(byText[i - 1])]
                    ? rank[std::size_t(byText[i - 1])]
                    : i;
        }
        sortByNumber([&](quint32 row) { return rank[std::size_t(rows.categoryIndex(row))]; });
    } else if (column == NumberColumn || column == ResColumn) {
        // Fixed-width texts of numbers from 0 to 9,999,999,999 sort as the
        // numbers do, an empty text first; any other number by its text.
        constexpr qint64 Widest = 9999999999;
        const auto valueOf = [&](quint32 row) -> std::optional<qint64> {
            return column == NumberColumn ? std::optional<qint64>(rows.number(row)) : rows.res(row);
        };
        bool plain = true;
        for (std::size_t row = 0; row < rows.size() && plain; ++row) {
            const std::optional<qint64> value = valueOf(quint32(row));
            plain = !value || (*value >= 0 && *value <= Widest);
        }
        if (plain) {
            sortByNumber([&](quint32 row) {
                const std::optional<qint64> value = valueOf(row);
                return value ? std::uint64_t(*value) + 1 : 0;
            });
        } else {
            std::vector<std::string> texts(rows.size());
            for (std::size_t row = 0; row < rows.size(); ++row)
                texts[row] = rows.text(row, column).toStdString();
            sortByText(
                items.begin(), items.end(),
                [&texts](quint32 row) { return std::string_view(texts[row]); }, 0, descending);
        }
    } else if (column >= 0 && column < ExtractionColumnCount) {
        sortByText(
            items.begin(), items.end(),
            [&rows, column](quint32 row) { return rows.utf8(row, column); }, 0, descending);
    } else {
        return present;
    }

    std::vector<quint32> sorted(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        sorted[i] = items[i].row;
    return sorted;
}

std::optional<StoreError>
StreamExtraction(Database& database, const QString& statement,
                 const std::function<void(const ExtractionRows& rows)>& row)
{
    try {
        Statement query = database.prepare(statement);
        const FieldColumns columns = fieldColumns(query);
        ExtractionRows current;
        std::vector<bool> named;
        while (query.step()) {
            current.truncate(0);
            readRow(query, columns, current);
            // The display text of each category once, when it first comes.
            const int index = current.categoryIndex(0);
            if (std::size_t(index) >= named.size())
                named.resize(std::size_t(index) + 1, false);
            if (!named[std::size_t(index)]) {
                current.setCategoryText(index,
                                        GetCategoryAlias(database, current.categoryName(index)));
                named[std::size_t(index)] = true;
            }
            row(current);
        }
    } catch (const StoreFailure& failure) {
        return failure.error();
    }
    return std::nullopt;
}

QStringList RevealKeys(Database& database, const QString& category, qint32 number)
{
    const QList<qint32> chain = AncestorChain(database, category, number);
    QStringList keys;
    keys.reserve(chain.size() + 1);
    keys.append(CategoryKey(category));
    for (auto entry = chain.crbegin(); entry != chain.crend(); ++entry)
        keys.append(MessageKey(category, *entry));
    return keys;
}

} // namespace hmr
