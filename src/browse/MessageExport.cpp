#include "browse/MessageExport.h"

#include "browse/ExtractionRows.h"
#include "browse/HtmlExport.h"
#include "browse/LogTree.h"
#include "browse/MessageRow.h"
#include "store/CategoryRegistry.h"
#include "store/Database.h"
#include "store/JapaneseCollation.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <unordered_map>

namespace hmr {
namespace {

// Every message below (?1, ?2) in its thread, each once however its replies
// loop, as one statement: the store walks the index RES itself, where a
// statement a message would cost a round trip each (a thread of 10,000
// messages took a quarter of a second that way). A message numbered 0
// answers none (its number is the mark of a first message).
constexpr const char* ThreadRowsSql =
    "WITH RECURSIVE below(n) AS (SELECT ?2 UNION"
    " SELECT LOG.LNO FROM below JOIN LOG ON LOG.CAT = ?1 AND LOG.RES = below.n"
    " WHERE below.n <> 0)"
    " SELECT CAT, LNO, TITLE, HP, MAIL, USER, DATE, RES, CONTENT, FILE"
    " FROM below JOIN LOG ON LOG.CAT = ?1 AND LOG.LNO = below.n WHERE below.n <> ?2";

// The display text of each category, looked up once.
class CategoryTexts
{
public:
    explicit CategoryTexts(Database& database) : m_database(database) {}

    const QString& operator()(const QString& category)
    {
        auto found = m_texts.find(category);
        if (found == m_texts.end())
            found = m_texts.insert(category, GetCategoryAlias(m_database, category));
        return *found;
    }

private:
    Database& m_database;
    QHash<QString, QString> m_texts;
};

// Where each field of LOG stands in a statement's result, -1 where it is
// not there.
enum Field
{
    Cat,
    Lno,
    Title,
    Hp,
    Mail,
    User,
    Date,
    Res,
    Content,
    File,
    FieldCount
};
using FieldColumns = std::array<int, FieldCount>;

FieldColumns fieldColumns(const Statement& query)
{
    static const char* const names[FieldCount] = {"CAT",  "LNO",  "TITLE", "HP",      "MAIL",
                                                  "USER", "DATE", "RES",   "CONTENT", "FILE"};
    FieldColumns columns;
    columns.fill(-1);
    for (int i = 0; i < query.columnCount(); ++i) {
        const QByteArray name = query.columnName(i).toUtf8().toUpper();
        for (int field = 0; field < FieldCount; ++field) {
            if (name == names[field] && columns[std::size_t(field)] < 0)
                columns[std::size_t(field)] = i;
        }
    }
    return columns;
}

MessageRow rowOf(const Statement& query, const FieldColumns& columns)
{
    const auto text = [&](Field field) {
        const int column = columns[std::size_t(field)];
        return column < 0 ? QString() : query.text(column);
    };
    MessageRow row;
    row.category = text(Cat);
    if (columns[Lno] >= 0)
        row.number = qint32(query.int64(columns[Lno]));
    row.title = text(Title);
    row.homePage = text(Hp);
    row.mail = text(Mail);
    row.user = text(User);
    row.date = text(Date);
    if (columns[Res] >= 0 && !query.isNull(columns[Res]))
        row.res = qint32(query.int64(columns[Res]));
    row.content = text(Content);
    row.file = text(File);
    return row;
}

// The rows below first in its thread, and the replies of each message as
// indexes into them, in ascending number.
struct ThreadRows
{
    std::vector<MessageRow> rows;
    std::unordered_map<qint32, std::vector<std::size_t>> replies;
};

ThreadRows threadRowsBelow(Database& database, const QString& category, qint32 first)
{
    ThreadRows thread;
    Statement& query = database.cached(ThreadRowsSql);
    const ResetOnExit reset(query);
    query.bind(1, category).bind(2, first);
    const FieldColumns columns = fieldColumns(query);
    while (query.step())
        thread.rows.push_back(rowOf(query, columns));
    for (std::size_t i = 0; i < thread.rows.size(); ++i) {
        if (thread.rows[i].res)
            thread.replies[*thread.rows[i].res].push_back(i);
    }
    for (auto& [number, replies] : thread.replies) {
        std::sort(replies.begin(), replies.end(), [&](std::size_t a, std::size_t b) {
            return thread.rows[a].number < thread.rows[b].number;
        });
    }
    return thread;
}

ExportedPage finished(HtmlExportWriter& writer, ExportedPage page)
{
    if (!page.error)
        writer.finish();
    page.messages = writer.messages();
    page.outputFailed = writer.failed();
    return page;
}

} // namespace

void VisitThreadMessages(Database& database, const QString& category, qint32 number,
                         const std::function<bool(const MessageRow& row, int depth)>& visit)
{
    // The chain's last number is the top unless the category has no row of
    // it (a broken chain): then the one below it, which was read.
    const QList<qint32> chain = AncestorChain(database, category, number);
    std::optional<MessageRow> first = ReadMessage(database, category, chain.last()).valueOrThrow();
    if (!first && chain.size() > 1)
        first = ReadMessage(database, category, chain[chain.size() - 2]).valueOrThrow();
    if (!first)
        return;

    // Depth first: the replies of a message are pushed last to first, so
    // that the first comes off the stack next. Each message is reached from
    // the one it answers only; the first may answer one below it (a loop),
    // and is not shown again.
    const ThreadRows below = threadRowsBelow(database, category, first->number);
    struct Pending
    {
        std::size_t row;
        int depth;
    };
    std::vector<Pending> pending;
    const auto push = [&](qint32 number, int depth) {
        if (number == 0)
            return;
        const auto replies = below.replies.find(number);
        if (replies == below.replies.end())
            return;
        for (auto reply = replies->second.rbegin(); reply != replies->second.rend(); ++reply)
            pending.push_back({*reply, depth + 1});
    };
    if (!visit(*first, 0))
        return;
    push(first->number, 0);
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        const MessageRow& row = below.rows[next.row];
        if (!visit(row, next.depth))
            return;
        push(row.number, next.depth);
    }
}

ExportedPage ExportThreadPage(Database& database, QIODevice& out, const QString& category,
                              qint32 number, const ConditionPhrases& phrases,
                              const QString& condition)
{
    HtmlExportWriter writer(out);
    ExportedPage page;
    page.found = false;
    try {
        const QString categoryText = GetCategoryAlias(database, category);
        VisitThreadMessages(database, category, number, [&](const MessageRow& row, int depth) {
            if (!page.found) {
                page.found = true;
                writer.begin(ThreadPageTitle(categoryText, row, condition));
            }
            return writer.write(row, categoryText, phrases, depth);
        });
    } catch (const StoreFailure& failure) {
        page.error = failure.error();
    }
    if (!page.found) {
        page.outputFailed = writer.failed();
        return page;
    }
    return finished(writer, page);
}

ExportedPage ExportListPage(Database& database, QIODevice& out, const ExtractionRows& rows,
                            const std::vector<quint32>& order, const ConditionPhrases& phrases,
                            const QString& condition)
{
    HtmlExportWriter writer(out);
    ExportedPage page;
    QStringList categories;
    for (int index = 0; index < rows.categoryCount(); ++index)
        categories.append(rows.categoryText(index));
    if (!writer.begin(ListPageTitle(categories, condition)))
        return finished(writer, page);
    try {
        for (const quint32 at : order) {
            const std::optional<MessageRow> row =
                ReadMessage(database, rows.category(at), rows.number(at)).valueOrThrow();
            if (row && !writer.write(*row, rows.categoryText(rows.categoryIndex(at)), phrases))
                break;
        }
    } catch (const StoreFailure& failure) {
        page.error = failure.error();
    }
    return finished(writer, page);
}

QStringList StatementCategoryTexts(Database& database, const QString& statement)
{
    const std::optional<QString> condition = RowwiseCondition(statement);
    Statement query = database.prepare(condition ? QStringLiteral("SELECT CAT FROM LOG WHERE ") +
                                                       *condition + QStringLiteral(" GROUP BY CAT")
                                                 : QStringLiteral("SELECT DISTINCT CAT FROM (") +
                                                       statement + u')');
    QStringList categories;
    while (query.step())
        categories.append(query.text(0));
    std::sort(categories.begin(), categories.end(), [](const QString& a, const QString& b) {
        const QByteArray x = a.toUtf8();
        const QByteArray y = b.toUtf8();
        return CompareJapanese(x.constData(), int(x.size()), y.constData(), int(y.size())) < 0;
    });
    QStringList texts;
    for (const QString& category : categories)
        texts.append(GetCategoryAlias(database, category));
    return texts;
}

ExportedPage ExportStatementPage(Database& database, QIODevice& out, const QString& statement,
                                 const QString& condition)
{
    HtmlExportWriter writer(out);
    ExportedPage page;
    const ConditionPhrases phrases = StatementPhrases(statement);
    try {
        if (!writer.begin(ListPageTitle(StatementCategoryTexts(database, statement), condition)))
            return finished(writer, page);
        CategoryTexts categoryText(database);
        Statement query = database.prepare(statement);
        const FieldColumns columns = fieldColumns(query);
        while (query.step()) {
            const MessageRow row = rowOf(query, columns);
            if (!writer.write(row, categoryText(row.category), phrases))
                break;
        }
    } catch (const StoreFailure& failure) {
        page.error = failure.error();
    }
    return finished(writer, page);
}

} // namespace hmr
