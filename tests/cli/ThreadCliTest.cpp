// hmr-cli thread, run as a process the way a user runs it: the text the
// message pane shows for a whole thread, on standard output.
#include "CliStoreFixture.h"
#include "browse/ThreadView.h"
#include "support/PastLogText.h"
#include "support/Text.h"

#include <gtest/gtest.h>

using hmr::test::messageBlock;
using hmr::test::u8;

namespace {

using hmr::test::CliRun;

class ThreadCliTest : public hmr::test::CliStoreFixture
{
protected:
    void SetUp() override
    {
        // Three levels below 1, and 8 and 9 answering each other, with 10
        // answering 9.
        import(QStringLiteral("pc_1.txt"),
               messageBlock(1, u8("質問"), u8("アイテムは"), 0) +
                   messageBlock(2, u8("Re: 質問"), u8("一行目\r\nアイテム二行目"), 1) +
                   messageBlock(3, u8("Re: Re: 質問"), u8("答え"), 2) +
                   messageBlock(4, u8("Re: 質問"), u8("別の答え"), 1) +
                   messageBlock(5, u8("Re: Re: Re: 質問"), u8("アイテム"), 3) +
                   messageBlock(8, u8("輪"), u8("輪"), 9) + messageBlock(9, u8("輪"), u8("輪"), 8) +
                   messageBlock(10, u8("輪の外"), u8("輪の外"), 9));
    }

    // The thread's text made in this process from the same store.
    hmr::ThreadText here(qint32 number)
    {
        return hmr::ComposeThreadText(*storeHere(), u8("pc"), number).value();
    }
};

TEST_F(ThreadCliTest, TheThreadIsThePanesTextIndentedWithSpaces)
{
    const CliRun run = cli({QStringLiteral("thread"), QStringLiteral("pc"), QStringLiteral("5")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const hmr::ThreadText thread = here(5);
    ASSERT_EQ(thread.messages.size(), 5u);
    EXPECT_EQ(run.out, thread.text.toUtf8());
    const QString out = QString::fromUtf8(run.out);
    EXPECT_TRUE(out.startsWith(u8("タイトル：質問\r\n")));
    EXPECT_TRUE(out.contains(u8("\r\n\r\n    タイトル：Re: 質問\r\n")));
    EXPECT_TRUE(out.contains(u8("\r\n\r\n            タイトル：Re: Re: Re: 質問\r\n")));
    EXPECT_TRUE(out.contains(u8("\r\n    一行目\r\n    アイテム二行目")));

    // The loop: each message once.
    const CliRun loop = cli({QStringLiteral("thread"), QStringLiteral("pc"), QStringLiteral("10")});
    ASSERT_EQ(loop.exitCode, 0);
    EXPECT_EQ(loop.out, here(10).text.toUtf8());
    EXPECT_EQ(QString::fromUtf8(loop.out).count(u8("タイトル：")), 3);

    // No such message: nothing, as show prints for one.
    const CliRun missing =
        cli({QStringLiteral("thread"), QStringLiteral("pc"), QStringLiteral("99")});
    EXPECT_EQ(missing.exitCode, 0);
    EXPECT_TRUE(missing.out.isEmpty());
}

TEST_F(ThreadCliTest, AConditionsHitsAreMarkedInEveryMessage)
{
    const CliRun run = cli({QStringLiteral("thread"), QStringLiteral("--color=always"),
                            QStringLiteral("--content"), u8("アイテム"), QStringLiteral("pc"),
                            QStringLiteral("2")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString out = QString::fromUtf8(run.out);
    EXPECT_EQ(out.count(u8("\x1b[1;31mアイテム\x1b[0m")), 3);
    QString plain = out;
    plain.remove(QStringLiteral("\x1b[1;31m")).remove(QStringLiteral("\x1b[0m"));
    EXPECT_EQ(plain.toUtf8(), here(2).text.toUtf8());

    const CliRun never =
        cli({QStringLiteral("thread"), QStringLiteral("--color=never"), QStringLiteral("--title"),
             u8("質問"), QStringLiteral("pc"), QStringLiteral("2")});
    EXPECT_EQ(never.out, here(2).text.toUtf8());

    const CliRun empty = cli({QStringLiteral("thread"), QStringLiteral("--title"), u8("　 "),
                              QStringLiteral("pc"), QStringLiteral("2")});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(empty.err.contains(u8("条件入力して下さい")));

    for (const QStringList& bad :
         {QStringList{QStringLiteral("thread"), QStringLiteral("pc")},
          QStringList{QStringLiteral("thread"), QStringLiteral("pc"), QStringLiteral("x")},
          QStringList{QStringLiteral("thread"), QStringLiteral("--color=red"), QStringLiteral("pc"),
                      QStringLiteral("1")}}) {
        const CliRun usage = cli(bad);
        EXPECT_EQ(usage.exitCode, 2) << bad.join(u' ').toStdString();
        EXPECT_TRUE(usage.out.isEmpty());
    }
}

} // namespace
