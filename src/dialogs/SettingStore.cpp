#include "dialogs/SettingStore.h"

#include "core/MessageBoxes.h"
#include "store/Database.h"
#include "store/FieldLength.h"
#include "store/StoreError.h"
#include "store/Workspace.h"

namespace hmr {
namespace {

// Grouping gives one row for each distinct FILE, so a file with 500 messages is listed once.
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

// The first statement that fails throws and the rest are not run, so the caller must hold an open
// transaction to undo the ones before it.
void writeChanges(Database& database, const SettingChanges& changes)
{
    for (const QString& file : changes.deletedFiles)
        DeleteMessagesOfFile(database, file);
    for (const CategoryAliasEntry& entry : changes.aliases)
        WriteCategoryAlias(database, entry.name, entry.alias);
}

} // namespace

bool LoadSettingLists(Database& database, QStringList& files, QList<CategoryAliasEntry>& categories,
                      MessageBoxes& boxes)
{
    try {
        {
            // The inner block releases this statement before the second query is requested.
            CachedStatement query = database.cachedStatement(LoadedFilesSql);
            while (query->step())
                files.append(query->text(0));
        }
        CachedStatement query = database.cachedStatement(CategoriesSql);
        while (query->step())
            categories.append({query->text(0), query->text(1)});
        return true;
    } catch (const StoreFailure& failure) {
        boxes.error(failure.number(), failure.description(), failure.detail());
        return false;
    }
}

qint64 DeleteMessagesOfFile(Database& database, const QString& file)
{
    CachedStatement statement = database.cachedStatement(DeleteByFileSql);
    // The SQL names ?1 three times, so one bind serves them all. The separate Null test is needed
    // because FILE = '' does not match a Null.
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

bool SaveSettingChanges(Workspace& workspace, const SettingChanges& changes, MessageBoxes& boxes)
{
    try {
        Transaction transaction(workspace);
        writeChanges(workspace.database(), changes);
        transaction.commit();
        return true;
    } catch (const StoreFailure& failure) {
        // The guard has rolled the whole transaction back before the box
        // comes up, so the store is not held while it is shown.
        boxes.error(failure.number(), failure.description(), failure.detail());
        return false;
    }
}

bool DeleteLogFiles(Workspace& workspace, const QStringList& files, MessageBoxes& boxes)
{
    // With no aliases in the changes the alias loop does nothing and CAT stays untouched.
    return SaveSettingChanges(workspace, SettingChanges{files, {}}, boxes);
}

AliasResult SetCategoryAlias(Workspace& workspace, const QString& name, const QString& alias,
                             MessageBoxes& boxes)
{
    try {
        Transaction transaction(workspace);
        // Leaving here skips the commit; no row was matched, so no change is lost.
        if (!WriteCategoryAlias(workspace.database(), name, alias))
            return AliasResult::NoSuchCategory;
        transaction.commit();
        return AliasResult::Set;
    } catch (const StoreFailure& failure) {
        boxes.error(failure.number(), failure.description(), failure.detail());
        return AliasResult::Failed;
    }
}

} // namespace hmr
