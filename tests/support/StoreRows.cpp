/*
 * Reads and adds CAT rows directly through prepared statements.
 */
#include "support/StoreRows.h"

#include "store/Database.h"

namespace hmr::test {

QList<CatRow> catRows(Database& database)
{
    Statement query = database.prepare(QStringLiteral("SELECT NAME, ALIAS FROM CAT ORDER BY NAME"));
    QList<CatRow> rows;
    while (query.step()) {
        std::optional<QString> alias;
        // Null is checked first, so that a Null alias stays distinct from an empty text.
        if (!query.isNull(1))
            alias = query.text(1);
        rows.append({query.text(0), alias});
    }
    return rows;
}

void addCatRow(Database& database, const QString& name, const std::optional<QString>& alias)
{
    Statement insert =
        database.prepare(QStringLiteral("INSERT INTO CAT (NAME, ALIAS) VALUES (?1, ?2)"));
    // Parameters count from 1, while the result columns in catRows count from 0.
    insert.bind(1, name);
    if (alias)
        insert.bind(2, *alias);
    else
        insert.bindNull(2);
    insert.run();
}

} // namespace hmr::test
