#pragma once

#include "store/PathBytes.h"

#include <QString>

class QUrl;

namespace hmr {

// Paths of past-log files as the file system has them, carried as local
// paths (store/PathBytes.h: LocalPathFromBytes, LocalPathBytes). Such a
// path goes to the file system only through LocalPathBytes, and to the user
// and the store only through DecodedPath.

// The path as text, for messages, the category and FILE: each part between
// "/" is its UTF-8 text when its bytes are valid UTF-8, else its text in
// code page 932, the board's encoding.
QString DecodedPath(const QString& path);

// The local path of a file:// URL: its percent-decoded bytes, not their
// UTF-8 reading. Empty for a URL that is no local file.
QString LocalPathOfUrl(const QUrl& url);

// The local path of a file the file dialog chose, given as a file:// URL:
// its bytes where the dialog kept them (percent-encoded, as desktop portals
// and KDE's dialog give them); a name the dialog read lossily is mended as
// RecoveredLocalPath does.
QString LocalPathOfChosenUrl(const QUrl& url);

// A local path made absolute against the working directory (itself taken
// as bytes), with "." and ".." parts resolved.
QString AbsoluteLocalPath(const QString& path);

// A path that reached the program through a lossy UTF-8 reading (U+FFFD in
// place of each byte it could not read, as file dialogs give names), mended
// where it can be: each part that holds U+FFFD and is not there as it reads
// is replaced by the one entry of its folder that reads the same way, if
// there is exactly one. Any other path comes back unchanged.
QString RecoveredLocalPath(const QString& path);

} // namespace hmr
