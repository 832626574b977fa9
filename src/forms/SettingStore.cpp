#include "forms/SettingStore.h"

#include "store/Database.h"
#include "store/FieldLength.h"
#include "store/StoreError.h"
#include "store/Workspace.h"

namespace hmr {
namespace {

constexpr const char* LoadedFilesSql = " SELECT FILE"
                                       " FROM   LOG"
                                       " GROUP BY FILE"
                                       " ORDER BY FILE COLLATE JAPANESE";

constexpr const char* CategoriesSql = " SELECT NAME, ALIAS"
                                      " FROM   CAT";

// A message without a file name is listed under the empty name, so that
// entry has to reach it when it is ticked.
constexpr const char* DeleteByFileSql = " DELETE"
                                        " FROM   LOG"
                                        " WHERE  FILE = ?1"
                                        "    OR  (?1 = '' AND FILE IS NULL)";

constexpr const char* UpdateAliasSql = " UPDATE CAT"
                                       " SET    ALIAS = ?2"
                                       " WHERE  NAME = ?1";

void writeChanges(Database& database, const SettingChanges& changes)
{
    for (const QString& file : changes.deletedFiles)
        DeleteMessagesOfFile(database, file);
    for (const CategoryAliasEntry& entry : changes.aliases)
        WriteCategoryAlias(database, entry.name, entry.alias);
}

} // namespace

StoreResult<> LoadSettingLists(Database& database, QStringList& files,
                               QList<CategoryAliasEntry>& categories)
{
    return CatchStoreFailure([&] {
        {
            CachedStatement query = database.cachedStatement(LoadedFilesSql);
            while (query->step())
                files.append(query->text(0));
        }
        CachedStatement query = database.cachedStatement(CategoriesSql);
        while (query->step())
            categories.append({query->text(0), query->text(1)});
    });
}

qint64 DeleteMessagesOfFile(Database& database, const QString& file)
{
    CachedStatement statement = database.cachedStatement(DeleteByFileSql);
    statement->bind(1, file).run();
    return database.changes();
}

bool WriteCategoryAlias(Database& database, const QString& name, const QString& alias)
{
    // Every character counts, a NUL and those after it too.
    CheckFieldLength(alias, "CAT_ALIAS_LENGTH");
    CachedStatement statement = database.cachedStatement(UpdateAliasSql);
    // An alias the user emptied is stored as empty text, not Null.
    statement->bind(1, name).bind(2, alias).run();
    return database.changes() > 0;
}

StoreResult<> SaveSettingChanges(Workspace& workspace, const SettingChanges& changes)
{
    // The guard rolls the whole transaction back before the error comes
    // back.
    return CatchStoreFailure([&] {
        Transaction transaction(workspace);
        writeChanges(workspace.database(), changes);
        transaction.commit();
    });
}

StoreResult<> DeleteLogFiles(Workspace& workspace, const QStringList& files)
{
    return SaveSettingChanges(workspace, SettingChanges{files, {}});
}

StoreResult<AliasResult> SetCategoryAlias(Workspace& workspace, const QString& name,
                                          const QString& alias)
{
    return CatchStoreFailure([&] {
        Transaction transaction(workspace);
        if (!WriteCategoryAlias(workspace.database(), name, alias))
            return AliasResult::NoSuchCategory;
        transaction.commit();
        return AliasResult::Set;
    });
}

} // namespace hmr
