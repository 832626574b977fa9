// What the import report counts of a file, and the encodings it warns of.
#include "import/ForeignEncoding.h"
#include "import/ImportRun.h"
#include "import/LogFileConverter.h"
#include "store/Database.h"
#include "store/StoreHandles.h"
#include "support/Cp932.h"
#include "support/PastLogText.h"
#include "support/RecordingHost.h"
#include "support/TempStore.h"
#include "support/Text.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::messageBlock;
using hmr::test::q;
using hmr::test::RecordingHost;
using hmr::test::TempStore;
using hmr::test::toCp932;

namespace {

class ImportReportTest : public testing::Test
{
protected:
    // The helper below dereferences the global store handles, so the store has to be open before
    // the first conversion.
    void SetUp() override { store.open(); }

    FileConversion convert(const QString& path)
    {
        LogFileConverter converter(*StoreDatabase, *StoreWorkspace, host, 0);
        return converter.convertCounted(path);
    }

    TempStore store;
    RecordingHost host;
};

} // namespace

TEST_F(ImportReportTest, CountsRowsNewAndOverwrittenAndUndecodableBytes)
{
    // free/3 is in the store already; the file writes 1 twice, 2 and 3.
    ASSERT_TRUE(convert(store.writeFile(
                            QStringLiteral("free_0.txt"),
                            toCp932(messageBlock(3, QStringLiteral("前"), QStringLiteral("x")))))
                    .committed);
    QByteArray bytes = toCp932(messageBlock(1, QStringLiteral("一"), QStringLiteral("a")));
    bytes += toCp932(messageBlock(2, QStringLiteral("二"), QStringLiteral("b")));
    // Invalid bytes in a body: a lone 0x80 and a lead byte with a bad trail.
    bytes += toCp932(QStringLiteral("||番号||#1\r\n本文")) + "\x80\x81\x20" + "\r\n";
    // Ends the second block numbered 1, so the row with the invalid bytes is stored over the first
    // one.
    bytes += toCp932(hmr::test::separatorLine() + QStringLiteral("\r\n"));
    bytes += toCp932(messageBlock(3, QStringLiteral("三"), QStringLiteral("c")));
    // An unterminated block with a bad byte, and a lead byte cut off at the end.
    bytes += toCp932(QStringLiteral("||番号||#9\r\n")) + "\xFF" + "\r\n" + "\x82";

    const FileConversion conversion = convert(store.writeFile(QStringLiteral("free_1.txt"), bytes));
    ASSERT_TRUE(conversion.committed);
    // Four blocks end in a separator: 1, 2, 1 and 3. Numbers 1 and 2 are new; the second 1 and the
    // 3 from free_0.txt are overwritten, which gives 2 and 2. The undecodable sequences are 0x80,
    // 0x81 with its bad trail, 0xFF and the final 0x82, so 4: bytes in the unterminated block
    // count too, though that block gives no message.
    const FileImportCounts expected{4, 2, 2, 4, QString()};
    EXPECT_EQ(conversion.counts, expected);
    // Overwriting adds no row, and the unterminated block 9 is not stored, so 1, 2 and 3 remain.
    Statement rows = StoreDatabase->prepare(QStringLiteral("SELECT count(*) FROM LOG"));
    rows.step();
    EXPECT_EQ(rows.int64(0), 3);
}

// The counts come from the file's own writes: nothing reads the category,
// which may hold millions of rows, to find them.
TEST_F(ImportReportTest, CountingReadsNothingOfTheCategory)
{
    QByteArray big;
    for (int number = 1; number <= 50; ++number)
        big += toCp932(messageBlock(number, QStringLiteral("t"), QStringLiteral("x")));
    ASSERT_TRUE(convert(store.writeFile(QStringLiteral("free_0.txt"), big)).committed);

    QStringList started;
    StoreDatabase->watchStatements([&](Database::StatementEvent event, const char* sql) {
        if (event == Database::StatementEvent::Started)
            started << QString::fromUtf8(sql).trimmed();
    });
    const FileConversion conversion = convert(
        store.writeFile(QStringLiteral("free_1.txt"),
                        toCp932(messageBlock(7, QStringLiteral("t"), QStringLiteral("y")) +
                                messageBlock(51, QStringLiteral("t"), QStringLiteral("z")))));
    StoreDatabase->watchStatements({});
    ASSERT_TRUE(conversion.committed);
    EXPECT_EQ(conversion.counts, (FileImportCounts{2, 1, 1, 0, QString()}));
    ASSERT_FALSE(started.isEmpty());
    for (const QString& sql : started)
        EXPECT_FALSE(sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
            << sql.toStdString();
}

TEST_F(ImportReportTest, AFailedFileCountsNothingAndAnEmptyOneWarns)
{
    // The first block is good and only the number line after it fails. Its message must not show
    // up in the counts, because the rollback takes its row away.
    const FileConversion failed = convert(store.writeFile(
        QStringLiteral("bad_1.txt"), toCp932(messageBlock(1, QStringLiteral("t"), QString()) +
                                             QStringLiteral("||番号||#x\r\n"))));
    EXPECT_FALSE(failed.committed);
    EXPECT_EQ(failed.counts, FileImportCounts{});

    // No bytes at all is still a successful conversion; the warning is the only sign that nothing
    // came of it.
    const FileConversion empty = convert(store.writeFile(QStringLiteral("empty_1.txt"), {}));
    EXPECT_TRUE(empty.committed);
    EXPECT_EQ(empty.counts.messages, 0);
    EXPECT_EQ(empty.counts.warning, QStringLiteral("メッセージが一つもありません。"));
}

TEST_F(ImportReportTest, FilesInUtf8OrUtf16AreWarnedOf)
{
    const QString text = messageBlock(1, QStringLiteral("こんにちは、みなさん"),
                                      QStringLiteral("今日は良い天気ですね。散歩に行きました。"));
    // QStringEncoder writes no byte order mark unless asked to, so the test puts FF FE in front by
    // hand.
    const QByteArray utf16 = QStringEncoder(QStringEncoder::Utf16LE).encode(text);
    const QByteArray utf8 = text.toUtf8();

    const FileConversion sixteen =
        convert(store.writeFile(QStringLiteral("u16_1.txt"), "\xFF\xFE" + utf16));
    EXPECT_TRUE(sixteen.committed);
    EXPECT_EQ(sixteen.counts.messages, 0);
    // Both warnings apply and are joined into one string, the encoding first. Read as code page
    // 932, the two-byte units of UTF-16 form no separator line, hence no message.
    EXPECT_EQ(sixteen.counts.warning,
              QStringLiteral("UTF-16 のファイルのようです（シフトJISとして読み込みました）。"
                             "メッセージが一つもありません。"));
    const FileConversion eight = convert(store.writeFile(QStringLiteral("u8_1.txt"), utf8));
    EXPECT_TRUE(eight.committed);
    // The separator line is still recognised when UTF-8 is read as code page 932, and a separator
    // alone is enough to store a row. A message count above zero therefore does not show that the
    // text was read properly.
    EXPECT_EQ(eight.counts.messages, 1);
    EXPECT_EQ(eight.counts.warning,
              QStringLiteral("UTF-8 のファイルのようです（シフトJISとして読み込みました）。"));
}

TEST(ForeignEncoding, TellsUtf8AndUtf16FromCodePage932)
{
    const QString japanese = QStringLiteral(
        "||題名||新しいパソコンを買いました\r\nついに買い替えました。メモリは"
        "６４ＭＢ、ﾊﾟｿｺﾝ通信もやります。漢字かな交じりの文章がしばらく続きます。\r\n");
    const QString kanjiWithNuls =
        messageBlock(1, QStringLiteral("一番最初の投稿"), QStringLiteral("一二三、最後まで"));
    const QString shortMessage = messageBlock(1, QStringLiteral("題"), QStringLiteral("本文"));
    const struct
    {
        const char* label;
        QByteArray head;
        ForeignEncoding expected;
    } cases[] = {
        {"code page 932", toCp932(japanese.repeated(20)), ForeignEncoding::None},
        {"ASCII", QByteArray("||番号||#1\r\nhello\r\n"), ForeignEncoding::None},
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBFx"), ForeignEncoding::Utf8},
        {"UTF-8 Japanese", japanese.toUtf8(), ForeignEncoding::Utf8},
        {"a short run of UTF-8", QStringLiteral("abc あいう def").toUtf8(), ForeignEncoding::None},
        {"UTF-16LE with its mark", QByteArray("\xFF\xFEx\0", 4), ForeignEncoding::Utf16},
        {"UTF-16BE with its mark", QByteArray("\xFE\xFF\0x", 4), ForeignEncoding::Utf16},
        {"UTF-16 without a mark", QStringEncoder(QStringEncoder::Utf16BE).encode(japanese),
         ForeignEncoding::Utf16},
        {"one stray NUL", QByteArray("ab\0cd", 5), ForeignEncoding::None},
        // Kanji with a NUL low half put NUL bytes on both offsets.
        {"UTF-16LE without a mark, with 一 and 最",
         QStringEncoder(QStringEncoder::Utf16LE).encode(kanjiWithNuls), ForeignEncoding::Utf16},
        {"UTF-16BE without a mark, with 一 and 最",
         QStringEncoder(QStringEncoder::Utf16BE).encode(kanjiWithNuls), ForeignEncoding::Utf16},
        {"a short file in UTF-8", shortMessage.toUtf8(), ForeignEncoding::Utf8},
        {"the same in code page 932", toCp932(shortMessage), ForeignEncoding::None},
        {"a short run of UTF-8 in code page 932 text",
         toCp932(japanese) + QStringLiteral("あいう").toUtf8() + toCp932(japanese),
         ForeignEncoding::None},
        {"half-width katakana that read as UTF-8", toCp932(q(u"ﾃｽﾄ")), ForeignEncoding::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ForeignEncodingOf(c.head), c.expected) << c.label;
}

TEST(ImportSummaryText, SumsTheRunsFiles)
{
    ImportSummary summary{3, 1, 1, 1, false, {}};
    summary.reports = {
        {QStringLiteral("a"), FileImportReport::Status::Imported, {5, 3, 2, 1, QString()}},
        {QStringLiteral("b"), FileImportReport::Status::Skipped, {}},
        {QStringLiteral("c"), FileImportReport::Status::Failed, {}},
    };
    EXPECT_EQ(ImportSummaryText(summary),
              QStringLiteral("3ファイル：5件読込（新規3件、上書き2件）、スキップ1件、失敗1件、"
                             "変換できないバイト列1個"));
    summary.reports[0].counts.warning = QStringLiteral("w");
    EXPECT_TRUE(ImportSummaryText(summary).endsWith(QStringLiteral("、警告1件")));
}

// The closing notice names the files warned of: the first few in its text,
// every one with its full path in its detail.
TEST(ImportEndText, NamesTheFilesWarnedOf)
{
    ImportSummary summary;
    summary.reports = {{QStringLiteral("/d/ok_1.txt"), FileImportReport::Status::Imported, {}}};
    EXPECT_EQ(ImportEndTextOf(summary).text, ImportEndNotice());
    EXPECT_TRUE(ImportEndTextOf(summary).detail.isEmpty());

    const QString utf8 = LogFileConverter::warningOf(3, ForeignEncoding::Utf8);
    for (int i = 1; i <= 7; ++i)
        summary.reports.append({QStringLiteral("/d/u8_%1.txt").arg(i),
                                FileImportReport::Status::Imported,
                                {.warning = utf8}});
    const ImportEndText end = ImportEndTextOf(summary);
    const QStringList lines = end.text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(0), QStringLiteral("読込終了"));
    EXPECT_EQ(lines.value(2), QStringLiteral("警告のあるファイルが7個あります。"));
    EXPECT_EQ(lines.value(3), QStringLiteral("u8_1.txt：") + utf8);
    EXPECT_EQ(lines.value(7), QStringLiteral("u8_5.txt：") + utf8);
    EXPECT_EQ(lines.value(8), QStringLiteral("ほか2個（詳細を参照）"));
    EXPECT_EQ(lines.size(), 9);
    const QStringList detail = end.detail.split(QStringLiteral("\r\n"));
    ASSERT_EQ(detail.size(), 7);
    EXPECT_EQ(detail[6], QStringLiteral("/d/u8_7.txt：") + utf8);
}
