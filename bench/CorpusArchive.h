#pragma once

#include "ArchiveGenerator.h"

#include <cstdint>
#include <filesystem>

namespace hmr::bench {

// An archive of another shape than writeArchive's: the same past-log blocks,
// but messages made of other text, other lengths and other threads, so that a
// figure measured on one archive can be checked on a second.
//
// With a corpus (a UTF-8 text file, one sentence or line of prose a line),
// bodies are runs of consecutive corpus lines from a random place and titles
// are corpus lines cut short: real prose. Without one, the text comes from a
// lexicon made up once from the seed (kanji compounds and katakana words
// joined by particles), far larger than writeArchive's phrases. Either way
// there are many more posters, threads are many and shallow, and the body
// length is drawn between minLines and maxLines with long messages rare.
struct CorpusArchiveOptions
{
    std::filesystem::path directory;
    std::filesystem::path corpus; // empty: the made-up lexicon
    std::uint64_t messages = 0;
    std::uint32_t messagesPerFile = 5000;
    std::uint32_t minLines = 1;
    std::uint32_t maxLines = 30;
    std::uint64_t seed = 1;
};

ArchiveSummary writeCorpusArchive(const CorpusArchiveOptions& options);

} // namespace hmr::bench
