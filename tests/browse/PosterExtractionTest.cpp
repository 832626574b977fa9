#include "BrowseFixture.h"
#include "browse/ExtractionCondition.h"
#include "browse/ExtractionList.h"
#include "forms/ExtractionStatement.h"
#include "store/TrigramIndex.h"
#include "support/Text.h"

#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::u8;

namespace {

// Messages of a few posters whose names differ in width and case, or hold
// pattern characters, each read in one pass, in parts and through the
// phrase index.
class PosterExtraction : public test::BrowseStore
{
protected:
    void SetUp() override
    {
        BrowseStore::SetUp();
        const struct
        {
            const char* user; // nullptr: Null
            const char* title;
            const char* content;
        } rows[] = {
            {"ＡＢＣ", "pc の話", "携帯電話の話"},
            {"abc", "犬", "携帯電話なし"},
            {"ABC", "PC", "猫"},
            {"abcd", "pc", "携帯電話"},
            {"xabc", "pc", "携帯電話"},
            {"abc ", "pc", "携帯電話"},
            {nullptr, "pc", "携帯電話"},
            {"", "pc", "携帯電話"},
            {"a*c", "t", "c"},
            {"Ａ＊Ｃ", "t", "c"},
            {"aXc", "t", "c"},
            {"a?c", "t", "c"},
            {"[a]", "t", "c"},
            {"a", "t", "c"},
            {"#1", "t", "c"},
            {"11", "t", "c"},
        };
        // Numbers in the reverse of the rows' order, so that the list's
        // order (by LNO) is not the order of insertion; two categories.
        int number = int(std::size(rows));
        for (const auto& row : rows) {
            Statement& insert = db().cached("INSERT INTO LOG (CAT, LNO, RES, TITLE, USER, "
                                            "CONTENT) VALUES (?1, ?2, 0, ?3, ?4, ?5)");
            insert.bind(1, number % 2 ? QStringLiteral("odd") : QStringLiteral("even"))
                .bind(2, number)
                .bind(3, u8(row.title))
                .bind(5, u8(row.content));
            if (row.user)
                insert.bind(4, u8(row.user));
            else
                insert.bindNull(4);
            insert.run();
            --number;
        }
    }

    // The numbers of the rows found, in the list's order, the same in
    // every way of reading.
    QList<qint32> numbers(const char* poster, const char* condition = "",
                          ExtractionField field = ExtractionField::Title)
    {
        const QString statement = BuildPosterStatement(u8(poster), u8(condition), field);
        ExtractionScanOptions onePass;
        onePass.minimumRows = std::numeric_limits<qint64>::max();
        ExtractionScanOptions parts;
        parts.scan = {3, 2};
        parts.minimumRows = 0;
        parts.lookupCost = 0; // the index's candidates always read
        QList<qint32> found[2];
        for (const int way : {0, 1}) {
            const ExtractionResult result = RunExtraction(db(), statement, way ? parts : onePass);
            EXPECT_FALSE(result.error) << poster;
            for (std::size_t row = 0; row < result.rows.size(); ++row)
                found[way] << result.rows.number(row);
        }
        EXPECT_EQ(found[1], found[0]) << poster << " " << condition;
        return found[0];
    }
};

TEST_F(PosterExtraction, FindsTheNameInEveryWidthAndCaseAndNothingElse)
{
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "not indexed");
        if (indexed) {
            while (!IndexMoreMessages(db(), 1000).complete()) {
            }
        }
        // ＡＢＣ, abc and ABC; not abcd, xabc, "abc " nor the messages
        // without a poster. In number order.
        EXPECT_EQ(numbers("abc"), (QList<qint32>{14, 15, 16}));
        EXPECT_EQ(numbers("ＡＢＣ"), (QList<qint32>{14, 15, 16}));
        // Pattern characters in a name are the characters themselves (a
        // full-width ＊ folds to *).
        EXPECT_EQ(numbers("a*c"), (QList<qint32>{7, 8}));
        EXPECT_EQ(numbers("a?c"), (QList<qint32>{5}));
        EXPECT_EQ(numbers("[a]"), (QList<qint32>{4}));
        EXPECT_EQ(numbers("#1"), (QList<qint32>{2}));
        EXPECT_EQ(numbers("nobody"), QList<qint32>{});
        // A condition must hold as well, on either field.
        EXPECT_EQ(numbers("abc", "pc"), (QList<qint32>{14, 16}));
        EXPECT_EQ(numbers("abc", "携帯電話", ExtractionField::Content), (QList<qint32>{15, 16}));
        // The others' messages titled t stay out: the OR is the condition's.
        EXPECT_EQ(numbers("abc", "犬 OR t"), (QList<qint32>{15}));
        EXPECT_EQ(numbers("abc", "nothing"), QList<qint32>{});
    }

    // The poster's name is not a phrase of the list: nothing is marked
    // unless a condition is combined.
    EXPECT_TRUE(StatementPhrases(BuildPosterStatement(u8("abc"))).isEmpty());
    const ConditionPhrases phrases =
        StatementPhrases(BuildPosterStatement(u8("abc"), u8("pc"), ExtractionField::Content));
    EXPECT_EQ(phrases.content, QStringList{u8("pc")});
    EXPECT_TRUE(phrases.title.isEmpty());
}

} // namespace
