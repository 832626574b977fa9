#pragma once

namespace hmr {

class Database;

// Reads the schema of a store just opened and refuses one that would run SQL
// the program did not write: past-log stores are shared as files, and a
// trigger or view in one runs with the program's rights whenever the program
// touches what it is on. A trigger or view is the program's only when its
// name and its text are exactly one the program makes or once made; any
// other is refused, and so is a table or index definition that calls a
// function the schema may not call (SQLite refuses it with trusted_schema
// off, see Database::open). Nothing in the store is changed. Throws
// StoreFailure: ErrorNumber::ForeignSchema naming the object, or the
// engine's error when the schema cannot be read at all (a damaged file, or
// one that is no database).
void RefuseForeignSchema(Database& database);

} // namespace hmr
