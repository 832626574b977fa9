#pragma once

#include <cstdint>
#include <filesystem>

namespace hmr::bench {

struct ArchiveOptions
{
    std::filesystem::path directory;
    std::uint64_t messages = 0;
    std::uint32_t messagesPerFile = 5000;
    std::uint32_t categories = 10;
    std::uint64_t seed = 1;
};

struct ArchiveSummary
{
    std::uint64_t files = 0;
    std::uint64_t messages = 0;
    std::uint64_t bytes = 0;
    std::uint32_t deepestThread = 0; // replies between a message and its thread's start
};

// Writes a past-log archive of the board: files <category>_<nnnn>.txt in code
// page 932 with CR LF line ends, each holding messagesPerFile message blocks
// (the last file of a category fewer). Messages are numbered per category,
// running on across its files; dates increase; replies point to earlier
// messages of the same category and form threads several replies deep. The
// same options give the same bytes. Failures throw std::runtime_error.
ArchiveSummary writeArchive(const ArchiveOptions& options);

// How many categories writeArchive can spread messages over.
std::uint32_t availableCategories();

} // namespace hmr::bench
