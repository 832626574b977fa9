#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hmr {

// A part of a text: byte offsets of UTF-8, end past its last byte.
struct TextSpan
{
    std::size_t begin = 0;
    std::size_t end = 0;

    friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// Where phrases of the store's pattern language (LikePattern.h) stand in a
// text, as the message pane highlights them. Each phrase's hits are the
// parts of the folded text its pattern matches (LikePattern::spansIn), taken
// back to the text itself: a hit covers every character whose folded form
// gave a part of the match, so ﾊﾟｿｺﾝ found by パソコン is five characters.
// The hits of all the phrases are merged where they overlap and come in
// order, apart from each other. Text that is not valid UTF-8 is read as
// folding reads it, the offsets still those of the text given.
std::vector<TextSpan> LikeHits(std::string_view text, const std::vector<std::string>& phrases);

} // namespace hmr
