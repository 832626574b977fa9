#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hmr::bench {

// One message block of a past-log file, ready to be bound to an INSERT. The
// label values point into the decoded text, which must outlive the row.
struct MessageRow
{
    std::int32_t number = 0;
    std::u16string_view title;
    std::u16string_view homePage;
    std::u16string_view mail;
    std::u16string_view poster;
    char date[20] = "1899-12-30 00:00:00"; // "YYYY-MM-DD HH:MM:SS"
    std::int32_t replyTo = 0;
    std::u16string content; // body lines, each followed by CR LF
};

// Splits decoded past-log text into its message blocks, by the reading rules
// of the importer but with the least work that gives the same rows for a
// well-formed archive: blocks end at separator lines (spaces around them
// allowed), a line with "||" exactly twice is a label line, any other line
// with "||" or an empty line adds an empty content line, lines end at CR LF, CR
// or LF, and the unterminated block at the end is dropped. Numbers are read as
// whole numbers only; a number line without one throws std::runtime_error.
void parseBlocks(std::u16string_view text, std::vector<MessageRow>& rows);

// The category a past-log file's messages belong to: its title up to the first
// "_", else up to the first "log" in any letter case, else the whole title.
std::string categoryOf(std::string_view fileName);

} // namespace hmr::bench
