#include "import/PastLogReader.h"

#include "store/StoreError.h"
#include "support/Cp932.h"
#include "support/TempStore.h"
#include "support/Text.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unistd.h>

using namespace hmr;
using hmr::test::q;
using hmr::test::TempStore;

namespace {

// Chunk sizes that put every chunk boundary inside some line end and some
// double-byte character of the cases below.
constexpr std::size_t ChunkSizes[] = {1, 2, 3, 5, PastLogReader::DefaultChunkBytes};

QStringList readAll(const QString& path, std::size_t chunkBytes)
{
    PastLogReader reader(chunkBytes);
    reader.open(path);
    QStringList lines;
    QString line;
    while (!reader.atEnd()) {
        EXPECT_TRUE(reader.readLine(line));
        lines.append(line);
    }
    EXPECT_FALSE(reader.readLine(line));
    return lines;
}

int failureNumber(const QString& path, QString* description = nullptr)
{
    PastLogReader reader;
    try {
        reader.open(path);
        reader.atEnd();
    } catch (const StoreFailure& failure) {
        if (description)
            *description = failure.description();
        return failure.number();
    }
    return 0;
}

} // namespace

// What the reader corrects in ICU's own decoding of the code page: a bad
// single byte comes out as U+001A and three control codes are exchanged.
TEST(PastLogReader, IcuDefaultsTheReaderCorrects)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-31j", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    UChar out[8];
    const int32_t length = ucnv_toUChars(converter, out, 8, "\x80\x1a\x1c\x7f", 4, &status);
    ucnv_close(converter);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(QString(reinterpret_cast<const QChar*>(out), length), q(u"\u001A\u001C\u007F\u001A"));
}

TEST(PastLogReader, LineEnds)
{
    const std::pair<QByteArray, QStringList> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\rb\nc\r\n\r\nd", {"a", "b", "c", "", "d"}},
        {"\n\n", {"", ""}},
        {"\r\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}}, // LF then CR: two line ends
        {"a\r", {"a"}},
        {"line one\r\nline two\r\n", {"line one", "line two"}},
        // Tabs and other controls next to the line ends, in long lines.
        {"abcdefgh\tijk\x0blmnop\r\nqrstuvwxyz0123\n\x0c\x0e\x0f\x10xyz\t\r\t",
         {"abcdefgh\tijk\x0blmnop", "qrstuvwxyz0123", "\x0c\x0e\x0f\x10xyz\t", "\t"}},
        {hmr::test::toCp932(QStringLiteral("あいうえおかきくけこ\r\nさしすせそ\rたちつてと")),
         {QStringLiteral("あいうえおかきくけこ"), QStringLiteral("さしすせそ"),
          QStringLiteral("たちつてと")}},
    };
    for (const auto& [bytes, expected] : cases) {
        for (const std::size_t chunk : ChunkSizes) {
            SCOPED_TRACE(testing::Message() << '"' << bytes.toStdString() << "\" chunk " << chunk);
            TempStore dir;
            EXPECT_EQ(readAll(dir.writeFile(QStringLiteral("f.txt"), bytes), chunk), expected);
        }
    }
}

TEST(PastLogReader, DecodesWindows31J)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"plain ASCII \\ ~", QStringLiteral("plain ASCII \\ ~")},
        {"\x82\xa0\x88\x9f", q(u"あ亜")},
        {"\x81\x60", q(u"\uFF5E")}, // wave dash as the code page has it
        {"\x81\x5f\x81\x61\x81\x7c", q(u"\uFF3C\u2225\uFF0D")},
        {"\xb1\xdd", q(u"ｱﾝ")},                                 // half-width katakana
        {"\x87\x40\x87\x90", q(u"①≒")},                         // NEC row 13
        {"\xed\x40\xfa\x40\xfa\x5c", q(u"\u7E8A\u2170\u7E8A")}, // IBM extensions
        {"\xf0\x40", q(u"\uE000")},                             // user-defined area
        {QByteArray("a\0b", 3), q(u"a") + QChar(0) + q(u"b")},
        {"\x1a\x1c\x7f", q(u"\u001A\u001C\u007F")}, // controls map to themselves
    };
    for (const auto& [bytes, expected] : cases) {
        for (const std::size_t chunk : ChunkSizes) {
            SCOPED_TRACE(testing::Message() << bytes.toHex().toStdString() << " chunk " << chunk);
            TempStore dir;
            EXPECT_EQ(readAll(dir.writeFile(QStringLiteral("f.txt"), bytes), chunk),
                      QStringList{expected});
        }
    }
}

TEST(PastLogReader, InvalidAndTruncatedSequencesBecomeReplacementCharacters)
{
    const QString bad = q(u"\uFFFD");
    const std::pair<QByteArray, QStringList> cases[] = {
        {"ab\x82", {"ab" + bad}}, // truncated at the end of the file
        {"\x82", {bad}},
        {"\x82\r\nx", {bad, "x"}}, // a line end is no trail byte
        {"\x82\nx", {bad, "x"}},
        {"a\x81 b", {"a" + bad + " b"}}, // bad trail: the space is kept
        {"a\x85\x40"
         "b",
         {"a" + bad + "b"}}, // a code with no character
        {"\x80\xa0\xfd\xfe\xff", {bad + bad + bad + bad + bad}},
        {"\xff\r\n\x82\xa0", {bad, q(u"あ")}},
    };
    for (const auto& [bytes, expected] : cases) {
        for (const std::size_t chunk : ChunkSizes) {
            SCOPED_TRACE(testing::Message() << bytes.toHex().toStdString() << " chunk " << chunk);
            TempStore dir;
            EXPECT_EQ(readAll(dir.writeFile(QStringLiteral("f.txt"), bytes), chunk), expected);
        }
    }
}

TEST(PastLogReader, LongLineIsOneLine)
{
    TempStore dir;
    QByteArray bytes(10 * 1024 * 1024, 'x');
    bytes.replace(0, 2, "\x82\xa0");
    bytes += "\r\nnext";
    const QStringList lines = readAll(dir.writeFile(QStringLiteral("long.txt"), bytes), 64 * 1024);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 10 * 1024 * 1024 - 1);
    EXPECT_TRUE(lines[0].startsWith(q(u"あxx")));
    EXPECT_EQ(lines[1], QStringLiteral("next"));
}

TEST(PastLogReader, OpenFailuresCarryTheProgramsNumbers)
{
    TempStore dir;
    QString description;
    EXPECT_EQ(failureNumber(dir.path(QStringLiteral("missing.txt")), &description),
              ErrorNumber::FileNotFound);
    EXPECT_EQ(description, QStringLiteral("ファイルが見つかりません。"));
    EXPECT_EQ(failureNumber(dir.path(QStringLiteral("no/such/dir/x.txt"))),
              ErrorNumber::FileNotFound);
    EXPECT_EQ(failureNumber(dir.directory(), &description), ErrorNumber::PathNotFile);
    EXPECT_FALSE(description.isEmpty());

    if (::geteuid() != 0) { // root reads every file
        const QString locked = dir.writeFile(QStringLiteral("locked.txt"), "x");
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        EXPECT_EQ(failureNumber(locked, &description), ErrorNumber::PermissionDenied);
        EXPECT_EQ(description, QStringLiteral("ファイルにアクセスできません。"));
    }
}

TEST(PastLogReader, ReopenStartsAfresh)
{
    TempStore dir;
    const QString first = dir.writeFile(QStringLiteral("a.txt"), "one\r\ntwo\x82");
    const QString second = dir.writeFile(QStringLiteral("b.txt"), "\xa0three");
    PastLogReader reader(4);
    reader.open(first);
    QString line;
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, QStringLiteral("one"));
    // The half-read file's pending lead byte must not join the next file's text.
    reader.open(second);
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, q(u"\uFFFDthree"));
    EXPECT_FALSE(reader.readLine(line));
}

// A line may have as many units as the bound and no more; the one that has
// more fails once the bound is passed, whatever the chunks, and the lines
// before it come through.
TEST(PastLogReader, ALineBeyondTheBoundFails)
{
    constexpr std::size_t Bound = 8;
    const std::pair<QByteArray, QStringList> cases[] = {
        {"12345678\r\n12345678", {"12345678", "12345678"}},
        {"\x82\xa0"
         "2345678\r",
         {q(u"あ2345678")}}, // the bound counts characters, not bytes
        {"ok\r\n123456789\r\nnever", {"ok"}},
        {"ok\n123456789", {"ok"}},
        {"123456789", {}},
    };
    for (const auto& [bytes, before] : cases) {
        for (const std::size_t chunk : ChunkSizes) {
            SCOPED_TRACE(testing::Message() << '"' << bytes.toStdString() << "\" chunk " << chunk);
            TempStore dir;
            PastLogReader reader(chunk, Bound);
            reader.open(dir.writeFile(QStringLiteral("f.txt"), bytes));
            QStringList lines;
            QString line;
            int number = 0;
            try {
                while (reader.readLine(line))
                    lines.append(line);
            } catch (const StoreFailure& failure) {
                number = failure.number();
                EXPECT_EQ(failure.description(),
                          q(u"行が長すぎて読み込めません（1 行 8 文字まで）。"));
                EXPECT_EQ(line, lines.value(lines.size() - 1)); // left as it was
            }
            EXPECT_EQ(lines, before);
            EXPECT_EQ(number, bytes.contains("123456789") ? ErrorNumber::TooLong : 0);
        }
    }
}
