#include "browse/ExtractionCondition.h"
#include "browse/ThreadView.h"
#include "cli/CliCommandTable.h"
#include "cli/CliMessageBoxes.h"
#include "cli/CliOutput.h"
#include "cli/CommandStore.h"
#include "cli/ShowOptions.h"
#include "cli/TextEscapes.h"
#include "store/StoreHandles.h"

namespace hmr::cli {
namespace {

// thread: the text the message pane shows for the whole thread that holds
// a message (ComposeThreadText), indented with spaces; with a condition and
// colour, each hit of the condition in any of its messages wrapped in the
// SGR sequences show uses. A missing message, or a thread whose first
// message is gone, prints nothing.
int runThread(const CliContext& context, const ShowOptions& options)
{
    if (RefuseEmptyCondition(context, options))
        return 1;
    const bool colour = ColourOn(options);
    return WithStore(context, Registry::Unread, [&] {
        StoreResult<ThreadText> composed =
            ComposeThreadText(*StoreDatabase, options.category, options.number);
        if (!composed) {
            ShowStoreError(context, composed.error());
            return 1;
        }
        const ThreadText thread = std::move(composed).value();
        if (!colour) {
            WriteOut(ShownText(thread.text));
            return 0;
        }
        const ConditionPhrases phrases = StatementPhrases(
            BuildExtractionStatement(options.condition->text, options.condition->field));
        WriteOut(MarkedText(thread.text, ThreadHits(thread, phrases)));
        return 0;
    });
}

// The arguments are show's.
CommandRun parseThread(const CliArguments& arguments)
{
    const std::optional<ShowOptions> options = ShowOptionsOf(arguments.text);
    if (!options)
        return {};
    return [options = *options](const CliContext& context) { return runThread(context, options); };
}

} // namespace

const CliCommand ThreadCommand{"thread",
                               "[--color=auto|always|never] [--title COND | --content COND] "
                               "CATEGORY NUMBER",
                               "the text the message pane shows for the whole\n"
                               "thread that holds a message, indented by depth",
                               parseThread};

} // namespace hmr::cli
