#pragma once

#include "store/StoreError.h"
#include "store/StoreSchema.h"

#include <QString>

namespace hmr {

class MessageBoxes;

// Start-up of the store: creates it when no file is there, adds the tables an
// older store lacks, and opens the process-wide handles (read-only, writing
// nothing at all, when access says so). False when the program must end:
// silently when the creation failed, after showing the engine's error number
// and description otherwise.
bool StartStore(const QString& storePath, MessageBoxes& boxes,
                StoreAccess access = StoreAccess::ReadWrite);

// Whether the existing store file at storePath can be written: it opens for
// writing, and its folder takes a new file (the engine's journal goes
// there). Tried, not read from the permission bits, so that the answer holds
// for the user the program runs as.
bool StoreWritable(const QString& storePath);

// The store's error for a write to a store opened read-only.
StoreError ReadOnlyStoreError();

} // namespace hmr
