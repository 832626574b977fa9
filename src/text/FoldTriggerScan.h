#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hmr {

// A test of whether a text holds any of a set of characters, made for the
// raw characters that could make a text's folded form differ from the text
// where a pattern's literals may stand (FoldTriggersOf): most Japanese text
// holds none of them, and is then matched as it stands, unfolded. The
// characters beyond the Basic Multilingual Plane and bad UTF-8 sequences
// are always taken as found.
class FoldTriggerScan
{
public:
    // Characters are added, then the tables made for the scan.
    void add(const std::vector<char32_t>& chars);
    // Every character of another scan's set.
    void add(const FoldTriggerScan& other);
    void prepare();

    bool foundIn(std::string_view text) const { return find(text, 0) != std::string_view::npos; }
    // Where the first character of the set at or after from starts, or npos.
    std::size_t find(std::string_view text, std::size_t from) const;

    // The text with each character of the set folded together with the
    // characters folding joins it with (FoldForLike), the rest as it stands,
    // in buffer unless there is none.
    std::string_view foldAround(std::string_view text, std::string& buffer) const;

    // Whether the scan may look at bytes 32 at a time where the processor
    // can (the default); off, it reads them one by one. For tests of both.
    static void allowWideFlags(bool allow);

    // The bytes where a character of the set may start, for finding them
    // 32 at a time: a bit for each high half of a byte in the set, in the
    // table of its low half (ASCII bytes in one, lead bytes of two and four
    // bytes in the other); the range of second bytes each three-byte lead
    // takes, by its low half; after E3 and EF, the range of third bytes each
    // second byte takes, by its low five bits.
    struct WideTables
    {
        unsigned char asciiLow[16] = {};
        unsigned char leadLow[16] = {};
        unsigned char highBit[16] = {};
        unsigned char lowest[16] = {};
        unsigned char span[16] = {};
        unsigned char thirdLowest[2][2][16] = {}; // [E3, EF][second's bit 4]
        unsigned char thirdSpan[2][2][16] = {};
    };

private:
    bool foundAt(const unsigned char* bytes, std::size_t size, std::size_t at) const;

    std::vector<std::uint64_t> m_plane =
        std::vector<std::uint64_t>(0x10000 / 64, 0); // a bit for each character of the plane
    WideTables m_wide;
};

} // namespace hmr
