#include "browse/SharedTexts.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace hmr {
namespace {

// The table of recent texts starts small and grows to this many slots as
// texts come, so that a small set stays small.
constexpr std::size_t LeastSlots = 64;
constexpr std::size_t MostSlots = std::size_t(1) << 16;

void appendSize(std::string& out, std::size_t size)
{
    do {
        const auto low = static_cast<unsigned char>(size & 0x7F);
        size >>= 7;
        out.push_back(char(size ? (low | 0x80) : low));
    } while (size);
}

// The size at text, and where the text after it starts.
std::size_t readSize(const char*& text)
{
    std::size_t size = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*text++);
        size |= std::size_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return size;
    }
}

std::size_t sizeBytes(std::size_t size)
{
    std::size_t bytes = 1;
    for (; size >= 0x80; size >>= 7)
        ++bytes;
    return bytes;
}

} // namespace

std::uint64_t SharedTexts::add(std::string_view text, std::size_t rows)
{
    const std::size_t wanted =
        std::clamp<std::size_t>(std::bit_ceil(rows / 4 + 1), LeastSlots, MostSlots);
    if (m_recent.size() < wanted) {
        // The texts remembered so far move to their slots in the larger
        // table.
        std::vector<std::uint64_t> recent(wanted, 0);
        for (const std::uint64_t place : m_recent) {
            if (place != 0)
                recent[std::hash<std::string_view>{}(at(place - 1)) & (wanted - 1)] = place;
        }
        m_recent = std::move(recent);
    }
    std::uint64_t& recent = m_recent[std::hash<std::string_view>{}(text) & (m_recent.size() - 1)];
    if (recent != 0 && at(recent - 1) == text)
        return recent - 1;

    const std::size_t bytes = sizeBytes(text.size()) + text.size();
    // The text goes on in the last block if it fits, else in a new one; a
    // text longer than a block takes one of its own, and the block numbers
    // it spans.
    std::size_t block = m_blocks.empty() ? 0 : m_blocks.size() - 1;
    if (m_blocks.empty() || m_blocks.back().size() + bytes > BlockBytes) {
        if (!m_blocks.empty())
            block +=
                std::max<std::size_t>(1, (m_blocks.back().size() + BlockBytes - 1) / BlockBytes);
        m_blocks.resize(block + 1);
        // A later block takes its whole room at once: growing by doubling
        // would leave it room for two.
        if (block > 0)
            m_blocks.back().reserve(std::max(BlockBytes, bytes));
    }
    std::string& out = m_blocks[block];
    const std::uint64_t place = (std::uint64_t(block) << BlockBits) + out.size();
    appendSize(out, text.size());
    out.append(text);
    m_bytes += bytes;
    ++m_count;
    recent = place + 1;
    return place;
}

std::string_view SharedTexts::at(std::uint64_t place) const
{
    const char* text =
        m_blocks[std::size_t(place >> BlockBits)].data() + (place & (BlockBytes - 1));
    const std::size_t size = readSize(text);
    return {text, size};
}

void SharedTexts::keepThrough(std::uint64_t last)
{
    // The table may name texts that go.
    m_recent.clear();
    const std::size_t block = std::size_t(last >> BlockBits);
    const std::size_t size = at(last).size();
    const std::size_t keep = std::size_t(last & (BlockBytes - 1)) + sizeBytes(size) + size;
    for (std::size_t later = block + 1; later < m_blocks.size(); ++later)
        m_bytes -= m_blocks[later].size();
    m_blocks.resize(block + 1);
    m_bytes -= m_blocks[block].size() - keep;
    m_blocks[block].resize(keep);
    m_count = 0;
    forEach([this](std::uint64_t, std::string_view) { ++m_count; });
}

void SharedTexts::clear()
{
    m_blocks.clear();
    m_bytes = 0;
    m_count = 0;
    m_recent.clear();
}

} // namespace hmr
