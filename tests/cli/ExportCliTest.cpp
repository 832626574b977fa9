// hmr-cli export --html, run as a process the way a user runs it: the page
// the viewer's export writes, on standard output.
#include "CliStoreFixture.h"
#include "browse/MessageExport.h"
#include "forms/ExtractionStatement.h"
#include "support/PastLogText.h"
#include "support/Text.h"

#include <QBuffer>
#include <gtest/gtest.h>

using hmr::test::u8;

namespace {

using hmr::test::CliRun;

class ExportCliTest : public hmr::test::CliStoreFixture
{
protected:
    // The page the export writes for the same store, made in this process.
    template <typename Export> QByteArray pageHere(const Export& exportPage)
    {
        const std::unique_ptr<hmr::Database> store = storeHere();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        exportPage(*store, buffer);
        return buffer.data();
    }
};

TEST_F(ExportCliTest, AThreadOrAnExtractionIsThePageTheViewerWrites)
{
    using hmr::test::messageBlock;
    import(u8("pc_1.txt"), messageBlock(1, u8("<b>質問</b>"), u8("アイテム & \"引用\""), 0) +
                               messageBlock(2, u8("Re: 質問"), u8("返信"), 1) +
                               messageBlock(3, u8("Re: Re: 質問"), u8("アイテム"), 2) +
                               messageBlock(4, u8("別の話"), u8("アイテム"), 0));

    const CliRun thread =
        cli({QStringLiteral("export"), QStringLiteral("--html"), QStringLiteral("--thread"),
             QStringLiteral("pc"), QStringLiteral("3")});
    ASSERT_EQ(thread.exitCode, 0) << thread.err.toStdString();
    EXPECT_TRUE(thread.err.isEmpty());
    EXPECT_EQ(thread.out, pageHere([](hmr::Database& store, QIODevice& out) {
                  hmr::ExportThreadPage(store, out, u8("pc"), 3);
              }));
    EXPECT_TRUE(thread.out.contains(
        u8("<title>pc　スレッド 1「&lt;b&gt;質問&lt;/b&gt;」</title>").toUtf8()));
    EXPECT_EQ(thread.out.count("<article"), 3);

    const CliRun list = cli({QStringLiteral("export"), QStringLiteral("--html"),
                             QStringLiteral("--content"), u8("アイテム")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_EQ(list.out, pageHere([](hmr::Database& store, QIODevice& out) {
                  hmr::ExportStatementPage(
                      store, out,
                      hmr::BuildExtractionStatement(u8("アイテム"), hmr::ExtractionField::Content),
                      u8("アイテム"));
              }));
    EXPECT_EQ(list.out.count("<article"), 3);
    EXPECT_EQ(list.out.count("<mark>"), 3);
    EXPECT_TRUE(list.out.contains(u8("<title>pc　「アイテム」で抽出</title>").toUtf8()));

    const CliRun titles = cli({QStringLiteral("export"), QStringLiteral("--html"),
                               QStringLiteral("--title"), u8("質問")});
    ASSERT_EQ(titles.exitCode, 0);
    EXPECT_EQ(titles.out.count("<article"), 3);
}

TEST_F(ExportCliTest, AFullDiskOrABadRequestFailsTheCommand)
{
    using hmr::test::messageBlock;
    import(u8("pc_1.txt"), messageBlock(1, u8("題"), u8("本文"), 0));

    const QStringList exports[] = {
        {QStringLiteral("export"), QStringLiteral("--html"), QStringLiteral("--thread"),
         QStringLiteral("pc"), QStringLiteral("1")},
        {QStringLiteral("export"), QStringLiteral("--html"), QStringLiteral("--content"),
         u8("本文")},
    };
    for (const QStringList& command : exports) {
        SCOPED_TRACE(command.join(u' ').toStdString());
        const CliRun full = cli(command, QStringLiteral("/dev/full"));
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_TRUE(full.err.contains(u8("標準出力に書き込めません"))) << full.err.toStdString();
    }

    const CliRun missing =
        cli({QStringLiteral("export"), QStringLiteral("--html"), QStringLiteral("--thread"),
             QStringLiteral("pc"), QStringLiteral("9")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_EQ(missing.err, QStringLiteral("no such message: pc 9\n"));

    const CliRun empty = cli(
        {QStringLiteral("export"), QStringLiteral("--html"), QStringLiteral("--title"), u8("　 ")});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(empty.err.contains(u8("条件入力して下さい")));

    const QStringList usage[] = {
        {QStringLiteral("export"), QStringLiteral("--thread"), QStringLiteral("pc"),
         QStringLiteral("1")},
        {QStringLiteral("export"), QStringLiteral("--html"), QStringLiteral("--thread"),
         QStringLiteral("pc")},
        {QStringLiteral("export"), QStringLiteral("--html"), QStringLiteral("--thread"),
         QStringLiteral("pc"), QStringLiteral("x")},
        {QStringLiteral("export"), QStringLiteral("--html")},
    };
    for (const QStringList& command : usage)
        EXPECT_EQ(cli(command).exitCode, 2) << command.join(u' ').toStdString();
}

} // namespace
