#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hmr {

// A search for any of a few literals at once, in one pass over a text: each
// literal is looked for by two bytes of it that seldom stand together (the
// last two of its character with the highest code point, where the rarer
// characters are), 32 places at a time where the processor can, and each
// place where its two bytes stand is compared with the whole literal.
class LiteralPairScan
{
public:
    // Literals of two bytes or more, at most MostLiterals of them.
    static constexpr std::size_t MostLiterals = 8;
    explicit LiteralPairScan(const std::vector<std::string_view>& literals);

    bool foundIn(std::string_view text) const;

    // Whether the search may look at bytes 32 at a time where the processor
    // can (the default); off, it searches for each literal in turn. For
    // tests of both.
    static void allowWideFlags(bool allow);

    struct Literal
    {
        std::string text;
        std::size_t offset; // of its two bytes
    };

private:
    std::vector<Literal> m_literals;
};

} // namespace hmr
