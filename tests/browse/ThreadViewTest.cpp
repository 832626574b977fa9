#include "browse/ThreadView.h"

#include "BrowseFixture.h"
#include "browse/ExtractionCondition.h"
#include "forms/ExtractionStatement.h"
#include "support/Text.h"

#include <QStringList>

using namespace hmr;
using hmr::test::u8;

namespace {

const QString Rule(80, u'-');

class ThreadView : public test::BrowseStore
{
protected:
    void add(const QString& category, int number, int res, const QString& content = {})
    {
        Statement& insert = db().cached(
            "INSERT INTO LOG (CAT, LNO, RES, TITLE, CONTENT) VALUES (?1, ?2, ?3, ?4, ?5)");
        insert.bind(1, category).bind(2, number).bind(3, res);
        insert.bind(4, u8("題") + QString::number(number)).bind(5, content).run();
    }

    // "number/depth" of each message of the thread that holds number.
    static QStringList order(const ThreadText& thread)
    {
        QStringList shown;
        for (const ThreadMessage& message : thread.messages)
            shown.append(QString::number(message.row.number) + u'/' +
                         QString::number(message.depth));
        return shown;
    }

    // The small thread of three levels below its first message, and a
    // loop: 8 and 9 answer each other, 10 answers 9.
    void addFixture()
    {
        add(u8("pc"), 1, 0, u8("質問です\r\n"));
        add(u8("pc"), 2, 1, u8("一行目\r\n二行目\r\n"));
        add(u8("pc"), 3, 2, u8("答え"));
        add(u8("pc"), 4, 1, u8("別の答え\r\n"));
        add(u8("pc"), 5, 3, u8("深い答え\r\n"));
        add(u8("pc"), 8, 9, u8("輪\r\n"));
        add(u8("pc"), 9, 8, u8("輪\r\n"));
        add(u8("pc"), 10, 9, u8("輪の外\r\n"));
    }
};

TEST_F(ThreadView, TheThreadComesInTheTreesOrderIndentedByDepth)
{
    addFixture();
    const QStringList expected{u8("1/0"), u8("2/1"), u8("3/2"), u8("5/3"), u8("4/1")};
    for (const int shown : {1, 3, 4, 5})
        EXPECT_EQ(order(ComposeThreadText(db(), u8("pc"), shown).value()), expected) << shown;

    const ThreadText thread = ComposeThreadText(db(), u8("pc"), 3).value();
    const QString& text = thread.text;
    // Message 2 at depth 1: every line indented by one level, its body's
    // lines too; message 3 (a body without a line end) is ended before the
    // blank line that separates it from 5.
    const QString second = u8("    タイトル：題2\r\n    ホームページ：\r\n    メールアドレス：\r\n"
                              "    投稿者：\r\n    投稿日：\r\n    ") +
                           Rule + u8("\r\n    一行目\r\n    二行目\r\n");
    const ThreadMessage& two = thread.messages[1];
    EXPECT_EQ(text.mid(two.start, two.end - two.start), second);
    EXPECT_EQ(text.mid(two.start, two.headerEnd - two.start),
              second.left(second.indexOf(u8("    一行目"))));
    EXPECT_TRUE(text.startsWith(u8("タイトル：題1\r\n")));
    EXPECT_TRUE(text.contains(u8("\r\n        答え\r\n\r\n            タイトル：題5\r\n")));
    EXPECT_TRUE(text.endsWith(u8("    別の答え\r\n")));
    // One blank line between messages, each message starting after it.
    for (std::size_t i = 1; i < thread.messages.size(); ++i) {
        const QString before = text.left(thread.messages[i].start);
        EXPECT_TRUE(before.endsWith(u8("\r\n\r\n")) && !before.endsWith(u8("\r\n\r\n\r\n")));
        EXPECT_EQ(thread.messageAt(thread.messages[i].start), int(i));
        EXPECT_EQ(thread.messageAt(thread.messages[i].start - 1), int(i) - 1);
    }
    EXPECT_EQ(thread.indexOf(5), 3);
    EXPECT_EQ(thread.indexOf(8), -1);

    // The loop: each message once, from the top of the chain shown.
    EXPECT_EQ(order(ComposeThreadText(db(), u8("pc"), 10).value()),
              (QStringList{u8("8/0"), u8("9/1"), u8("10/2")}));
    EXPECT_EQ(order(ComposeThreadText(db(), u8("pc"), 8).value()),
              (QStringList{u8("9/0"), u8("8/1"), u8("10/1")}));
}

TEST_F(ThreadView, AMissingMessageOrAGoneFirstMessageShowsNothing)
{
    addFixture();
    // 7 answers 6, which answers 5 of another category's numbering: gone.
    add(u8("a"), 6, 5, u8("迷子\r\n"));
    add(u8("a"), 7, 6, u8("迷子の返事\r\n"));
    for (const int shown : {6, 7, 99}) {
        const ThreadText thread = ComposeThreadText(db(), u8("a"), shown).value();
        EXPECT_TRUE(thread.empty()) << shown;
        EXPECT_TRUE(thread.text.isEmpty());
    }
    EXPECT_TRUE(ComposeThreadText(db(), u8("other"), 1).value().empty());
}

TEST_F(ThreadView, DeepLevelsStopIndentingAndShowTheirDepth)
{
    add(u8("d"), 1, 0);
    for (int number = 2; number <= 12; ++number)
        add(u8("d"), number, number - 1, u8("本文\r\n"));
    const ThreadText thread = ComposeThreadText(db(), u8("d"), 12).value();
    ASSERT_EQ(thread.messages.size(), 12u);
    const QString capped(ThreadIndentLevels * ThreadIndentWidth, u' ');
    const auto startOf = [&](int index) {
        const ThreadMessage& message = thread.messages[std::size_t(index)];
        return thread.text.mid(message.start, message.end - message.start);
    };
    EXPECT_TRUE(startOf(8).startsWith(capped + u8("タイトル：題9")));
    EXPECT_TRUE(startOf(9).startsWith(capped + u8("[9] タイトル：題10\r\n") + capped +
                                      u8("ホームページ：")));
    EXPECT_TRUE(startOf(11).startsWith(capped + u8("[11] タイトル：題12")));
    EXPECT_TRUE(startOf(11).endsWith(u8("\r\n") + capped + u8("本文\r\n")));
}

TEST_F(ThreadView, HitsAreFoundInEveryMessageWhereTheTextHoldsThem)
{
    addFixture();
    add(u8("d"), 1, 0, u8("答え"));
    for (int number = 2; number <= 11; ++number)
        add(u8("d"), number, number - 1, u8("前\r\n後の答え\r\n"));
    for (const char* category : {"pc", "d"}) {
        const ThreadText thread = ComposeThreadText(db(), u8(category), 1).value();
        const ConditionPhrases phrases =
            StatementPhrases(BuildExtractionStatement(u8("答え"), ExtractionField::Content));
        const std::vector<PaneSpan> hits = ThreadHits(thread, phrases);
        ASSERT_EQ(hits.size(), std::size_t(thread.text.count(u8("答え")))) << category;
        for (const PaneSpan& hit : hits)
            EXPECT_EQ(thread.text.mid(hit.start, hit.length), u8("答え"));
    }
    // The title's hits, in the title line after the indent and the mark.
    const ThreadText deep = ComposeThreadText(db(), u8("d"), 1).value();
    const ConditionPhrases titles =
        StatementPhrases(BuildExtractionStatement(u8("題1"), ExtractionField::Title));
    QStringList lines;
    for (const PaneSpan& hit : ThreadHits(deep, titles)) {
        const qsizetype line = deep.text.lastIndexOf(u'\n', hit.start) + 1;
        lines.append(deep.text.mid(line, hit.start + hit.length - line));
    }
    const QString capped(32, u' ');
    // The line up to each hit's end: "題1" in the titles of 1, 10 and 11.
    EXPECT_EQ(lines, (QStringList{u8("タイトル：題1"), capped + u8("[9] タイトル：題1"),
                                  capped + u8("[10] タイトル：題1")}));
}

} // namespace
