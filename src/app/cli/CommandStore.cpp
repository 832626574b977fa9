#include "cli/CommandStore.h"

#include "cli/CliMessageBoxes.h"
#include "cli/StoreFolderCheck.h"
#include "import/LocalPath.h"
#include "store/CategoryRegistry.h"
#include "store/Database.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "store/StoreSchema.h"
#include "store/StoreStartup.h"

namespace hmr::cli {

void ShowStoreError(const CliContext& context, const StoreError& error)
{
    context.boxes.error(error.number, error.description, error.detail);
}

bool OpenCommandStore(const CliContext& context)
{
    if (const std::optional<StoreError> problem = StoreFolderProblem(context.storeDirectory)) {
        ShowStoreError(context, *problem);
        return false;
    }
    const QString path = StorePathIn(context.storeDirectory);
    if (!IsLocalFile(path) && !CreateStore(path)) {
        ShowStoreError(context, StoreCreationProblem(context.storeDirectory));
        return false;
    }
    const StoreAccess access = StoreWritable(path) ? StoreAccess::ReadWrite : StoreAccess::ReadOnly;
    const StoreStart start = StartStore(path, access);
    if (start.status == StoreStart::Status::NotCreated)
        ShowStoreError(context, StoreCreationProblem(context.storeDirectory));
    else if (!start)
        ShowStoreError(context, start.error);
    return start.started();
}

bool RegisterCommandCategories(const CliContext& context)
{
    const StoreResult<> registered = RegisterCategories(*StoreWorkspace);
    if (!registered)
        ShowStoreError(context, registered.error());
    return registered.ok();
}

int WithStore(const CliContext& context, Registry registry, const std::function<int()>& work)
{
    if (!OpenCommandStore(context))
        return 1;
    const bool registered = registry == Registry::Unread || StoreDatabase->isReadOnly() ||
                            RegisterCommandCategories(context);
    try {
        const int status = work();
        return registered ? status : 1;
    } catch (const StoreFailure& failure) {
        context.boxes.error(failure.number(), failure.description(), failure.detail());
        return 1;
    }
}

} // namespace hmr::cli
