#include "CorpusArchive.h"

#include "Cp932Encoder.h"
#include "PastLogText.h"
#include "Random.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hmr::bench {
namespace {

using Strings = std::vector<std::string>;

constexpr std::uint32_t RecentMessages = 256; // candidates for a reply's parent
constexpr std::uint32_t MaxThreadDepth = 12;
constexpr std::uint32_t ThreadStartPerMille = 450;
constexpr std::uint32_t PosterCount = 5000;
constexpr std::uint32_t LexiconWords = 6000;
constexpr std::int64_t SpanMinutes = 8 * 365 * 24 * 60; // a category's messages span eight years

constexpr std::string_view CorpusCategories[] = {"manual", "command", "admin",   "config",
                                                 "system", "network", "develop", "misc"};
constexpr std::string_view LexiconCategories[] = {"chat",  "hobby", "travel", "cooking",
                                                  "music", "games", "school", "work",
                                                  "news",  "sport", "pets",   "garden"};

// Where the titles and body lines come from.
class TextSource
{
public:
    virtual ~TextSource() = default;
    virtual const std::string& title(Random& random) = 0;
    virtual void appendBody(Random& random, std::uint32_t lines, std::string& out) = 0;
};

// The length of a UTF-8 text cut to at most the given number of characters.
std::size_t utf8Prefix(std::string_view text, std::size_t characters)
{
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size() && seen < characters; ++seen) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return at;
}

// A line the reader would not keep as it is: a label line, a separator, or
// one that reads as one.
bool isMarkup(std::string_view line)
{
    return line.find("||") != std::string_view::npos || line.find("===") != std::string_view::npos;
}

// Real prose: lines of a UTF-8 text file, those that code page 932 holds.
class CorpusSource : public TextSource
{
public:
    explicit CorpusSource(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read the corpus " + path.string());
        Cp932Encoder encoder;
        std::string line;
        while (std::getline(in, line)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                line.pop_back();
            if (line.empty() || isMarkup(line))
                continue;
            try {
                m_lines.push_back(encoder.encode(line));
                if (line.size() >= 12)
                    m_titles.push_back(encoder.encode(line.substr(0, utf8Prefix(line, 30))));
            } catch (const std::runtime_error&) {
                // A character outside the code page: the line is left out.
            }
        }
        if (m_lines.size() < 100 || m_titles.empty())
            throw std::runtime_error("the corpus " + path.string() +
                                     " has too few lines code page 932 can hold");
    }

    const std::string& title(Random& random) override
    {
        return m_titles[random.below(static_cast<std::uint32_t>(m_titles.size()))];
    }

    void appendBody(Random& random, std::uint32_t lines, std::string& out) override
    {
        const auto count = static_cast<std::uint32_t>(m_lines.size());
        std::uint32_t at = random.below(count);
        for (std::uint32_t i = 0; i < lines; ++i, at = (at + 1) % count) {
            out += m_lines[at];
            appendLineEnd(out);
        }
    }

private:
    Strings m_lines;
    Strings m_titles;
};

// Made-up text: a lexicon of kanji compounds and katakana words drawn from the
// seed, joined by particles into sentences; common words far more often than
// rare ones.
class LexiconSource : public TextSource
{
public:
    explicit LexiconSource(std::uint64_t seed) : m_random(seed ^ 0x1E71C0AULL)
    {
        Cp932Encoder encoder;
        const std::vector<std::string> kanji = levelOneKanji(encoder);
        static constexpr std::string_view Katakana =
            "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロ"
            "ワン"
            "ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポ";
        std::vector<std::string> kana;
        for (std::size_t at = 0; at < Katakana.size(); at += 3)
            kana.push_back(encoder.encode(Katakana.substr(at, 3)));
        for (std::uint32_t i = 0; i < LexiconWords; ++i) {
            std::string word;
            if (m_random.chance(700)) {
                const std::uint32_t length = m_random.between(2, 3);
                for (std::uint32_t c = 0; c < length; ++c)
                    word += kanji[m_random.below(static_cast<std::uint32_t>(kanji.size()))];
            } else {
                const std::uint32_t length = m_random.between(3, 6);
                for (std::uint32_t c = 0; c < length; ++c)
                    word += kana[m_random.below(static_cast<std::uint32_t>(kana.size()))];
            }
            m_words.push_back(std::move(word));
        }
        static constexpr std::string_view Particles[] = {"は", "が", "を",   "に",   "で",  "と",
                                                         "の", "も", "から", "まで", "より"};
        for (auto particle : Particles)
            m_particles.push_back(encoder.encode(particle));
        static constexpr std::string_view Tails[] = {
            "です。", "ます。", "でした。", "だ。", "かな？", "ですね。", "！", "でしょう。"};
        for (auto tail : Tails)
            m_tails.push_back(encoder.encode(tail));
        for (std::uint32_t i = 0; i < 2000; ++i) {
            std::string title;
            appendSentence(m_random, title, 2, 4);
            m_titles.push_back(std::move(title));
        }
    }

    const std::string& title(Random& random) override
    {
        return m_titles[random.skewed(static_cast<std::uint32_t>(m_titles.size()))];
    }

    void appendBody(Random& random, std::uint32_t lines, std::string& out) override
    {
        for (std::uint32_t i = 0; i < lines; ++i) {
            const std::uint32_t sentences = random.between(1, 3);
            for (std::uint32_t s = 0; s < sentences; ++s)
                appendSentence(random, out, 3, 12);
            appendLineEnd(out);
        }
    }

private:
    // Every kanji of the first level of JIS X 0208 (0x889F to 0x9872 in code
    // page 932), found by encoding the CJK block.
    static std::vector<std::string> levelOneKanji(Cp932Encoder& encoder)
    {
        std::vector<std::string> kanji;
        for (char32_t c = 0x4E00; c < 0x9FA0; ++c) {
            const char utf8[] = {static_cast<char>(0xE0 | (c >> 12)),
                                 static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                                 static_cast<char>(0x80 | (c & 0x3F))};
            try {
                std::string bytes = encoder.encode(std::string_view(utf8, 3));
                const unsigned code = bytes.size() == 2
                                          ? static_cast<unsigned char>(bytes[0]) << 8 |
                                                static_cast<unsigned char>(bytes[1])
                                          : 0;
                if (code >= 0x889F && code <= 0x9872)
                    kanji.push_back(std::move(bytes));
            } catch (const std::runtime_error&) {
                // Not in the code page.
            }
        }
        return kanji;
    }

    void appendSentence(Random& random, std::string& out, std::uint32_t fewest, std::uint32_t most)
    {
        const std::uint32_t words = random.between(fewest, most);
        for (std::uint32_t w = 0; w < words; ++w) {
            out += m_words[random.skewed(LexiconWords)];
            if (w + 1 < words)
                out += m_particles[random.below(static_cast<std::uint32_t>(m_particles.size()))];
        }
        out += m_tails[random.below(static_cast<std::uint32_t>(m_tails.size()))];
    }

    Random m_random;
    Strings m_words, m_particles, m_tails, m_titles;
};

struct Poster
{
    std::string name;
    std::string mail;
};

struct Labels
{
    std::string number, title, homePage, mail, poster, date, replyTo;
    std::array<std::string, 7> weekdays;
};

Labels encodeLabels(Cp932Encoder& encoder)
{
    const auto label = [&](std::string_view name) { return "||" + encoder.encode(name) + "||"; };
    Labels labels{label("番号"),   label("題名"),   label("ホームページ"), label("メール"),
                  label("投稿者"), label("投稿日"), label("レス元"),       {}};
    static constexpr std::string_view Weekdays[] = {"（日）", "（月）", "（火）", "（水）",
                                                    "（木）", "（金）", "（土）"};
    for (std::size_t i = 0; i < 7; ++i)
        labels.weekdays[i] = encoder.encode(Weekdays[i]);
    return labels;
}

std::vector<Poster> makePosters(Cp932Encoder& encoder, Random& random)
{
    static constexpr std::string_view Hiragana =
        "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわ";
    std::vector<Poster> posters;
    for (std::uint32_t i = 0; i < PosterCount; ++i) {
        std::string name;
        const std::uint32_t length = random.between(2, 4);
        for (std::uint32_t c = 0; c < length; ++c)
            name += Hiragana.substr(
                3 * random.below(static_cast<std::uint32_t>(Hiragana.size() / 3)), 3);
        if (random.chance(300))
            name += std::to_string(random.between(1, 99));
        Poster poster{encoder.encode(name), {}};
        if (random.chance(400))
            poster.mail = "user" + std::to_string(i) + "@example.jp";
        posters.push_back(std::move(poster));
    }
    return posters;
}

struct Entry
{
    std::int32_t number = 0;
    std::uint32_t depth = 0;
    std::uint32_t title = 0; // index of the thread's title
};

class CategoryWriter
{
public:
    CategoryWriter(const Labels& labels, const std::vector<Poster>& posters, TextSource& text,
                   const CorpusArchiveOptions& options, std::uint32_t category,
                   std::uint64_t messages)
        : m_labels(labels), m_posters(posters), m_text(text), m_options(options),
          m_random(options.seed * 0x9E3779B97F4A7C15ull + category + 7),
          m_minute(FirstDay * 1440 + category * 131),
          m_averageGap(
              std::max<std::int64_t>(1, SpanMinutes / std::max<std::uint64_t>(1, messages)))
    {}

    std::uint32_t deepestThread() const { return m_deepest; }

    void writeMessage(std::string& out)
    {
        std::int32_t parent = 0;
        const Entry entry = nextEntry(parent);
        const Poster& poster = m_posters[m_random.skewed(PosterCount)];
        out += m_labels.number;
        out.push_back('#');
        appendNumber(out, entry.number);
        appendLineEnd(out);
        out += m_labels.title;
        if (entry.depth > 0)
            out += "Re: ";
        out += m_titles[entry.title];
        appendLineEnd(out);
        out += m_labels.homePage;
        appendLineEnd(out);
        out += m_labels.mail;
        out += poster.mail;
        appendLineEnd(out);
        out += m_labels.poster;
        out += poster.name;
        appendLineEnd(out);
        out += m_labels.date;
        m_minute += m_random.between(1, static_cast<std::uint32_t>(2 * m_averageGap - 1));
        appendDate(out, m_minute, m_labels.weekdays);
        appendLineEnd(out);
        out += m_labels.replyTo;
        if (parent != 0) {
            out.push_back('#');
            appendNumber(out, parent);
        }
        appendLineEnd(out);
        m_text.appendBody(m_random, bodyLines(), out);
        out += Separator;
        appendLineEnd(out);
    }

private:
    // Between the fewest and the most lines, short bodies far more often.
    std::uint32_t bodyLines()
    {
        const std::uint32_t span = m_options.maxLines - m_options.minLines + 1;
        return m_options.minLines + (m_random.chance(800) ? m_random.below(std::max(1u, span / 4))
                                                          : m_random.below(span));
    }

    Entry nextEntry(std::int32_t& parent)
    {
        Entry entry;
        entry.number = ++m_lastNumber;
        const auto known = std::min<std::uint32_t>(m_lastNumber - 1, RecentMessages);
        bool startsThread = known == 0 || m_random.chance(ThreadStartPerMille);
        if (!startsThread) {
            const Entry& answered =
                m_recent[(m_lastNumber - 2 - m_random.below(known)) % RecentMessages];
            if (answered.depth >= MaxThreadDepth) {
                startsThread = true;
            } else {
                parent = answered.number;
                entry.depth = answered.depth + 1;
                entry.title = answered.title;
            }
        }
        if (startsThread) {
            entry.title = static_cast<std::uint32_t>(m_threads % TitlesKept);
            if (m_titles.size() < TitlesKept)
                m_titles.push_back(m_text.title(m_random));
            else
                m_titles[entry.title] = m_text.title(m_random);
            ++m_threads;
        }
        m_deepest = std::max(m_deepest, entry.depth);
        m_recent[(m_lastNumber - 1) % RecentMessages] = entry;
        return entry;
    }

    // Titles of the threads a reply may still answer; a ring larger than the
    // replies' reach, so a live thread's title is never overwritten.
    static constexpr std::size_t TitlesKept = 4 * RecentMessages;

    const Labels& m_labels;
    const std::vector<Poster>& m_posters;
    TextSource& m_text;
    const CorpusArchiveOptions& m_options;
    Random m_random;
    std::int64_t m_minute;
    std::int64_t m_averageGap;
    std::int32_t m_lastNumber = 0;
    std::uint32_t m_deepest = 0;
    std::uint64_t m_threads = 0;
    std::vector<std::string> m_titles;
    std::array<Entry, RecentMessages> m_recent{};
};

} // namespace

ArchiveSummary writeCorpusArchive(const CorpusArchiveOptions& options)
{
    if (options.messagesPerFile == 0)
        throw std::invalid_argument("messages per file must be above 0");
    if (options.minLines == 0 || options.maxLines < options.minLines)
        throw std::invalid_argument("lines must be 1 or more, the fewest first");
    std::unique_ptr<TextSource> text;
    std::span<const std::string_view> categories;
    if (options.corpus.empty()) {
        text = std::make_unique<LexiconSource>(options.seed);
        categories = LexiconCategories;
    } else {
        text = std::make_unique<CorpusSource>(options.corpus);
        categories = CorpusCategories;
    }
    Cp932Encoder encoder;
    const Labels labels = encodeLabels(encoder);
    Random random(options.seed ^ 0x9057E25ull);
    const std::vector<Poster> posters = makePosters(encoder, random);
    std::filesystem::create_directories(options.directory);

    ArchiveSummary summary;
    const auto count = static_cast<std::uint32_t>(categories.size());
    const auto shares = shareMessages(options.messages, count);
    std::string buffer;
    for (std::uint32_t category = 0; category < count; ++category) {
        CategoryWriter writer(labels, posters, *text, options, category, shares[category]);
        std::uint64_t left = shares[category];
        for (std::uint32_t fileNumber = 1; left > 0; ++fileNumber) {
            const std::uint64_t inFile = std::min<std::uint64_t>(left, options.messagesPerFile);
            buffer.clear();
            for (std::uint64_t i = 0; i < inFile; ++i)
                writer.writeMessage(buffer);
            writeFile(options.directory / pastLogFileName(categories[category], fileNumber),
                      buffer);
            left -= inFile;
            ++summary.files;
            summary.messages += inFile;
            summary.bytes += buffer.size();
        }
        summary.deepestThread = std::max(summary.deepestThread, writer.deepestThread());
    }
    return summary;
}

} // namespace hmr::bench
