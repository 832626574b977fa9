/*
 * Checks the text keys that name the tree's nodes: the functions that build a key from a category
 * and a number, and those that read one back. A single @ ends the category and may be followed by
 * a message number; a further @ at the end marks a placeholder. An @ inside a category is written
 * twice. The tests share no state.
 */
#include "browse/NodeKey.h"

#include "support/Text.h"

#include <gtest/gtest.h>
#include <limits>

using namespace hmr;
using hmr::test::u8;

namespace {

TEST(NodeKey, KeysOfPlainCategoriesAreThoseOfTheTree)
{
    EXPECT_EQ(CategoryKey(u8("abc")), u8("abc"));
    EXPECT_EQ(MessageKey(u8("abc"), 12), u8("abc@12"));
    EXPECT_EQ(MessageKey(u8("abc"), -3), u8("abc@-3"));
    EXPECT_EQ(PlaceholderKey(u8("abc")), u8("abc@"));
    EXPECT_EQ(PlaceholderKey(MessageKey(u8("abc"), 12)), u8("abc@12@"));
    EXPECT_EQ(PlaceholderText(), u8("@"));
}

TEST(NodeKey, CategoryOfKeyCutsAtTheFirstSingleAt)
{
    // The @ signs are paired from the left. In "a@@@7" the first two stand for one @ of the
    // category and the third ends it, which gives "a@".
    const struct
    {
        const char* key;
        const char* category;
    } cases[] = {
        {"abc", "abc"},     {"abc@", "abc"},  {"abc@12", "abc"},  {"abc@12@", "abc"},
        {"a@@b", "a@b"},    {"a@@b@", "a@b"}, {"a@@b@12", "a@b"}, {"a@@b@12@", "a@b"},
        {"a@@", "a@"},      {"a@@@", "a@"},   {"a@@@7", "a@"},    {"@@x@1", "@x"},
        {"雑談@5", "雑談"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CategoryOfKey(u8(c.key)), u8(c.category)) << c.key;
}

// Every key the tree makes reads back as the node it was made for, whatever
// the category holds.
TEST(NodeKey, EveryKindOfKeyReadsBack)
{
    // "x@12" is a category that looks like a message key, so it reads back only if its @ is
    // doubled.
    const char* categories[] = {"abc", "a@b", "a@", "@", "@@x", "x@12", "雑談"};
    const qint32 numbers[] = {0, 12, -3, std::numeric_limits<qint32>::max(),
                              std::numeric_limits<qint32>::min()};
    for (const char* name : categories) {
        const QString category = u8(name);
        const QString categoryKey = CategoryKey(category);
        const struct
        {
            QString key;
            NodeKind kind;
            qint32 number;
        } keys[] = {
            {categoryKey, NodeKind::Category, 0},
            {PlaceholderKey(categoryKey), NodeKind::Placeholder, 0},
        };
        for (const auto& k : keys) {
            const auto node = ParseNodeKey(k.key);
            ASSERT_TRUE(node) << k.key.toStdString();
            EXPECT_EQ(node->kind, k.kind) << k.key.toStdString();
            EXPECT_EQ(node->category, category) << k.key.toStdString();
            EXPECT_EQ(node->number, k.number) << k.key.toStdString();
            EXPECT_EQ(CategoryOfKey(k.key), category) << k.key.toStdString();
        }
        for (const qint32 number : numbers) {
            // MessageKey takes the bare category and does the doubling itself, whereas
            // PlaceholderKey takes a finished key.
            const QString key = MessageKey(category, number);
            for (const auto& [text, kind] :
                 {std::pair{key, NodeKind::Message},
                  std::pair{PlaceholderKey(key), NodeKind::Placeholder}}) {
                const auto node = ParseNodeKey(text);
                ASSERT_TRUE(node) << text.toStdString();
                EXPECT_EQ(node->kind, kind) << text.toStdString();
                EXPECT_EQ(node->category, category) << text.toStdString();
                EXPECT_EQ(node->number, number) << text.toStdString();
                EXPECT_EQ(CategoryOfKey(text), category) << text.toStdString();
            }
        }
    }
}

TEST(NodeKey, TextsTheTreeNeverMakesAreNoKeys)
{
    // A number counts only in the spelling MessageKey gives it, so a leading zero, a plus sign or
    // -0 is refused. 2147483648 is one past the largest qint32.
    for (const char* key : {"", "@12", "@", "abc@012", "abc@+1", "abc@-0", "abc@ 1", "abc@1x",
                            "abc@12@3", "abc@12@@", "abc@2147483648", "abc@-2147483649"})
        EXPECT_FALSE(ParseNodeKey(u8(key))) << key;
}

} // namespace
