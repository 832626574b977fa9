#include "browse/MessageRow.h"

#include "store/Database.h"

namespace hmr {

namespace {

std::optional<MessageRow> readRow(Database& database, const QString& category, qint32 number)
{
    Statement& query =
        database.cached("SELECT CAT, LNO, TITLE, HP, MAIL, USER, DATE, RES, CONTENT, FILE"
                        " FROM LOG WHERE CAT = ?1 AND LNO = ?2");
    query.bind(1, category).bind(2, number);
    std::optional<MessageRow> row;
    if (query.step()) {
        row.emplace();
        row->category = query.text(0);
        row->number = qint32(query.int64(1));
        row->title = query.text(2);
        row->homePage = query.text(3);
        row->mail = query.text(4);
        row->user = query.text(5);
        row->date = query.text(6);
        if (!query.isNull(7))
            row->res = qint32(query.int64(7));
        row->content = query.text(8);
        row->file = query.text(9);
    }
    // Nothing of the lookup stays open on the connection.
    query.reset();
    return row;
}

} // namespace

StoreResult<std::optional<MessageRow>> ReadMessage(Database& database, const QString& category,
                                                   qint32 number)
{
    return CatchStoreFailure([&] { return readRow(database, category, number); });
}

} // namespace hmr
