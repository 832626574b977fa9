#include "browse/ExtractionList.h"

#include "browse/ExtractionCondition.h"
#include "browse/ExtractionFields.h"
#include "browse/ExtractionParts.h"
#include "browse/LogTree.h"
#include "browse/MessageView.h"
#include "browse/NodeKey.h"
#include "store/CategoryRegistry.h"
#include "store/Database.h"
#include "store/ParallelScan.h"

#include <QHash>
#include <algorithm>
#include <numeric>

namespace hmr {

std::optional<qint32> NumberOfColumnText(const QString& text)
{
    bool ok = false;
    const int value = QStringView(text).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

namespace {

// Rows read in one pass are handed on this many at a time.
constexpr std::size_t OnePassRows = 8192;

// The statement stepped through on the caller's connection, its rows handed
// to sink a batch at a time. Each category's display text is read when its
// first row comes; a failure ends the rows before that row.
std::optional<StoreError> readInOnePass(Database& database, Statement& query, ExtractionSink& sink)
{
    std::optional<StoreError> error;
    QHash<QString, QString> aliases;
    const auto handOn = [&](ExtractionPart& part) {
        for (int index = 0; index < part.rows.categoryCount() && !error; ++index) {
            const QString name = part.rows.categoryName(index);
            auto alias = aliases.constFind(name);
            if (alias == aliases.constEnd()) {
                try {
                    alias = aliases.insert(name, GetCategoryAlias(database, name));
                } catch (const StoreFailure& failure) {
                    // The categories are numbered in the order the rows
                    // first name them.
                    std::size_t first = 0;
                    while (part.rows.categoryIndex(first) != index)
                        ++first;
                    part.rows.truncate(first);
                    error = failure.error();
                    break;
                }
            }
            part.rows.setCategoryText(index, *alias);
        }
        part.order.resize(part.rows.size());
        std::iota(part.order.begin(), part.order.end(), quint32(0));
        sink.prepare(part);
        sink.take(part);
    };
    ExtractionPart part;
    std::optional<StoreError> readError;
    try {
        const FieldColumns columns = FieldColumnsOf(query);
        while (!error && query.step()) {
            AppendExtractionRow(query, columns, part.rows);
            if (part.rows.size() == OnePassRows) {
                ExtractionPart full = std::move(part);
                part = ExtractionPart();
                handOn(full);
            }
        }
    } catch (const StoreFailure& failure) {
        readError = failure.error();
    }
    // The rows read before a failure are handed on too.
    if (!error && !part.rows.empty())
        handOn(part);
    return error ? error : readError;
}

// A read's rows gathered in one set, in order.
class GatheredRows : public ExtractionSink
{
public:
    explicit GatheredRows(ExtractionRows& rows) : m_rows(rows) {}

    void take(ExtractionPart& part) override
    {
        const ExtractionRows& rows = part.rows;
        std::vector<quint32> categories(std::size_t(rows.categoryCount()));
        for (int index = 0; index < rows.categoryCount(); ++index) {
            categories[std::size_t(index)] = m_rows.adoptCategory(rows, index);
            m_rows.setCategoryText(int(categories[std::size_t(index)]), rows.categoryText(index));
        }
        m_rows.reserve(part.order.size(), rows.textBytes());
        for (const quint32 row : part.order)
            m_rows.append(rows, row, categories[std::size_t(rows.categoryIndex(row))]);
    }

private:
    ExtractionRows& m_rows;
};

} // namespace

std::optional<StoreError> ReadExtraction(Database& database, const QString& statement,
                                         ExtractionSink& sink, const ExtractionScanOptions& options)
{
    try {
        // Prepared first in every case, so that a statement the store
        // refuses fails with the store's own error.
        Statement query = database.prepare(statement);
        if (const std::optional<QString> condition = RowwiseCondition(statement)) {
            ParallelScan scan(database, QStringLiteral("LOG"), options.scan);
            if (scan.rowidSpan() >= options.minimumRows) {
                query = Statement();
                return ReadExtractionInParts(database, scan, *condition, options, sink);
            }
        }
        return readInOnePass(database, query, sink);
    } catch (const StoreFailure& failure) {
        return failure.error();
    }
}

ExtractionResult RunExtraction(Database& database, const QString& statement,
                               const ExtractionScanOptions& options)
{
    ExtractionResult result;
    GatheredRows gathered(result.rows);
    result.error = ReadExtraction(database, statement, gathered, options);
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
