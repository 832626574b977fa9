#include "app/hmr/Viewer.h"

#include "app/hmr/SingleInstance.h"
#include "app/hmr/StartFiles.h"
#include "app/hmr/SystemCloseSignals.h"
#include "forms/MessageBoxes.h"
#include "import/ImportRun.h"
#include "store/BackgroundIndexer.h"
#include "store/PathBytes.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "store/StoreStartup.h"
#include "ui/JapaneseFont.h"
#include "ui/frmHMR.h"

#include <QApplication>
#include <QLockFile>
#include <QSettings>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>

namespace hmr {
namespace {

// The name QLockFile is given for the lock in a store folder. Qt names files
// by their UTF-8 text, so a folder whose path holds other bytes is reached
// through a descriptor of it, opened by those bytes, which /proc names in
// ASCII; the descriptor stays open as long as this lives.
class LockFolder
{
public:
    explicit LockFolder(const QString& directory)
    {
        if (HoldsPathEscapes(directory))
            m_folder =
                ::open(LocalPathBytes(directory).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        m_lockPath =
            LockPathIn(m_folder < 0 ? directory : QStringLiteral("/proc/self/fd/%1").arg(m_folder));
    }
    ~LockFolder()
    {
        if (m_folder >= 0)
            ::close(m_folder);
    }
    LockFolder(const LockFolder&) = delete;
    LockFolder& operator=(const LockFolder&) = delete;

    const QString& lockPath() const { return m_lockPath; }

private:
    int m_folder = -1;
    QString m_lockPath;
};

} // namespace

int RunViewer(QApplication& app, const QStringList& arguments, MessageBoxes& boxes,
              std::unique_ptr<QSettings> settings)
{
    // Every label in one Japanese family, digits and Latin letters included.
    UseJapaneseFont(app);
    // From the start, so that a signal during start-up closes the window
    // once it is there rather than killing the program unsaved.
    SystemCloseSignals closeSignals;
    const QString directory = StoreDirectory();
    const StartArguments given = SortStartArguments(arguments);

    // One viewer per store: a second one hands its files to the first,
    // which comes to the front, and ends; when the first does not answer,
    // it ends without a word. The lock of a running instance never goes
    // stale by age, only when its process has gone.
    const LockFolder folder(directory);
    QLockFile instance(folder.lockPath());
    instance.setStaleLockTime(0);
    const bool locked = instance.tryLock(0);
    if (!locked && instance.error() == QLockFile::LockFailedError) {
        RefuseArguments(boxes, given.refused);
        HandFilesToRunningCopy(InstanceServerName(directory), given.files);
        return 0;
    }
    InstanceServer server;
    if (locked)
        server.listen(InstanceServerName(directory));

    // A lock that cannot be made (a folder that cannot be written) or a
    // store file that cannot be written: the store is used read-only, so
    // that no other copy's writes can meet this one's.
    const QString storePath = StorePathIn(directory);
    const bool readOnly = !locked || (IsLocalFile(storePath) && !StoreWritable(storePath));
    const StoreStart start =
        StartStore(storePath, readOnly ? StoreAccess::ReadOnly : StoreAccess::ReadWrite);
    if (!start) {
        // A store that could not be made ends the program without a word.
        if (start.status == StoreStart::Status::Failed)
            boxes.error(start.error.number, start.error.description, start.error.detail);
        return 1;
    }

    int status = 0;
    {
        // Made after Load, which may import, and gone after the window; none
        // for a read-only store, which it could not write.
        std::unique_ptr<BackgroundIndexer> indexer;
        frmHMR window(boxes, std::move(settings), arguments);
        closeSignals.setReceiver([&window] { window.closeBySystem(); });
        // Files given to import take the place of the offer to build an
        // empty store.
        window.Load(DroppedLogFiles(given.files).isEmpty());
        if (!readOnly) {
            indexer = std::make_unique<BackgroundIndexer>(storePath);
            window.setIndexer(indexer.get());
        }
        // Load may already have closed the window (a Quit chosen during the
        // import it offers); the loop would then wait for nothing.
        if (window.isVisible()) {
            QTimer::singleShot(0, &window, [&] {
                RefuseArguments(window.boxes(), given.refused);
                OpenGivenFiles(window, given.files);
            });
            // Each import starts from the event loop, so that the later
            // start's connection is answered and closed first.
            server.setReceiver([&window](const QStringList& files) {
                RaiseWindow(window);
                QTimer::singleShot(0, &window, [&window, files] { OpenGivenFiles(window, files); });
            });
            status = app.exec();
        }
        server.setReceiver(nullptr);
        closeSignals.setReceiver(nullptr);
    }
    ReleaseStoreHandles();
    return status;
}

} // namespace hmr
