// hmr-bench-generate OUT_DIR MESSAGES [--per-file N] [--categories N] [--seed N]
//
// Writes a synthetic past-log archive for the import benchmarks.

#include "ArchiveGenerator.h"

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
                 "  writes <category>_<nnnn>.txt past-log files in code page 932\n"
                 "  --per-file N    messages per file (default 5000)\n"
                 "  --categories N  categories, 1 to %u (default 10)\n"
                 "  --seed N        the same seed gives the same archive (default 1)\n",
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

} // namespace

int main(int argc, char** argv)
{
    // Options not named on the command line keep the defaults of ArchiveOptions.
    hmr::bench::ArchiveOptions options;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::uint64_t value = 0;
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        }
        if (arg == "--per-file" || arg == "--categories" || arg == "--seed") {
            if (i + 1 >= argc || !parseNumber(argv[i + 1], value)) {
                usage();
                return 2;
            }
            // Steps over the option's value, which would otherwise be read as a positional
            // argument in the next round.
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
    // Options may stand before, between or after the two positional arguments, so their number can
    // be checked only once the loop is done.
    if (positional != 2) {
        usage();
        return 2;
    }

    // A failure while writing ends with status 1, which sets it apart from the 2 of a wrong
    // command line.
    try {
        const auto start = std::chrono::steady_clock::now();
        const auto summary = hmr::bench::writeArchive(options);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        std::printf("files           %llu\n", static_cast<unsigned long long>(summary.files));
        std::printf("messages        %llu\n", static_cast<unsigned long long>(summary.messages));
        std::printf("bytes           %llu\n", static_cast<unsigned long long>(summary.bytes));
        std::printf("deepest_thread  %u\n", summary.deepestThread);
        std::printf("seconds         %.3f\n", elapsed.count());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hmr-bench-generate: %s\n", error.what());
        return 1;
    }
    return 0;
}
