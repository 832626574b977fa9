#include "app/hmr/StartFiles.h"

#include "forms/MessageBoxes.h"
#include "import/LocalPath.h"
#include "ui/frmHMR.h"

#include <QApplication>
#include <sys/stat.h>

namespace hmr {
namespace {

bool isRegularFile(const QString& path)
{
    struct stat status
    {
    };
    return ::stat(LocalPathBytes(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// The names a box lists at most; a longer list ends with the count left.
constexpr qsizetype ListedArguments = 10;

} // namespace

StartArguments SortStartArguments(const QStringList& arguments)
{
    StartArguments sorted;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("/DIG"))
            continue;
        if (!argument.isEmpty() && isRegularFile(argument))
            sorted.files.append(AbsoluteLocalPath(argument));
        else
            sorted.refused.append(argument);
    }
    return sorted;
}

void RefuseArguments(MessageBoxes& boxes, const QStringList& refused)
{
    if (refused.isEmpty())
        return;
    QString text = QStringLiteral("次の引数はファイルではないため、読み込めません。");
    for (qsizetype i = 0; i < refused.size() && i < ListedArguments; ++i)
        text += u'\n' + DecodedPath(refused[i]);
    if (refused.size() > ListedArguments)
        text += QStringLiteral("\nほか%1件").arg(refused.size() - ListedArguments);
    boxes.notice(text, MessageIcon::Exclamation);
}

void OpenGivenFiles(frmHMR& window, const QStringList& files)
{
    if (files.isEmpty())
        return;
    // An import under a box or a dialog would run inside its loop, as one
    // inside a command would: the busy flag's case.
    if (window.busy() || window.operationRunning() || window.storeWorkRunning() ||
        QApplication::activeModalWidget()) {
        window.boxes().notice(QStringLiteral("処理中です。実行できません"),
                              MessageIcon::Exclamation);
        return;
    }
    window.dropLogFiles(files);
}

void RaiseWindow(frmHMR& window)
{
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
    // A box or dialog the window is waiting on stays in front of it, also
    // where no window manager keeps it there.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &window) {
        modal->raise();
        modal->activateWindow();
    }
}

} // namespace hmr
