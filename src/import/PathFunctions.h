#pragma once

#include <QString>

namespace hmr {

// Parts of a path as text. Both "\" and "/" separate directories, so that a
// path written either way gives the same name.

// The part after the last separator (the whole path when there is none), and
// of that the part before its last "." (unchanged when it holds none).
QString FileTitleOf(const QString& path);

// The part after the last separator, or the whole path when there is none.
QString FileNameOf(const QString& path);

// Of the part after the last separator, the text after its last "."; empty
// when that part holds no ".". Letter case is kept.
QString ExtensionOf(const QString& path);

} // namespace hmr
