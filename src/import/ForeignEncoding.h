#pragma once

#include <QByteArrayView>

namespace hmr {

// An encoding other than code page 932 that a past-log file's first bytes
// look like; the converter still reads the file as code page 932, and the
// import report warns.
enum class ForeignEncoding
{
    None,
    // A UTF-8 byte-order mark, a long run of multi-byte UTF-8, or a short
    // file that is UTF-8 throughout.
    Utf8,
    // A UTF-16 byte-order mark, or NUL bytes as the halves of UTF-16 units
    // of ASCII text (either byte order).
    Utf16,
};

// What the first bytes of a file look like. cut: the bytes are only the
// start of the file, and may end inside a character.
ForeignEncoding ForeignEncodingOf(QByteArrayView head, bool cut = false);

} // namespace hmr
