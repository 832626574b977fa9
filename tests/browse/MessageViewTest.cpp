#include "browse/MessageView.h"

#include "BrowseFixture.h"
#include "browse/ExtractionCondition.h"
#include "browse/MessageRow.h"
#include "forms/ExtractionStatement.h"
#include "store/StoreError.h"
#include "support/Text.h"

using namespace hmr;
using hmr::test::u8;

namespace {

const char* const Rule =
    "--------------------------------------------------------------------------------";

class MessageView : public test::BrowseStore
{
protected:
    void addFull(const QString& category, int number, const char* date, const QString& content)
    {
        Statement insert = db().prepare(
            QStringLiteral("INSERT INTO LOG (CAT, LNO, TITLE, HP, MAIL, USER, DATE, RES, CONTENT,"
                           " FILE) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, ?8, 'f.txt')"));
        insert.bind(1, category).bind(2, number);
        insert.bind(3, u8("ご挨拶")).bind(4, u8("http://example.jp/"));
        insert.bind(5, u8("taro@example.jp")).bind(6, u8("山田"));
        insert.bind(7, u8(date)).bind(8, content).run();
    }
};

TEST_F(MessageView, TextOfAStoredMessage)
{
    // The body keeps every line end as stored.
    addFull(u8("it's"), 12, "2000-10-24 09:05:59", u8("こんにちは。\r\n二行目\n三行目\r\n"));
    const QString expected = u8("タイトル：ご挨拶\r\n"
                                "ホームページ：http://example.jp/\r\n"
                                "メールアドレス：taro@example.jp\r\n"
                                "投稿者：山田\r\n"
                                "投稿日：2000/10/24 09:05\r\n") +
                             u8(Rule) + u8("\r\n") + u8("こんにちは。\r\n二行目\n三行目\r\n");
    EXPECT_EQ(MessageText(db(), u8("it's"), 12).value(), expected);
}

TEST_F(MessageView, EmptyFieldsKeepTheirLabelLines)
{
    addMessage(u8("abc"), 1, 0, QString()); // every other field Null
    db().exec("UPDATE LOG SET DATE = '1899-12-30 00:00:00'");
    const QString expected = u8("タイトル：\r\nホームページ：\r\nメールアドレス：\r\n投稿者：\r\n"
                                "投稿日：1899/12/30 00:00\r\n") +
                             u8(Rule) + u8("\r\n");
    EXPECT_EQ(MessageText(db(), u8("abc"), 1).value(), expected);

    MessageRow row;
    row.title = u8("t");
    EXPECT_TRUE(ComposeMessageText(row).contains(u8("\r\n投稿日：\r\n-")));
}

TEST(MessageDate, StoredFormBecomesThePaneForm)
{
    // Text not in the stored form, such as 2000/10/24 or an empty string, comes back unchanged.
    const struct
    {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"2000-10-24 09:05:00", "2000/10/24 09:05"},
        {"2023-01-02 23:59:59", "2023/01/02 23:59"},
        {"1899-12-30 00:00:00", "1899/12/30 00:00"},
        {"", ""},
        {"2000/10/24", "2000/10/24"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageDateText(u8(c.stored)), u8(c.shown)) << c.stored;
}

TEST_F(MessageView, LookupIsExactOnCategoryAndNumber)
{
    addFull(u8("a@b"), 3, "2001-02-03 04:05:06", u8("body"));
    EXPECT_TRUE(MessageText(db(), u8("a@b"), 3).value().endsWith(u8("\r\nbody")));
    EXPECT_TRUE(MessageText(db(), u8("a@b"), 4).value().isEmpty());
    EXPECT_TRUE(MessageText(db(), u8("a"), 3).value().isEmpty());
    EXPECT_TRUE(MessageText(db(), u8("A@B"), 3).value().isEmpty());

    const auto row = ReadMessage(db(), u8("a@b"), 3).value();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->res, 0);
    EXPECT_EQ(row->file, u8("f.txt"));
    EXPECT_EQ(row->date, u8("2001-02-03 04:05:06"));
}

TEST_F(MessageView, StoreErrorsComeBack)
{
    db().exec("DROP TABLE LOG");
    const StoreResult<QString> text = MessageText(db(), u8("abc"), 1);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().number, EngineError::Error);
    EXPECT_FALSE(ReadMessage(db(), u8("abc"), 1));
}

} // namespace

namespace {

// The texts of the pane that the hits cover.
QStringList hitTexts(const MessageRow& row, const ConditionPhrases& phrases)
{
    // Hit positions count from the start of the composed text, labels included, so they must be
    // applied to text composed from the same row.
    const QString text = ComposeMessageText(row);
    QStringList texts;
    for (const PaneSpan& hit : MessageHits(row, phrases))
        texts.append(text.mid(hit.start, hit.length));
    return texts;
}

} // namespace

TEST(MessageHits, PhrasesComeFromTheStatementWithoutTheStarsAroundThem)
{
    const ConditionPhrases content = StatementPhrases(
        BuildExtractionStatement(u8("(foo OR b*r) and it's  two"), ExtractionField::Content));
    EXPECT_TRUE(content.title.isEmpty());
    // The double space in the last phrase and the star inside b*r survive; the brackets, OR and
    // the lower-case and only separate phrases.
    EXPECT_EQ(content.content, QStringList({u8("foo"), u8("b*r"), u8("it's  two")}));
    const ConditionPhrases title =
        StatementPhrases(BuildExtractionStatement(u8("*x*"), ExtractionField::Title));
    // Stars typed in the condition stay; the ones dropped are those the statement puts around a
    // phrase.
    EXPECT_EQ(title.title, QStringList({u8("*x*")}));
    EXPECT_TRUE(StatementPhrases(u8("SELECT * FROM LOG WHERE LNO = 1 ORDER BY LNO")).isEmpty());
}

TEST(MessageHits, TitleExtractionMarksTheTitleValueAndContentExtractionTheBody)
{
    MessageRow row;
    row.title = u8("新しいﾊﾟｿｺﾝ");
    row.user = u8("パソコン");
    row.content = u8("😀パソコンとＰＣ\r\npc-98\r\n");
    const auto phrases = [](const char* condition, ExtractionField field) {
        return StatementPhrases(BuildExtractionStatement(u8(condition), field));
    };
    const ConditionPhrases title = phrases("パソコン OR pc", ExtractionField::Title);
    // The user field holds the phrase too, but a title extraction marks nothing outside the title
    // value.
    EXPECT_EQ(hitTexts(row, title), QStringList{u8("ﾊﾟｿｺﾝ")});
    // Five units of label and three of title come before the hit, so it starts at 8. The
    // half-width form takes five units for a phrase of four, so the length must come from the
    // text, not the phrase.
    EXPECT_EQ(MessageHits(row, title).front().start, u8("タイトル：新しい").size());

    // The emoji before the hits is two units of UTF-16.
    const ConditionPhrases content = phrases("パソコン OR pc", ExtractionField::Content);
    EXPECT_EQ(hitTexts(row, content), QStringList({u8("パソコン"), u8("ＰＣ"), u8("pc")}));
    // Here ? takes one character and # one digit, so p?-## covers p, c, - and 98.
    EXPECT_EQ(hitTexts(row, phrases("p?-##", ExtractionField::Content)), QStringList{u8("pc-98")});
    EXPECT_TRUE(MessageHits(row, {}).empty());
}
