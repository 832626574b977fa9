#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hmr {

// A test on raw text of whether its folded form holds a run of ASCII
// characters (windows), for runs whose letters have too many raw forms to
// search for each. A text's folded form can hold the run only if the text
// holds it character after character in forms that fold to ASCII alone (W,
// w, Ｗ, ｗ; Ⅲ gives iii), or holds a raw form of its characters that folds
// to more than ASCII, or a character that folds to nothing (which may stand
// between two of the run's): folding never makes an ASCII character out of
// its neighbours.
class AsciiRunFilter
{
public:
    // run: folded ASCII characters, 2 to 64, each with its raw forms;
    // vanishing: the characters that fold to nothing.
    AsciiRunFilter(std::string_view run, const std::vector<std::vector<char32_t>>& forms,
                   const std::vector<char32_t>& vanishing);

    enum class Found
    {
        No,    // the folded text cannot hold the run
        Maybe, // folding must tell
        Yes    // the folded text holds the run
    };
    // Yes when the text holds the run in ASCII bytes alone, followed by its
    // end or by a character that folding never joins with what precedes it.
    Found find(std::string_view text) const;

    // Whether find may look at bytes 32 at a time where the processor can
    // (the default); off, it reads them one by one. For tests of both.
    static void allowWideFlags(bool allow);

private:
    struct Scan
    {
        std::uint64_t state = 0; // Shift-And over every form
        std::uint64_t ascii = 0; // the same over ASCII bytes alone
        std::size_t next = 0;    // where the last unit read ends
    };
    enum class Step
    {
        On,
        Maybe,
        Yes
    };
    Step read(const unsigned char* bytes, std::size_t size, std::size_t at, Scan& scan) const;
    bool isPlainThreeBytes(const unsigned char* bytes, std::size_t size, std::size_t at) const;
    void listStarts();

    // Bit i of a byte's mask: the byte is an ASCII form of the run's i-th
    // character.
    std::uint64_t m_masks[0x80] = {};
    std::uint64_t m_lastBit = 0;
    // A bit for each code point that is one of the other raw forms or
    // folds to nothing.
    std::vector<std::uint64_t> m_others;
    // Those of them that fold to ASCII alone, with their folded text, in
    // code point order.
    struct Alike
    {
        char32_t c;
        std::string folded;
    };
    std::vector<Alike> m_alike;

public:
    // The bytes where a unit that matters may start, for finding them 32 at
    // a time: a bit for each high half of a byte in the set, in the table
    // of its low half (ASCII bytes in one, lead bytes in the other); the
    // second bytes that three-byte leads take, by their low half; after EF,
    // the third bytes each second byte takes.
    struct WideTables
    {
        unsigned char asciiLow[16] = {};
        unsigned char leadLow[16] = {};
        unsigned char highBit[16] = {};
        unsigned char lowest[16] = {};
        unsigned char span[16] = {};
        unsigned char efLowest[2][16] = {}; // after EF: third bytes
        unsigned char efSpan[2][16] = {};
    };

private:
    WideTables m_wide;
};

} // namespace hmr
