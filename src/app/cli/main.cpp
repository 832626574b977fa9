#include "cli/CliCommands.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The same name as the viewer, so that both find the same store.
    QCoreApplication::setApplicationName(QStringLiteral("hmr"));
    return hmr::cli::runCli(QCoreApplication::arguments().mid(1));
}
