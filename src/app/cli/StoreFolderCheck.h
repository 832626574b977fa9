#pragma once

#include "store/StoreError.h"

#include <QString>
#include <optional>

namespace hmr::cli {

// Why the store of a folder cannot be used, in the words of the store's own
// errors: the folder is no folder or could not be made, or HMR.mdb is there
// but is no file. The viewer's start-up fails silently on these; the command
// line says why. Nothing when none of these holds.
std::optional<StoreError> StoreFolderProblem(const QString& directory);

// Why a new store could not be made in the folder (its creation has just
// failed): the folder cannot be written, or, when no reason is seen, that
// the creation failed.
StoreError StoreCreationProblem(const QString& directory);

} // namespace hmr::cli
