#pragma once

#include <QString>

namespace hmr::test {

// Japanese text in the tests' sources, as QString.
inline QString u8(const char* text)
{
    return QString::fromUtf8(text);
}
inline QString q(const char16_t* text)
{
    return QString::fromUtf16(text);
}

} // namespace hmr::test
