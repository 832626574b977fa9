#include "store/StoreHandles.h"

namespace hmr {

std::unique_ptr<Database> StoreDatabase;
std::unique_ptr<Workspace> StoreWorkspace;

void OpenStoreHandles(const QString& path, Database::OpenMode mode)
{
    ReleaseStoreHandles();
    // Held locally until the workspace exists, so a throw leaves both handles empty.
    auto database = Database::open(path, mode);
    StoreWorkspace = std::make_unique<Workspace>(*database);
    StoreDatabase = std::move(database);
}

void ReleaseStoreHandles()
{
    StoreDatabase.reset();
    StoreWorkspace.reset();
}

bool StoreHandlesOpen()
{
    return StoreDatabase && StoreWorkspace;
}

void TakeStoreHandles()
{
    if (StoreDatabase)
        StoreDatabase->takeOver();
}

} // namespace hmr
