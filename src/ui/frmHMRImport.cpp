// The main window's import commands: the Read command, the file dialog, the
// import run over a file list, the duplicate check and files dropped on the
// tree.
#include "forms/MessageBoxes.h"
#include "forms/WindowThread.h"
#include "import/ImportRun.h"
#include "import/LocalPath.h"
#include "import/LogFileConverter.h"
#include "store/BackgroundIndexer.h"
#include "store/StoreHandles.h"
#include "ui/frmHMR.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <sys/stat.h>
#include <vector>

namespace hmr {
namespace {

// The boxes of a run the user has closed the window on: the run winds down
// (its abort box, its closing notice) without asking anything more, and every
// question takes the answer that stops it.
class ClosingBoxes : public MessageBoxes
{
public:
    ClosingBoxes(MessageBoxes& boxes, const bool& closing) : m_boxes(boxes), m_closing(closing) {}

    MessageAnswer show(const QString& text, const QString& title, MessageIcon icon,
                       MessageButtons buttons) override
    {
        if (!m_closing)
            return m_boxes.show(text, title, icon, buttons);
        switch (buttons) {
        case MessageButtons::Ok:
            return MessageAnswer::Ok;
        case MessageButtons::OkCancel:
            return MessageAnswer::Cancel;
        case MessageButtons::YesNo:
            return MessageAnswer::No;
        }
        return MessageAnswer::Cancel;
    }
    MessageAnswer showDetailed(const QString& text, const QString& detail, const QString& title,
                               MessageIcon icon, MessageButtons buttons) override
    {
        if (!m_closing)
            return m_boxes.showDetailed(text, detail, title, icon, buttons);
        return show(text, title, icon, buttons);
    }
    QStringList chooseFiles(const QString& title, const QString& filter) override
    {
        return m_closing ? QStringList() : m_boxes.chooseFiles(title, filter);
    }
    QString fileFolder() const override { return m_boxes.fileFolder(); }
    void setFileFolder(const QString& folder) override { m_boxes.setFileFolder(folder); }

private:
    MessageBoxes& m_boxes;
    const bool& m_closing;
};

// A failed file's error box: the error's number as its title.
void showFileFailure(MessageBoxes& boxes, const FileFailure& failure)
{
    boxes.error(failure.number, failure.text, failure.detail);
}

// The window's answers to a run's decisions: its questions, a failed file's
// error box and its closing notice in boxes.
class AskingDecisions : public ImportDecisions
{
public:
    explicit AskingDecisions(MessageBoxes& boxes) : m_boxes(boxes) {}

    bool reimportKnownFile(const QString& path) override
    {
        return m_boxes.ask(ReimportQuestion(path), MessageButtons::YesNo,
                           MessageIcon::Exclamation) == MessageAnswer::Yes;
    }
    void fileFailed(const FileFailure& failure) override { showFileFailure(m_boxes, failure); }
    bool continueAfterFailure(const QString&) override
    {
        return m_boxes.ask(ContinueQuestion(), MessageButtons::YesNo, MessageIcon::Exclamation) ==
               MessageAnswer::Yes;
    }
    // The closing notice names the files warned of, if any.
    void runFinished(const ImportSummary& summary) override
    {
        const ImportEndText end = ImportEndTextOf(summary);
        if (end.detail.isEmpty())
            m_boxes.notice(end.text);
        else
            m_boxes.showDetailed(end.text, end.detail, MessageBoxes::applicationTitle(),
                                 MessageIcon::Information, MessageButtons::Ok);
    }

private:
    MessageBoxes& m_boxes;
};

// The folder of the files chosen last, kept in a section of its own, apart
// from the window's keys.
constexpr const char* ImportFolderKey = "Import/Folder";

// The size of a file by the bytes of its local path; 0 when it cannot be
// told (the converter reports that file's failure).
qint64 fileBytes(const QString& path)
{
    struct stat status
    {
    };
    if (::stat(LocalPathBytes(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    return qint64(status.st_size);
}

QStringList localFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            paths.append(LocalPathOfUrl(url));
    }
    return paths;
}

} // namespace

void frmHMR::readCommand(bool fromToolbar)
{
    m_abortRequest = false;
    if (ChooseLogFiles()) {
        BuildCategoryNodes();
        RegisterCategories();
        showImportSummary();
    }
    if (fromToolbar)
        RegisterCategories();
}

bool frmHMR::ChooseLogFiles()
{
    // The dialog opens where the files chosen last came from: in this run,
    // or else in an earlier one.
    if (m_boxes.fileFolder().isEmpty())
        m_boxes.setFileFolder(m_settings->value(ImportFolderKey).toString());
    const QStringList files =
        m_boxes.chooseFiles(QStringLiteral("Hamaru過去ログ"), QStringLiteral("*.txt|*.txt"));
    if (files.isEmpty())
        return false;
    const QString folder = m_boxes.fileFolder();
    if (!folder.isEmpty() && folder != m_settings->value(ImportFolderKey).toString())
        m_settings->setValue(ImportFolderKey, folder);
    ImportLogFiles(files);
    return true;
}

void frmHMR::ImportLogFiles(const QStringList& files)
{
    if (!StoreDatabase)
        return;
    const IndexerPause pause(m_indexer);
    ClosingBoxes boxes(m_boxes, m_closePending);
    AskingDecisions decisions(boxes);
    // The progress bar runs over the bytes of all the files chosen: a file
    // skipped or failed counts as read once the run has passed it.
    std::vector<qint64> before; // the bytes of the files before each one
    m_importBytes = 0;
    for (const QString& file : files) {
        before.push_back(m_importBytes);
        m_importBytes += fileBytes(file);
    }
    m_importBytesDone = 0;
    m_importProgress->setValue(0);
    m_importProgress->show();
    qsizetype next = 0;
    // One converter for the run, so that the files are read ahead of their
    // writing; used while the store it writes to is the one open.
    const Database* const runDatabase = StoreDatabase.get();
    LogFileConverter converter(*StoreDatabase, *StoreWorkspace, *this);
    converter.readAhead(files);
    ++m_importDepth;
    m_importSummary =
        hmr::ImportLogFiles(files, *StoreDatabase, *this, decisions, [&](const QString& path) {
            const qsizetype index = files.indexOf(path, next);
            if (index >= 0) {
                m_importBytesDone = before[std::size_t(index)];
                next = index + 1;
            }
            setFileBytesRead(0);
            FileConversion converted = StoreDatabase.get() == runDatabase
                                           ? converter.convertCounted(path)
                                           : convertLogFile(path);
            // The file is passed, whatever became of it.
            if (index >= 0)
                m_importBytesDone = before[std::size_t(index)] + fileBytes(path);
            setFileBytesRead(0);
            return converted;
        });
    --m_importDepth;
    m_importProgress->hide();
    m_importBytes = 0;
    // A close asked for during the run goes ahead once the command that
    // started the run has finished.
    if (m_importDepth == 0 && m_closePending)
        QTimer::singleShot(0, this, &QWidget::close);
}

bool frmHMR::LogFileConv(const QString& o_LogFile)
{
    const FileConversion conversion = convertLogFile(o_LogFile);
    if (conversion.failure) {
        ClosingBoxes boxes(m_boxes, m_closePending);
        showFileFailure(boxes, FileFailureOf(*conversion.failure));
    }
    return conversion.committed;
}

FileConversion frmHMR::convertLogFile(const QString& path)
{
    if (!StoreDatabase)
        return false;
    LogFileConverter converter(*StoreDatabase, *StoreWorkspace, *this);
    return converter.convertCounted(path);
}

void frmHMR::showImportSummary()
{
    if (m_importSummary)
        m_info->setText(ImportSummaryText(*m_importSummary));
    m_importSummary.reset();
}

bool frmHMR::ConfirmNotLoaded(const QString& path)
{
    AskingDecisions decisions(m_boxes);
    return StoreDatabase && hmr::ConfirmNotLoaded(*StoreDatabase, decisions, path);
}

void frmHMR::dropLogFiles(const QStringList& paths)
{
    // A drop while a command or a run is under way is ignored; the run is
    // asked for itself, since a command nested in its yield may have left
    // the flag as it found it before the run began.
    if (m_busy || operationRunning())
        return;
    m_abortRequest = false;
    const QStringList kept = DroppedLogFiles(paths);
    if (kept.isEmpty())
        return;
    const BusyScope busy(m_busy);
    ImportLogFiles(kept);
    BuildCategoryNodes();
    RegisterCategories();
    showImportSummary();
}

bool frmHMR::treeDropEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (drag->mimeData()->hasUrls())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = localFiles(drop->mimeData());
        drop->acceptProposedAction();
        // The run starts once the drop has been answered, so that the shell
        // is not kept waiting for the whole import.
        if (!m_busy && !operationRunning() && !paths.isEmpty())
            QTimer::singleShot(0, this, [this, paths] { dropLogFiles(paths); });
        return true;
    }
    default:
        return false;
    }
}

void frmHMR::setFileCount(const QString& text)
{
    Q_ASSERT(OnWindowThread());
    m_fileCount->setText(text);
}

void frmHMR::setFileBytesRead(qint64 bytes)
{
    Q_ASSERT(OnWindowThread());
    if (m_importBytes <= 0)
        return;
    const qint64 done = qMin(m_importBytes, m_importBytesDone + bytes);
    m_importProgress->setValue(int(done * m_importProgress->maximum() / m_importBytes));
}

void frmHMR::setImportRunning(bool running)
{
    Q_ASSERT(OnWindowThread());
    m_read->setEnabled(!running);
    m_cancel->setEnabled(running);
    m_filter->setEnabled(!running);
    updateToolMenu(!running);
}

} // namespace hmr
