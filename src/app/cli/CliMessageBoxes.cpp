#include "cli/CliMessageBoxes.h"

#include "cli/CliOutput.h"

namespace hmr::cli {

MessageAnswer CliMessageBoxes::show(const QString& text, const QString& title, MessageIcon icon,
                                    MessageButtons buttons)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // An error box carries its number as the title; keep it with the text.
    if (icon == MessageIcon::Critical && title != applicationTitle())
        WriteErr(QStringLiteral("[%1] ").arg(title));
    WriteErr(lines + u'\n');
    return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

QStringList CliMessageBoxes::chooseFiles(const QString&, const QString&)
{
    return {};
}

} // namespace hmr::cli
