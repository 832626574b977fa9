#pragma once

#include "store/StoreResult.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hmr {

class Database;
class Workspace;

// A category as the settings dialog lists it: its name (the key) and its
// alias, Null read as empty text.
struct CategoryAliasEntry
{
    QString name;
    QString alias;
};

// The store's part of the settings dialog: reading its two lists, and
// writing the deletions by file and the aliases the user confirmed.

// Fills files with the names of the past-log files the store holds
// messages from, in the Japanese order the dialog's list keeps (a Null FILE
// as an empty text), and categories with every CAT row in the store's
// order. On a store error the error comes back, and what was read before
// the error stays in the lists.
StoreResult<> LoadSettingLists(Database& database, QStringList& files,
                               QList<CategoryAliasEntry>& categories);

// What the dialog writes when the user confirms: the files whose messages
// go, in list order, and every listed category with the alias it shows.
struct SettingChanges
{
    QStringList deletedFiles;
    QList<CategoryAliasEntry> aliases;
};

// Deletes the messages of every file of changes and sets every alias (an
// empty text stores an empty alias), all in one transaction on workspace.
// On any store error the transaction is rolled back whole before the error
// comes back, so that the store is no longer held.
StoreResult<> SaveSettingChanges(Workspace& workspace, const SettingChanges& changes);

// The same operations one at a time, for the command line.

// Deletes every message imported from the files, in one transaction.
StoreResult<> DeleteLogFiles(Workspace& workspace, const QStringList& files);

enum class AliasResult
{
    Set,
    NoSuchCategory // no CAT row has that name; nothing was written
};
// Sets the alias of one registered category.
StoreResult<AliasResult> SetCategoryAlias(Workspace& workspace, const QString& name,
                                          const QString& alias);

// The building blocks, without a transaction of their own; they throw
// StoreFailure.

// Deletes the messages whose FILE is file and returns how many went. The
// empty name, which the dialog lists for messages without a file name,
// deletes those too.
qint64 DeleteMessagesOfFile(Database& database, const QString& file);
// Sets the alias of the CAT row name; false when there is no such row.
bool WriteCategoryAlias(Database& database, const QString& name, const QString& alias);

} // namespace hmr
