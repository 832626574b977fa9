#pragma once

#include "store/StoreResult.h"

#include <QString>

namespace hmr {

// Compacts the store of the process-wide handles in directory: the handles
// are released, a Tmp.mdb left there is deleted, the phrase index is
// dropped, the store is rebuilt in place by the engine's VACUUM (one
// exclusive, journaled transaction: an interruption leaves the old store or
// the new one whole, and another connection's commits before and after it
// are all kept) and the handles are opened again. A store that cannot be
// written fails with the store's read-only error before anything is done
// to it. It asks and shows nothing; the question, the busy pointer and the
// notices are the caller's.
//
// What it came to: ok, the store compacted and the handles open again on
// it; or the failure, the store as it was (the compaction is one
// transaction of the engine's) but the handles still released, so that
// nothing may reach the store again in this process: the caller shows the
// failure and ends the program at once, saving nothing of the run.
StoreResult<> CompactStore(const QString& directory);

// Deletes the Tmp.mdb beside the store, ignoring any error: the compacted copy
// that an earlier way of compacting kept there while it ran, and left
// behind when it failed half-way. Nothing makes it now; the store's start
// and every compaction remove a leftover.
void RemoveCompactionLeftoverBeside(const QString& storePath);

} // namespace hmr
