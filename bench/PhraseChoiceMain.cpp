// hmr-bench-phrases ARCHIVE_DIR [--sample N]
//
// Chooses the phrases that the extraction benchmarks search an archive for,
// by counting rather than by a fixed list, so that an archive of any
// vocabulary gets phrases it holds. The messages of files spread evenly over
// the archive (at least N of them, default 50,000, or the whole archive) are
// read; each candidate counts the messages whose content holds it. Candidates
// are pairs of kanji next to each other and whole words of three or more
// katakana: words that LIKE cannot tell apart from other text by a single
// character, and that rg and the store both find as they are.
//
// Prints one line per choice, its fields separated by tabs: the name, the
// condition for "hmr-cli extract --content", the pattern for rg, and the
// share of the sample's messages that hold it:
//   frequent  the commonest kanji pair
//   katakana  the commonest katakana word (none in an archive without one)
//   or3       the three commonest candidates that share no character,
//             joined by OR
//   quarter   of the other candidates, the one whose share is nearest a
//             quarter
//   wildcard  the two commonest joined by "*": the first, then the second
//             anywhere after it
// The first line, "sample", gives the files and messages read.

#include "ArchiveFiles.h"
#include "PastLogBlocks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <unicode/unistr.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using hmr::bench::MessageRow;

bool isKanji(char16_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || c == 0x3005; // 々 repeats the kanji before it
}

bool isKatakana(char16_t c)
{
    return (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC; // ー lengthens the sound before it
}

// The candidates a message's content holds, each once.
std::set<std::u16string> candidatesIn(std::u16string_view text)
{
    std::set<std::u16string> found;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at;
        if (isKatakana(text[at])) {
            while (end < text.size() && isKatakana(text[end]))
                ++end;
            // A word ends where the katakana end: "パソコン" is not "パソ".
            if (end - at >= 3)
                found.emplace(text.substr(at, end - at));
        } else if (isKanji(text[at])) {
            while (end < text.size() && isKanji(text[end]))
                ++end;
            for (std::size_t pair = at; pair + 2 <= end; ++pair)
                found.emplace(text.substr(pair, 2));
        } else {
            end = at + 1;
        }
        at = end;
    }
    return found;
}

struct Count
{
    std::u16string phrase;
    std::size_t messages = 0;
};

std::string utf8(std::u16string_view text)
{
    std::string bytes;
    icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size())).toUTF8String(bytes);
    return bytes;
}

class Choices
{
public:
    explicit Choices(std::size_t sampled) : m_sampled(sampled) {}

    void print(const char* name, const std::string& condition, const std::string& pattern,
               std::size_t messages) const
    {
        std::printf("%s\t%s\t%s\t%.3f\n", name, condition.c_str(), pattern.c_str(),
                    m_sampled ? double(messages) / double(m_sampled) : 0.0);
    }

private:
    std::size_t m_sampled;
};

int run(const fs::path& archive, std::size_t sample)
{
    const auto files = hmr::bench::archiveFiles(archive);
    if (files.empty()) {
        std::fprintf(stderr, "hmr-bench-phrases: no .txt files in %s\n", archive.c_str());
        return 1;
    }
    // Every step-th file from the first, then every step-th from the second
    // and so on, until the sample is full: spread over the whole archive.
    std::map<std::u16string, std::size_t> counts;
    std::vector<std::u16string> contents;
    hmr::bench::Cp932Decoder decoder;
    std::string bytes;
    std::u16string text;
    std::vector<MessageRow> rows;
    std::size_t filesRead = 0;
    const std::size_t step = std::max<std::size_t>(1, files.size() / 16);
    for (std::size_t offset = 0; offset < step && contents.size() < sample; ++offset) {
        for (std::size_t i = offset; i < files.size() && contents.size() < sample; i += step) {
            ++filesRead;
            hmr::bench::readFile(files[i], bytes);
            decoder.decode(bytes, text);
            rows.clear();
            hmr::bench::parseBlocks(text, rows);
            for (MessageRow& row : rows) {
                for (const std::u16string& phrase : candidatesIn(row.content))
                    ++counts[phrase];
                contents.push_back(std::move(row.content));
            }
        }
    }
    std::printf("sample\t%zu files\t%zu messages\n", filesRead, contents.size());
    if (counts.empty()) {
        std::fprintf(stderr, "hmr-bench-phrases: no kanji or katakana words in %s\n",
                     archive.c_str());
        return 1;
    }

    std::vector<Count> ranked;
    for (auto& [phrase, messages] : counts)
        ranked.push_back({phrase, messages});
    // The commonest first; among equals, by text, so that a choice is the
    // same on every run.
    std::sort(ranked.begin(), ranked.end(), [](const Count& a, const Count& b) {
        return a.messages != b.messages ? a.messages > b.messages : a.phrase < b.phrase;
    });
    const Choices choices(contents.size());
    const auto first = [&](bool (*kind)(char16_t), std::size_t minimum) -> const Count* {
        for (const Count& c : ranked) {
            if (c.phrase.size() >= minimum && kind(c.phrase.front()))
                return &c;
        }
        return nullptr;
    };
    const Count* frequent = first(isKanji, 2);
    if (frequent)
        choices.print("frequent", utf8(frequent->phrase), utf8(frequent->phrase),
                      frequent->messages);
    const Count* katakana = first(isKatakana, 3);
    if (katakana)
        choices.print("katakana", utf8(katakana->phrase), utf8(katakana->phrase),
                      katakana->messages);

    // Three words, not three parts of one: no character in common.
    std::vector<std::u16string> three;
    for (const Count& c : ranked) {
        const bool overlaps = std::any_of(three.begin(), three.end(), [&](const auto& chosen) {
            return std::any_of(c.phrase.begin(), c.phrase.end(), [&](char16_t ch) {
                return chosen.find(ch) != std::u16string::npos;
            });
        });
        if (!overlaps)
            three.push_back(c.phrase);
        if (three.size() == 3)
            break;
    }
    std::string condition, pattern;
    for (const std::u16string& phrase : three) {
        condition += (condition.empty() ? "" : " OR ") + utf8(phrase);
        pattern += (pattern.empty() ? "" : "|") + utf8(phrase);
    }
    const auto holdsAny = [&](const std::u16string& content) {
        return std::any_of(three.begin(), three.end(), [&](const auto& phrase) {
            return content.find(phrase) != std::u16string::npos;
        });
    };
    choices.print("or3", condition, pattern,
                  std::size_t(std::count_if(contents.begin(), contents.end(), holdsAny)));

    // Another phrase than the two above, so that no case is run twice.
    const double quarter = double(contents.size()) / 4;
    const Count* nearest = nullptr;
    for (const Count& c : ranked) {
        if (&c == frequent || &c == katakana)
            continue;
        if (!nearest ||
            std::abs(double(c.messages) - quarter) < std::abs(double(nearest->messages) - quarter))
            nearest = &c;
    }
    if (nearest)
        choices.print("quarter", utf8(nearest->phrase), utf8(nearest->phrase), nearest->messages);

    if (three.size() >= 2) {
        const std::u16string& before = three[0];
        const std::u16string& after = three[1];
        const auto inOrder = [&](const std::u16string& content) {
            const std::size_t at = content.find(before);
            return at != std::u16string::npos &&
                   content.find(after, at + before.size()) != std::u16string::npos;
        };
        // rg reads line by line, so its ".*" stays within a line where the
        // store's "*" spans the lines of a message: the same work per byte,
        // fewer hits.
        choices.print("wildcard", utf8(before) + "*" + utf8(after),
                      utf8(before) + ".*" + utf8(after),
                      std::size_t(std::count_if(contents.begin(), contents.end(), inOrder)));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t sample = 50000;
    std::vector<const char*> archives;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sample") == 0 && i + 1 < argc)
            sample = std::strtoul(argv[++i], nullptr, 10);
        else
            archives.push_back(argv[i]);
    }
    if (archives.size() != 1 || sample == 0) {
        std::fprintf(stderr, "usage: hmr-bench-phrases ARCHIVE_DIR [--sample N]\n");
        return 2;
    }
    try {
        return run(archives.front(), sample);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hmr-bench-phrases: %s\n", error.what());
    }
    return 1;
}
