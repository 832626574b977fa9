#include "browse/ExtractionCondition.h"
#include "browse/MessageRow.h"
#include "browse/MessageView.h"
#include "cli/CliCommandTable.h"
#include "cli/CliMessageBoxes.h"
#include "cli/CliOutput.h"
#include "cli/CommandStore.h"
#include "cli/ShowOptions.h"
#include "cli/TextEscapes.h"
#include "store/StoreHandles.h"

namespace hmr::cli {
namespace {

// show: the message (category, number) as the pane shows it; with a
// condition and colour, each hit the pane would highlight wrapped in SGR
// sequences.
int runShow(const CliContext& context, const ShowOptions& options)
{
    if (RefuseEmptyCondition(context, options))
        return 1;
    const bool colour = ColourOn(options);
    return WithStore(context, Registry::Unread, [&] {
        if (!colour) {
            const StoreResult<QString> text =
                MessageText(*StoreDatabase, options.category, options.number);
            if (!text) {
                ShowStoreError(context, text.error());
                return 1;
            }
            WriteOut(ShownText(*text));
            return 0;
        }
        StoreResult<std::optional<MessageRow>> read =
            ReadMessage(*StoreDatabase, options.category, options.number);
        if (!read) {
            ShowStoreError(context, read.error());
            return 1;
        }
        const std::optional<MessageRow> row = std::move(read).value();
        if (!row)
            return 0;
        const QString text = ComposeMessageText(*row);
        const ConditionPhrases phrases = StatementPhrases(
            BuildExtractionStatement(options.condition->text, options.condition->field));
        WriteOut(MarkedText(text, MessageHits(*row, phrases)));
        return 0;
    });
}

CommandRun parseShow(const CliArguments& arguments)
{
    const std::optional<ShowOptions> options = ShowOptionsOf(arguments.text);
    if (!options)
        return {};
    return [options = *options](const CliContext& context) { return runShow(context, options); };
}

} // namespace

const CliCommand ShowCommand{"show",
                             "[--color=auto|always|never] [--title COND | --content COND] "
                             "CATEGORY NUMBER",
                             "the text the message pane shows for one message;\n"
                             "with a condition and colour, its hits marked",
                             parseShow};

} // namespace hmr::cli
