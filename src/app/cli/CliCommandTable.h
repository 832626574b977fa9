#pragma once

#include "cli/CliCommand.h"

#include <QString>
#include <QStringView>
#include <span>

namespace hmr::cli {

// The commands, each defined in its own unit.
extern const CliCommand ImportCommand;
extern const CliCommand DumpCommand;
extern const CliCommand TreeCommand;
extern const CliCommand ShowCommand;
extern const CliCommand ThreadCommand;
extern const CliCommand ExtractCommand;
extern const CliCommand CategoriesCommand;
extern const CliCommand AliasCommand;
extern const CliCommand DeleteCommand;
extern const CliCommand CompactCommand;
extern const CliCommand IndexCommand;
extern const CliCommand WhereCommand;
extern const CliCommand ExportCommand;

// Every command of hmr-cli, in the order the usage text lists them.
std::span<const CliCommand* const> CliCommands();

// The command named name; null when there is none.
const CliCommand* FindCliCommand(QStringView name);

// The usage text (--help, and after a usage error), made from the table.
QString CliUsage();

} // namespace hmr::cli
