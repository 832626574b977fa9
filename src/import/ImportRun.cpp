/*
 * Takes log files one after another through a duplicate check and a conversion, and gathers what
 * became of each. checkName looks the file's name up in the store and combines the result with the
 * decisions' answer into a NameCheck, on which both ConfirmNotLoaded and the run act. The run adds
 * a report for each file it begins and raises the summary's counters, while the caller's convert
 * does the conversion. ImportSummaryText later adds up those reports.
 */
#include "import/ImportRun.h"

#include "core/MessageBoxes.h"
#include "import/LocalPath.h"
#include "import/PathFunctions.h"
#include "store/Database.h"
#include "store/StoreError.h"

namespace hmr {
namespace {

// One row at most: the FILE value itself when any message came from a file
// of that name.
constexpr const char* FileImportedSql = " SELECT FILE FROM   LOG WHERE FILE = ?1 GROUP BY FILE";

enum class NameCheck
{
    New,      // no file of this name was imported
    Again,    // imported before, and to be imported again
    Declined, // imported before, and skipped
    Failed    // the store could not tell; its error was shown
};

NameCheck checkName(Database& database, MessageBoxes& boxes, ImportDecisions& decisions,
                    const QString& path)
{
    // The name as the converter stores it in FILE.
    const QString shownPath = DecodedPath(path);
    bool imported = false;
    try {
        Statement& query = database.cached(FileImportedSql);
        query.bind(1, FileNameOf(shownPath));
        imported = query.step();
        // The result is kept in imported and the query ended before decisions is asked, so that
        // the read does not stay open while an answer is awaited.
        query.reset();
    } catch (const StoreFailure& failure) {
        boxes.error(failure.number(), failure.description(), failure.detail());
        return NameCheck::Failed;
    }
    if (!imported)
        return NameCheck::New;
    return decisions.reimportKnownFile(shownPath) ? NameCheck::Again : NameCheck::Declined;
}

} // namespace

QString ReimportQuestion(const QString& path)
{
    return QStringLiteral("既に") + path +
           QStringLiteral("は読込済みの可能性があります。読み込みますか");
}

QString ContinueQuestion()
{
    return QStringLiteral("処理を続けますか？");
}

QString ImportEndNotice()
{
    return QStringLiteral("読込終了");
}

bool ConfirmNotLoaded(Database& database, MessageBoxes& boxes, ImportDecisions& decisions,
                      const QString& path)
{
    const NameCheck check = checkName(database, boxes, decisions, path);
    return check == NameCheck::Declined || check == NameCheck::Failed;
}

ImportSummary ImportLogFiles(const QStringList& files, Database& database, ImportRunHost& host,
                             MessageBoxes& boxes, ImportDecisions& decisions,
                             const ConvertLogFile& convert)
{
    ImportSummary summary;
    summary.files = int(files.size());
    host.setImportRunning(true);
    const qsizetype count = files.size();
    for (qsizetype i = 0; i < count; ++i) {
        host.setFileCount(QString::number(i + 1) + u'/' + QString::number(count));
        host.yield();
        // Added before the check, so that a skipped or failed file has a report too. After a stop
        // the files not reached have none, and reports is then shorter than summary.files.
        FileImportReport& report = summary.reports.emplace_back();
        report.path = files[i];
        switch (checkName(database, boxes, decisions, files[i])) {
        case NameCheck::Declined:
            ++summary.skipped;
            report.status = FileImportReport::Status::Skipped;
            continue;
        // Goes straight on to the next file: unlike after a failed conversion, neither the abort
        // request nor continueAfterFailure is consulted.
        case NameCheck::Failed:
            ++summary.failed;
            continue;
        case NameCheck::New:
        case NameCheck::Again:
            break;
        }
        FileConversion conversion = convert(files[i]);
        if (conversion.committed) {
            ++summary.imported;
            report.status = FileImportReport::Status::Imported;
            report.counts = std::move(conversion.counts);
            continue;
        }
        // Nothing of a failed file stays; what was seen of it may still
        // explain the failure.
        report.counts.warning = conversion.counts.warning;
        ++summary.failed;
        // With no file left there is nothing to ask: of three files, a failure at i = 2 ends here
        // without setting stopped.
        if (i + 1 == count)
            break;
        // The abort is tested first, so that a user who has already cancelled is not asked as
        // well.
        if (host.abortRequested() || !decisions.continueAfterFailure(DecodedPath(files[i]))) {
            summary.stopped = true;
            break;
        }
    }
    host.setFileCount(QString());
    decisions.runFinished(summary);
    host.setImportRunning(false);
    return summary;
}

QString ImportSummaryText(const ImportSummary& summary)
{
    FileImportCounts total;
    for (const FileImportReport& report : summary.reports) {
        total.messages += report.counts.messages;
        total.added += report.counts.added;
        total.overwritten += report.counts.overwritten;
        total.undecodable += report.counts.undecodable;
    }
    // Each arg fills the lowest marker left, so the chain must keep the order of %1 to %7. Files
    // with 10 messages (8 new) and 5 (all new) give 15, 13 and 2 for %2 to %4.
    return QStringLiteral("%1ファイル：%2件読込（新規%3件、上書き%4件）、"
                          "スキップ%5件、失敗%6件、変換できないバイト列%7個")
        .arg(summary.files)
        .arg(total.messages)
        .arg(total.added)
        .arg(total.overwritten)
        .arg(summary.skipped)
        .arg(summary.failed)
        .arg(total.undecodable);
}

QStringList DroppedLogFiles(const QStringList& paths)
{
    QStringList kept;
    for (const QString& path : paths) {
        // The extension is judged on the decoded name, but the path is kept as it came, since its
        // bytes are needed to open the file.
        if (ExtensionOf(DecodedPath(path)).toUpper() == u"TXT")
            kept.append(path);
    }
    return kept;
}

} // namespace hmr
