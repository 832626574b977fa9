#pragma once

#include <string_view>

namespace hmr {

// A text's width in half-width characters, from its UTF-8 alone: one for an
// ASCII character, two for any other. Good enough to find the few widest of
// many texts, which are then measured in the font.
inline int EstimatedTextWidth(std::string_view text)
{
    int width = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        width += byte < 0x80 ? 1 : byte >= 0xC0 ? 2 : 0;
    }
    return width;
}

} // namespace hmr
