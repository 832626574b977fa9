#pragma once

#include <QIcon>
#include <QPixmap>

namespace hmr {

// The program's own icon, painted: a page of a past log with a reply bubble
// (the same picture as the SVG installed for the desktop). The icon holds it
// at the sizes a window system asks for.
QIcon ProgramIcon();
// The picture drawn into a square of the given size.
QPixmap DrawProgramIcon(int size);

} // namespace hmr
