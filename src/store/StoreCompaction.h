#pragma once

#include "store/StoreError.h"

#include <QString>

namespace hmr {

class MessageBoxes;
class ProgressHost;

enum class CompactionResult
{
    Cancelled, // the user said Cancel; nothing happened
    Done,      // compacted and the handles opened again
    Failed     // the error was shown; the program must end at once
};

// Asks, then compacts the store of the process-wide handles in directory:
// the handles are released, the store is copied compacted into Tmp.mdb, the
// copy is written back into the store through SQLite's online backup (one
// journaled transaction, so an interruption leaves the old store or the new
// one whole), Tmp.mdb is deleted and the handles are opened again.
CompactionResult CompactStore(const QString& directory, MessageBoxes& boxes, ProgressHost& host);

// The compaction itself, without question or notice; throws StoreFailure.
// On return the handles are open again.
void compactStoreFile(const QString& directory);

} // namespace hmr
