#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace hmr::bench {

// Pieces of a past-log file's text shared by the archive generators.

// The line that ends a message block.
inline constexpr std::string_view Separator = "===--+--+--+--+--+--+--+--+--+--+--+--+--===";
// 2000-01-01 in days after 1970-01-01.
inline constexpr std::int64_t FirstDay = 10957;

void appendNumber(std::string& out, std::int64_t value);
void appendTwoDigits(std::string& out, unsigned value);
inline void appendLineEnd(std::string& out)
{
    out.append("\r\n", 2);
}

// "2000/10/24（火）11:04" for a minute counted from 1970-01-01 00:00; the
// weekday names are given encoded, Sunday first.
void appendDate(std::string& out, std::int64_t minute, const std::array<std::string, 7>& weekdays);

// Writes the bytes to a new file; failures throw std::runtime_error.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// "<category>_0001.txt" for the first file of a category.
std::string pastLogFileName(std::string_view category, std::uint32_t fileNumber);

// Shares messages out over categories, the first categories the busiest.
std::vector<std::uint64_t> shareMessages(std::uint64_t messages, std::uint32_t categories);

} // namespace hmr::bench
