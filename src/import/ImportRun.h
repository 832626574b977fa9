#pragma once

#include "core/ImportDecisions.h"
#include "core/ProgressHost.h"
#include "store/StoreError.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

namespace hmr {

class Database;

// What an import run needs from the window beyond progress: the FileCount
// panel and the button states of a run under way.
class ImportRunHost : public ProgressHost
{
public:
    virtual void setFileCount(const QString& text) { (void)text; }
    // While running: Read and Filter disabled, Cancel enabled; afterwards the
    // other way round.
    virtual void setImportRunning(bool running) { (void)running; }
};

// The texts the window asks and shows for a run's decisions
// (ImportDecisions.h); the command line prints the first when it skips a
// file.
QString ReimportQuestion(const QString& path);
QString ContinueQuestion(); // "処理を続けますか？"
QString ImportEndNotice();  // "読込終了"

// The duplicate check of one file: true means skip it (a file of this name
// was imported before and decisions declined to import it again). Only the
// name is compared, not the folder. The path is a local path (LocalPath.h),
// compared and handed to decisions by its name as text. A store failure is
// told to decisions.fileFailed and the file is skipped too, so that the run
// goes on with the next one.
bool ConfirmNotLoaded(Database& database, ImportDecisions& decisions, const QString& path);

// The outcome of converting one file: whether its rows were committed, what
// the import report counts of it, and for a file that failed, why (the
// error's description then naming the file, the line and its content). A
// conversion known only by its outcome counts nothing.
struct FileConversion
{
    FileConversion(bool committed) : committed(committed) {}
    FileConversion(bool committed, FileImportCounts counts,
                   std::optional<StoreError> failure = std::nullopt)
        : committed(committed), counts(std::move(counts)), failure(std::move(failure))
    {}

    bool committed;
    FileImportCounts counts;
    std::optional<StoreError> failure;
};

// The failure of a file as decisions are told it.
FileFailure FileFailureOf(const StoreError& error);

// Converts one file into the store.
using ConvertLogFile = std::function<FileConversion(const QString& path)>;

// The run summed up for the Info panel after its closing notice: the files
// it came to, messages, new, overwritten, skipped, failed, undecodable, then
// the files warned of, and for a run stopped early 中止 and the files left.
QString ImportSummaryText(const ImportSummary& summary);

// The warnings of a run's files, one "name：warning" each in their order
// (the full path in place of the name with fullPaths).
QStringList ImportWarnings(const ImportSummary& summary, bool fullPaths = false);

// The closing notice of a run: "読込終了" alone, or followed by the files
// warned of (the first few of them in its text, every one with its full
// path in its detail), so that no file's warning needs a box of its own.
struct ImportEndText
{
    QString text;
    QString detail; // empty without warnings
};
constexpr qsizetype ImportEndWarningLines = 5;
ImportEndText ImportEndTextOf(const ImportSummary& summary);

// Imports the files in their order: for each, "i/n" in the FileCount panel,
// one turn of the event loop, the duplicate check and the conversion; after
// a failed conversion decisions are told why, then the run ends when the
// user aborted, else decisions say whether to go on (not after the last
// file). Every run ends with decisions.runFinished, given the summary that
// is also returned.
ImportSummary ImportLogFiles(const QStringList& files, Database& database, ImportRunHost& host,
                             ImportDecisions& decisions, const ConvertLogFile& convert);

// The files of a drop that are taken: those whose extension is TXT in any
// letter case, in their order.
QStringList DroppedLogFiles(const QStringList& paths);

} // namespace hmr
