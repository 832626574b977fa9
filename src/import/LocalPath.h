#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QUrl;

namespace hmr {

// Paths of past-log files as the file system has them: bytes, which need not
// be UTF-8 (names unpacked from the board's archives are often in code page
// 932). A local path is carried as a QString that holds its bytes
// losslessly: every valid UTF-8 sequence is its character, and every byte of
// an invalid sequence is the lone surrogate U+DC00 plus the byte (U+DC80 to
// U+DCFF), which no valid UTF-8 gives. Such a QString goes to the file system
// only through LocalPathBytes, and to the user and the store only through
// DecodedPath.

// The local path of these bytes.
QString LocalPathFromBytes(QByteArrayView bytes);

// The bytes a local path stands for, to open, stat or list it. Text that
// did not come from LocalPathFromBytes (typed, or UTF-8 throughout) gives
// its UTF-8 form.
QByteArray LocalPathBytes(QStringView path);

// The path as text, for messages, the category and FILE: each part between
// "/" is its UTF-8 text when its bytes are valid UTF-8, else its text in
// code page 932, the board's encoding.
QString DecodedPath(const QString& path);

// The local path of a file:// URL: its percent-decoded bytes, not their
// UTF-8 reading. Empty for a URL that is no local file.
QString LocalPathOfUrl(const QUrl& url);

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
