#pragma once

#include "store/StoreError.h"

#include <QString>
#include <optional>

namespace hmr {

// What a compaction came to. Without a failure the store was compacted and
// the handles are open again on it. With one, the failure's number and
// description: the store is as it was (the compaction is one transaction
// of the engine's), but the handles stay released, so nothing may reach the
// store again in this process; the caller shows the failure and ends the
// program at once, saving nothing of the run.
struct CompactionOutcome
{
    std::optional<StoreError> failure;

    bool completed() const { return !failure; }
};

// Compacts the store of the process-wide handles in directory: the handles
// are released, a Tmp.mdb left there is deleted, the phrase index is
// dropped, the store is rebuilt in place by the engine's VACUUM (one
// exclusive, journaled transaction: an interruption leaves the old store or
// the new one whole, and another connection's commits before and after it
// are all kept) and the handles are opened again. A store that cannot be
// written fails with the store's read-only error before anything is done
// to it. It asks and shows nothing; the question, the busy pointer and the
// notices are the caller's.
CompactionOutcome CompactStore(const QString& directory);

// Deletes the Tmp.mdb beside the store, ignoring any error: the compacted copy
// that an earlier way of compacting kept there while it ran, and left
// behind when it failed half-way. Nothing makes it now; the store's start
// and every compaction remove a leftover.
void RemoveCompactionLeftoverBeside(const QString& storePath);

} // namespace hmr
