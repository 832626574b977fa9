#pragma once

#include <QString>

namespace hmr {

class MessageBoxes;

// Start-up of the store: creates it when no file is there, adds the tables an
// older store lacks, and opens the process-wide handles. False when the
// program must end: silently when the creation failed, after showing the
// engine's error number and description otherwise.
bool StartStore(const QString& storePath, MessageBoxes& boxes);

} // namespace hmr
