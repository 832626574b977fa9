#include "browse/ExtractionCondition.h"
#include "browse/PostingSpan.h"
#include "cli/CliCommandTable.h"
#include "cli/CliMessageBoxes.h"
#include "cli/CliOutput.h"
#include "cli/CommandStore.h"
#include "cli/ExtractionOutput.h"
#include "forms/ExtractionStatement.h"
#include "store/StoreHandles.h"
#include "text/TextFolding.h"

#include <system_error>
#include <thread>

namespace hmr::cli {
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

struct ExtractOptions
{
    QString condition; // null with a poster alone
    ExtractionField field = ExtractionField::Title;
    bool statementOnly = false;
    ExtractionSelection selection;
    QString poster; // empty for none
};

// extract: the extraction list's rows of the condition, in the order the
// store returns them, one line each (ExtractionOutput.h); with a poster,
// the poster's messages, the condition (unless null) holding as well; with
// statementOnly, the statement only.
int runExtract(const CliContext& context, const ExtractOptions& options)
{
    const QString& condition = options.condition;
    const QString& poster = options.poster;
    if ((poster.isEmpty() || !condition.isNull()) && IsEmptyCondition(condition)) {
        context.boxes.show(EmptyConditionMessage(), MessageBoxes::applicationTitle(),
                           MessageIcon::Exclamation, MessageButtons::Ok);
        return 1;
    }
    const QString statement = poster.isEmpty()
                                  ? BuildExtractionStatement(condition, options.field)
                                  : BuildPosterStatement(poster, condition, options.field);
    if (options.statementOnly) {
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
    return WithStore(context, Registry::Read, [&] {
        const FieldTarget target = OutIsTerminal() ? FieldTarget::Terminal : FieldTarget::Pipe;
        if (const std::optional<StoreError> error =
                WriteExtraction(*StoreDatabase, statement, target, options.selection)) {
            ShowStoreError(context, *error);
            return 1;
        }
        return 0;
    });
}

// [--statement], then --poster NAME and one condition, in either order, at
// least one of them, and the selection's options anywhere among them.
CommandRun parseExtract(const CliArguments& arguments)
{
    QStringList args = arguments.text;
    ExtractOptions options;
    options.statementOnly = !args.isEmpty() && args[0] == u"--statement";
    if (options.statementOnly)
        args.removeFirst();
    QString problem;
    if (!takeSelectionOptions(args, options.selection, problem)) {
        if (!problem.isEmpty())
            WriteErr(problem + u'\n');
        return {};
    }
    bool valid = !args.isEmpty() && args.size() % 2 == 0;
    for (qsizetype i = 0; valid && i < args.size(); i += 2) {
        if (args[i] == u"--poster" && options.poster.isNull() && !args[i + 1].isEmpty()) {
            options.poster = args[i + 1];
        } else if ((args[i] == u"--title" || args[i] == u"--content") &&
                   options.condition.isNull()) {
            options.condition = args[i + 1].isNull() ? QStringLiteral("") : args[i + 1];
            options.field =
                args[i] == u"--title" ? ExtractionField::Title : ExtractionField::Content;
        } else {
            valid = false;
        }
    }
    if (!valid)
        return {};
    return [options](const CliContext& context) { return runExtract(context, options); };
}

} // namespace

const CliCommand ExtractCommand{"extract",
                                "[--statement] [--poster NAME] [--title COND | --content COND]\n"
                                "[--since YYYY/MM/DD] [--until YYYY/MM/DD] [--per month|day]",
                                "the extraction list's rows (with --statement, the\n"
                                "statement only), those posted in the span, or\n"
                                "their count per month or day; --poster: the\n"
                                "messages of that poster, which a condition narrows",
                                parseExtract};

} // namespace hmr::cli
