#include "cli/ThreadCommand.h"

#include "browse/ExtractionCondition.h"
#include "browse/ThreadView.h"
#include "cli/CliMessageBoxes.h"
#include "cli/CliOutput.h"
#include "cli/TextEscapes.h"
#include "dialogs/ExtractionStatement.h"
#include "store/StoreHandles.h"

namespace hmr::cli {

int RunThread(const CliContext& context, const ShowOptions& options,
              const std::function<int(const std::function<int()>& work)>& withStore)
{
    if (options.condition && IsEmptyCondition(options.condition->text)) {
        context.boxes.show(EmptyConditionMessage(), MessageBoxes::applicationTitle(),
                           MessageIcon::Exclamation, MessageButtons::Ok);
        return 1;
    }
    const bool colour =
        options.condition && (options.colour == ShowColour::Always ||
                              (options.colour == ShowColour::Auto && OutIsTerminal()));
    // As show: the messages' own control characters escaped on a terminal,
    // the pane's text byte for byte elsewhere.
    const auto shown = [](QStringView text) {
        return OutIsTerminal() ? TerminalText(text.toString()) : text.toString();
    };
    return withStore([&] {
        const ThreadText thread =
            ComposeThreadText(*StoreDatabase, options.category, options.number);
        if (!colour) {
            WriteOut(shown(thread.text));
            return 0;
        }
        const ConditionPhrases phrases = StatementPhrases(
            BuildExtractionStatement(options.condition->text, options.condition->field));
        const QStringView text(thread.text);
        QString marked;
        qsizetype at = 0;
        for (const PaneSpan& hit : ThreadHits(thread, phrases)) {
            marked += shown(text.mid(at, hit.start - at));
            marked += QStringLiteral("\x1b[1;31m");
            marked += shown(text.mid(hit.start, hit.length));
            marked += QStringLiteral("\x1b[0m");
            at = hit.start + hit.length;
        }
        marked += shown(text.mid(at));
        WriteOut(marked);
        return 0;
    });
}

} // namespace hmr::cli
