#include "store/TrigramPostings.h"

#include "store/TrigramMatch.h"

#include <QString>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <random>

using namespace hmr;

namespace {

struct List
{
    std::uint64_t key;
    std::vector<std::uint64_t> positions;
    unsigned grain = 0;
};

std::string encode(const std::vector<List>& lists)
{
    TrigramBlockWriter writer;
    writer.start(lists.front().key);
    for (const List& list : lists)
        writer.add(list.key, list.positions.data(), list.positions.size(), list.grain);
    return writer.take();
}

std::vector<List> decode(const std::string& bytes, std::uint64_t firstKey, bool* failed = nullptr)
{
    TrigramBlockReader reader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                              firstKey);
    std::vector<List> lists;
    while (reader.next()) {
        List list{reader.key(), {}, reader.grain()};
        if (!reader.positions(list.positions))
            break;
        EXPECT_EQ(list.positions.size(), reader.count());
        lists.push_back(std::move(list));
    }
    if (failed)
        *failed = reader.failed();
    return lists;
}

// Lists of every shape come back as they went in: one position, dense runs,
// gaps far beyond the Rice parameter (the escape), positions near the top
// of the 64-bit range, every grain.
TEST(TrigramPostings, ListsComeBackAsWritten)
{
    std::mt19937_64 random(7);
    std::vector<List> lists;
    std::uint64_t key = TrigramKey(U'あ', U'い', U'う');
    const auto add = [&](std::vector<std::uint64_t> positions, unsigned grain = 0) {
        lists.push_back({key, std::move(positions), grain});
        key += 1 + random() % 5000000;
    };
    add({0});
    add({123456789});
    add({0, 1, 2, 3, 4, 5, 6, 7});
    add({5, 1000000000, 1000000001, (std::uint64_t(1) << 63) + 17, ~std::uint64_t(0) - 1});
    std::vector<std::uint64_t> dense;
    for (std::uint64_t p = 3; p < 200000; p += 1 + random() % 3)
        dense.push_back(p);
    dense.push_back(90000000000); // one far gap after a dense run
    add(dense);
    std::vector<std::uint64_t> sparse;
    for (std::uint64_t p = random() % 1000; sparse.size() < 500; p += 1 + random() % 4000000)
        sparse.push_back(p);
    add(sparse, 15);
    add({7, 9}, 3);
    const std::string bytes = encode(lists);
    bool failed = true;
    const std::vector<List> back = decode(bytes, lists.front().key, &failed);
    EXPECT_FALSE(failed);
    ASSERT_EQ(back.size(), lists.size());
    for (std::size_t i = 0; i < lists.size(); ++i) {
        EXPECT_EQ(back[i].key, lists[i].key) << i;
        EXPECT_EQ(back[i].grain, lists[i].grain) << i;
        EXPECT_EQ(back[i].positions, lists[i].positions) << i;
    }
    // A dense list costs about two bits a position, not a byte.
    EXPECT_LT(encode({{1, dense}}).size(), dense.size() / 3);
}

// A damaged block, cut short anywhere or with bytes changed, ends the
// reading; nothing is read past its end (the sanitizers watch) and no
// count is believed that its bytes cannot hold.
TEST(TrigramPostings, DamagedBlocksEndTheReading)
{
    std::vector<std::uint64_t> positions;
    for (std::uint64_t p = 0; p < 3000; p += 7)
        positions.push_back(p);
    const std::vector<List> lists = {{100, positions}, {250, {4}}, {900, positions}};
    const std::string whole = encode(lists);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const std::string cut = whole.substr(0, size);
        bool failed = false;
        const std::vector<List> back = decode(cut, 100, &failed);
        EXPECT_LT(back.size(), lists.size()) << size;
    }
    std::mt19937 random(3);
    for (int round = 0; round < 2000; ++round) {
        std::string changed = whole;
        changed[random() % changed.size()] = char(random());
        decode(changed, 100);
    }
    // A count of millions in a block of a few bytes.
    const std::string lying = std::string("\x00", 1) + "\xff\xff\xff\x0f" + "\x00" + "\x01\x01";
    bool failed = false;
    for (const List& list : decode(lying, 1, &failed))
        EXPECT_LT(list.positions.size(), 100u);
}

// The query's phrases as the index's lists, AND before OR, parentheses,
// and a phrase that is no sequence of three standing for every message.
TEST(TrigramMatch, QueriesJoinTheListsOfTheirSequences)
{
    const std::map<std::uint64_t, std::vector<qint64>> lists = {
        {TrigramKey(U'a', U'b', U'c'), {1, 2, 3, 4}},
        {TrigramKey(U'x', U'y', U'z'), {3, 4, 5}},
        {TrigramKey(U'p', U'q', U'r'), {9}},
        {TrigramKey(U'"', U'b', U'c'), {7}},
    };
    const auto listOf = [&](std::uint64_t key) {
        const auto found = lists.find(key);
        return found == lists.end() ? std::vector<qint64>() : found->second;
    };
    const std::pair<const char*, std::optional<std::vector<qint64>>> cases[] = {
        {R"("abc")", std::vector<qint64>{1, 2, 3, 4}},
        {R"("abc" AND "xyz")", std::vector<qint64>{3, 4}},
        {R"("abc" AND "xyz" OR "pqr")", std::vector<qint64>{3, 4, 9}},
        {R"("pqr" OR "abc" AND "xyz")", std::vector<qint64>{3, 4, 9}},
        {R"(("pqr" OR "abc") AND "xyz")", std::vector<qint64>{3, 4}},
        {R"("""bc" OR "non")", std::vector<qint64>{7}},
        {R"("abc" AND "ab")", std::vector<qint64>{1, 2, 3, 4}}, // "ab" narrows nothing
        {R"("ab" OR "abc")", std::nullopt},                     // every message
        {R"("ab")", std::nullopt},
        {R"("abc" AND)", std::nullopt}, // not whole
        {R"(("abc")", std::nullopt},
        {R"("abc)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [query, expected] : cases)
        EXPECT_EQ(MatchTrigramQuery(QString::fromUtf8(query), listOf), expected) << query;
    EXPECT_FALSE(MatchTrigramQuery(
        QString(5000, u'(') + QStringLiteral("\"abc\"") + QString(5000, u')'), listOf));
}

// The most messages a query may name, from the sizes of its lists: an AND
// its fewer, an OR the sum of its sides; never fewer than it names.
TEST(TrigramMatch, BoundsCountTheListsOfTheirSequences)
{
    const std::map<std::uint64_t, qint64> counts = {
        {TrigramKey(U'a', U'b', U'c'), 4},
        {TrigramKey(U'x', U'y', U'z'), 3},
        {TrigramKey(U'p', U'q', U'r'), 1},
        {TrigramKey(U'b', U'i', U'g'), std::numeric_limits<qint64>::max()},
    };
    const auto countOf = [&](std::uint64_t key) {
        const auto found = counts.find(key);
        return found == counts.end() ? qint64(0) : found->second;
    };
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {R"("abc")", 4},
        {R"("abc" AND "xyz")", 3},
        {R"("abc" AND "xyz" OR "pqr")", 4},
        {R"(("pqr" OR "abc") AND "xyz")", 3},
        {R"("big" OR "abc")", std::numeric_limits<qint64>::max()}, // no overflow
        {R"("abc" AND "ab")", 4},
        {R"("ab" OR "abc")", std::nullopt},
        {R"("abc" AND)", std::nullopt},
    };
    for (const auto& [query, expected] : cases)
        EXPECT_EQ(TrigramQueryBound(QString::fromUtf8(query), countOf), expected) << query;
}

} // namespace
