#pragma once

#include "store/Database.h"
#include "store/Workspace.h"

#include <QString>
#include <memory>

namespace hmr {

// The process-wide handles of the open store: every query goes through
// StoreDatabase, every transaction through StoreWorkspace. Set at start-up,
// released and set again by a compaction, released when the main window
// unloads.
extern std::unique_ptr<Database> StoreDatabase;
extern std::unique_ptr<Workspace> StoreWorkspace;

// Opens the store at path into both handles (read-only when mode says so);
// throws StoreFailure.
void OpenStoreHandles(const QString& path, Database::OpenMode mode = Database::OpenMode::Existing);
// Releases StoreDatabase, then StoreWorkspace.
void ReleaseStoreHandles();
bool StoreHandlesOpen();
// The calling thread takes over the open handles (Database::takeOver): work
// that uses them on another thread takes them at its start, and the thread
// that waited for it takes them back at its end, whatever the work opened
// or released in between.
void TakeStoreHandles();

} // namespace hmr
