#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace hmr {

// Paths as the file system has them: bytes, which need not be UTF-8 (names
// unpacked from the board's archives are often in code page 932, and so may
// be the folder a store lies in). Qt reads such bytes lossily, so a path
// that comes from outside (the command line, the environment, a drop) is
// carried as a QString that holds its bytes losslessly, a local path: every
// valid UTF-8 sequence is its character, and every byte of an invalid
// sequence is the lone surrogate U+DC00 plus the byte (U+DC80 to U+DCFF),
// which no valid UTF-8 gives. Such a QString goes to the file system only
// through LocalPathBytes, never through Qt's file classes.

// The local path of these bytes.
QString LocalPathFromBytes(QByteArrayView bytes);

// The bytes a local path stands for, to open, stat or list it. Text that
// did not come from LocalPathFromBytes (typed, or UTF-8 throughout) gives
// its UTF-8 form.
QByteArray LocalPathBytes(QStringView path);

// Whether the local path holds bytes that are not UTF-8.
bool HoldsPathEscapes(QStringView path);

// Whether the bytes are valid UTF-8 throughout.
bool IsValidUtf8(QByteArrayView bytes);

// The file-system calls the store makes on local paths, by their bytes.
// Whether path names a regular file (a link to one included).
bool IsLocalFile(const QString& path);
// Whether path names a folder (a link to one included).
bool IsLocalFolder(const QString& path);
// Makes the folder and those above it that are missing; true when the
// folder is there afterwards.
bool MakeLocalFolders(const QString& path);
// The working directory as a local path; empty when it cannot be read.
QString LocalWorkingDirectory();

} // namespace hmr
