#include "cli/ShowOptions.h"

#include "browse/ExtractionCondition.h"
#include "cli/CliCommand.h"
#include "cli/CliMessageBoxes.h"
#include "cli/CliOutput.h"
#include "cli/TextEscapes.h"

namespace hmr::cli {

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

bool RefuseEmptyCondition(const CliContext& context, const ShowOptions& options)
{
    if (!options.condition || !IsEmptyCondition(options.condition->text))
        return false;
    context.boxes.show(EmptyConditionMessage(), MessageBoxes::applicationTitle(),
                       MessageIcon::Exclamation, MessageButtons::Ok);
    return true;
}

bool ColourOn(const ShowOptions& options)
{
    return options.condition && (options.colour == ShowColour::Always ||
                                 (options.colour == ShowColour::Auto && OutIsTerminal()));
}

QString ShownText(QStringView text)
{
    return OutIsTerminal() ? TerminalText(text.toString()) : text.toString();
}

QString MarkedText(QStringView text, const std::vector<PaneSpan>& hits)
{
    QString marked;
    qsizetype at = 0;
    for (const PaneSpan& hit : hits) {
        marked += ShownText(text.mid(at, hit.start - at));
        marked += HitStart;
        marked += ShownText(text.mid(hit.start, hit.length));
        marked += HitEnd;
        at = hit.start + hit.length;
    }
    marked += ShownText(text.mid(at));
    return marked;
}

} // namespace hmr::cli
