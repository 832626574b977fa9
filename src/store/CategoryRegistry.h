#pragma once

#include "store/StoreResult.h"

#include <QString>
#include <QStringList>

namespace hmr {

class Database;
class Workspace;
class ProgressHost;

// Adds a CAT row (NAME set, ALIAS Null) for every category of LOG that has
// none yet, all in one transaction on workspace and its connection. A row
// that exists is left as it is, alias included. On any store error the
// transaction is rolled back and the error comes back, the store no longer
// held locked. host shows the busy pointer for as long as the store work
// lasts; it is back to normal when this returns.
StoreResult<> RegisterCategories(Workspace& workspace, ProgressHost& host);
// The same without a pointer to show, for runs without a window.
StoreResult<> RegisterCategories(Workspace& workspace);

// The distinct categories of LOG in binary order. Each step seeks the next
// larger CAT on the primary key, so the cost grows with the number of
// categories, not of messages. Store errors throw StoreFailure.
QStringList DistinctCategories(Database& database);

// The text shown for a category: its alias when the alias is non-empty text
// (blanks count), else the name itself. Never fails: a store error gives the
// name too.
QString GetCategoryAlias(Database& database, const QString& name);

} // namespace hmr
