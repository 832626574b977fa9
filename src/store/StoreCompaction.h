#pragma once

#include "store/StoreError.h"

#include <QString>
#include <optional>

namespace hmr {

// What a compaction came to. Without a failure the store was compacted and
// the handles are open again on it. With one, the failure's number and
// description: the handles stay released and the store may be left half
// way (its compacted copy in Tmp.mdb until the next compaction), so nothing
// may reach the store again in this process; the caller shows the failure
// and ends the program at once, saving nothing of the run.
struct CompactionOutcome
{
    std::optional<StoreError> failure;

    bool completed() const { return !failure; }
};

// Compacts the store of the process-wide handles in directory: the handles
// are released, the store is copied compacted into Tmp.mdb, the copy is
// written back into the store through SQLite's online backup (one journaled
// transaction, so an interruption leaves the old store or the new one
// whole), Tmp.mdb is deleted and the handles are opened again. It asks and
// shows nothing; the question, the busy pointer and the notices are the
// caller's.
CompactionOutcome CompactStore(const QString& directory);

} // namespace hmr
