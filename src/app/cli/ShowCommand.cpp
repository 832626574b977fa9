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
    return WithStore(context, Registry::Unread, [&] {
        if (!colour) {
            const StoreResult<QString> text =
                MessageText(*StoreDatabase, options.category, options.number);
            if (!text) {
                ShowStoreError(context, text.error());
                return 1;
            }
            WriteOut(shown(*text));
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
