#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace hmr::cli {

class CliMessageBoxes;

// What every command gets: the folder of the store and the boxes that write
// the viewer's texts to standard error.
struct CliContext
{
    QString storeDirectory;
    CliMessageBoxes& boxes;
};

// The arguments after a command's name, twice and in step: as text (U+FFFD
// for bytes that are not UTF-8), and as the local paths given (LocalPath.h),
// for the commands whose arguments name files.
struct CliArguments
{
    QStringList text;
    QStringList paths;

    // The same without the first argument.
    CliArguments rest() const { return {text.mid(1), paths.mid(1)}; }
};

// A command with its arguments parsed, ready to run: the exit status.
using CommandRun = std::function<int(const CliContext& context)>;

// One command of hmr-cli: its name, what the usage text says of it, and the
// parse of its arguments, which gives the run, or no run when they are not
// of the command's form (a usage error). The commands are listed in
// CliCommandTable.cpp.
struct CliCommand
{
    const char* name;
    // The forms of the arguments after the name, lines separated by '\n'
    // (the usage indents the later lines under the first); empty for none.
    const char* arguments;
    // What the command does, lines separated by '\n'.
    const char* description;
    CommandRun (*parse)(const CliArguments& arguments);
};

} // namespace hmr::cli
