#pragma once

#include <QStringList>

namespace hmr {

class frmHMR;
class MessageBoxes;

// The viewer's command line (the arguments Qt left, each a local path,
// store/PathBytes.h), sorted: the files to import, as absolute local paths
// in their order, and the arguments that name no file, which are refused.
// "/DIG" is neither: it keeps its meaning, the green display mode when it
// is the whole command line.
struct StartArguments
{
    QStringList files;
    QStringList refused;
};
StartArguments SortStartArguments(const QStringList& arguments);

// Tells the user which arguments were not taken as files.
void RefuseArguments(MessageBoxes& boxes, const QStringList& refused);

// Imports files given to the window (at start, or handed over by a later
// start) as a drop of them on the tree does. While the window is busy with
// a command or a run, or shows a modal box or dialog, they are refused with
// "処理中です。実行できません". An empty list does nothing.
void OpenGivenFiles(frmHMR& window, const QStringList& files);

// Brings the window to the front, restored if it was minimised, and
// activates it; a modal box or dialog it waits on comes in front of it.
void RaiseWindow(frmHMR& window);

} // namespace hmr
