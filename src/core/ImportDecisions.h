#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace hmr {

// The counts of one file's conversion, as the import report gives them.
struct FileImportCounts
{
    qint64 messages = 0;    // rows written: added + overwritten
    qint64 added = 0;       // rows of numbers the store did not hold
    qint64 overwritten = 0; // writes over a row already there, one of the same file included
    qint64 undecodable = 0; // invalid or truncated byte sequences read as U+FFFD
    // Why the file may not be what it seems (no message at all, another
    // encoding than code page 932); empty when nothing is amiss.
    QString warning;

    friend bool operator==(const FileImportCounts&, const FileImportCounts&) = default;
};

// What became of one file of a run. A skipped or failed file has no counts
// but may keep a warning.
struct FileImportReport
{
    enum class Status
    {
        Imported,
        Skipped,
        Failed
    };
    QString path; // as the run was given it
    Status status = Status::Failed;
    FileImportCounts counts;

    friend bool operator==(const FileImportReport&, const FileImportReport&) = default;
};

// What became of the files of one import run.
struct ImportSummary
{
    int files = 0;    // in the run's list
    int imported = 0; // converted and committed
    int skipped = 0;  // imported before and not taken again
    // Failed conversions and duplicate checks that failed in the store;
    // each was told to ImportDecisions::fileFailed.
    int failed = 0;
    // The run was stopped: an abort (at the last file too), or no to going
    // on before the last file.
    bool stopped = false;
    // One for each file the run came to, in its order.
    QList<FileImportReport> reports;

    friend bool operator==(const ImportSummary&, const ImportSummary&) = default;
};

// Why a file of an import run failed, as its error box shows it: the error's
// number as the title, its text, and the engine's own text as the detail.
struct FileFailure
{
    int number = 0;
    QString text;
    QString detail;

    friend bool operator==(const FileFailure&, const FileFailure&) = default;
};

// The choices an import run leaves to whoever started it, and what it tells
// on its way. The run decides nothing on its own about a name imported
// before or a failed file, and shows nothing: the window asks the user and
// shows its boxes, the command line answers from its options and writes
// the texts. Paths are as the run shows them (the local path as text).
class ImportDecisions
{
public:
    virtual ~ImportDecisions() = default;

    // A file of this name was imported before: true imports it again.
    virtual bool reimportKnownFile(const QString& path) = 0;
    // A file failed: its conversion failed or was aborted (the text names
    // the file, the line and its content), or the store could not tell
    // whether it was imported before. Told as soon as it happens, before
    // continueAfterFailure is asked.
    virtual void fileFailed(const FileFailure& failure) = 0;
    // The conversion of path failed and fileFailed has been told why: true
    // goes on with the next file. Not asked after an abort or the last file.
    virtual bool continueAfterFailure(const QString& path) = 0;
    // The run is over, whatever became of its files.
    virtual void runFinished(const ImportSummary& summary) = 0;
};

} // namespace hmr
