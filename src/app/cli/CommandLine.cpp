#include "cli/CommandLine.h"

#include "cli/CliCommandTable.h"
#include "cli/CliMessageBoxes.h"
#include "cli/CliOutput.h"
#include "import/LocalPath.h"
#include "store/StorePath.h"

namespace hmr::cli {
namespace {

int runCommand(const QStringList& arguments)
{
    CliMessageBoxes boxes;
    // Only the files to import are taken as local paths (LocalPath.h); every
    // other argument is text, with U+FFFD for bytes that are not UTF-8.
    QStringList args;
    for (const QString& argument : arguments)
        args.append(QString::fromUtf8(LocalPathBytes(argument)));
    QString home;
    if (args.size() >= 2 && args[0] == u"--home") {
        home = arguments[1]; // a local path: the folder of these very bytes
        args = args.mid(2);
    }
    if (args.size() == 1 && args[0] == u"--version") {
        WriteOut(QStringLiteral("hmr-cli %1.%2.%3\n")
                     .arg(HMR_VERSION_MAJOR)
                     .arg(HMR_VERSION_MINOR)
                     .arg(HMR_VERSION_PATCH));
        return 0;
    }
    if (args.isEmpty() || args[0] == u"--help" || args[0] == u"-h") {
        WriteOut(CliUsage());
        return args.isEmpty() ? 2 : 0;
    }
    if (!home.isEmpty()) {
        home = AbsoluteLocalPath(home);
        MakeLocalFolders(home);
    }
    const CliContext context{home.isEmpty() ? StoreDirectory() : home, boxes};
    if (const CliCommand* command = FindCliCommand(args[0])) {
        const CliArguments commandArguments{args.mid(1),
                                            arguments.mid(arguments.size() - args.size() + 1)};
        if (const CommandRun run = command->parse(commandArguments))
            return run(context);
    }
    WriteErr(CliUsage());
    return 2;
}

} // namespace

int RunCli(const QStringList& arguments)
{
    try {
        const int status = runCommand(arguments);
        FinishOut();
        return status;
    } catch (const OutputFailure& failure) {
        WriteErr(failure.message() + u'\n');
        return 1;
    }
}

} // namespace hmr::cli
