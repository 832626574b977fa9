#pragma once

#include "store/StoreResult.h"

#include <QString>

namespace hmr {

class Database;

// How the program may use a store: a store whose file or folder cannot be
// written is opened read-only, and start-up then writes nothing to it.
enum class StoreAccess
{
    ReadWrite,
    ReadOnly
};

// Creates a new store file at path holding table LOG with its indexes, in one
// transaction. False on any failure, with no message (a file the engine had
// already made stays as it is).
bool CreateStore(const QString& path);

// Opens the store at path and adds what an older or cut-short store lacks:
// table CAT, and table LOG when its creation never completed; and the index
// on LOG (FILE) when the store may be written (a read-only store goes
// without it). True also when nothing had to be added. A database that
// holds tables but neither LOG nor CAT is another program's: it is refused
// (ErrorNumber::NotAStore) and left as it is. A failure while adding (a
// read-only store lacking a table among them) or that refusal comes back
// naming the file; a failure to open the file at all comes back as the
// engine gives it.
StoreResult<> EnsureCategoryTable(const QString& path, StoreAccess access = StoreAccess::ReadWrite);

// The statements that make each table, in the program's field order.
void CreateLogTable(Database& database);
void CreateCategoryTable(Database& database);

} // namespace hmr
