#include "app/hmr/Viewer.h"
#include "store/PathBytes.h"
#include "ui/ProgramIcon.h"
#include "ui/QtMessageBoxes.h"
#include "ui/QtTranslations.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Answered before any window system is reached, so that it works
    // without a display too.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("hmr %d.%d.%d\n", HMR_VERSION_MAJOR, HMR_VERSION_MINOR, HMR_VERSION_PATCH);
        return 0;
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hmr"));
    // Without them Qt's own texts stay English; the program still runs.
    hmr::InstallQtJapaneseTranslations(app);
    // The desktop entry names the program, so that the window is matched
    // with it (and its icon) on the desktop; every window carries the icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.hmr.viewer"));
    QApplication::setWindowIcon(hmr::ProgramIcon());
    hmr::QtMessageBoxes boxes;
    // The arguments Qt has not taken as its own options (it removes those
    // from argv), by their bytes: a file name need not be UTF-8.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(hmr::LocalPathFromBytes(argv[i]));
    return hmr::RunViewer(app, arguments, boxes);
}
