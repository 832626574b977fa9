#include "browse/LogTree.h"

#include "BrowseFixture.h"
#include "browse/MessageView.h"
#include "store/StoreError.h"
#include "support/Text.h"

#include <QList>
#include <QStringList>

using namespace hmr;
using hmr::test::u8;

namespace {

QStringList keysOf(const std::vector<TreeNode>& nodes)
{
    QStringList keys;
    for (const TreeNode& node : nodes)
        keys.append(node.key);
    return keys;
}

class LogTree : public test::BrowseStore
{
protected:
    // Category abc: threads 1, 3 and 10 (inserted out of order), 2 answers 1,
    // 4 answers 2; 5 answers a missing 99, 6 answers itself, 7 and 8 answer
    // each other. Category abd holds a reply to its own 1.
    void addThreads()
    {
        addMessage(u8("abc"), 10, 0, u8("ten"));
        addMessage(u8("abc"), 4, 2, u8("re re"));
        addMessage(u8("abc"), 1, 0, u8("first"));
        addMessage(u8("abc"), 3, 0, QString());
        addMessage(u8("abc"), 2, 1, u8("re"));
        addMessage(u8("abc"), 5, 99, u8("orphan"));
        addMessage(u8("abc"), 6, 6, u8("self"));
        addMessage(u8("abc"), 7, 8, u8("loop a"));
        addMessage(u8("abc"), 8, 7, u8("loop b"));
        addMessage(u8("abd"), 1, 0, u8("other"));
        addMessage(u8("abd"), 2, 1, u8("other re"));
    }

    void setAlias(const QString& name, const QString& alias)
    {
        Statement insert =
            db().prepare(QStringLiteral("INSERT INTO CAT (NAME, ALIAS) VALUES (?1, ?2)"));
        insert.bind(1, name).bind(2, alias).run();
    }
};

TEST_F(LogTree, EmptyStoreHasNoCategories)
{
    EXPECT_TRUE(CategoryNodes(db()).value().empty());
    EXPECT_EQ(TreeLines(db(), QString()).value(), QStringList());
}

TEST_F(LogTree, CategoryLevelFollowsTheJapaneseOrderAndShowsAliases)
{
    // Binary order would give B a a@b いぬ アニメ.
    for (const char* name : {"いぬ", "B", "アニメ", "a@b", "a"}) {
        addMessage(u8(name), 1, 0, u8("t"));
        addMessage(u8(name), 2, 0, u8("t"));
    }
    setAlias(u8("a"), u8("エー"));

    const std::vector<TreeNode> nodes = CategoryNodes(db()).value();
    EXPECT_EQ(keysOf(nodes), (QStringList{u8("a"), u8("a@@b"), u8("B"), u8("アニメ"), u8("いぬ")}));
    ASSERT_EQ(nodes.size(), 5u);
    const TreeNode& a = nodes[0];
    EXPECT_EQ(a.text, u8("エー"));
    EXPECT_EQ(a.category, u8("a"));
    EXPECT_EQ(a.number, 0);
    EXPECT_EQ(a.image, u8("Cat"));
    EXPECT_TRUE(a.selectedImage.isEmpty());
    EXPECT_EQ(a.placeholderKey(), u8("a@"));
    EXPECT_EQ(nodes[1].text, u8("a@b"));
    EXPECT_EQ(nodes[1].category, u8("a@b"));
    EXPECT_EQ(nodes[1].placeholderKey(), u8("a@@b@"));
}

TEST_F(LogTree, ChildrenAreTheRowsAnsweringTheNodeInNumberOrder)
{
    addThreads();
    // Number 0 asks for the threads. Messages 5 to 8 have a RES other than 0 and are left out, and
    // 10 follows 3 because numbers are compared, not key texts.
    const NodeFill threads = ChildNodes(db(), u8("abc"), 0);
    ASSERT_FALSE(threads.error);
    EXPECT_EQ(keysOf(threads.nodes), (QStringList{u8("abc@1"), u8("abc@3"), u8("abc@10")}));
    ASSERT_EQ(threads.nodes.size(), 3u);
    const TreeNode& first = threads.nodes[0];
    EXPECT_EQ(first.text, u8("1-first"));
    EXPECT_EQ(first.category, u8("abc"));
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.image, u8("Log1"));
    EXPECT_EQ(first.selectedImage, u8("Log2"));
    EXPECT_EQ(first.placeholderKey(), u8("abc@1@"));
    EXPECT_EQ(threads.nodes[1].text, u8("3-")); // a Null title adds nothing

    // Only direct answers count, so 1 gives 2 but not 4. Category ab is a mere prefix of the
    // stored ones and must match nothing.
    const struct
    {
        const char* category;
        int number;
        QStringList keys;
    } cases[] = {
        {"abc", 1, {u8("abc@2")}},
        {"abc", 2, {u8("abc@4")}},
        {"abc", 4, {}},
        {"abd", 1, {u8("abd@2")}},
        {"ab", 0, {}},
    };
    for (const auto& c : cases) {
        const NodeFill fill = ChildNodes(db(), u8(c.category), c.number);
        EXPECT_FALSE(fill.error);
        EXPECT_EQ(keysOf(fill.nodes), c.keys) << c.category << " " << c.number;
    }
}

TEST_F(LogTree, CategoryHoldingAtBrowsesUnderItsOwnName)
{
    addMessage(u8("a"), 1, 0, u8("plain"));
    addMessage(u8("a@b"), 1, 0, u8("own"));
    addMessage(u8("a@b"), 2, 1, u8("own re"));

    EXPECT_EQ(TreeLines(db(), QString()).value(), (QStringList{u8("a\ta"), u8("a@@b\ta@b")}));
    EXPECT_EQ(TreeLines(db(), u8("a@@b")).value(), QStringList{u8("a@@b@1\t1-own")});
    EXPECT_EQ(TreeLines(db(), u8("a@@b@1")).value(), QStringList{u8("a@@b@2\t2-own re")});
    EXPECT_EQ(TreeLines(db(), u8("a")).value(), QStringList{u8("a@1\t1-plain")});

    // The node's key leads back to its own message.
    const NodeFill fill = ChildNodes(db(), CategoryOfKey(u8("a@@b")), 0);
    ASSERT_EQ(fill.nodes.size(), 1u);
    const TreeNode& node = fill.nodes[0];
    EXPECT_EQ(CategoryOfKey(node.key), u8("a@b"));
    EXPECT_TRUE(MessageText(db(), CategoryOfKey(node.key), node.number)
                    .value()
                    .startsWith(u8("タイトル：own\r\n")));
    EXPECT_EQ(AncestorChain(db(), CategoryOfKey(u8("a@@b@2")), 2), (QList<qint32>{2, 1}));
}

TEST_F(LogTree, AncestorChainClimbsToTheThreadAndStopsOnBrokenChains)
{
    addThreads();
    // The climb ends at RES 0, at a missing row or at a number already visited, so 7 gives 7, 8
    // and stops. A number without a row is still listed: 99 after 5, and 50 itself. Chain length
    // therefore does not show whether a message is in the tree, as 1 and 50 both give one entry.
    const struct
    {
        int number;
        QList<qint32> chain;
        bool inTree;
    } cases[] = {
        {4, {4, 2, 1}, true}, {1, {1}, true},     {5, {5, 99}, false},
        {6, {6}, false},      {7, {7, 8}, false}, {50, {50}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AncestorChain(db(), u8("abc"), c.number), c.chain) << c.number;
        EXPECT_EQ(MessageInTree(db(), u8("abc"), c.number), c.inTree) << c.number;
    }
    // The other category's numbers do not mix in.
    EXPECT_EQ(AncestorChain(db(), u8("abd"), 2), (QList<qint32>{2, 1}));
}

TEST_F(LogTree, TreeLinesListOnlyNodesTheTreeHolds)
{
    addThreads();
    EXPECT_EQ(TreeLines(db(), QString()).value(), (QStringList{u8("abc\tabc"), u8("abd\tabd")}));
    EXPECT_EQ(TreeLines(db(), u8("abc")).value(),
              (QStringList{u8("abc@1\t1-first"), u8("abc@3\t3-"), u8("abc@10\t10-ten")}));
    EXPECT_EQ(TreeLines(db(), u8("abc@2")).value(), QStringList{u8("abc@4\t4-re re")});
    EXPECT_EQ(TreeLines(db(), u8("abc@4")).value(), QStringList());
    // A node the tree never has: an unreachable message, a placeholder, a
    // missing category or message, a malformed key.
    for (const char* key : {"abc@5", "abc@7", "abc@", "abc@1@", "zzz", "abc@50", "abc@01"})
        EXPECT_EQ(TreeLines(db(), u8(key)).value(), std::nullopt) << key;
}

TEST_F(LogTree, AMessageNumberedZeroHasNoChildren)
{
    // z@0 is a thread; as a message its RES would name every thread of z,
    // itself included. y@0 answers a thread and is in the tree too.
    addMessage(u8("z"), 0, 0, u8("zero"));
    addMessage(u8("z"), 1, 0, u8("one"));
    addMessage(u8("z"), 2, 0, u8("two"));
    addMessage(u8("y"), 5, 0, u8("five"));
    addMessage(u8("y"), 0, 5, u8("zero re"));

    EXPECT_EQ(keysOf(NodeChildren(db(), u8("z")).nodes),
              (QStringList{u8("z@0"), u8("z@1"), u8("z@2")}));
    EXPECT_EQ(keysOf(NodeChildren(db(), u8("y@5")).nodes), QStringList{u8("y@0")});
    for (const char* key : {"z@0", "y@0", "z@0@", "z@", "z@00"}) {
        const NodeFill fill = NodeChildren(db(), u8(key));
        EXPECT_TRUE(fill.nodes.empty()) << key;
        EXPECT_FALSE(fill.error) << key;
    }
    EXPECT_EQ(TreeLines(db(), u8("z@0")).value(), QStringList());
    EXPECT_EQ(TreeLines(db(), u8("y@0")).value(), QStringList());
    EXPECT_EQ(TreeLines(db(), u8("y@5")).value(), QStringList{u8("y@0\t0-zero re")});
}

TEST_F(LogTree, ThreadRangesComeInNumberOrderWithoutReplies)
{
    addThreads();
    addMessage(u8("abc"), -5, 0, u8("minus"));
    const auto range = [&](std::optional<qint32> after, std::optional<qint32> through, int limit) {
        QStringList texts;
        EXPECT_TRUE(VisitThreads(
            db(), u8("abc"), after, through, limit, [&](qint32 number, std::string_view title) {
                texts << QString::number(number) + u'-' +
                             QString::fromUtf8(title.data(), qsizetype(title.size()));
            }));
        return texts;
    };
    EXPECT_EQ(range({}, {}, 0),
              (QStringList{u8("-5-minus"), u8("1-first"), u8("3-"), u8("10-ten")}));
    const struct
    {
        std::optional<qint32> after;
        std::optional<qint32> through;
        int limit;
        QStringList numbers;
    } cases[] = {
        {{}, {}, 2, {u8("-5"), u8("1")}},
        {1, {}, 0, {u8("3"), u8("10")}},
        {3, {}, 1, {u8("10")}},
        {-6, 3, 0, {u8("-5"), u8("1"), u8("3")}},
        {1, 9, 5, {u8("3")}},
        {10, {}, 0, {}},
    };
    for (const auto& c : cases) {
        QStringList numbers;
        for (const QString& text : range(c.after, c.through, c.limit))
            numbers << text.section(u'-', 0, 0, QString::SectionSkipEmpty)
                           .prepend(text.startsWith(u'-') ? u8("-") : QString());
        EXPECT_EQ(numbers, c.numbers) << c.after.value_or(0) << " " << c.limit;
    }

    // The first children the index gives, at most the limit.
    int count = 0;
    EXPECT_TRUE(VisitNodeChildren(
        db(), u8("abc"), [&](qint32, std::string_view) { ++count; }, {}, ChildOrder::Any, 2));
    EXPECT_EQ(count, 2);
}

TEST_F(LogTree, LargeFillReportsEveryHundredAndKeepsRowsReadBeforeAnError)
{
    for (int n = 1; n <= 250; ++n)
        addMessage(u8("big"), n, 0, u8("thread"));

    QList<int> marks;
    // The callback gets the running count at full hundreds, so the last 50 nodes pass without a
    // report.
    const NodeFill whole = ChildNodes(db(), u8("big"), 0, [&](int count) { marks.append(count); });
    EXPECT_FALSE(whole.error);
    EXPECT_EQ(whole.nodes.size(), 250u);
    EXPECT_EQ(marks, (QList<int>{100, 200}));

    // An interruption at the hundredth node makes the next read fail.
    const NodeFill cut = ChildNodes(db(), u8("big"), 0, [&](int) { db().interrupt(); });
    // The hundredth node is already in the fill when the callback interrupts, so exactly 100 nodes
    // are kept and the error comes back beside them.
    ASSERT_TRUE(cut.error);
    EXPECT_EQ(cut.error->number, EngineError::Interrupt);
    ASSERT_EQ(cut.nodes.size(), 100u);
    EXPECT_EQ(cut.nodes.back().key, u8("big@100"));

    // The statement is usable again afterwards.
    EXPECT_EQ(ChildNodes(db(), u8("big"), 0).nodes.size(), 250u);
}

TEST_F(LogTree, StoreErrorsReachTheCallerOfTheCategoryLevel)
{
    db().exec("DROP TABLE LOG");
    const StoreResult<std::vector<TreeNode>> nodes = CategoryNodes(db());
    ASSERT_FALSE(nodes);
    EXPECT_EQ(nodes.error().number, EngineError::Error);
    EXPECT_FALSE(TreeLines(db(), QString()));
    EXPECT_FALSE(TreeLines(db(), u8("abc")));
    EXPECT_TRUE(ChildNodes(db(), u8("abc"), 0).error);
    EXPECT_EQ(AncestorChain(db(), u8("abc"), 4), QList<qint32>{4});
}

} // namespace
