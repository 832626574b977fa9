#pragma once

#include <QString>

namespace hmr {

class Database;
class MessageBoxes;

// Creates a new store file at path holding table LOG with its indexes, in one
// transaction. False on any failure, with no message (a file the engine had
// already made stays as it is).
bool CreateStore(const QString& path);

// Opens the store at path and adds what an older or cut-short store lacks:
// table CAT, and table LOG when its creation never completed. True also when
// nothing had to be added. A failure while adding is shown and gives false; a
// failure to open the file at all is not caught here and throws StoreFailure.
bool EnsureCategoryTable(const QString& path, MessageBoxes& boxes);

// The statements that make each table, in the program's field order.
void createLogTable(Database& database);
void createCategoryTable(Database& database);

} // namespace hmr
