#include "browse/ExtractionList.h"

#include "browse/ExtractionCondition.h"
#include "browse/LogTree.h"
#include "browse/MessageView.h"
#include "browse/NodeKey.h"
#include "store/CategoryRegistry.h"
#include "store/Database.h"
#include "store/ParallelScan.h"
#include "store/TrigramIndex.h"

#include <QHash>
#include <algorithm>
#include <numeric>

namespace hmr {
namespace {

constexpr int NumberWidth = 10;

// Where the fields the list shows stand in the statement's result, found by
// name so that the statement may select the fields of LOG in any order.
struct FieldColumns
{
    int cat = -1;
    int lno = -1;
    int title = -1;
    int user = -1;
    int date = -1;
    int res = -1;
};

FieldColumns fieldColumns(const Statement& query)
{
    FieldColumns columns;
    const int count = query.columnCount();
    for (int i = 0; i < count; ++i) {
        const QString name = query.columnName(i);
        if (name.isNull())
            continue;
        const QByteArray field = name.toUtf8().toUpper();
        int* slot = nullptr;
        if (field == "CAT")
            slot = &columns.cat;
        else if (field == "LNO")
            slot = &columns.lno;
        else if (field == "TITLE")
            slot = &columns.title;
        else if (field == "USER")
            slot = &columns.user;
        else if (field == "DATE")
            slot = &columns.date;
        else if (field == "RES")
            slot = &columns.res;
        if (slot && *slot < 0)
            *slot = i;
    }
    return columns;
}

QString textOf(const Statement& query, int column)
{
    return column < 0 ? QString() : query.text(column);
}

} // namespace

const std::array<ExtractionHeader, ExtractionColumnCount>& ExtractionHeaders()
{
    static const std::array<ExtractionHeader, ExtractionColumnCount> headers{{
        {QStringLiteral("カテゴリ"), QStringLiteral("Cat"), 1440, false},
        {QStringLiteral("番号"), QString(), 1440, true},
        {QStringLiteral("題名"), QStringLiteral("Log1"), 2800, false},
        {QStringLiteral("投稿者"), QStringLiteral("User"), 1440, false},
        {QStringLiteral("投稿日"), QStringLiteral("Date"), 1440, false},
        {QStringLiteral("レス元"), QString(), 1440, true},
    }};
    return headers;
}

QString FixedWidthNumber(qint64 number)
{
    return QString::number(number).rightJustified(NumberWidth, u' ');
}

std::optional<qint32> NumberOfColumnText(const QString& text)
{
    bool ok = false;
    const int value = QStringView(text).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

namespace {

// A row as read from the store; its category column holds the category's
// name until the aliases are looked up.
ExtractionRow readRow(const Statement& query, const FieldColumns& columns, qint32& number)
{
    const QString category = textOf(query, columns.cat);
    number = columns.lno < 0 ? 0 : qint32(query.int64(columns.lno));
    ExtractionRow row;
    row.key = MessageKey(category, number);
    row.texts[CategoryColumn] = category;
    row.texts[NumberColumn] = FixedWidthNumber(number);
    row.texts[TitleColumn] = textOf(query, columns.title);
    row.texts[UserColumn] = textOf(query, columns.user);
    if (columns.date >= 0 && !query.isNull(columns.date))
        row.texts[DateColumn] = MessageDateText(query.text(columns.date));
    if (columns.res >= 0 && !query.isNull(columns.res))
        row.texts[ResColumn] = FixedWidthNumber(query.int64(columns.res));
    return row;
}

// The category column of every row from the category's name to its display
// text, looked up once per category. A failure drops the rows from the one
// it happened on.
void showAliases(Database& database, ExtractionResult& result)
{
    QHash<QString, QString> aliases;
    for (std::size_t i = 0; i < result.rows.size(); ++i) {
        QString& category = result.rows[i].texts[CategoryColumn];
        auto alias = aliases.constFind(category);
        if (alias == aliases.constEnd()) {
            try {
                alias = aliases.insert(category, GetCategoryAlias(database, category));
            } catch (const StoreFailure& failure) {
                result.rows.resize(i);
                if (!result.error)
                    result.error = failure.error();
                return;
            }
        }
        category = *alias;
    }
}

// The statement stepped through on the caller's connection.
void readInOnePass(Statement& query, ExtractionResult& result)
{
    try {
        const FieldColumns columns = fieldColumns(query);
        qint32 number = 0;
        while (query.step())
            result.rows.push_back(readRow(query, columns, number));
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
    const std::optional<QString> query = ContentTrigramQuery(condition);
    if (!query)
        return std::nullopt;
    std::optional<TrigramCandidates> candidates = FindTrigramCandidates(database, *query);
    if (candidates && lookupCost > 0 &&
        qint64(candidates->rowids.size()) * lookupCost >=
            std::min(scan.rowidSpan(), candidates->indexedUpTo))
        return std::nullopt;
    return candidates;
}

// The rows of condition read part by part of LOG, each part in rowid order,
// then put in LNO order, rows of the same number in rowid order: the order in
// which the statement's own sort returns them after its scan of the table.
// With the trigram index, the indexed part of LOG is read only at the
// messages the index names, one at a time; the rest part by part.
void readInParts(Database& database, ParallelScan& scan, const QString& condition,
                 qint64 lookupCost, ExtractionResult& result)
{
    struct Part
    {
        std::vector<ExtractionRow> rows;
        std::vector<qint32> numbers;
    };
    std::vector<Part> parts;
    // The fields in the order the statements below select them.
    constexpr FieldColumns columns{0, 1, 2, 3, 4, 5};
    const auto readRows = [&columns](Part& part, Statement& query) {
        qint32 number = 0;
        while (query.step()) {
            part.rows.push_back(readRow(query, columns, number));
            part.numbers.push_back(number);
        }
    };
    const QString select =
        QStringLiteral("SELECT CAT, LNO, TITLE, USER, DATE, RES FROM LOG WHERE ");
    const QString matching = QStringLiteral(" AND (") + condition + u')';

    if (const std::optional<TrigramCandidates> candidates =
            usefulCandidates(database, scan, condition, lookupCost)) {
        const std::vector<qint64>& rowids = candidates->rowids;
        const std::size_t perPart = std::max<std::size_t>(256, rowids.size() / 64);
        parts.resize((rowids.size() + perPart - 1) / perPart);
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
                                     });
        if (result.error)
            return;
        scan.startAt(candidates->indexedUpTo + 1);
    }

    const std::size_t rangesFrom = parts.size();
    parts.resize(rangesFrom + std::size_t(scan.partCount()));
    result.error = scan.run(select + QStringLiteral("rowid BETWEEN ?1 AND ?2") + matching,
                            [&](int index, Statement& query) {
                                readRows(parts[rangesFrom + std::size_t(index)], query);
                            });
    if (result.error)
        return; // the order of a part of the rows is not the statement's

    std::vector<std::pair<qint32, ExtractionRow*>> order;
    for (Part& part : parts) {
        for (std::size_t i = 0; i < part.rows.size(); ++i)
            order.emplace_back(part.numbers[i], &part.rows[i]);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    result.rows.reserve(order.size());
    for (const auto& entry : order)
        result.rows.push_back(std::move(*entry.second));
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
                readInParts(database, scan, *condition, options.lookupCost, result);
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
