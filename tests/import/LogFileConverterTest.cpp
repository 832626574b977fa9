#include "import/LogFileConverter.h"

#include "core/ProgressHost.h"
#include "import/PastLogFormat.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "support/Cp932.h"
#include "support/RecordingHost.h"
#include "support/TempStore.h"
#include "support/Text.h"

#include <QDir>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using namespace hmr;
using hmr::test::q;
using hmr::test::RecordingHost;
using hmr::test::TempStore;
using hmr::test::toCp932;

namespace {

// Taken from the format header, so the files written here and the converter agree on the
// separator. ZeroDate is what a row holds when its block gave no valid date.
const QString Separator = SeparatorLineText.toString();
const QString ZeroDate = ZeroDateText.toString();

// The members stand in the order of the SELECT in storedRows, and the tests fill them by position.
// A new column has to be added at the same place in both.
struct Row
{
    QString cat;
    qint64 lno = 0;
    QString title;
    QString hp;
    QString mail;
    QString user;
    QString date;
    qint64 res = 0;
    QString content;
    QString file;

    // Compares every member, so a test also notices a field that changed without being meant to.
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this function by the namespace of Row and calls it when a comparison fails;
// elsewhere it would fall back to a dump of bytes.
void PrintTo(const Row& row, std::ostream* out)
{
    QString content = row.content;
    // Shown as a mark, so that a missing or extra line end can be seen in the one-line output.
    content.replace(QStringLiteral("\r\n"), QStringLiteral("<CRLF>"));
    *out << '{' << row.cat.toStdString() << ", " << row.lno << ", " << row.title.toStdString()
         << ", " << row.hp.toStdString() << ", " << row.mail.toStdString() << ", "
         << row.user.toStdString() << ", " << row.date.toStdString() << ", " << row.res << ", "
         << content.toStdString() << ", " << row.file.toStdString() << '}';
}

std::vector<Row> storedRows()
{
    // Sorted by category and number, so the result does not depend on the order in which rows were
    // written.
    Statement query = StoreDatabase->prepare(
        QStringLiteral("SELECT CAT, LNO, TITLE, HP, MAIL, USER, DATE, RES, CONTENT, FILE"
                       " FROM LOG ORDER BY CAT, LNO"));
    std::vector<Row> rows;
    while (query.step()) {
        rows.push_back({query.text(0), query.int64(1), query.text(2), query.text(3), query.text(4),
                        query.text(5), query.text(6), query.int64(7), query.text(8),
                        query.text(9)});
    }
    return rows;
}

class LogFileConverterTest : public testing::Test
{
protected:
    void SetUp() override { store.open(); }

    // Writes the lines in code page 932, each ended by lineEnd.
    QString writeLog(const QString& name, const QStringList& lines,
                     const QString& lineEnd = QStringLiteral("\r\n"))
    {
        QString text;
        // The last line gets a line end too. A test that needs a file without one has to build its
        // text itself.
        for (const QString& line : lines)
            text += line + lineEnd;
        return store.writeFile(name, toCp932(text));
    }

    // Converts path; a failure that comes back is kept in failures.
    bool convert(const QString& path, int yieldIntervalMs = 0)
    {
        LogFileConverter converter(*StoreDatabase, *StoreWorkspace, host, yieldIntervalMs);
        FileConversion conversion = converter.convertCounted(path);
        const bool result = conversion.committed;
        // A failed file always says why; a committed one never fails.
        EXPECT_EQ(conversion.failure.has_value(), !result);
        if (conversion.failure)
            failures.push_back(std::move(*conversion.failure));
        EXPECT_FALSE(StoreWorkspace->inTransaction());
        EXPECT_EQ(host.busyOn, host.busyOff);
        EXPECT_FALSE(host.busyNow);
        EXPECT_FALSE(host.infos.isEmpty());
        if (!host.infos.isEmpty()) {
            EXPECT_EQ(host.infos.last(), QString()); // Info is cleared on every path
        }
        return result;
    }

    // The single failure of a failed conversion: its number, and the text of
    // its box in four lines.
    void expectFailureBox(int number, const QString& description, const QString& path, qint64 line,
                          const QString& content)
    {
        ASSERT_EQ(failures.size(), 1u);
        const StoreError& failure = failures[0];
        EXPECT_EQ(failure.number, number);
        EXPECT_EQ(failure.description, description + QStringLiteral("\r\nファイル名：") + path +
                                           QStringLiteral("\r\n行：") + QString::number(line) +
                                           QStringLiteral("\r\n内容:") + content);
    }

    TempStore store;
    std::vector<StoreError> failures;
    RecordingHost host;
};

// Two complete blocks and one without a separator, 21 lines in all. The first separator is
// indented, which must not keep it from being recognised. The line with an unknown label is
// dropped, while "a||b" has only one mark and so is no label line.
QStringList workedExample()
{
    return {
        q(u"||番号||#12"),
        q(u"||題名||Hello"),
        q(u"||ホームページ||"),
        q(u"||投稿者||Taro"),
        q(u"||投稿日||2000/10/24（火）11:04"),
        q(u"||レス元||"),
        q(u"||備考||x"),
        q(u"First line."),
        q(u""),
        q(u"a||b"),
        q(u"Last line."),
        QStringLiteral("  ") + Separator,
        q(u"||番号||#13"),
        q(u"||題名||Re: Hello"),
        q(u"||投稿者||Hanako"),
        q(u"||投稿日||2000/10/24（火）12:30"),
        q(u"||レス元||#12"),
        q(u"Thanks."),
        Separator,
        q(u"||番号||#14"),
        q(u"Unfinished."),
    };
}

std::vector<Row> workedExampleRows(const QString& file = QStringLiteral("free_0003.txt"))
{
    // No row for number 14, whose block has no separator. In the first content the two empty lines
    // are the empty line of the file and "a||b", which leaves only its line end. The weekday in
    // the date is passed over, and the empty reply value gives 0.
    return {
        {"free", 12, "Hello", "", "", "Taro", "2000-10-24 11:04:00", 0,
         "First line.\r\n\r\n\r\nLast line.\r\n", file},
        {"free", 13, "Re: Hello", "", "", "Hanako", "2000-10-24 12:30:00", 12, "Thanks.\r\n", file},
    };
}

} // namespace

TEST_F(LogFileConverterTest, WorkedExampleGivesItsTable)
{
    // The last line has no line end.
    QString text = workedExample().join(QStringLiteral("\r\n"));
    const QString path = store.writeFile(QStringLiteral("free_0003.txt"), toCp932(text));

    EXPECT_TRUE(convert(path));
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(storedRows(), workedExampleRows());
    EXPECT_EQ(host.yields, 22); // 21 lines and the test for the end
    EXPECT_EQ(host.abortTests, 22);
    EXPECT_EQ(host.busyOn, 1);
    EXPECT_EQ(host.infos, QStringList{QString()});
}

TEST_F(LogFileConverterTest, ConvertingTwiceChangesNothing)
{
    const QString path = writeLog(QStringLiteral("free_0003.txt"), workedExample());
    EXPECT_TRUE(convert(path));
    EXPECT_TRUE(convert(path));
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(storedRows(), workedExampleRows());
}

TEST_F(LogFileConverterTest, LaterFileOfTheCategoryOverwritesItsNumbers)
{
    EXPECT_TRUE(convert(writeLog(QStringLiteral("free_0003.txt"), workedExample())));
    // Both file names give the category "free", so number 13 means the same row in both files.
    const QString second = writeLog(QStringLiteral("freeLog9.txt"),
                                    {q(u"||番号||#13"), q(u"||題名||again"), Separator});
    EXPECT_TRUE(convert(second));
    std::vector<Row> expected = workedExampleRows();
    // The row is replaced as a whole: user, date, reply number and content of the old message are
    // gone, although the new block names only a title. Number 12 is not in the second file and
    // stays.
    expected[1] = {"free", 13, "again", "", "", "", ZeroDate, 0, "", "freeLog9.txt"};
    EXPECT_EQ(storedRows(), expected);
}

TEST_F(LogFileConverterTest, EdgeCases)
{
    struct Case
    {
        const char* what;
        QString name;
        QStringList lines;
        std::vector<Row> rows;
    };
    const QString f = QStringLiteral("misc.txt");
    const auto row = [&](qint64 lno) {
        return Row{"misc", lno, "", "", "", "", ZeroDate, 0, "", f};
    };
    const auto with = [](Row r, auto change) {
        change(r);
        return r;
    };
    const Case cases[] = {
        {"empty file", f, {}, {}},
        {"no separator at all", f, {q(u"||番号||#1"), q(u"text")}, {}},
        {"separator first: an empty row numbered 0", f, {Separator}, {row(0)}},
        {"same number twice: the second wins",
         f,
         {q(u"||番号||#5"), q(u"||題名||one"), Separator, q(u"||番号||#5"), q(u"||題名||two"),
          Separator},
         {with(row(5), [](Row& r) { r.title = "two"; })}},
        {"number without a leading mark loses its first digit",
         f,
         {q(u"||番号||12"), Separator},
         {row(2)}},
        {"a body line with a label in the middle sets the field",
         f,
         {q(u"text||題名||T"), q(u"text||note||lost"), Separator},
         {with(row(0), [](Row& r) { r.title = "T"; })}},
        {"a label with spaces is no label", f, {q(u"||題名 ||x"), Separator}, {row(0)}},
        {"later label lines win; values are untrimmed",
         f,
         {q(u"||投稿者||a"), q(u"||投稿者|| Taro "), q(u"||メール||m@x"),
          q(u"||ホームページ||http://x/"), Separator},
         {with(row(0),
               [](Row& r) {
                   r.user = " Taro ";
                   r.mail = "m@x";
                   r.hp = "http://x/";
               })}},
        {"an invalid date keeps the previous one",
         f,
         {q(u"||番号||#1"), q(u"||投稿日||2001/2/3 4:05"), q(u"||投稿日||none"), Separator,
          q(u"||番号||#2"), q(u"||投稿日||none"), Separator},
         {with(row(1), [](Row& r) { r.date = "2001-02-03 04:05:00"; }), row(2)}},
        {"an empty reply value leaves the number; no number gives 0",
         f,
         {q(u"||番号||#1"), q(u"||レス元||#5"), q(u"||レス元||"), Separator, q(u"||番号||#2"),
          q(u"||レス元||#abc"), Separator},
         {with(row(1), [](Row& r) { r.res = 5; }), row(2)}},
        {"content gathers around label lines; the record resets after each block",
         f,
         {q(u"a"), q(u"||題名||t"), q(u" b "), q(u"||"), Separator, q(u"||番号||#1"), Separator},
         {with(row(0),
               [](Row& r) {
                   r.title = "t";
                   r.content = "a\r\n b \r\n\r\n";
               }),
          row(1)}},
        {"ideographic spaces around a separator",
         f,
         {q(u"||番号||#3"), q(u"\u3000") + Separator + q(u"\u3000")},
         {row(3)}},
        {"a quote in the file name is taken literally",
         QStringLiteral("it's_1.txt"),
         {q(u"||番号||#1"), Separator},
         {Row{"it's", 1, "", "", "", "", ZeroDate, 0, "", "it's_1.txt"}}},
        {"255 characters fit a field",
         f,
         {q(u"||題名||") + QString(255, QChar(u'あ')), Separator},
         {with(row(0), [](Row& r) { r.title = QString(255, QChar(u'あ')); })}},
        {"a NUL byte survives into the content",
         f,
         {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), Separator},
         {with(row(0), [](Row& r) { r.content = QStringLiteral("a") + QChar(0) + "b\r\n"; })}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreDatabase->exec("DELETE FROM LOG");
        failures.clear();
        EXPECT_TRUE(convert(writeLog(c.name, c.lines)));
        EXPECT_TRUE(failures.empty()) << failures[0].description.toStdString();
        EXPECT_EQ(storedRows(), c.rows);
    }
}

TEST_F(LogFileConverterTest, BadNumberFailsTheWholeFile)
{
    const std::pair<const char16_t*, int> cases[] = {
        {u"||番号||#", ErrorNumber::TypeMismatch},
        {u"||番号||#12a", ErrorNumber::TypeMismatch},
        {u"||番号||#2147483648", ErrorNumber::Overflow},
    };
    for (const auto& [badLine, number] : cases) {
        SCOPED_TRACE(q(badLine).toStdString());
        failures.clear();
        // A good block first: it must be rolled back with the rest.
        const QString path = writeLog(QStringLiteral("free_1.txt"),
                                      {q(u"||番号||#1"), Separator, q(badLine), Separator});
        EXPECT_FALSE(convert(path));
        expectFailureBox(number,
                         number == ErrorNumber::Overflow ? QStringLiteral("オーバーフローしました")
                                                         : QStringLiteral("型が一致しません"),
                         path, 3, q(badLine));
        EXPECT_TRUE(storedRows().empty());
    }
}

TEST_F(LogFileConverterTest, FailureAtTheLastBlockLeavesNothing)
{
    QStringList lines;
    for (int i = 1; i <= 3; ++i)
        lines << q(u"||番号||#") + QString::number(i) << QStringLiteral("body") << Separator;
    lines << q(u"||番号||#4") << q(u"||メール||") + QString(256, u'm') << Separator;
    const QString path = writeLog(QStringLiteral("free_2.txt"), lines);

    EXPECT_FALSE(convert(path));
    ASSERT_EQ(failures.size(), 1u);
    const QStringList boxLines = failures[0].description.split(QStringLiteral("\r\n"));
    ASSERT_EQ(boxLines.size(), 4);
    EXPECT_TRUE(boxLines[0].contains(QStringLiteral("MAIL"))) << boxLines[0].toStdString();
    EXPECT_EQ(boxLines[2], QStringLiteral("行：") + QString::number(lines.size()));
    EXPECT_EQ(boxLines[3], QStringLiteral("内容:") + Separator); // the separator that stored it
    EXPECT_TRUE(storedRows().empty());
}

TEST_F(LogFileConverterTest, OverlongTitleFailsTheWholeFileAndKeepsEarlierFiles)
{
    EXPECT_TRUE(convert(writeLog(QStringLiteral("free_0003.txt"), workedExample())));
    const QString path = writeLog(QStringLiteral("free_0004.txt"),
                                  {q(u"||番号||#20"), q(u"||題名||") + QString(256, u'x'),
                                   Separator, q(u"||番号||#12"), q(u"||題名||changed"), Separator});
    EXPECT_FALSE(convert(path));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0]
                    .description.section(QStringLiteral("\r\n"), 0, 0)
                    .contains(QStringLiteral("TITLE")));
    EXPECT_TRUE(failures[0].description.contains(QStringLiteral("\r\n行：3\r\n")));
    EXPECT_EQ(storedRows(), workedExampleRows());
}

// The store's length rule stops counting at a NUL; each field is counted
// to its end and an over-long one refused with the rule's own error, as one
// without a NUL is.
TEST_F(LogFileConverterTest, EveryCharacterOfAFieldCounts)
{
    const QString withNul = QStringLiteral("A") + QChar(0) + QString(1000, u'B');
    for (const char16_t* label : {u"題名", u"ホームページ", u"メール", u"投稿者"}) {
        SCOPED_TRACE(q(label).toStdString());
        const QString path =
            writeLog(QStringLiteral("free_1.txt"),
                     {q(u"||番号||#1"), q(u"||") + q(label) + q(u"||") + withNul, Separator});
        failures.clear();
        EXPECT_FALSE(convert(path));
        ASSERT_EQ(failures.size(), 1u);
        const StoreError nulFailure = failures[0];
        writeLog(
            QStringLiteral("free_1.txt"),
            {q(u"||番号||#1"), q(u"||") + q(label) + q(u"||") + QString(256, u'x'), Separator});
        failures.clear();
        EXPECT_FALSE(convert(path));
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(nulFailure.number, failures[0].number);
        EXPECT_EQ(nulFailure.description.section(u'\r', 0, 0),
                  failures[0].description.section(u'\r', 0, 0));
        EXPECT_EQ(nulFailure.detail, failures[0].detail);
        EXPECT_TRUE(storedRows().empty());
    }

    // 255 characters fit, a NUL among them.
    const QString full = QChar(0) + QString(254, u'あ');
    failures.clear();
    EXPECT_TRUE(convert(writeLog(QStringLiteral("free_2.txt"),
                                 {q(u"||番号||#2"), q(u"||題名||") + full, Separator})));
    EXPECT_TRUE(failures.empty());
    ASSERT_EQ(storedRows().size(), 1u);
    EXPECT_EQ(storedRows()[0].title, full);
}

TEST_F(LogFileConverterTest, EmptyCategoryIsRefusedByTheStore)
{
    const QString path = writeLog(QStringLiteral("_free.txt"), {q(u"||番号||#1"), Separator});
    EXPECT_FALSE(convert(path));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].number, 0);
    EXPECT_TRUE(failures[0]
                    .description.section(QStringLiteral("\r\n"), 0, 0)
                    .contains(QStringLiteral("LOG.CAT")));
    EXPECT_TRUE(failures[0].description.endsWith(QStringLiteral("\r\n行：2\r\n内容:") + Separator));
    EXPECT_TRUE(storedRows().empty());
}

TEST_F(LogFileConverterTest, MissingFileAndDirectoryFailWithLineZero)
{
    const QString missing = store.path(QStringLiteral("free_9.txt"));
    EXPECT_FALSE(convert(missing));
    expectFailureBox(ErrorNumber::FileNotFound, QStringLiteral("ファイルが見つかりません。"),
                     missing, 0, QString());

    failures.clear();
    const QString directory = store.path(QStringLiteral("dir_1.txt"));
    ASSERT_TRUE(QDir().mkpath(directory));
    EXPECT_FALSE(convert(directory));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].number, ErrorNumber::PathNotFile);
    EXPECT_TRUE(failures[0].description.endsWith(QStringLiteral("\r\nファイル名：") + directory +
                                                 QStringLiteral("\r\n行：0\r\n内容:")));
    EXPECT_TRUE(storedRows().empty());
}

TEST_F(LogFileConverterTest, InfoEveryHundredLines)
{
    QStringList lines;
    for (int i = 0; i < 250; ++i)
        lines << QStringLiteral("line");
    const QString path = writeLog(QStringLiteral("free_5.txt"), lines);
    EXPECT_TRUE(convert(path));
    // 250 lines give a text at 100 and at 200. The last 50 give none, and the empty text clears
    // the display.
    EXPECT_EQ(host.infos,
              (QStringList{path + q(u"を変換中(100)"), path + q(u"を変換中(200)"), QString()}));
}

class AbortTest : public LogFileConverterTest
{
protected:
    // 100,000 lines: 10,000 blocks of ten.
    QString writeLongLog()
    {
        // Each block has four label lines, five body lines and a separator, so every line number
        // divisible by ten is a separator.
        QStringList lines;
        for (int block = 1; block <= 10000; ++block) {
            lines << q(u"||番号||#") + QString::number(block) << q(u"||題名||title")
                  << q(u"||投稿者||poster") << q(u"||投稿日||2001/02/03 04:05");
            for (int body = 0; body < 5; ++body)
                lines << QStringLiteral("body line ") + QString::number(body);
            lines << Separator;
        }
        // Kept so that a test can look up the content the box should show. Line n of the file is
        // at index n - 1.
        m_lines = lines;
        return writeLog(QStringLiteral("long_1.txt"), lines);
    }
    QStringList m_lines;
};

TEST_F(AbortTest, AbortPartWayLeavesNothing)
{
    const QString path = writeLongLog();
    host.abortAtYield = 54321;
    EXPECT_FALSE(convert(path));
    EXPECT_EQ(host.yields, 54321);
    // Line 54,321 was about to be read: the box names it and shows the last line read.
    expectFailureBox(ErrorNumber::Aborted, QStringLiteral("処理は中止されました"), path, 54321,
                     m_lines[54319]);
    EXPECT_EQ(failures[0].number, -1);
    EXPECT_TRUE(storedRows().empty());
}

TEST_F(AbortTest, TurnsFollowTheClockAndTheFirstLineAlwaysGetsOne)
{
    const QString path = writeLongLog();
    host.abort = true; // Cancel chosen before the file began
    EXPECT_FALSE(convert(path, 1000));
    EXPECT_EQ(host.yields, 1);
    expectFailureBox(ErrorNumber::Aborted, QStringLiteral("処理は中止されました"), path, 1,
                     QString());

    // Without an abort, a long interval gives far fewer turns than lines,
    // and every turn is followed by the abort test.
    host = RecordingHost();
    failures.clear();
    EXPECT_TRUE(convert(path, 50));
    EXPECT_GE(host.yields, 1);
    EXPECT_LT(host.yields, 1000);
    EXPECT_EQ(host.abortTests, host.yields);
    EXPECT_EQ(storedRows().size(), 10000u);
}

// A second conversion started during a turn of the event loop (the import
// run disables the commands that would do so) is refused by the open
// transaction and must not disturb the one it interrupted.
TEST_F(LogFileConverterTest, NestedCallLeavesTheRunningConversionIntact)
{
    class NestingHost : public RecordingHost
    {
    public:
        void yield() override
        {
            RecordingHost::yield();
            if (yields == 5 && converter)
                nested = converter->convertCounted(nestedPath);
        }
        LogFileConverter* converter = nullptr;
        QString nestedPath;
        FileConversion nested = true;
    };
    NestingHost nesting;
    const QString outer = writeLog(QStringLiteral("free_0003.txt"), workedExample());
    nesting.nestedPath = writeLog(QStringLiteral("other_1.txt"), {q(u"||番号||#1"), Separator});
    LogFileConverter converter(*StoreDatabase, *StoreWorkspace, nesting, 0);
    nesting.converter = &converter;

    const FileConversion outerConversion = converter.convertCounted(outer);
    EXPECT_TRUE(outerConversion.committed);
    EXPECT_FALSE(outerConversion.failure);
    EXPECT_FALSE(nesting.nested.committed);
    ASSERT_TRUE(nesting.nested.failure);
    EXPECT_TRUE(nesting.nested.failure->description.endsWith(QStringLiteral("\r\n行：0\r\n内容:")));
    EXPECT_EQ(storedRows(), workedExampleRows());
    EXPECT_FALSE(StoreWorkspace->inTransaction());
}

// While a file is written the page cache holds 32 MiB, so that its pages are
// not spilled before the commit; afterwards it is what it was, and a larger
// one set before is left alone.
TEST_F(LogFileConverterTest, TheWriteCacheIsLargeWhileAFileIsWrittenAndThenAsBefore)
{
    const auto cacheSize = [] {
        Statement query = StoreDatabase->prepare(QStringLiteral("PRAGMA cache_size"));
        return query.step() ? query.int64(0) : 0;
    };
    const QString path = writeLog(QStringLiteral("free_0003.txt"), workedExample());
    for (const std::int64_t before : {std::int64_t{-2000}, std::int64_t{-100000}}) {
        SCOPED_TRACE(before);
        StoreDatabase->exec(("PRAGMA cache_size = " + std::to_string(before)).c_str());
        std::int64_t during = 0;
        host.onYield = [&](const QString&) { during = cacheSize(); };
        EXPECT_TRUE(convert(path));
        EXPECT_EQ(during, std::min<std::int64_t>(before, -32 * 1024));
        EXPECT_EQ(cacheSize(), before);
    }
}
