#include "cli/ShowOptions.h"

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

} // namespace hmr::cli
