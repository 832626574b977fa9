#include "app/hmr/Viewer.h"
#include "ui/QtMessageBoxes.h"
#include "ui/QtTranslations.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hmr"));
    // Without them Qt's own texts stay English; the program still runs.
    hmr::InstallQtJapaneseTranslations(app);
    hmr::QtMessageBoxes boxes;
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    return hmr::runViewer(app, arguments, boxes);
}
