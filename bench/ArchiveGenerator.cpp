#include "ArchiveGenerator.h"

#include "ArchiveVocabulary.h"
#include "Cp932Encoder.h"
#include "PastLogText.h"
#include "Random.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace hmr::bench {
namespace {

using Strings = std::vector<std::string>;

// A template split at its "{}", both halves encoded.
struct Template
{
    std::string before;
    std::string after;
};
using Templates = std::vector<Template>;

struct Poster
{
    std::string name;
    std::string mail;
    std::string homePage;
};

// One earlier message a reply may answer.
struct ThreadEntry
{
    std::int32_t number = 0;
    // Zero for a message that starts a thread, otherwise the parent's depth plus one.
    std::uint32_t depth = 0;
    // Replies copy both indices from their parent, so a title can be repeated even after the
    // thread's first message has left the ring of recent ones.
    std::uint16_t titleTemplate = 0; // of the thread's first message
    std::uint16_t titleTopic = 0;
};

constexpr std::uint32_t RecentMessages = 64; // candidates for a reply's parent
constexpr std::uint32_t MaxThreadDepth = 40;
constexpr std::uint32_t PosterCount = 240;
constexpr std::uint32_t CommonWordPerMille = 100;
constexpr std::int64_t SpanMinutes = 5 * 365 * 24 * 60; // a category's messages span five years

// The vocabulary in code page 932, encoded once so that writing a message is
// only copying bytes.
struct EncodedVocabulary
{
    // Labels with their surrounding "||" already in place.
    std::string number, title, homePage, mail, poster, date, replyTo, note;
    std::array<std::string, 7> weekdays; // Sunday first
    std::string reply;                   // the "Re: " in front of a reply's title
    std::string quote;                   // a quoted line's mark
    std::string indent;                  // an ideographic space
    // Indexed like ArchiveVocabulary::categories(), since CategoryWriter looks its list up by
    // category number.
    std::vector<Strings> topics;         // per category
    Templates threadTitles, topicSentences;
    Strings replyTitles, greetings, sentences, replySentences, tails, asciiLines, closings;
    std::vector<Strings> commonWordSentences; // one list a common word
    Strings pipeLines; // body lines with "||" once or three times, which a reader drops
    Strings notes;     // values of a label the reader does not know
    std::vector<Poster> posters;
};

std::string label(Cp932Encoder& encoder, std::string_view name)
{
    return "||" + encoder.encode(name) + "||";
}

// Keeps order and duplicates, so an entry listed twice has two chances in pick.
Strings encodeAll(Cp932Encoder& encoder, std::span<const std::string_view> texts)
{
    Strings result;
    result.reserve(texts.size());
    for (auto text : texts)
        result.push_back(encoder.encode(text));
    return result;
}

Templates encodeTemplates(Cp932Encoder& encoder, std::span<const std::string_view> texts)
{
    Templates result;
    for (auto text : texts) {
        const auto slot = text.find("{}");
        if (slot == std::string_view::npos)
            throw std::logic_error("template without a slot: " + std::string(text));
        // The slot is two characters wide, hence slot + 2. "最近{}に" becomes "最近" and "に"; a second
        // "{}" would stay in the latter half as plain text.
        result.push_back(
            {encoder.encode(text.substr(0, slot)), encoder.encode(text.substr(slot + 2))});
    }
    return result;
}

// Needs a non-empty list. The result refers into the list and lives only as long as its elements
// do.
template <typename List> const auto& pick(Random& random, const List& list)
{
    return list[random.below(static_cast<std::uint32_t>(list.size()))];
}

// Names rotate while suffixes are drawn, so with 40 names each one serves six of the 240 posters.
// Two posters may end up with the same full name.
std::vector<Poster> makePosters(Cp932Encoder& encoder, Random& random)
{
    const auto names = encodeAll(encoder, ArchiveVocabulary::names());
    const auto suffixes = encodeAll(encoder, ArchiveVocabulary::nameSuffixes());
    const auto mailNames = ArchiveVocabulary::mailNames();
    const auto domains = ArchiveVocabulary::mailDomains();
    const auto homePages = ArchiveVocabulary::homePages();
    std::vector<Poster> posters;
    for (std::uint32_t i = 0; i < PosterCount; ++i) {
        Poster poster;
        poster.name = names[i % names.size()] + pick(random, suffixes);
        // One user name serves both mail and home page, so a poster's two addresses agree. These
        // parts skip the encoder because they are plain ASCII, which code page 932 leaves
        // unchanged.
        std::string user(pick(random, mailNames));
        if (random.chance(500))
            user += std::to_string(random.between(1, 999));
        if (random.chance(450))
            poster.mail = user + std::string(pick(random, domains));
        if (random.chance(200)) {
            const std::string_view page = pick(random, homePages);
            // Relies on each home page template holding a "{}".
            const auto slot = page.find("{}");
            poster.homePage =
                std::string(page.substr(0, slot)) + user + std::string(page.substr(slot + 2));
        }
        posters.push_back(std::move(poster));
    }
    return posters;
}

EncodedVocabulary encodeVocabulary(std::uint64_t seed)
{
    Cp932Encoder encoder;
    EncodedVocabulary v;
    v.number = label(encoder, "番号");
    v.title = label(encoder, "題名");
    v.homePage = label(encoder, "ホームページ");
    v.mail = label(encoder, "メール");
    v.poster = label(encoder, "投稿者");
    v.date = label(encoder, "投稿日");
    v.replyTo = label(encoder, "レス元");
    v.note = label(encoder, "備考");
    static constexpr std::string_view Weekdays[] = {"（日）", "（月）", "（火）", "（水）",
                                                    "（木）", "（金）", "（土）"};
    for (std::size_t i = 0; i < 7; ++i)
        v.weekdays[i] = encoder.encode(Weekdays[i]);
    v.reply = "Re: ";
    v.quote = encoder.encode("＞");
    v.indent = encoder.encode("　");
    // Pushed in category order, which keeps the index in topics equal to the category number.
    for (const auto& category : ArchiveVocabulary::categories())
        v.topics.push_back(encodeAll(encoder, category.topics));
    v.threadTitles = encodeTemplates(encoder, ArchiveVocabulary::threadTitles());
    v.topicSentences = encodeTemplates(encoder, ArchiveVocabulary::topicSentences());
    v.replyTitles = encodeAll(encoder, ArchiveVocabulary::replyTitles());
    v.greetings = encodeAll(encoder, ArchiveVocabulary::greetings());
    v.sentences = encodeAll(encoder, ArchiveVocabulary::sentences());
    v.replySentences = encodeAll(encoder, ArchiveVocabulary::replySentences());
    v.tails = encodeAll(encoder, ArchiveVocabulary::tails());
    v.asciiLines = encodeAll(encoder, ArchiveVocabulary::asciiLines());
    v.closings = encodeAll(encoder, ArchiveVocabulary::closings());
    for (const auto sentences : ArchiveVocabulary::commonWordSentences())
        v.commonWordSentences.push_back(encodeAll(encoder, sentences));
    static constexpr std::string_view PipeLines[] = {"パイプ記号||はこう書きます", "||←これ何？",
                                                     "||  ||  ||  ||", "A||B||C||D", "ｺｺ||ｿｺ"};
    v.pipeLines = encodeAll(encoder, PipeLines);
    static constexpr std::string_view Notes[] = {"", "転載", "携帯から", "sage"};
    v.notes = encodeAll(encoder, Notes);
    // Posters get a random stream of their own, so they depend on the seed but not on how many
    // messages or categories are asked for.
    Random random(seed ^ 0x5EED0F0057E45ull);
    v.posters = makePosters(encoder, random);
    return v;
}

class CategoryWriter
{
public:
    // The category number is mixed into the seed, so categories draw from different streams. With
    // 1000 messages the average gap is 2628000 / 1000 = 2628 minutes. The inner max prevents a
    // division by zero, the outer one a gap of zero when there are more messages than minutes.
    CategoryWriter(const EncodedVocabulary& vocabulary, std::uint32_t category,
                   std::uint64_t messages, std::uint64_t seed)
        : m_v(vocabulary), m_topics(vocabulary.topics[category]),
          m_random(seed * 0x100000001B3ull + category + 1),
          m_minute(FirstDay * 1440 + category * 97),
          m_averageGap(
              std::max<std::int64_t>(1, SpanMinutes / std::max<std::uint64_t>(1, messages)))
    {}

    std::uint32_t deepestThread() const { return m_deepest; }

    void writeMessage(std::string& out)
    {
        // Must come first: it also sets m_parent, which the reply label further down prints.
        const ThreadEntry entry = nextEntry();
        const Poster& poster = m_v.posters[m_random.skewed(PosterCount)];
        const bool isReply = entry.depth > 0;

        out += m_v.number;
        out.push_back('#');
        appendNumber(out, entry.number);
        appendLineEnd(out);

        out += m_v.title;
        // About 15 percent of replies get a title of their own. The entry keeps the thread's title
        // indices regardless, so later replies return to that title, with a single "Re: " at any
        // depth.
        if (isReply && m_random.chance(150)) {
            out += m_v.reply;
            out += pick(m_random, m_v.replyTitles);
        } else {
            if (isReply)
                out += m_v.reply;
            const Template& title = m_v.threadTitles[entry.titleTemplate];
            out += title.before;
            out += m_topics[entry.titleTopic];
            out += title.after;
        }
        appendLineEnd(out);

        // This label and the next are written even when the poster has no value for them.
        out += m_v.homePage;
        out += poster.homePage;
        appendLineEnd(out);
        out += m_v.mail;
        out += poster.mail;
        appendLineEnd(out);
        out += m_v.poster;
        out += poster.name;
        appendLineEnd(out);
        out += m_v.date;
        appendDate(out);
        appendLineEnd(out);
        // A thread's first message leaves the value empty after the label.
        out += m_v.replyTo;
        if (isReply) {
            out.push_back('#');
            appendNumber(out, m_parent);
        }
        appendLineEnd(out);
        if (m_random.chance(3)) {
            out += m_v.note;
            out += pick(m_random, m_v.notes);
            appendLineEnd(out);
        }

        writeBody(out, isReply);

        if (m_random.chance(2))
            out.append("  ", 2); // a separator with spaces around it still ends the block
        out += Separator;
        appendLineEnd(out);
    }

private:
    // Numbers the message, places it in a thread and remembers it as a
    // possible parent of later replies.
    ThreadEntry nextEntry()
    {
        ThreadEntry entry;
        entry.number = ++m_lastNumber;
        // Zero for the first message, then growing by one up to the size of the ring.
        const auto known = std::min<std::uint32_t>(m_lastNumber - 1, RecentMessages);
        bool startsThread = known == 0 || m_random.chance(300);
        if (!startsThread) {
            // Recent messages are answered most, so threads grow deep.
            const std::uint32_t back = m_random.skewed(known);
            // Message n sits in slot (n - 1) % 64. For message 100, back 0 gives slot 34, which
            // holds message 99, and back 63 gives slot 35, which holds message 36. That last slot
            // is the one message 100 will take, so the parent has to be read before the entry is
            // stored.
            const ThreadEntry& parent = m_recent[(m_lastNumber - 2 - back) % RecentMessages];
            if (parent.depth >= MaxThreadDepth) {
                startsThread = true;
            } else {
                m_parent = parent.number;
                entry.depth = parent.depth + 1;
                entry.titleTemplate = parent.titleTemplate;
                entry.titleTopic = parent.titleTopic;
            }
        }
        // Tested separately because the depth limit above can turn an intended reply into a new
        // thread.
        if (startsThread) {
            // Numbers begin at 1, so 0 can stand for no parent.
            m_parent = 0;
            entry.titleTemplate = static_cast<std::uint16_t>(
                m_random.below(static_cast<std::uint32_t>(m_v.threadTitles.size())));
            entry.titleTopic = static_cast<std::uint16_t>(
                m_random.below(static_cast<std::uint32_t>(m_topics.size())));
        }
        m_deepest = std::max(m_deepest, entry.depth);
        m_recent[(m_lastNumber - 1) % RecentMessages] = entry;
        return entry;
    }

    // The date a few minutes after the previous message's.
    void appendDate(std::string& out)
    {
        m_minute += m_random.between(1, static_cast<std::uint32_t>(2 * m_averageGap - 1));
        hmr::bench::appendDate(out, m_minute, m_v.weekdays);
    }

    // In a reply the shares are 45 topic, 15 reply and 40 general sentences out of 100; elsewhere
    // the general ones take 55. The topic is drawn afresh and need not match the thread's title.
    void appendSentence(std::string& out, bool isReply)
    {
        const std::uint32_t kind = m_random.below(100);
        if (kind < 45) {
            const Template& sentence = pick(m_random, m_v.topicSentences);
            out += sentence.before;
            out += pick(m_random, m_topics);
            out += sentence.after;
        } else if (isReply && kind < 60) {
            out += pick(m_random, m_v.replySentences);
        } else {
            out += pick(m_random, m_v.sentences);
        }
        out += pick(m_random, m_v.tails);
    }

    void writeBody(std::string& out, bool isReply)
    {
        // Most messages are short; a few run long.
        const std::uint32_t lines =
            m_random.chance(400) ? m_random.between(3, 8) : m_random.between(3, 15);
        // There are at least three lines, so the first and the last line are never the same one.
        for (std::uint32_t line = 0; line < lines; ++line) {
            if (line == 0) {
                if (isReply && m_random.chance(350)) {
                    out += m_v.quote;
                    // Passing false keeps reply phrases out of the quoted line.
                    appendSentence(out, false);
                } else {
                    out += pick(m_random, m_v.greetings);
                    if (m_random.chance(600))
                        appendSentence(out, isReply);
                }
            } else if (line + 1 == lines && m_random.chance(400)) {
                out += pick(m_random, m_v.closings);
            } else {
                // Out of 1000: 80 empty lines, 40 ASCII lines, 4 pipe lines, 16 indented lines and
                // 860 plain ones.
                const std::uint32_t kind = m_random.below(1000);
                if (kind < 80) {
                    // an empty line
                } else if (kind < 120) {
                    out += pick(m_random, m_v.asciiLines);
                } else if (kind < 124) {
                    out += pick(m_random, m_v.pipeLines);
                } else {
                    if (kind < 140)
                        out += m_v.indent;
                    appendSentence(out, isReply);
                    if (m_random.chance(150))
                        appendSentence(out, isReply);
                }
            }
            appendLineEnd(out);
        }
        // The common words, each in about a tenth of the messages or more: phrases
        // that name too many messages for the trigram index to help.
        for (const Strings& sentences : m_v.commonWordSentences) {
            // Drawn separately for each word, so one message can hold several. These lines follow
            // the closing and come on top of the line count.
            if (m_random.chance(CommonWordPerMille)) {
                out += pick(m_random, sentences);
                appendLineEnd(out);
            }
        }
    }

    const EncodedVocabulary& m_v;
    const Strings& m_topics;
    Random m_random;
    // Minutes since 1970-01-01 of the latest message written.
    std::int64_t m_minute;
    std::int64_t m_averageGap;
    std::uint32_t m_lastNumber = 0;
    // Set by nextEntry and valid for the message being written.
    std::int32_t m_parent = 0;
    std::uint32_t m_deepest = 0;
    std::array<ThreadEntry, RecentMessages> m_recent{};
};

} // namespace

std::uint32_t availableCategories()
{
    return static_cast<std::uint32_t>(ArchiveVocabulary::categories().size());
}

ArchiveSummary writeArchive(const ArchiveOptions& options)
{
    if (options.categories == 0 || options.categories > availableCategories())
        throw std::invalid_argument("categories must be between 1 and " +
                                    std::to_string(availableCategories()));
    if (options.messagesPerFile == 0)
        throw std::invalid_argument("messages per file must be above 0");
    const EncodedVocabulary vocabulary = encodeVocabulary(options.seed);
    std::filesystem::create_directories(options.directory);

    ArchiveSummary summary;
    const auto shares = shareMessages(options.messages, options.categories);
    std::string buffer;
    for (std::uint32_t category = 0; category < options.categories; ++category) {
        CategoryWriter writer(vocabulary, category, shares[category], options.seed);
        const std::string name(ArchiveVocabulary::categories()[category].name);
        std::uint64_t left = shares[category];
        for (std::uint32_t fileNumber = 1; left > 0; ++fileNumber) {
            const std::uint64_t count = std::min<std::uint64_t>(left, options.messagesPerFile);
            buffer.clear();
            buffer.reserve(count * 640);
            for (std::uint64_t i = 0; i < count; ++i)
                writer.writeMessage(buffer);
            writeFile(options.directory / pastLogFileName(name, fileNumber), buffer);
            left -= count;
            ++summary.files;
            summary.messages += count;
            summary.bytes += buffer.size();
        }
        summary.deepestThread = std::max(summary.deepestThread, writer.deepestThread());
    }
    return summary;
}

} // namespace hmr::bench
