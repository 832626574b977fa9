#pragma once

#include "store/StoreError.h"
#include "store/StoreResult.h"
#include "store/StoreSchema.h"

#include <QString>

namespace hmr {

// What the store's start-up came to. When it did not start, the program
// ends: without a word when the store could not be made (NotCreated), after
// showing error otherwise (Failed).
struct StoreStart
{
    enum class Status
    {
        Started,
        NotCreated,
        Failed
    };
    Status status = Status::Started;
    StoreError error; // Failed only: the engine's error number and description

    bool started() const { return status == Status::Started; }
    explicit operator bool() const { return started(); }
};

// Start-up of the store: creates it when no file is there, adds the tables an
// older store lacks, and opens the process-wide handles (read-only, writing
// nothing at all, when access says so). It shows nothing.
[[nodiscard]] StoreStart StartStore(const QString& storePath,
                                    StoreAccess access = StoreAccess::ReadWrite);

// Whether the existing store file at storePath can be written: it opens for
// writing, and its folder takes a new file (the engine's journal goes
// there). Tried, not read from the permission bits, so that the answer holds
// for the user the program runs as.
bool StoreWritable(const QString& storePath);

// The store's error for a write to a store opened read-only.
StoreError ReadOnlyStoreError();

} // namespace hmr
