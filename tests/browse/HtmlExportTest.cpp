// The export of a thread or an extraction as one web page: its escaping,
// its validity, its order and its streaming.
#include "browse/HtmlExport.h"

#include "BrowseFixture.h"
#include "browse/ExtractionCondition.h"
#include "browse/ExtractionList.h"
#include "browse/MessageExport.h"
#include "browse/MessageRow.h"
#include "forms/ExtractionStatement.h"
#include "support/Text.h"

#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <ostream>

// Failures print texts as text.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace hmr;
using hmr::test::q;
using hmr::test::u8;

namespace {

// What tidy (from Debian's tidy package) says of a page: its warnings and
// errors, empty when it has none.
std::string tidyComplaints(const QByteArray& page)
{
    const auto complaints = [&]() -> QString {
        const QString tidy = QStandardPaths::findExecutable(QStringLiteral("tidy"));
        if (tidy.isEmpty())
            return QStringLiteral("tidy is not installed (scripts/setup installs it)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.html"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size())
            return QStringLiteral("cannot write ") + path;
        file.close();
        QProcess process;
        process.start(tidy, {QStringLiteral("-errors"), QStringLiteral("-quiet"), path});
        if (!process.waitForFinished(30000))
            return QStringLiteral("tidy did not finish");
        const QString said =
            QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        if (process.exitCode() != 0 || !said.isEmpty())
            return QStringLiteral("exit %1: ").arg(process.exitCode()) + said;
        return {};
    };
    return complaints().toStdString();
}

// The names of the page's tags and its character references, each once,
// in order, joined by blanks.
std::string distinct(const QString& page, const QString& pattern, int group)
{
    QSet<QString> found;
    const QRegularExpression expression(pattern);
    for (const QRegularExpressionMatch& match : expression.globalMatch(page))
        found.insert(match.captured(group).toLower());
    QStringList sorted(found.begin(), found.end());
    sorted.sort();
    return sorted.join(u' ').toStdString();
}
std::string tagNames(const QString& page)
{
    return distinct(page, QStringLiteral("<(/?)([^\\s>/]*)"), 2);
}
std::string references(const QString& page)
{
    return distinct(page, QStringLiteral("&[^;\\s]*;?"), 0);
}

// A device that takes a number of bytes and refuses every write after
// them, taking at most a few bytes at each write.
class FillingDevice : public QIODevice
{
public:
    FillingDevice(qint64 room, qint64 perWrite) : m_room(room), m_perWrite(perWrite)
    {
        open(QIODevice::WriteOnly);
    }
    QByteArray taken;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        size = std::min(size, m_perWrite);
        if (qint64(taken.size()) + size > m_room)
            return -1;
        taken.append(data, size);
        return size;
    }

private:
    qint64 m_room;
    qint64 m_perWrite;
};

class HtmlExportPage : public test::BrowseStore
{
protected:
    void add(const QString& category, int number, std::optional<int> res, const QString& title,
             const QString& content, const QString& user = {}, const QString& homePage = {},
             const QString& mail = {})
    {
        Statement insert = db().prepare(
            QStringLiteral("INSERT INTO LOG (CAT, LNO, TITLE, HP, MAIL, USER, DATE, RES, CONTENT,"
                           " FILE) VALUES (?1, ?2, ?3, ?4, ?5, ?6, '2000-10-24 09:05:00', ?7, ?8,"
                           " 'f.txt')"));
        insert.bind(1, category).bind(2, number).bind(3, title).bind(4, homePage);
        insert.bind(5, mail).bind(6, user).bind(8, content);
        if (res)
            insert.bind(7, *res);
        else
            insert.bindNull(7);
        insert.run();
    }
    void add(const QString& category, int number, std::optional<int> res)
    {
        add(category, number, res, u8("題%1").arg(number), u8("本文%1\r\n").arg(number));
    }
    void alias(const QString& category, const QString& text)
    {
        Statement insert =
            db().prepare(QStringLiteral("INSERT INTO CAT (NAME, ALIAS) VALUES (?1, ?2)"));
        insert.bind(1, category).bind(2, text).run();
    }

    QByteArray threadPage(const QString& category, int number, const ConditionPhrases& phrases = {},
                          const QString& condition = {})
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const ExportedPage page =
            ExportThreadPage(db(), buffer, category, number, phrases, condition);
        EXPECT_FALSE(page.error.has_value());
        EXPECT_FALSE(page.outputFailed);
        return buffer.data();
    }

    // The thread's messages as the walk hands them out: "number/depth".
    QStringList walk(const QString& category, int number)
    {
        QStringList visited;
        VisitThreadMessages(db(), category, number, [&](const MessageRow& row, int depth) {
            visited << QStringLiteral("%1/%2").arg(row.number).arg(depth);
            return true;
        });
        return visited;
    }

    // The numbers of the page's messages, in its order, from their headings.
    static QStringList pageNumbers(const QString& page)
    {
        QStringList numbers;
        static const QRegularExpression heading(u8("<h2>[^<]*番号 (\\d+)"));
        for (const QRegularExpressionMatch& match : heading.globalMatch(page))
            numbers << match.captured(1);
        return numbers;
    }
};

TEST(HtmlEscaping, EveryTextIsCharacterDataAndNothingElse)
{
    struct Case
    {
        QString text;
        QString html;
    };
    const Case cases[] = {
        {u8("a & b <c> \"d\" 'e'"), u8("a &amp; b &lt;c&gt; &quot;d&quot; &#39;e&#39;")},
        {u8("&amp;&#39;"), u8("&amp;amp;&amp;#39;")},
        // Each line end, whatever its kind, is one LF; tabs stay.
        {u8("a\r\nb\rc\nd\r\r\n\te"), u8("a\nb\nc\nd\n\n\te")},
        // Controls HTML refuses show as their pictures, DEL too.
        {QString(QChar(u'\0')) + QChar(u'\x01') + QChar(u'\x1b') + QChar(u'\x7f'),
         q(u"\u2400\u2401\u241b\u2421")},
        // C1 controls, noncharacters and lone surrogates become U+FFFD.
        {q(u"\u0085\uFDD0\uFFFE\uFFFF") + QChar(0xD800) + u8("x") + QChar(0xDC00),
         q(u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDx\uFFFD")},
        {QString::fromUcs4(U"\U0001F600\U0001FFFE"), QString::fromUcs4(U"\U0001F600\uFFFD")},
        {u8("全角＆＜"), u8("全角＆＜")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(HtmlEscaped(c.text), c.html);
    }
}

TEST(HtmlEscaping, HitsAreMarkedAroundTheirEscapedText)
{
    struct Case
    {
        QString text;
        std::vector<PaneSpan> hits;
        QString html;
    };
    const Case cases[] = {
        {u8("ab<c>d"), {{1, 3}}, u8("a<mark>b&lt;c</mark>&gt;d")},
        {u8("abcd"), {{0, 1}, {1, 1}, {3, 1}}, u8("<mark>a</mark><mark>b</mark>c<mark>d</mark>")},
        // A hit that ends between CR and LF keeps the one line end.
        {u8("ab\r\ncd"), {{1, 2}}, u8("a<mark>b</mark>\ncd")},
        // Empty hits and hits past the end mark nothing more.
        {u8("abc"), {{1, 0}, {2, 5}}, u8("ab<mark>c</mark>")},
        // A pair of surrogates is never split by a mark.
        {QString::fromUcs4(U"a\U0001F600b"),
         {{2, 2}},
         QString::fromUcs4(U"a\U0001F600<mark>b</mark>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(MarkedHtml(c.text, c.hits), c.html);
    }
}

TEST_F(HtmlExportPage, HostileTextIsEscapedAndThePageIsValid)
{
    const QString category = u8("c<b>'");
    alias(category, u8("\"別名\" & <i>"));
    const QString script = u8("<script>alert('x')</script>");
    add(category, 1, 0, script,
        u8("</pre><b>本文 &amp; ") + QChar(u'\0') + u8(" \x01 ") + q(u"\u0085\uFFFF") +
            u8("\r\n二行目\r三行目\n<!-- x -->\r\n"),
        u8("\"投稿者\""), u8("javascript:alert(1)\" onclick=\"x"), u8("a@b'c"));
    add(category, 2, 1, u8("Re: ") + script, u8("返信\r\n"));
    const QByteArray bytes =
        threadPage(category, 2,
                   StatementPhrases(BuildExtractionStatement(u8("script"), ExtractionField::Title)),
                   u8("<script>"));
    const QString page = QString::fromUtf8(bytes);
    ASSERT_EQ(bytes, page.toUtf8()) << "not UTF-8";

    EXPECT_EQ(tidyComplaints(bytes), "");
    // Only the page's own tags and the five references, so no text opened
    // markup of its own.
    EXPECT_EQ(tagNames(page), "!doctype article body h1 h2 head html mark meta p pre style title");
    EXPECT_EQ(references(page), "&#39; &amp; &gt; &lt; &quot;");

    // The title names the category's alias, the thread and the condition.
    EXPECT_TRUE(page.contains(
        u8("<title>&quot;別名&quot; &amp; &lt;i&gt;　スレッド 1「&lt;script&gt;alert(&#39;x&#39;)"
           "&lt;/script&gt;」　条件「&lt;script&gt;」</title>")))
        << page.toStdString();
    // Each message as the pane shows it, hits marked, line ends as LF.
    EXPECT_TRUE(page.contains(
        u8("<pre>タイトル：&lt;<mark>script</mark>&gt;alert(&#39;x&#39;)&lt;/<mark>script</mark>"
           "&gt;\nホームページ：javascript:alert(1)&quot; onclick=&quot;x\n"
           "メールアドレス：a@b&#39;c\n投稿者：&quot;投稿者&quot;\n投稿日：2000/10/24 09:05\n") +
        QString(80, u'-') +
        u8("\n&lt;/pre&gt;&lt;b&gt;本文 &amp;amp; ␀ ␁ \uFFFD\uFFFD\n二行目\n三行目\n"
           "&lt;!-- x --&gt;\n</pre>")))
        << page.toStdString();
    EXPECT_TRUE(page.contains(u8("<article style=\"margin-left: 1.5em\">\n<h2>&quot;別名&quot; "
                                 "&amp; &lt;i&gt;　番号 2　レス元 1</h2>")));
    EXPECT_TRUE(page.endsWith(u8("<p class=\"count\">2件</p>\n</body>\n</html>\n")));
}

TEST_F(HtmlExportPage, AThreadComesInTheTreesOrderFromItsTop)
{
    // 1 ─┬─ 3 ── 4
    //    └─ 5 ── 2      and another thread, 10, with a reply 11
    for (const auto& [number, res] :
         {std::pair{1, 0}, {3, 1}, {4, 3}, {5, 1}, {2, 5}, {10, 0}, {11, 10}})
        add(u8("pc"), number, res);
    add(u8("other"), 3, 1); // the same numbers in another category are no part of it

    const QStringList thread{u8("1/0"), u8("3/1"), u8("4/2"), u8("5/1"), u8("2/2")};
    for (const int shown : {1, 4, 2})
        EXPECT_EQ(walk(u8("pc"), shown), thread) << shown;
    EXPECT_EQ(walk(u8("pc"), 11), (QStringList{u8("10/0"), u8("11/1")}));
    EXPECT_EQ(walk(u8("pc"), 99), QStringList());

    const QString page = QString::fromUtf8(threadPage(u8("pc"), 4));
    EXPECT_EQ(pageNumbers(page), (QStringList{u8("1"), u8("3"), u8("4"), u8("5"), u8("2")}));
    EXPECT_TRUE(page.contains(u8("<title>pc　スレッド 1「題1」</title>")));
    EXPECT_EQ(page.count(u8("margin-left: 3em")), 2);
    EXPECT_EQ(tidyComplaints(page.toUtf8()), "");

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const ExportedPage missing = ExportThreadPage(db(), buffer, u8("pc"), 99);
    EXPECT_FALSE(missing.found);
    EXPECT_TRUE(buffer.data().isEmpty());
}

TEST_F(HtmlExportPage, BrokenAndLoopingChainsEndAtWhatTheCategoryHolds)
{
    // 7 answers 6, which answers 5, which the category does not hold.
    add(u8("a"), 6, 5);
    add(u8("a"), 7, 6);
    EXPECT_EQ(walk(u8("a"), 7), (QStringList{u8("6/0"), u8("7/1")}));
    // 8 and 9 answer each other; 9 also has a reply 12.
    add(u8("b"), 8, 9);
    add(u8("b"), 9, 8);
    add(u8("b"), 12, 9);
    EXPECT_EQ(walk(u8("b"), 8), (QStringList{u8("9/0"), u8("8/1"), u8("12/1")}));
    // A message numbered 0 is the top of its own thread, with no replies:
    // the category's threads answer "0" too.
    add(u8("c"), 0, 0);
    add(u8("c"), 1, 0);
    EXPECT_EQ(walk(u8("c"), 0), QStringList{u8("0/0")});
}

TEST_F(HtmlExportPage, AListKeepsItsOrderAndMarksTheConditionsHits)
{
    alias(u8("pc"), u8("パソコン"));
    add(u8("pc"), 1, 0, u8("一"), u8("ｱｲﾃﾑの話\r\n"));
    add(u8("pc"), 2, 1, u8("二"), u8("アイテム\r\n"));
    add(u8("mac"), 3, 0, u8("三"), u8("ない\r\n"));
    add(u8("zz"), 4, 0, u8("四"), u8("アイテム\r\n"));
    const QString statement = BuildExtractionStatement(u8("アイテム"), ExtractionField::Content);
    ExtractionResult result = RunExtraction(db(), statement);
    ASSERT_EQ(result.rows.size(), 3u);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const ExportedPage page = ExportListPage(db(), buffer, result.rows, {2, 0, 1},
                                             StatementPhrases(statement), u8("アイテム"));
    EXPECT_EQ(page.messages, 3);
    const QString html = QString::fromUtf8(buffer.data());
    EXPECT_EQ(pageNumbers(html), (QStringList{u8("4"), u8("1"), u8("2")}));
    EXPECT_TRUE(html.contains(u8("<title>パソコン、zz　「アイテム」で抽出</title>")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(u8("\n<mark>ｱｲﾃﾑ</mark>の話\n")));
    EXPECT_TRUE(html.contains(u8("<h2>パソコン　番号 2　レス元 1</h2>")));
    EXPECT_EQ(tidyComplaints(buffer.data()), "");

    // The statement's own rows, read in one pass, make the same page in the
    // statement's order, the categories in the tree's order.
    QBuffer streamed;
    streamed.open(QIODevice::WriteOnly);
    EXPECT_EQ(ExportStatementPage(db(), streamed, statement, u8("アイテム")).messages, 3);
    const QString streamedHtml = QString::fromUtf8(streamed.data());
    EXPECT_EQ(pageNumbers(streamedHtml), (QStringList{u8("1"), u8("2"), u8("4")}));
    EXPECT_TRUE(streamedHtml.contains(u8("<title>パソコン、zz　「アイテム」で抽出</title>")));
    EXPECT_EQ(streamedHtml.count(u8("<mark>")), 3);
}

TEST_F(HtmlExportPage, ManyCategoriesAreCountedInTheTitle)
{
    EXPECT_EQ(ListPageTitle({u8("a"), u8("b"), u8("c"), u8("d"), u8("e")}, u8("x")),
              u8("a、b、cほか2カテゴリ　「x」で抽出"));
    EXPECT_EQ(ListPageTitle({}, u8("x")), u8("「x」で抽出"));
}

TEST_F(HtmlExportPage, TheStatementsRowsAreWrittenAsTheyAreRead)
{
    for (int number = 1; number <= 50; ++number)
        add(u8("s"), number, 0);
    // At each write, how many rows the extraction statement had handed out.
    class WatchingDevice : public QIODevice
    {
    public:
        explicit WatchingDevice(const int& rows) : m_rows(rows) { open(QIODevice::WriteOnly); }
        std::vector<int> rowsAtWrite;

    protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char*, qint64 size) override
        {
            rowsAtWrite.push_back(m_rows);
            return size;
        }

    private:
        const int& m_rows;
    };
    int rows = 0;
    const QString statement = BuildExtractionStatement(u8("本文"), ExtractionField::Content);
    db().watchStatements([&](Database::StatementEvent event, const char* sql) {
        if (event == Database::StatementEvent::Row && QString::fromUtf8(sql) == statement)
            ++rows;
    });
    WatchingDevice device(rows);
    EXPECT_EQ(ExportStatementPage(db(), device, statement, u8("本文")).messages, 50);
    db().watchStatements({});
    // The head, then each message once its row is there and before the next.
    ASSERT_EQ(device.rowsAtWrite.size(), 52u);
    for (int message = 1; message <= 50; ++message)
        EXPECT_EQ(device.rowsAtWrite[std::size_t(message)], message);
}

TEST_F(HtmlExportPage, AWriteTheDeviceRefusesStopsThePage)
{
    for (int number = 1; number <= 20; ++number)
        add(u8("s"), number, number == 1 ? 0 : number - 1);
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    ASSERT_EQ(ExportThreadPage(db(), whole, u8("s"), 1).messages, 20);

    // A device that takes a little at a time gets the whole page.
    FillingDevice slow(whole.data().size(), 7);
    EXPECT_EQ(ExportThreadPage(db(), slow, u8("s"), 1).messages, 20);
    EXPECT_EQ(slow.taken, whole.data());

    FillingDevice device(whole.data().size() / 2, whole.data().size());
    const ExportedPage page = ExportThreadPage(db(), device, u8("s"), 1);
    EXPECT_TRUE(page.outputFailed);
    EXPECT_FALSE(page.error.has_value());
    EXPECT_GT(page.messages, 0);
    EXPECT_LT(page.messages, 20);
    // Nothing after the refused write: the page stops with its last whole
    // message.
    EXPECT_TRUE(whole.data().startsWith(device.taken));
    EXPECT_TRUE(device.taken.endsWith("</article>\n"));
}

TEST_F(HtmlExportPage, AStoreFailureEndsThePageWithTheError)
{
    add(u8("s"), 1, 0);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const ExportedPage page =
        ExportStatementPage(db(), buffer, u8("SELECT * FROM NOSUCH"), u8("x"));
    ASSERT_TRUE(page.error.has_value());
    EXPECT_EQ(page.messages, 0);
    EXPECT_FALSE(QString::fromUtf8(buffer.data()).contains(u8("</html>")));
}

} // namespace
