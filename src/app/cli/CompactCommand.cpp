#include "cli/CliCommandTable.h"
#include "cli/CommandStore.h"
#include "store/Database.h"
#include "store/StoreCompaction.h"
#include "store/StoreHandles.h"
#include "store/StoreStartup.h"

namespace hmr::cli {
namespace {

// compact: compacts the store (which drops the phrase index).
int runCompact(const CliContext& context)
{
    if (!OpenCommandStore(context))
        return 1;
    // As in the viewer: a store opened read-only is refused with the
    // store's box before anything is made or released.
    if (StoreDatabase->isReadOnly()) {
        ShowStoreError(context, ReadOnlyStoreError());
        return 1;
    }
    const StoreResult<> compacted = CompactStore(context.storeDirectory);
    if (!compacted) {
        ShowStoreError(context, compacted.error());
        return 1;
    }
    return 0;
}

CommandRun parseCompact(const CliArguments& arguments)
{
    if (!arguments.text.isEmpty())
        return {};
    return runCompact;
}

} // namespace

const CliCommand CompactCommand{"compact", "", "compacts the store", parseCompact};

} // namespace hmr::cli
