#include "store/CategoryRegistry.h"

#include "core/ProgressHost.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/Workspace.h"

#include <QStringList>

namespace hmr {
namespace {

// The distinct categories of LOG in binary order. Each step seeks the next
// larger CAT on the primary key, so the cost grows with the number of
// categories, not of messages (a GROUP BY would read every row).
constexpr const char* DistinctCategoriesSql =
    "WITH RECURSIVE c(cat) AS ("
    " SELECT min(CAT) FROM LOG"
    " UNION ALL"
    " SELECT (SELECT min(CAT) FROM LOG WHERE CAT > c.cat) FROM c WHERE c.cat IS NOT NULL)"
    " SELECT cat FROM c WHERE cat IS NOT NULL";

constexpr const char* FindCategorySql = "SELECT 1 FROM CAT WHERE NAME = ?1";
constexpr const char* AddCategorySql = "INSERT INTO CAT (NAME) VALUES (?1)";
constexpr const char* AliasSql = "SELECT ALIAS FROM CAT WHERE NAME = ?1";

} // namespace

QStringList DistinctCategories(Database& database)
{
    Statement& query = database.cached(DistinctCategoriesSql);
    ResetOnExit done(query);
    QStringList names;
    while (query.step())
        names.append(query.text(0));
    return names;
}

StoreResult<> RegisterCategories(Workspace& workspace, ProgressHost& host)
{
    Database& database = workspace.database();
    return CatchStoreFailure([&] {
        // Inside the work: on an error the pointer is restored, and the
        // transaction rolled back, before the error is handed back.
        BusyPointer busy(host);
        Transaction transaction(workspace);
        for (const QString& name : DistinctCategories(database)) {
            Statement& find = database.cached(FindCategorySql);
            bool known = false;
            {
                ResetOnExit done(find);
                find.bind(1, name);
                known = find.step();
            }
            if (!known) {
                Statement& add = database.cached(AddCategorySql);
                ResetOnExit done(add);
                add.bind(1, name);
                add.run();
            }
        }
        transaction.commit();
    });
}

StoreResult<> RegisterCategories(Workspace& workspace)
{
    ProgressHost noWindow;
    return RegisterCategories(workspace, noWindow);
}

QString GetCategoryAlias(Database& database, const QString& name)
{
    QString alias;
    try {
        Statement& query = database.cached(AliasSql);
        ResetOnExit done(query);
        query.bind(1, name);
        if (query.step())
            alias = query.text(0);
    } catch (const StoreFailure&) {
        // The name stands in for an alias that cannot be read.
    }
    return alias.isEmpty() ? name : alias;
}

} // namespace hmr
