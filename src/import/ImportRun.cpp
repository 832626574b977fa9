#include "import/ImportRun.h"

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
    Failed    // the store could not tell; decisions were told its error
};

NameCheck checkName(Database& database, ImportDecisions& decisions, const QString& path)
{
    // The name as the converter stores it in FILE.
    const QString shownPath = DecodedPath(path);
    bool imported = false;
    try {
        Statement& query = database.cached(FileImportedSql);
        query.bind(1, FileNameOf(shownPath));
        imported = query.step();
        query.reset();
    } catch (const StoreFailure& failure) {
        decisions.fileFailed(FileFailureOf(failure.error()));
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

FileFailure FileFailureOf(const StoreError& error)
{
    return {error.number, error.description, error.detail};
}

bool ConfirmNotLoaded(Database& database, ImportDecisions& decisions, const QString& path)
{
    const NameCheck check = checkName(database, decisions, path);
    return check == NameCheck::Declined || check == NameCheck::Failed;
}

ImportSummary ImportLogFiles(const QStringList& files, Database& database, ImportRunHost& host,
                             ImportDecisions& decisions, const ConvertLogFile& convert)
{
    ImportSummary summary;
    summary.files = int(files.size());
    host.setImportRunning(true);
    const qsizetype count = files.size();
    for (qsizetype i = 0; i < count; ++i) {
        host.setFileCount(QString::number(i + 1) + u'/' + QString::number(count));
        host.yield();
        FileImportReport& report = summary.reports.emplace_back();
        report.path = files[i];
        switch (checkName(database, decisions, files[i])) {
        case NameCheck::Declined:
            ++summary.skipped;
            report.status = FileImportReport::Status::Skipped;
            continue;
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
        if (conversion.failure)
            decisions.fileFailed(FileFailureOf(*conversion.failure));
        // An abort stops the run, at the last file too.
        if (host.abortRequested()) {
            summary.stopped = true;
            break;
        }
        if (i + 1 == count)
            break;
        if (!decisions.continueAfterFailure(DecodedPath(files[i]))) {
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
    // Only the files the run came to count; those a stopped run never
    // touched are told apart.
    const qsizetype done = summary.reports.size();
    QString text = QStringLiteral("%1ファイル：%2件読込（新規%3件、上書き%4件）、"
                                  "スキップ%5件、失敗%6件、変換できないバイト列%7個")
                       .arg(done)
                       .arg(total.messages)
                       .arg(total.added)
                       .arg(total.overwritten)
                       .arg(summary.skipped)
                       .arg(summary.failed)
                       .arg(total.undecodable);
    const qsizetype warned = ImportWarnings(summary).size();
    if (warned > 0)
        text += QStringLiteral("、警告%1件").arg(warned);
    if (summary.stopped) {
        text += QStringLiteral("、中止");
        if (summary.files > done)
            text += QStringLiteral("（残り%1ファイル）").arg(summary.files - done);
    }
    return text;
}

QStringList ImportWarnings(const ImportSummary& summary, bool fullPaths)
{
    QStringList warnings;
    for (const FileImportReport& report : summary.reports) {
        if (report.counts.warning.isEmpty())
            continue;
        const QString path = DecodedPath(report.path);
        warnings << (fullPaths ? path : FileNameOf(path)) + u'：' + report.counts.warning;
    }
    return warnings;
}

ImportEndText ImportEndTextOf(const ImportSummary& summary)
{
    const QStringList warnings = ImportWarnings(summary);
    if (warnings.isEmpty())
        return {ImportEndNotice(), QString()};
    QString text = ImportEndNotice() + QStringLiteral("\r\n\r\n") +
                   QStringLiteral("警告のあるファイルが%1個あります。").arg(warnings.size());
    for (qsizetype i = 0; i < warnings.size() && i < ImportEndWarningLines; ++i)
        text += QStringLiteral("\r\n") + warnings[i];
    if (warnings.size() > ImportEndWarningLines)
        text += QStringLiteral("\r\nほか%1個（詳細を参照）")
                    .arg(warnings.size() - ImportEndWarningLines);
    return {text, ImportWarnings(summary, true).join(QStringLiteral("\r\n"))};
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
