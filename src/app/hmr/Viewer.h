#pragma once

#include <QSettings>
#include <QStringList>
#include <memory>

class QApplication;

namespace hmr {

class MessageBoxes;

// The viewer from start to end: when another instance runs on the store,
// hands it the files given and ends at once; else starts the store (creating
// it in an empty folder), shows the main window, imports the files given and
// runs the event loop until it closes, importing the files later starts hand
// over. arguments is the command line without the program and Qt's options,
// each a local path (store/PathBytes.h); settings is the per-user settings
// store (the viewer's own when null). Returns the program's exit status.
int RunViewer(QApplication& app, const QStringList& arguments, MessageBoxes& boxes,
              std::unique_ptr<QSettings> settings = nullptr);

} // namespace hmr
