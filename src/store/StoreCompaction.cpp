#include "store/StoreCompaction.h"

#include "store/Database.h"
#include "store/PathBytes.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "store/StoreStartup.h"
#include "store/TrigramIndex.h"

#include <unistd.h>

namespace hmr {
namespace {

// The compaction itself; throws StoreFailure. On return the handles are
// open again.
//
// SQLite's VACUUM rebuilds the store in place in one transaction that holds
// the store exclusively from its start to its commit, through the rollback
// journal: a kill at any moment leaves the old store or the new one whole,
// and no other connection can commit anything in between, so nothing it
// commits before or after is lost; its writers wait as their busy timeout
// allows, or fail with the store's box. The copy VACUUM builds first goes
// where SQLite puts its temporary files (SQLITE_TMPDIR, TMPDIR, else
// /var/tmp before /tmp), which is set for the whole process and is left as
// the user has it; the journal, as large as the store, goes beside it.
void compactStoreIn(const QString& directory)
{
    const QString storePath = StorePathIn(directory);

    ReleaseStoreHandles();
    RemoveCompactionLeftoverBeside(storePath);
    {
        auto store = Database::open(storePath);
        // Tried before anything is written: a store or folder that cannot be
        // written fails with the store's read-only box, as any write does.
        if (store->isReadOnly() || !StoreWritable(storePath))
            throw StoreFailure(ReadOnlyStoreError());
        // VACUUM may renumber LOG's rowids, which the phrase index names
        // messages by: the index goes first, not to be copied. Another
        // program's indexing step may make it again before the VACUUM; that
        // index is not trusted once the VACUUM commits (TrigramIndex.h) and
        // is dropped here as well.
        DropTrigramIndex(*store);
        store->exec("VACUUM");
        if (HasTrigramIndex(*store))
            DropTrigramIndex(*store);
    }
    OpenStoreHandles(storePath);
}

} // namespace

void RemoveCompactionLeftoverBeside(const QString& storePath)
{
    const qsizetype slash = storePath.lastIndexOf(u'/');
    const QString directory = slash < 0 ? QStringLiteral(".") : storePath.left(slash);
    // By the path's bytes: the folder's name need not be UTF-8.
    ::unlink(LocalPathBytes(TemporaryPathIn(directory)).constData());
}

StoreResult<> CompactStore(const QString& directory)
{
    return CatchStoreFailure([&] { compactStoreIn(directory); });
}

} // namespace hmr
