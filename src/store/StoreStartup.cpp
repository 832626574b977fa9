#include "store/StoreStartup.h"

#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "store/StoreSchema.h"
#include "core/MessageBoxes.h"

#include <QFileInfo>

namespace hmr {

bool StartStore(const QString& storePath, MessageBoxes& boxes)
{
    if (!QFileInfo(storePath).isFile() && !CreateStore(storePath))
        return false;
    try {
        if (!EnsureCategoryTable(storePath, boxes))
            return false;
        OpenStoreHandles(storePath);
        return true;
    } catch (const StoreFailure& failure) {
        boxes.error(failure.number(), failure.description());
        return false;
    }
}

} // namespace hmr
