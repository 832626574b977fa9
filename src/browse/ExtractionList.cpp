#include "browse/ExtractionList.h"

#include "browse/LogTree.h"
#include "browse/MessageView.h"
#include "browse/NodeKey.h"
#include "store/CategoryRegistry.h"
#include "store/Database.h"

#include <QHash>
#include <algorithm>
#include <numeric>
#include <sqlite3.h>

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
        const char* name = sqlite3_column_name(query.handle(), i);
        if (!name)
            continue;
        const QByteArray field = QByteArray(name).toUpper();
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

ExtractionResult RunExtraction(Database& database, const QString& statement)
{
    ExtractionResult result;
    // One alias lookup per category in a run, however many of its messages
    // match.
    QHash<QString, QString> aliases;
    try {
        Statement query = database.prepare(statement);
        const FieldColumns columns = fieldColumns(query);
        while (query.step()) {
            const QString category = textOf(query, columns.cat);
            const auto number = columns.lno < 0 ? 0 : qint32(query.int64(columns.lno));
            auto alias = aliases.constFind(category);
            if (alias == aliases.constEnd())
                alias = aliases.insert(category, GetCategoryAlias(database, category));

            ExtractionRow& row = result.rows.emplace_back();
            row.key = MessageKey(category, number);
            row.texts[CategoryColumn] = *alias;
            row.texts[NumberColumn] = FixedWidthNumber(number);
            row.texts[TitleColumn] = textOf(query, columns.title);
            row.texts[UserColumn] = textOf(query, columns.user);
            if (columns.date >= 0 && !query.isNull(columns.date))
                row.texts[DateColumn] = MessageDateText(query.text(columns.date));
            if (columns.res >= 0 && !query.isNull(columns.res))
                row.texts[ResColumn] = FixedWidthNumber(query.int64(columns.res));
        }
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
