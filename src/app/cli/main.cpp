#include "cli/CliCommands.h"
#include "import/LocalPath.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The same name as the viewer, so that both find the same store.
    QCoreApplication::setApplicationName(QStringLiteral("hmr"));
    // The arguments as given, bytes that are not UTF-8 included, so that a
    // file named in another encoding is opened by its own name.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(hmr::LocalPathFromBytes(argv[i]));
    return hmr::cli::RunCli(arguments);
}
