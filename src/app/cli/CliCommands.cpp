#include "cli/CliCommands.h"

#include "browse/ExtractionCondition.h"
#include "browse/ExtractionList.h"
#include "browse/LogTree.h"
#include "browse/MessageRow.h"
#include "browse/MessageView.h"
#include "browse/NodeKey.h"
#include "cli/CliMessageBoxes.h"
#include "cli/CliOutput.h"
#include "cli/ExportCommand.h"
#include "cli/ExtractionOutput.h"
#include "cli/StoreFolderCheck.h"
#include "cli/TextEscapes.h"
#include "cli/ThreadCommand.h"
#include "dialogs/ExtractionStatement.h"
#include "dialogs/SettingStore.h"
#include "import/ImportRun.h"
#include "import/LocalPath.h"
#include "import/LogFileConverter.h"
#include "import/PathFunctions.h"
#include "store/CategoryRegistry.h"
#include "store/Database.h"
#include "store/StoreCompaction.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "store/StoreSchema.h"
#include "store/StoreStartup.h"
#include "store/TextFolding.h"
#include "store/TrigramIndex.h"
#include "store/Workspace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <functional>
#include <system_error>
#include <thread>

namespace hmr::cli {
namespace {

// Indexing leaves other writers room: each step (one transaction) is kept
// to about IndexStepMs by sizing its batch on the steps before, and stops
// adding messages at that time whatever its batch (the machine may have
// grown busy since); it is followed by a pause longer than the longest
// sleep of SQLite's busy handler (100 ms), so that a writer waiting for the
// store takes it then.
// The first step is small, since how long a message takes is not known
// yet (long contents, a busy machine); the batch then at most doubles from
// step to step. A step refused because another writer holds the store is
// tried again after a while, for as long as IndexLockedGiveUpMs.
constexpr int IndexStepMs = 300;
constexpr int IndexPauseMs = 120;
constexpr int IndexFirstBatch = 100;
constexpr int IndexMinBatch = 100;
constexpr int IndexMaxBatch = 50000;
constexpr int IndexLockedRetryMs = 200;
constexpr qint64 IndexLockedGiveUpMs = 5 * 60 * 1000;

const char* const Usage =
    "Usage: hmr-cli [--home DIR] COMMAND [ARGS...]\n"
    "\n"
    "Commands:\n"
    "  import [--reimport] FILE...   import past-log files, one transaction a file; one\n"
    "                                JSON report line per file on standard output\n"
    "  dump                          every message as one JSON object per line\n"
    "  tree [KEY]                    the nodes under KEY once expanded (no KEY: categories)\n"
    "  show [--color=auto|always|never] [--title COND | --content COND] CATEGORY NUMBER\n"
    "                                the text the message pane shows for one message;\n"
    "                                with a condition and colour, its hits marked\n"
    "  thread [--color=auto|always|never] [--title COND | --content COND] CATEGORY NUMBER\n"
    "                                the text the message pane shows for the whole\n"
    "                                thread that holds a message, indented by depth\n"
    "  extract [--statement] [--poster NAME] [--title COND | --content COND]\n"
    "          [--since YYYY/MM/DD] [--until YYYY/MM/DD] [--per month|day]\n"
    "                                the extraction list's rows (with --statement, the\n"
    "                                statement only), those posted in the span, or\n"
    "                                their count per month or day; --poster: the\n"
    "                                messages of that poster, which a condition narrows\n"
    "  categories                    every category: name, tab, the text shown for it\n"
    "  alias CATEGORY TEXT           sets a category's alias (an empty TEXT removes it)\n"
    "  delete FILE-NAME...           deletes every message imported from those files\n"
    "  compact                       compacts the store\n"
    "  index [--drop]                completes the phrase index of the contents (the\n"
    "                                viewer makes it in the background), or removes it\n"
    "  where                         the full path of the store file\n"
    "  export --html (--thread CATEGORY NUMBER | --title COND | --content COND)\n"
    "                                the thread that holds a message, or the extraction\n"
    "                                list's messages, as one web page\n"
    "\n"
    "--home DIR names the folder that holds %1 (default: as the viewer).\n"
    "--version prints the version; --help prints this text.\n";

QString usage()
{
    return QString::fromUtf8(Usage).arg(StoreFileName());
}

void showError(const CliContext& context, const StoreError& error)
{
    context.boxes.error(error.number, error.description, error.detail);
}

// Opens the store as the viewer does at start-up: created when missing,
// upgraded, then the process-wide handles; a store that cannot be written
// is opened read-only, so that reading it works and every write fails with
// the store's read-only error. Where the viewer would end without a word
// (the folder or HMR.mdb is not what it must be, or the store cannot be
// made), the reason is shown.
bool openStore(const CliContext& context)
{
    if (const std::optional<StoreError> problem = StoreFolderProblem(context.storeDirectory)) {
        showError(context, *problem);
        return false;
    }
    const QString path = StorePathIn(context.storeDirectory);
    if (!IsLocalFile(path) && !CreateStore(path)) {
        showError(context, StoreCreationProblem(context.storeDirectory));
        return false;
    }
    const StoreAccess access = StoreWritable(path) ? StoreAccess::ReadWrite : StoreAccess::ReadOnly;
    return StartStore(path, context.boxes, access);
}

// Whether a command shows category texts or the registry itself, which
// then holds every category of LOG first.
enum class Registry
{
    Unread,
    Read
};

// Opens the store and runs work on it; a store failure anywhere in work is
// shown as the viewer would show it. With Registry::Read the categories are
// registered first, as the viewer's start-up does (not in a read-only
// store), so that those of an import cut short are there; a failure there
// is shown, the work still done and the command fails. The exit status:
// work's, or 1.
int withStore(const CliContext& context, Registry registry, const std::function<int()>& work)
{
    if (!openStore(context))
        return 1;
    const bool registered = registry == Registry::Unread || StoreDatabase->isReadOnly() ||
                            RegisterCategories(*StoreWorkspace, context.boxes);
    try {
        const int status = work();
        return registered ? status : 1;
    } catch (const StoreFailure& failure) {
        context.boxes.error(failure.number(), failure.description(), failure.detail());
        return 1;
    }
}

int withStore(const CliContext& context, const std::function<int()>& work)
{
    return withStore(context, Registry::Unread, work);
}

QString jsonString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            // DEL and U+0080 to U+009F too: valid JSON either way, and
            // harmless on a terminal.
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f))
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

QString jsonValue(const Statement& row, int column, bool number)
{
    if (row.isNull(column))
        return QStringLiteral("null");
    return number ? QString::number(row.int64(column)) : jsonString(row.text(column));
}

// The import run's decisions without a window, from the options: a name
// imported before is imported again only with --reimport (else its question
// is printed with a note that the file was skipped), a failed file never
// stops the others, and the end of the run prints nothing.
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
    QString line = QStringLiteral("{\"file\":") + jsonString(file) +
                   QStringLiteral(",\"status\":") + jsonString(status()) +
                   QStringLiteral(",\"messages\":%1,\"new\":%2,\"overwritten\":%3,"
                                  "\"undecodable\":%4")
                       .arg(counts.messages)
                       .arg(counts.added)
                       .arg(counts.overwritten)
                       .arg(counts.undecodable);
    if (!counts.warning.isEmpty())
        line += QStringLiteral(",\"warning\":") + jsonString(counts.warning);
    return line + QStringLiteral("}\n");
}

} // namespace

int RunWhere(const CliContext& context)
{
    // The path's own bytes, so that a folder named in another encoding is
    // printed as the file system has it.
    WriteOutUtf8((LocalPathBytes(StorePathIn(context.storeDirectory)) + '\n').toStdString());
    return 0;
}

int RunDump(const CliContext& context)
{
    return withStore(context, [&] {
        static const char* const names[] = {"CAT",  "LNO",  "TITLE", "HP",      "MAIL",
                                            "USER", "DATE", "RES",   "CONTENT", "FILE"};
        Statement rows = StoreDatabase->prepare(
            QStringLiteral("SELECT CAT, LNO, TITLE, HP, MAIL, USER, DATE, RES, CONTENT, FILE"
                           " FROM LOG ORDER BY CAT, LNO"));
        QString line;
        while (rows.step()) {
            line = u'{';
            for (int column = 0; column < 10; ++column) {
                if (column > 0)
                    line += u',';
                line += jsonString(QString::fromLatin1(names[column])) + u':' +
                        jsonValue(rows, column, column == 1 || column == 7);
            }
            line += QStringLiteral("}\n");
            WriteOut(line);
        }
        return 0;
    });
}

int RunCategories(const CliContext& context)
{
    return withStore(context, Registry::Read, [&] {
        const FieldTarget target = OutIsTerminal() ? FieldTarget::Terminal : FieldTarget::Pipe;
        Statement rows =
            StoreDatabase->prepare(QStringLiteral("SELECT NAME FROM CAT ORDER BY NAME"));
        while (rows.step()) {
            const QString name = rows.text(0);
            WriteOut(FieldText(name, target) + u'\t' +
                     FieldText(GetCategoryAlias(*StoreDatabase, name), target) + u'\n');
        }
        return 0;
    });
}

int RunTree(const CliContext& context, const QString& key)
{
    return withStore(context, Registry::Read, [&] {
        const FieldTarget target = OutIsTerminal() ? FieldTarget::Terminal : FieldTarget::Pipe;
        const auto write = [target](const QString& nodeKey, const QString& text) {
            WriteOut(FieldText(nodeKey, target) + u'\t' + FieldText(text, target) + u'\n');
        };
        if (key.isEmpty()) {
            for (const TreeNode& node : CategoryNodes(*StoreDatabase))
                write(node.key, node.text);
            return 0;
        }
        // A child's line is its key, a tab and its text; the key is the
        // node's category key, "@" and the child's number, so the first tab
        // after the category key is the one between them, whatever the
        // category and the title hold.
        const std::optional<NodeKey> node = ParseNodeKey(key);
        const qsizetype keyStart = node ? CategoryKey(node->category).size() + 1 : 0;
        // Each line is written as it is read, so memory does not grow with
        // the number of children.
        if (!StreamTreeLines(*StoreDatabase, key, [&](const QString& line) {
                const qsizetype tab = line.indexOf(u'\t', keyStart);
                write(line.left(tab), line.mid(tab + 1));
            })) {
            WriteErr(QStringLiteral("no such node: ") + key + u'\n');
            return 1;
        }
        return 0;
    });
}

// The SGR sequences around each hit: bold red, then every attribute off.
const QString HitStart = QStringLiteral("\x1b[1;31m");
const QString HitEnd = QStringLiteral("\x1b[0m");

int RunShow(const CliContext& context, const ShowOptions& options)
{
    if (options.condition && IsEmptyCondition(options.condition->text)) {
        context.boxes.show(EmptyConditionMessage(), MessageBoxes::applicationTitle(),
                           MessageIcon::Exclamation, MessageButtons::Ok);
        return 1;
    }
    const bool colour =
        options.condition && (options.colour == ShowColour::Always ||
                              (options.colour == ShowColour::Auto && OutIsTerminal()));
    // On a terminal the message's own control characters are shown
    // escaped; elsewhere the text is the pane's, byte for byte.
    const auto shown = [](const QString& text) {
        return OutIsTerminal() ? TerminalText(text) : text;
    };
    return withStore(context, [&] {
        if (!colour) {
            WriteOut(shown(MessageText(*StoreDatabase, options.category, options.number)));
            return 0;
        }
        const std::optional<MessageRow> row =
            ReadMessage(*StoreDatabase, options.category, options.number);
        if (!row)
            return 0;
        const QString text = ComposeMessageText(*row);
        const ConditionPhrases phrases = StatementPhrases(
            BuildExtractionStatement(options.condition->text, options.condition->field));
        QString marked;
        qsizetype at = 0;
        for (const PaneSpan& hit : MessageHits(*row, phrases)) {
            marked += shown(text.mid(at, hit.start - at));
            marked += HitStart;
            marked += shown(text.mid(hit.start, hit.length));
            marked += HitEnd;
            at = hit.start + hit.length;
        }
        marked += shown(text.mid(at));
        WriteOut(marked);
        return 0;
    });
}

std::optional<ShowOptions> ShowOptionsOf(QStringList args)
{
    ShowOptions options;
    bool colourGiven = false;
    while (!args.isEmpty() && args[0].startsWith(QStringLiteral("--"))) {
        const QString option = args.takeFirst();
        if (option.startsWith(QStringLiteral("--color=")) && !colourGiven) {
            const QString when = option.mid(8);
            if (when == u"auto")
                options.colour = ShowColour::Auto;
            else if (when == u"always")
                options.colour = ShowColour::Always;
            else if (when == u"never")
                options.colour = ShowColour::Never;
            else
                return std::nullopt;
            colourGiven = true;
        } else if ((option == u"--title" || option == u"--content") && !options.condition &&
                   !args.isEmpty()) {
            options.condition =
                ShowCondition{args.takeFirst(), option == u"--title" ? ExtractionField::Title
                                                                     : ExtractionField::Content};
        } else {
            return std::nullopt;
        }
    }
    if (args.size() != 2)
        return std::nullopt;
    bool ok = false;
    options.number = args[1].toInt(&ok);
    if (!ok)
        return std::nullopt;
    options.category = args[0];
    return options;
}

namespace {

// Takes extract's --since DATE, --until DATE and --per month|day (each at
// most once, anywhere among args) into selection. False for a value that is
// no such date or period, for an end before the start, and for an option
// given twice; problem then says what is wrong, when there is more to say
// than the usage.
bool takeSelectionOptions(QStringList& args, ExtractionSelection& selection, QString& problem)
{
    bool since = false, until = false;
    for (qsizetype at = 0; at < args.size();) {
        const QString option = args[at];
        if (option != u"--since" && option != u"--until" && option != u"--per") {
            ++at;
            continue;
        }
        if (at + 1 >= args.size())
            return false;
        const QString value = args[at + 1];
        args.remove(at, 2);
        if (option == u"--per") {
            if (selection.per || (value != u"month" && value != u"day"))
                return false;
            selection.per = value == u"month" ? CountPeriod::Month : CountPeriod::Day;
            continue;
        }
        bool& given = option == u"--since" ? since : until;
        const std::optional<QDate> date = ParseSpanDate(value);
        if (given || !date) {
            problem = QStringLiteral("日付は YYYY/MM/DD の形で指定して下さい: ") + value;
            return false;
        }
        given = true;
        (option == u"--since" ? selection.span.since : selection.span.until) = date;
    }
    if (selection.span.isReversed()) {
        problem = QStringLiteral("終了日が開始日より前です");
        return false;
    }
    return true;
}

} // namespace

// About 100 bytes a row.
constexpr qint64 ExtractRowsHeldAtMost = 200000;

int RunExtract(const CliContext& context, const QString& condition, ExtractionField field,
               bool statementOnly, const ExtractionSelection& selection, const QString& poster)
{
    if ((poster.isEmpty() || !condition.isNull()) && IsEmptyCondition(condition)) {
        context.boxes.show(EmptyConditionMessage(), MessageBoxes::applicationTitle(),
                           MessageIcon::Exclamation, MessageButtons::Ok);
        return 1;
    }
    const QString statement = poster.isEmpty() ? BuildExtractionStatement(condition, field)
                                               : BuildPosterStatement(poster, condition, field);
    if (statementOnly) {
        WriteOut(statement + u'\n');
        return 0;
    }
    // The folding tables are built while the store opens.
    std::jthread folding;
    try {
        folding = std::jthread(PrepareFolding);
    } catch (const std::system_error&) {
        // built when the first pattern needs them
    }
    return withStore(context, Registry::Read, [&] {
        // Read in parts on every processor, as the list reads it, the rows
        // kept compact in the parts they were read in; then written in
        // large pieces. An extraction that would hold more rows than that
        // is worth is read again in one pass and written as it is read, so
        // memory stays flat in the rows.
        ExtractionScanOptions options;
        options.rowLimit = ExtractRowsHeldAtMost;
        options.mergeParts = false; // the lines are made from the parts
        const ExtractionResult result = RunExtraction(*StoreDatabase, statement, options);
        const FieldTarget target = OutIsTerminal() ? FieldTarget::Terminal : FieldTarget::Pipe;
        std::optional<StoreError> error = result.error;
        if (result.overLimit)
            error = WriteStreamedExtraction(*StoreDatabase, statement, target, selection);
        else if (!result.parts.empty())
            WriteExtractionParts(result.parts, result.order, target, selection);
        else
            WriteExtractionRows(result.rows, target, selection);
        if (error) {
            showError(context, *error);
            return 1;
        }
        return 0;
    });
}

int RunAlias(const CliContext& context, const QString& category, const QString& alias)
{
    return withStore(context, Registry::Read, [&] {
        switch (SetCategoryAlias(*StoreWorkspace, category, alias, context.boxes)) {
        case AliasResult::Set:
            return 0;
        case AliasResult::NoSuchCategory:
            WriteErr(QStringLiteral("no such category: ") + category + u'\n');
            return 1;
        case AliasResult::Failed:
            break;
        }
        return 1;
    });
}

int RunDelete(const CliContext& context, const QStringList& files)
{
    return withStore(context, [&] {
        // Every file's messages go in one transaction. A path stands for its
        // file name, which is what FILE holds; a path that ends in a
        // separator names no file (only an empty argument stands for the
        // messages without a file name).
        QStringList unmatched;
        {
            Transaction transaction(*StoreWorkspace);
            QSet<QString> done;
            for (const QString& file : files) {
                const QString name = FileNameOf(file);
                if (done.contains(name))
                    continue;
                done.insert(name);
                if ((name.isEmpty() && !file.isEmpty()) ||
                    DeleteMessagesOfFile(*StoreDatabase, name) == 0)
                    unmatched.append(name.isEmpty() ? file : name);
            }
            transaction.commit();
        }
        for (const QString& name : unmatched)
            context.boxes.notice(
                QStringLiteral("'%1' から読み込んだメッセージはありません。").arg(name),
                MessageIcon::Exclamation);
        return unmatched.isEmpty() ? 0 : 1;
    });
}

int RunCompact(const CliContext& context)
{
    if (!openStore(context))
        return 1;
    // As in the viewer: a store opened read-only is refused with the
    // store's box before anything is made or released.
    if (StoreDatabase->isReadOnly()) {
        showError(context, ReadOnlyStoreError());
        return 1;
    }
    const CompactionOutcome outcome = CompactStore(context.storeDirectory);
    if (!outcome.completed()) {
        context.boxes.error(outcome.failure->number, outcome.failure->description,
                            outcome.failure->detail);
        return 1;
    }
    return 0;
}

int RunIndex(const CliContext& context, bool drop)
{
    return withStore(context, [&] {
        if (drop) {
            DropTrigramIndex(*StoreDatabase);
            return 0;
        }
        const bool showProgress = ErrIsTerminal();
        int batch = IndexFirstBatch;
        QElapsedTimer locked;
        for (;;) {
            QElapsedTimer step;
            step.start();
            TrigramIndexProgress progress;
            try {
                progress = IndexMoreMessages(*StoreDatabase, batch, IndexStepMs);
            } catch (const StoreFailure& failure) {
                if (!IsLockedByAnother(failure.number()))
                    throw;
                if (!locked.isValid())
                    locked.start();
                else if (locked.hasExpired(IndexLockedGiveUpMs))
                    throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(IndexLockedRetryMs));
                continue;
            }
            locked.invalidate();
            const qint64 took = std::max<qint64>(1, step.elapsed());
            if (showProgress)
                WriteErr(QStringLiteral("\rindexed %1 of %2")
                             .arg(progress.indexedUpTo)
                             .arg(progress.lastRowid));
            if (progress.complete())
                break;
            // At most twice the batch, so that one quick step of short
            // messages does not make the next one long.
            batch = int(std::clamp<qint64>(qint64(batch) * IndexStepMs / took, IndexMinBatch,
                                           std::min<qint64>(IndexMaxBatch, 2 * qint64(batch))));
            std::this_thread::sleep_for(std::chrono::milliseconds(IndexPauseMs));
        }
        if (showProgress)
            WriteErr(QStringLiteral("\n"));
        return 0;
    });
}

namespace {

// An import's progress on a terminal: the file's number of how many and the
// megabytes of it read, one line of standard error rewritten in place and
// ended before anything else is written. Nothing when standard error is not
// a terminal.
class TerminalImportProgress : public ImportRunHost
{
public:
    TerminalImportProgress() : m_shown(ErrIsTerminal()) {}
    ~TerminalImportProgress() override { end(); }
    TerminalImportProgress(const TerminalImportProgress&) = delete;
    TerminalImportProgress& operator=(const TerminalImportProgress&) = delete;

    void setFileCount(const QString& text) override
    {
        m_count = text;
        if (text.isEmpty())
            end();
    }
    void setFileBytesRead(qint64 bytes) override
    {
        if (!m_shown || m_count.isEmpty())
            return;
        WriteErr(QStringLiteral("\r%1 %2 MB").arg(m_count).arg(double(bytes) / 1e6, 0, 'f', 1));
        m_open = true;
    }
    // Ends the line, so that a box or report starts on a line of its own.
    void end()
    {
        if (m_open)
            WriteErr(QStringLiteral("\n"));
        m_open = false;
    }

private:
    const bool m_shown;
    bool m_open = false;
    QString m_count;
};

// The boxes of a run with a progress line: the line is ended first.
class ProgressEndingBoxes : public MessageBoxes
{
public:
    ProgressEndingBoxes(MessageBoxes& boxes, TerminalImportProgress& progress)
        : m_boxes(boxes), m_progress(progress)
    {}
    MessageAnswer show(const QString& text, const QString& title, MessageIcon icon,
                       MessageButtons buttons) override
    {
        m_progress.end();
        return m_boxes.show(text, title, icon, buttons);
    }
    MessageAnswer showDetailed(const QString& text, const QString& detail, const QString& title,
                               MessageIcon icon, MessageButtons buttons) override
    {
        m_progress.end();
        return m_boxes.showDetailed(text, detail, title, icon, buttons);
    }
    QStringList chooseFiles(const QString& title, const QString& filter) override
    {
        return m_boxes.chooseFiles(title, filter);
    }

private:
    MessageBoxes& m_boxes;
    TerminalImportProgress& m_progress;
};

} // namespace

int RunImport(const CliContext& context, const QStringList& files, bool reimport)
{
    if (!openStore(context))
        return 1;
    TerminalImportProgress host;
    ProgressEndingBoxes boxes(context.boxes, host);
    OptionDecisions decisions(boxes, reimport);
    LogFileConverter converter(*StoreDatabase, *StoreWorkspace, host, boxes);
    QStringList paths;
    for (const QString& file : files)
        paths.append(AbsoluteLocalPath(file));
    const ImportSummary summary =
        ImportLogFiles(paths, *StoreDatabase, host, boxes, decisions,
                       [&](const QString& path) { return converter.convertCounted(path); });
    host.end();
    // One line per file in the order given; the run reaches every file, as
    // it goes on after a failure.
    for (qsizetype i = 0; i < files.size(); ++i)
        WriteOut(importReportLine(DecodedPath(files[i]), summary.reports.value(i)));
    const bool registered = RegisterCategories(*StoreWorkspace, context.boxes);
    return summary.failed == 0 && registered ? 0 : 1;
}

namespace {

int runCommand(const QStringList& arguments)
{
    CliMessageBoxes boxes;
    // Only the files to import are taken as local paths (LocalPath.h); every
    // other argument is text, with U+FFFD for bytes that are not UTF-8.
    QStringList args;
    for (const QString& argument : arguments)
        args.append(QString::fromUtf8(LocalPathBytes(argument)));
    QString home;
    if (args.size() >= 2 && args[0] == u"--home") {
        home = arguments[1]; // a local path: the folder of these very bytes
        args = args.mid(2);
    }
    if (args.size() == 1 && args[0] == u"--version") {
        WriteOut(QStringLiteral("hmr-cli %1.%2.%3\n")
                     .arg(HMR_VERSION_MAJOR)
                     .arg(HMR_VERSION_MINOR)
                     .arg(HMR_VERSION_PATCH));
        return 0;
    }
    if (args.isEmpty() || args[0] == u"--help" || args[0] == u"-h") {
        WriteOut(usage());
        return args.isEmpty() ? 2 : 0;
    }
    if (!home.isEmpty()) {
        home = AbsoluteLocalPath(home);
        MakeLocalFolders(home);
    }
    const CliContext context{home.isEmpty() ? StoreDirectory() : home, boxes};
    const QString command = args.takeFirst();

    if (command == u"where" && args.isEmpty())
        return RunWhere(context);
    if (command == u"dump" && args.isEmpty())
        return RunDump(context);
    if (command == u"tree" && args.size() <= 1)
        return RunTree(context, args.value(0));
    if (command == u"show") {
        if (const std::optional<ShowOptions> options = ShowOptionsOf(args))
            return RunShow(context, *options);
    }
    if (command == u"thread") {
        if (const std::optional<ShowOptions> options = ShowOptionsOf(args))
            return RunThread(context, *options, [&](const std::function<int()>& work) {
                return withStore(context, work);
            });
    }
    if (command == u"alias" && args.size() == 2)
        return RunAlias(context, args[0], args[1]);
    if (command == u"delete" && !args.isEmpty()) {
        // A name given in bytes that are not UTF-8 is the name as text, as
        // its import stored it in FILE.
        QStringList names;
        for (const QString& name : arguments.mid(arguments.size() - args.size()))
            names.append(DecodedPath(name));
        return RunDelete(context, names);
    }
    if (command == u"compact" && args.isEmpty())
        return RunCompact(context);
    if (command == u"index" && (args.isEmpty() || args == QStringList{QStringLiteral("--drop")}))
        return RunIndex(context, !args.isEmpty());
    if (command == u"extract") {
        const bool statementOnly = !args.isEmpty() && args[0] == u"--statement";
        if (statementOnly)
            args.removeFirst();
        ExtractionSelection selection;
        QString problem;
        if (!takeSelectionOptions(args, selection, problem)) {
            if (!problem.isEmpty())
                WriteErr(problem + u'\n');
            args = QStringList{}; // the usage follows
        }
        // --poster NAME and one condition, in either order, at least one.
        QString poster, condition;
        ExtractionField field = ExtractionField::Title;
        bool valid = !args.isEmpty() && args.size() % 2 == 0;
        for (qsizetype i = 0; valid && i < args.size(); i += 2) {
            if (args[i] == u"--poster" && poster.isNull() && !args[i + 1].isEmpty()) {
                poster = args[i + 1];
            } else if ((args[i] == u"--title" || args[i] == u"--content") && condition.isNull()) {
                condition = args[i + 1].isNull() ? QStringLiteral("") : args[i + 1];
                field = args[i] == u"--title" ? ExtractionField::Title : ExtractionField::Content;
            } else {
                valid = false;
            }
        }
        if (valid)
            return RunExtract(context, condition, field, statementOnly, selection, poster);
    }
    if (command == u"categories" && args.isEmpty())
        return RunCategories(context);
    if (command == u"export") {
        if (const std::optional<ExportOptions> options = ExportOptionsOf(args))
            return RunExport(context, *options, [&](const std::function<int()>& work) {
                return withStore(context, Registry::Read, work);
            });
    }
    if (command == u"import") {
        const bool reimport = !args.isEmpty() && args[0] == u"--reimport";
        if (reimport)
            args.removeFirst();
        if (!args.isEmpty())
            return RunImport(context, arguments.mid(arguments.size() - args.size()), reimport);
    }
    WriteErr(usage());
    return 2;
}

} // namespace

int RunCli(const QStringList& arguments)
{
    try {
        const int status = runCommand(arguments);
        FinishOut();
        return status;
    } catch (const OutputFailure& failure) {
        WriteErr(failure.message() + u'\n');
        return 1;
    }
}

} // namespace hmr::cli
