#include "app/hmr/Viewer.h"

#include "store/BackgroundIndexer.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "store/StoreStartup.h"
#include "ui/frmHMR.h"

#include <QApplication>
#include <QLockFile>
#include <QSettings>

namespace hmr {

int runViewer(QApplication& app, const QStringList& arguments, MessageBoxes& boxes,
              std::unique_ptr<QSettings> settings)
{
    const QString directory = StoreDirectory();

    // One viewer per store: a second one ends at once, without a word. The
    // lock of a running instance never goes stale by age, only when its
    // process has gone.
    QLockFile instance(LockPathIn(directory));
    instance.setStaleLockTime(0);
    if (!instance.tryLock(0))
        return 0;

    if (!StartStore(StorePathIn(directory), boxes))
        return 1;

    int status = 0;
    {
        // Made after Load, which may import, and gone after the window.
        std::unique_ptr<BackgroundIndexer> indexer;
        frmHMR window(boxes, std::move(settings), arguments);
        window.Load();
        indexer = std::make_unique<BackgroundIndexer>(StorePathIn(directory));
        window.setIndexer(indexer.get());
        // Load may already have closed the window (a Quit chosen during the
        // import it offers); the loop would then wait for nothing.
        if (window.isVisible())
            status = app.exec();
    }
    ReleaseStoreHandles();
    return status;
}

} // namespace hmr
