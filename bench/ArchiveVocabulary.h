#pragma once

#include <span>
#include <string_view>

namespace hmr::bench {

// The words and phrases generated messages are made of, as UTF-8. A "{}" in a
// template stands for a topic of the message's category.
struct Category
{
    std::string_view name;                    // also the file name prefix
    std::span<const std::string_view> topics; // what its messages talk about
};

struct ArchiveVocabulary
{
    static std::span<const Category> categories();

    static std::span<const std::string_view> threadTitles();   // with "{}"
    static std::span<const std::string_view> replyTitles();    // a reply's own title
    static std::span<const std::string_view> greetings();      // a body's first words
    static std::span<const std::string_view> topicSentences(); // with "{}"
    static std::span<const std::string_view> sentences();      // standing alone
    static std::span<const std::string_view> replySentences(); // only in replies
    static std::span<const std::string_view> tails();          // marks ending a sentence
    static std::span<const std::string_view> asciiLines();     // machine details, URLs, emoticons
    static std::span<const std::string_view> closings();       // a body's last line
    // Sentences of the archive's common words, one list a word, each word in
    // every sentence of its list; each list gives a line to about a tenth
    // of the messages.
    static std::span<const std::span<const std::string_view>> commonWordSentences();
    static std::span<const std::string_view> names();
    static std::span<const std::string_view> nameSuffixes();
    static std::span<const std::string_view> mailNames();
    static std::span<const std::string_view> mailDomains();
    static std::span<const std::string_view> homePages(); // with "{}" for the user part
};

} // namespace hmr::bench
