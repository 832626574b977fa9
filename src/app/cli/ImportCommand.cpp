#include "cli/CliCommandTable.h"
#include "cli/CliMessageBoxes.h"
#include "cli/CliOutput.h"
#include "cli/CommandStore.h"
#include "cli/JsonText.h"
#include "cli/TerminalImportProgress.h"
#include "import/ImportRun.h"
#include "import/LocalPath.h"
#include "import/LogFileConverter.h"
#include "store/CategoryRegistry.h"
#include "store/StoreHandles.h"

namespace hmr::cli {
namespace {

// The import run's decisions without a window, from the options: a name
// imported before is imported again only with --reimport (else its question
// is printed with a note that the file was skipped), a failed file's error
// is printed and never stops the others, and the end of the run prints
// nothing.
class OptionDecisions : public ImportDecisions
{
public:
    OptionDecisions(MessageBoxes& output, bool reimport) : m_output(output), m_reimport(reimport) {}

    bool reimportKnownFile(const QString& path) override
    {
        if (m_reimport)
            return true;
        m_output.notice(ReimportQuestion(path) +
                            QStringLiteral("\n  -> skipped (--reimport imports it again)"),
                        MessageIcon::Exclamation);
        return false;
    }
    void fileFailed(const FileFailure& failure) override
    {
        m_output.error(failure.number, failure.text, failure.detail);
    }
    bool continueAfterFailure(const QString&) override { return true; }
    void runFinished(const ImportSummary&) override {}

private:
    MessageBoxes& m_output;
    bool m_reimport;
};

// The import report's line of one file: a JSON object with its path as
// given, what became of it and its counts, and a warning where one applies.
QString importReportLine(const QString& file, const FileImportReport& report)
{
    const auto status = [&] {
        switch (report.status) {
        case FileImportReport::Status::Imported:
            return QStringLiteral("imported");
        case FileImportReport::Status::Skipped:
            return QStringLiteral("skipped");
        case FileImportReport::Status::Failed:
            break;
        }
        return QStringLiteral("failed");
    };
    const FileImportCounts& counts = report.counts;
    QString line = QStringLiteral("{\"file\":") + JsonString(file) +
                   QStringLiteral(",\"status\":") + JsonString(status()) +
                   QStringLiteral(",\"messages\":%1,\"new\":%2,\"overwritten\":%3,"
                                  "\"undecodable\":%4")
                       .arg(counts.messages)
                       .arg(counts.added)
                       .arg(counts.overwritten)
                       .arg(counts.undecodable);
    if (!counts.warning.isEmpty())
        line += QStringLiteral(",\"warning\":") + JsonString(counts.warning);
    return line + QStringLiteral("}\n");
}

// import [--reimport] FILE...: the import run over the files, each in one
// transaction, one report line per file on standard output; the categories
// are registered at the end. Fails when any file failed.
int runImport(const CliContext& context, const QStringList& files, bool reimport)
{
    if (!OpenCommandStore(context))
        return 1;
    TerminalImportProgress host;
    ProgressEndingBoxes boxes(context.boxes, host);
    OptionDecisions decisions(boxes, reimport);
    LogFileConverter converter(*StoreDatabase, *StoreWorkspace, host);
    QStringList paths;
    for (const QString& file : files)
        paths.append(AbsoluteLocalPath(file));
    converter.readAhead(paths);
    const ImportSummary summary =
        ImportLogFiles(paths, *StoreDatabase, host, decisions,
                       [&](const QString& path) { return converter.convertCounted(path); });
    host.end();
    // One line per file in the order given; the run reaches every file, as
    // it goes on after a failure.
    for (qsizetype i = 0; i < files.size(); ++i)
        WriteOut(importReportLine(DecodedPath(files[i]), summary.reports.value(i)));
    const bool registered = RegisterCommandCategories(context);
    return summary.failed == 0 && registered ? 0 : 1;
}

// The files are taken as the local paths given.
CommandRun parseImport(const CliArguments& arguments)
{
    const bool reimport = !arguments.text.isEmpty() && arguments.text[0] == u"--reimport";
    const QStringList files = reimport ? arguments.paths.mid(1) : arguments.paths;
    if (files.isEmpty())
        return {};
    return [files, reimport](const CliContext& context) {
        return runImport(context, files, reimport);
    };
}

} // namespace

const CliCommand ImportCommand{"import", "[--reimport] FILE...",
                               "import past-log files, one transaction a file; one\n"
                               "JSON report line per file on standard output",
                               parseImport};

} // namespace hmr::cli
