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
