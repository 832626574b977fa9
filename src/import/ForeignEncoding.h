#pragma once

#include <QByteArrayView>

namespace hmr {

// An encoding other than code page 932 that a past-log file's first bytes
// look like; the converter still reads the file as code page 932, and the
// import report warns.
enum class ForeignEncoding
{
    None,
    Utf8,  // a UTF-8 byte-order mark, or a long run of multi-byte UTF-8
    Utf16, // a UTF-16 byte-order mark, or NUL bytes between characters
};

ForeignEncoding ForeignEncodingOf(QByteArrayView head);

} // namespace hmr
