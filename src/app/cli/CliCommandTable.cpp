#include "cli/CliCommandTable.h"

#include "store/StorePath.h"

namespace hmr::cli {

namespace {

const CliCommand* const Commands[] = {
    &ImportCommand,  &DumpCommand,       &TreeCommand,   &ShowCommand,   &ThreadCommand,
    &ExtractCommand, &CategoriesCommand, &AliasCommand,  &DeleteCommand, &CompactCommand,
    &IndexCommand,   &WhereCommand,      &ExportCommand,
};

// The column where a command's description starts; a command whose form
// reaches it has its description on the lines below.
constexpr qsizetype DescriptionColumn = 32;

// A command's entry in the usage text: its form (the later lines of its
// arguments under the first), then its description at DescriptionColumn.
QString usageEntry(const CliCommand& command)
{
    const QString name = QString::fromLatin1(command.name);
    const QStringList forms = QString::fromLatin1(command.arguments).split(u'\n');
    const QStringList description = QString::fromLatin1(command.description).split(u'\n');
    const QString formIndent(2 + name.size() + 1, u' ');
    const QString descriptionIndent(DescriptionColumn, u' ');

    QStringList lines;
    lines.append(QStringLiteral("  ") + name + (forms[0].isEmpty() ? QString() : u' ' + forms[0]));
    for (qsizetype i = 1; i < forms.size(); ++i)
        lines.append(formIndent + forms[i]);
    qsizetype first = 0;
    if (lines.size() == 1 && lines[0].size() < DescriptionColumn)
        lines[0] = lines[0].leftJustified(DescriptionColumn) + description[first++];
    for (qsizetype i = first; i < description.size(); ++i)
        lines.append(descriptionIndent + description[i]);
    return lines.join(u'\n') + u'\n';
}

} // namespace

std::span<const CliCommand* const> CliCommands()
{
    return Commands;
}

const CliCommand* FindCliCommand(QStringView name)
{
    for (const CliCommand* command : Commands) {
        if (name == QLatin1StringView(command->name))
            return command;
    }
    return nullptr;
}

QString CliUsage()
{
    QString text = QStringLiteral("Usage: hmr-cli [--home DIR] COMMAND [ARGS...]\n"
                                  "\n"
                                  "Commands:\n");
    for (const CliCommand* command : Commands)
        text += usageEntry(*command);
    text += QStringLiteral("\n"
                           "--home DIR names the folder that holds %1 (default: as the viewer).\n"
                           "--version prints the version; --help prints this text.\n")
                .arg(StoreFileName());
    return text;
}

} // namespace hmr::cli
