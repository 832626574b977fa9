// hmr-bench-generate OUT_DIR MESSAGES [--per-file N] [--categories N] [--seed N]
//                    [--lexicon | --corpus FILE] [--lines MIN-MAX]
//
// Writes a synthetic past-log archive for the benchmarks: by default of the
// board's own phrases; with --lexicon or --corpus of another shape.

#include "ArchiveGenerator.h"
#include "CorpusArchive.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: hmr-bench-generate OUT_DIR MESSAGES [--per-file N] [--categories N] "
                 "[--seed N]\n"
                 "                          [--lexicon | --corpus FILE] [--lines MIN-MAX]\n"
                 "  writes <category>_<nnnn>.txt past-log files in code page 932\n"
                 "  --per-file N     messages per file (default 5000)\n"
                 "  --categories N   categories, 1 to %u (default 10; board phrases only)\n"
                 "  --seed N         the same seed gives the same archive (default 1)\n"
                 "  --lexicon        another shape: a made-up lexicon, many posters, shallow\n"
                 "                   threads, bodies of --lines lines\n"
                 "  --corpus FILE    another shape, of real text: bodies are runs of lines of\n"
                 "                   the UTF-8 FILE (bench/prose-corpus.sh makes one)\n"
                 "  --lines MIN-MAX  body lines of the other shapes (default 1-30)\n",
                 hmr::bench::availableCategories());
}

// Accepts the text only when strtoull consumes all of it: "500" passes, while "12x" stops at the
// "x" and is refused. The value is written even when the result is false.
bool parseNumber(std::string_view text, std::uint64_t& value)
{
    // With no characters, end would point at the terminator and the text would pass as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoull needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    value = std::strtoull(copy.c_str(), &end, 10);
    // strtoull takes a minus sign and wraps the result around, so "-1" would otherwise become the
    // largest 64-bit value.
    return *end == '\0' && copy[0] != '-';
}

bool parseRange(std::string_view text, std::uint32_t& low, std::uint32_t& high)
{
    const auto dash = text.find('-');
    std::uint64_t a = 0, b = 0;
    if (dash == std::string_view::npos || !parseNumber(text.substr(0, dash), a) ||
        !parseNumber(text.substr(dash + 1), b) || a == 0 || b < a || b > 10000)
        return false;
    low = static_cast<std::uint32_t>(a);
    high = static_cast<std::uint32_t>(b);
    return true;
}

void printSummary(const hmr::bench::ArchiveSummary& summary, double seconds)
{
    std::printf("files           %llu\n", static_cast<unsigned long long>(summary.files));
    std::printf("messages        %llu\n", static_cast<unsigned long long>(summary.messages));
    std::printf("bytes           %llu\n", static_cast<unsigned long long>(summary.bytes));
    std::printf("deepest_thread  %u\n", summary.deepestThread);
    std::printf("seconds         %.3f\n", seconds);
}

} // namespace

int main(int argc, char** argv)
{
    hmr::bench::ArchiveOptions options;
    hmr::bench::CorpusArchiveOptions other;
    bool otherShape = false;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::uint64_t value = 0;
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        }
        if (arg == "--lexicon") {
            otherShape = true;
        } else if (arg == "--corpus" || arg == "--lines") {
            if (i + 1 >= argc ||
                (arg == "--lines" && !parseRange(argv[i + 1], other.minLines, other.maxLines))) {
                usage();
                return 2;
            }
            if (arg == "--corpus")
                other.corpus = argv[i + 1];
            otherShape = true;
            ++i;
        } else if (arg == "--per-file" || arg == "--categories" || arg == "--seed") {
            if (i + 1 >= argc || !parseNumber(argv[i + 1], value)) {
                usage();
                return 2;
            }
            ++i;
            if (arg == "--per-file")
                options.messagesPerFile = static_cast<std::uint32_t>(value);
            else if (arg == "--categories")
                options.categories = static_cast<std::uint32_t>(value);
            else
                options.seed = value;
        } else if (positional == 0) {
            options.directory = argv[i];
            ++positional;
        } else if (positional == 1 && parseNumber(arg, value)) {
            options.messages = value;
            ++positional;
        } else {
            usage();
            return 2;
        }
    }
    if (positional != 2) {
        usage();
        return 2;
    }

    try {
        const auto start = std::chrono::steady_clock::now();
        hmr::bench::ArchiveSummary summary;
        if (otherShape) {
            other.directory = options.directory;
            other.messages = options.messages;
            other.messagesPerFile = options.messagesPerFile;
            other.seed = options.seed;
            summary = hmr::bench::writeCorpusArchive(other);
        } else {
            summary = hmr::bench::writeArchive(options);
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        printSummary(summary, elapsed.count());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hmr-bench-generate: %s\n", error.what());
        return 1;
    }
    return 0;
}
