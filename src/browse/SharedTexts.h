#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hmr {

// Texts in UTF-8 back to back in blocks of a megabyte, each with its size
// before it, found again by the place add gave. A text equal to one added
// shortly before (a small table remembers the recent ones by their hashes)
// gets that one's place and no second copy: the replies of a thread repeat
// its title, and a few posters write most of the messages. The texts are
// never moved as more come.
class SharedTexts
{
public:
    // The place of text: a recent equal text's, else that of a new copy.
    // rows, how many texts were added so far, lets the table grow with them.
    std::uint64_t add(std::string_view text, std::size_t rows);
    std::string_view at(std::uint64_t place) const;
    // Keeps the texts up to the one at last and none after it.
    void keepThrough(std::uint64_t last);
    void clear();
    // The bytes the texts kept take, their sizes included.
    std::size_t bytes() const { return m_bytes; }
    // How many texts are kept (an equal text kept twice counts twice).
    std::size_t count() const { return m_count; }
    // Every place add gave is below this.
    std::uint64_t placeEnd() const { return std::uint64_t(m_blocks.size()) << BlockBits; }
    // Each text kept with its place, in the order of the places.
    template <class Each> void forEach(const Each& each) const
    {
        for (std::size_t block = 0; block < m_blocks.size(); ++block) {
            const std::string& texts = m_blocks[block];
            for (std::size_t at = 0; at < texts.size();) {
                const std::uint64_t place = (std::uint64_t(block) << BlockBits) + at;
                const std::string_view text = this->at(place);
                each(place, text);
                at = std::size_t(text.data() + text.size() - texts.data());
            }
        }
    }

private:
    static constexpr int BlockBits = 20;
    static constexpr std::size_t BlockBytes = std::size_t(1) << BlockBits;

    std::vector<std::string> m_blocks;
    std::size_t m_bytes = 0;
    std::size_t m_count = 0;
    // One place plus one a slot (0 for none), by hash.
    std::vector<std::uint64_t> m_recent;
};

} // namespace hmr
