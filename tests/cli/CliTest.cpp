#include "store/Database.h"
#include "store/StoreError.h"
#include "store/StorePath.h"
#include "store/Workspace.h"
#include "support/Cp932.h"
#include "support/PastLogText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Result of one finished run. Both texts are decoded from UTF-8 with line ends untouched, so a
// "\r\n" written by the program is still "\r\n" in a comparison.
struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// How a run differs from the usual one (--home the test's folder, output read
// back).
struct RunOptions
{
    bool home = true;   // pass --home with the test's folder
    QString outputFile; // standard output goes to this file
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    bool unprivileged = false; // as an ordinary user, also when the test runs as root
    // A terminal's descriptor that standard output goes to (-1: a pipe), and
    // standard error too when terminalErrors is set.
    int terminal = -1;
    bool terminalErrors = false;
};

// The user id a run as an ordinary user takes when the tests run as root.
constexpr uid_t NobodyId = 65534;

// hmr-cli as an ordinary user can start it. The build tree may lie in a
// folder that only its owner may enter (a clone in a folder made by
// mktemp -d), so such a run starts a copy in a folder of this test's that
// anyone may enter; the program links only the system's shared libraries.
QString binaryForOthers()
{
    static QTemporaryDir folder;
    static const QString copy = [] {
        const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                              QFileDevice::ExeGroup;
        const QString path = folder.filePath(QStringLiteral("hmr-cli"));
        if (!QFile::setPermissions(folder.path(), open) ||
            !QFile::copy(QStringLiteral(HMR_CLI_BINARY), path) ||
            !QFile::setPermissions(path, open))
            ADD_FAILURE() << "cannot copy " << HMR_CLI_BINARY << " to " << path.toStdString();
        return path;
    }();
    return copy;
}

class CliTest : public testing::Test
{
protected:
    // QTemporaryDir makes its folder for the owner alone. Others get read and search permission
    // here but no write permission, so a child that has given up root can reach the store and the
    // logs.
    void SetUp() override
    {
        // The folders are reached by an ordinary user too.
        for (const QTemporaryDir* dir : {&m_home, &m_files})
            QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther);
    }

    // Runs a command to its end and collects its output. A run still going after 120 seconds is a
    // test failure rather than a hang; the QProcess is local, so its destructor ends such a child.
    CliRun cli(const QStringList& arguments, const RunOptions& options = {})
    {
        QProcess process;
        startCli(process, arguments, options);
        EXPECT_TRUE(process.waitForFinished(120000)) << arguments.join(u' ').toStdString();
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    void startCli(QProcess& process, const QStringList& arguments, const RunOptions& options = {})
    {
        process.setProcessEnvironment(options.environment);
        if (!options.outputFile.isEmpty())
            process.setStandardOutputFile(options.outputFile);
        const bool asNobody = options.unprivileged && ::geteuid() == 0;
        const int terminal = options.terminal;
        const bool terminalErrors = options.terminalErrors;
        process.setChildProcessModifier([asNobody, terminal, terminalErrors] {
            if (terminal >= 0 && (::dup2(terminal, STDOUT_FILENO) < 0 ||
                                  (terminalErrors && ::dup2(terminal, STDERR_FILENO) < 0)))
                ::_exit(98);
            if (asNobody && (::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0))
                ::_exit(99);
        });
        const QStringList home =
            options.home ? QStringList{QStringLiteral("--home"), m_home.path()} : QStringList();
        process.start(asNobody ? binaryForOthers() : QStringLiteral(HMR_CLI_BINARY),
                      home + arguments);
    }

    // A run whose standard output (with errors, standard error too) is a
    // terminal: a pseudo-terminal in raw mode, so that what the program
    // writes arrives as written. Its out holds what the terminal got.
    CliRun cliOnTerminal(const QStringList& arguments, bool errors = false)
    {
        int master = -1;
        int slave = -1;
        termios raw{};
        ::cfmakeraw(&raw);
        if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return {};
        }
        for (const int descriptor : {master, slave})
            ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        RunOptions options;
        options.terminal = slave;
        options.terminalErrors = errors;
        QProcess process;
        startCli(process, arguments, options);
        QByteArray shown;
        const auto readTerminal = [&] {
            char buffer[4096];
            for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
                shown.append(buffer, n);
        };
        QElapsedTimer running;
        running.start();
        while (!process.waitForFinished(20) && !running.hasExpired(120000))
            readTerminal();
        readTerminal();
        EXPECT_EQ(process.state(), QProcess::NotRunning) << arguments.join(u' ').toStdString();
        ::close(master);
        ::close(slave);
        return {process.exitCode(), QString::fromUtf8(shown),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // The store file that the child uses under --home, for tests that open the database
    // themselves.
    QString storePath() const { return hmr::StorePathIn(m_home.path()); }

    // Writes a log in CP932 and returns its full path. The name matters: the part before the
    // underscore becomes the category, so "free_0003.txt" is imported into "free". The file is
    // closed on return, so a run started afterwards reads all of it.
    QString writeLog(const QString& name, const QString& text)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(hmr::test::toCp932(text));
        return path;
    }

    // Holds the store, and is passed as --home.
    QTemporaryDir m_home;
    // Holds the logs to import, kept apart so that the home folder contains only what the program
    // or a test puts there for the store.
    QTemporaryDir m_files;
};

const QString Separator = hmr::test::separatorLine();

// Builds one message as log text. res is the number of the message it answers, with 0 for the
// start of a thread. The order differs from messageBlock(), which takes the body before res.
// Author and date are not passed in, which is why the tests expect the same 太郎 and 2000-10-24
// 11:04 throughout.
QString block(int number, const QString& title, int res, const QString& body)
{
    return hmr::test::messageBlock(number, title, body, res);
}

} // namespace

TEST_F(CliTest, ImportThenDumpGivesEveryRowAsJson)
{
    const QString file =
        writeLog(QStringLiteral("free_0003.txt"),
                 block(12, QStringLiteral("こんにちは \"引用\""), 0, QStringLiteral("本文\tタブ")) +
                     block(13, QStringLiteral("Re: こんにちは"), 12, QStringLiteral("ありがとう")));
    const CliRun import = cli({QStringLiteral("import"), file});
    EXPECT_EQ(import.exitCode, 0) << import.err.toStdString();

    const CliRun dump = cli({QStringLiteral("dump")});
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    // The whole text is compared, so the order of the keys, the escapes and the
    // one-object-per-line form are all fixed. A quote becomes \" and a tab \t, the empty fields
    // are still written, the date gains seconds, and the body ends in a line break that block()
    // was not given.
    EXPECT_EQ(dump.out,
              QStringLiteral(
                  "{\"CAT\":\"free\",\"LNO\":12,\"TITLE\":\"こんにちは \\\"引用\\\"\",\"HP\":\"\","
                  "\"MAIL\":\"\",\"USER\":\"太郎\",\"DATE\":\"2000-10-24 11:04:00\",\"RES\":0,"
                  "\"CONTENT\":\"本文\\tタブ\\r\\n\",\"FILE\":\"free_0003.txt\"}\n"
                  "{\"CAT\":\"free\",\"LNO\":13,\"TITLE\":\"Re: こんにちは\",\"HP\":\"\","
                  "\"MAIL\":\"\",\"USER\":\"太郎\",\"DATE\":\"2000-10-24 11:04:00\",\"RES\":12,"
                  "\"CONTENT\":\"ありがとう\\r\\n\",\"FILE\":\"free_0003.txt\"}\n"));

    // Each line is the category's name, a tab and its alias. A category that has been given no
    // alias shows its name in both places.
    const CliRun categories = cli({QStringLiteral("categories")});
    EXPECT_EQ(categories.exitCode, 0);
    EXPECT_EQ(categories.out, QStringLiteral("free\tfree\n"));
}

TEST_F(CliTest, ReimportNeedsTheFlagAndAFailedFileDoesNotStopTheOthers)
{
    const QString good = writeLog(QStringLiteral("chat_1.txt"),
                                  block(1, QStringLiteral("a"), 0, QStringLiteral("x")));
    // The number field holds "abc", which cannot be read as a number, so the import of this file
    // fails.
    const QString bad =
        writeLog(QStringLiteral("pc_1.txt"), QStringLiteral("||番号||#abc\r\n") + Separator);
    const QString later = writeLog(QStringLiteral("game_1.txt"),
                                   block(5, QStringLiteral("b"), 0, QStringLiteral("y")));

    // The bad file stands between two good ones. Two rows in the dump afterwards show that the
    // file before it was kept and the file after it was still read, although the exit status is 1.
    const CliRun first = cli({QStringLiteral("import"), good, bad, later});
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_TRUE(first.err.contains(QStringLiteral("型が一致しません"))) << first.err.toStdString();
    EXPECT_TRUE(first.err.contains(QStringLiteral("ファイル名：") + bad));
    EXPECT_EQ(cli({QStringLiteral("dump")}).out.count(u'\n'), 2);

    // Without the flag a known file is only warned about and passed over, and that is not a
    // failure: the status stays 0.
    const CliRun again = cli({QStringLiteral("import"), good});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.err.contains(QStringLiteral("は読込済みの可能性があります")));

    // With the flag the message replaces its earlier copy instead of being added: the dump still
    // has two lines, not three.
    const CliRun forced = cli({QStringLiteral("import"), QStringLiteral("--reimport"), good});
    EXPECT_EQ(forced.exitCode, 0);
    EXPECT_TRUE(forced.err.isEmpty()) << forced.err.toStdString();
    EXPECT_EQ(cli({QStringLiteral("dump")}).out.count(u'\n'), 2);
}

// One JSON line per file on standard output, in the order of the arguments;
// standard error and the exit status as without it.
TEST_F(CliTest, ImportReportsEachFileInTheOrderGiven)
{
    // Imported once on its own first, so that in the later run of four files it counts as already
    // read.
    const QString known = writeLog(QStringLiteral("chat_1.txt"),
                                   block(1, QStringLiteral("a"), 0, QStringLiteral("x")));
    ASSERT_EQ(cli({QStringLiteral("import"), known}).out,
              QStringLiteral("{\"file\":\"") + known +
                  QStringLiteral("\",\"status\":\"imported\",\"messages\":1,\"new\":1,"
                                 "\"overwritten\":0,\"undecodable\":0}\n"));

    // 7 twice, 8 once; a bad byte in a body and a lead byte cut off at the end.
    QByteArray bytes = hmr::test::toCp932(block(7, QStringLiteral("a"), 0, QStringLiteral("x")) +
                                          block(8, QStringLiteral("b"), 0, QStringLiteral("y")) +
                                          QStringLiteral("||番号||#7\r\n"));
    // These bytes are added after the conversion because no text converts to them. 0x80 makes the
    // body of the second message 7 undecodable, and the file ends in 0x82, a lead byte with
    // nothing after it: two undecodable places.
    bytes += "\x80\r\n" + hmr::test::toCp932(Separator + QStringLiteral("\r\n")) + "\x82";
    const QString dup = m_files.filePath(QStringLiteral("free_1.txt"));
    {
        // The inner scope closes the file, and so flushes it, before the program is started on it.
        QFile file(dup);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString bad =
        writeLog(QStringLiteral("pc_1.txt"), QStringLiteral("||番号||#abc\r\n") + Separator);
    const QString utf16 = m_files.filePath(QStringLiteral("wide_1.txt"));
    {
        QFile file(utf16);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The encoder writes no byte order mark unless asked, so the two bytes FF FE are put in
        // front by hand.
        file.write(QByteArray("\xFF\xFE") +
                   QStringEncoder(QStringEncoder::Utf16LE)
                       .encode(block(1, QStringLiteral("a"), 0, QStringLiteral("x"))));
    }

    // Of the four files only the one with the bad number makes the status 1. A skipped file and
    // one imported with a warning do not count as failures.
    const CliRun run = cli({QStringLiteral("import"), dup, known, bad, utf16});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("は読込済みの可能性があります")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("ファイル名：") + bad));
    // A skipped file and a failed one report the same four zero counts, so only the status tells
    // them apart.
    const QString zeros =
        QStringLiteral("\"messages\":0,\"new\":0,\"overwritten\":0,\"undecodable\":0");
    // Four lines, each ended by a line feed, split into five parts, the last of them empty.
    const QStringList lines = run.out.split(u'\n');
    ASSERT_EQ(lines.size(), 5);
    // Three messages were read: 7 and 8 are new, and the second 7 overwrites the first, giving new
    // 2 and overwritten 1. The undecodable count of 2 is the 0x80 and the cut-off 0x82.
    EXPECT_EQ(lines[0], QStringLiteral("{\"file\":\"") + dup +
                            QStringLiteral("\",\"status\":\"imported\",\"messages\":3,"
                                           "\"new\":2,\"overwritten\":1,\"undecodable\":2}"));
    EXPECT_EQ(lines[1], QStringLiteral("{\"file\":\"") + known +
                            QStringLiteral("\",\"status\":\"skipped\",") + zeros + u'}');
    // A failure gets a line on standard output as well as its message on standard error, so the
    // lines still match the arguments one for one.
    EXPECT_EQ(lines[2], QStringLiteral("{\"file\":\"") + bad +
                            QStringLiteral("\",\"status\":\"failed\",") + zeros + u'}');
    // The UTF-16 file's bytes partly read as U+FFFD; it gave no message.
    EXPECT_TRUE(
        lines[3].startsWith(QStringLiteral("{\"file\":\"") + utf16 +
                            QStringLiteral("\",\"status\":\"imported\",\"messages\":0,\"new\":0,"
                                           "\"overwritten\":0,\"undecodable\":")))
        << lines[3].toStdString();
    // The warning is the last key of the object and appears on a file whose status is still
    // "imported". The count before it is left open, since it depends on how the UTF-16 bytes
    // happen to read as CP932.
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(
        ",\"warning\":\"UTF-16 のファイルのようです（シフトJISとして読み込みました）。"
        "メッセージが一つもありません。\"}")))
        << lines[3].toStdString();
    EXPECT_TRUE(lines[4].isEmpty());
}

TEST_F(CliTest, WhereNamesTheStoreInTheHomeFolderAndUsageErrorsFail)
{
    const CliRun where = cli({QStringLiteral("where")});
    EXPECT_EQ(where.exitCode, 0);
    EXPECT_EQ(where.out, QDir(m_home.path()).absoluteFilePath(QStringLiteral("HMR.mdb")) + u'\n');
    // A usage error ends with 2 and the usage on standard error; a failure
    // with 1.
    for (const char* usage : {"no-such-command", "import", "extract --title", "show pc",
                              "show pc x", "tree a b", "index --now", "where x"}) {
        const CliRun run = cli(QString::fromLatin1(usage).split(u' '));
        EXPECT_EQ(run.exitCode, 2) << usage;
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("Usage: hmr-cli"))) << usage;
    }
    EXPECT_EQ(cli({QStringLiteral("tree"), QStringLiteral("missing")}).exitCode, 1);

    // --help and --version answer on standard output and succeed.
    RunOptions noHome;
    noHome.home = false;
    const CliRun help = cli({QStringLiteral("--help")}, noHome);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: hmr-cli"))) << help.out.toStdString();
    const CliRun version = cli({QStringLiteral("--version")}, noHome);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("hmr-cli %1.%2.%3\n")
                               .arg(HMR_VERSION_MAJOR)
                               .arg(HMR_VERSION_MINOR)
                               .arg(HMR_VERSION_PATCH));
}

TEST_F(CliTest, TreeAndShowGiveWhatTheWindowShows)
{
    // The category's name contains "@", the character that parts category and message number in a
    // tree key. Message 2 answers 1, while 1 and 3 start threads.
    const QString file = writeLog(QStringLiteral("a@b_1.txt"),
                                  block(1, QStringLiteral("親"), 0, QStringLiteral("本文")) +
                                      block(2, QStringLiteral("子"), 1, QStringLiteral("返信")) +
                                      block(3, QStringLiteral("次"), 0, QStringLiteral("別")));
    ASSERT_EQ(cli({QStringLiteral("import"), file}).exitCode, 0);

    // In a key an "@" belonging to the name is doubled, so "a@b" is listed as "a@@b" and its
    // message 1 as "a@@b@1". The single "@" is then the one that starts the number.
    EXPECT_EQ(cli({QStringLiteral("tree")}).out, QStringLiteral("a@@b\ta@b\n"));
    // A category key lists only the thread starts, 1 and 3. Message 2 turns up when its parent's
    // key is asked for.
    EXPECT_EQ(cli({QStringLiteral("tree"), QStringLiteral("a@@b")}).out,
              QStringLiteral("a@@b@1\t1-親\na@@b@3\t3-次\n"));
    EXPECT_EQ(cli({QStringLiteral("tree"), QStringLiteral("a@@b@1")}).out,
              QStringLiteral("a@@b@2\t2-子\n"));
    EXPECT_NE(cli({QStringLiteral("tree"), QStringLiteral("missing")}).exitCode, 0);

    // show takes category and number as separate arguments, so the name is given here as it is,
    // without doubling.
    const CliRun show = cli({QStringLiteral("show"), QStringLiteral("a@b"), QStringLiteral("2")});
    EXPECT_EQ(show.exitCode, 0);
    EXPECT_EQ(show.out, QStringLiteral("タイトル：子\r\nホームページ：\r\nメールアドレス：\r\n"
                                       "投稿者：太郎\r\n投稿日：2000/10/24 11:04\r\n") +
                            QString(80, u'-') + QStringLiteral("\r\n返信\r\n"));
    // A number that does not exist gives no output and status 0, unlike tree with an unknown
    // category, which fails.
    const CliRun missing =
        cli({QStringLiteral("show"), QStringLiteral("a@b"), QStringLiteral("99")});
    EXPECT_EQ(missing.exitCode, 0);
    EXPECT_TRUE(missing.out.isEmpty());
}

TEST_F(CliTest, ShowMarksTheHitsOfAConditionWhenColourIsOn)
{
    // The title has the word in half-width katakana and the body in full-width, with "ＰＣ" in
    // full-width letters, so a hit has to be found across widths and letter case.
    const QString file =
        writeLog(QStringLiteral("pc_1.txt"), block(1, QStringLiteral("ﾊﾟｿｺﾝ買った"), 0,
                                                   QStringLiteral("新しいパソコンとＰＣ")));
    ASSERT_EQ(cli({QStringLiteral("import"), file}).exitCode, 0);
    const QStringList message{QStringLiteral("pc"), QStringLiteral("1")};
    const QString plain = cli(QStringList{QStringLiteral("show")} + message).out;
    ASSERT_TRUE(plain.startsWith(QStringLiteral("タイトル：ﾊﾟｿｺﾝ買った\r\n")));

    const QString header = QStringLiteral("\r\nホームページ：\r\nメールアドレス：\r\n"
                                          "投稿者：太郎\r\n投稿日：2000/10/24 11:04\r\n") +
                           QString(80, u'-') + QStringLiteral("\r\n");
    // Both terms of the OR are marked, each between ESC[1;31m and ESC[0m. The title holds the same
    // word but stays unmarked, because the condition was given for the content.
    const CliRun content =
        cli(QStringList{QStringLiteral("show"), QStringLiteral("--color=always"),
                        QStringLiteral("--content"), QStringLiteral("パソコン OR pc")} +
            message);
    EXPECT_EQ(content.exitCode, 0);
    EXPECT_EQ(content.out, QStringLiteral("タイトル：ﾊﾟｿｺﾝ買った") + header +
                               QStringLiteral("新しい\x1b[1;31mパソコン\x1b[0mと"
                                              "\x1b[1;31mＰＣ\x1b[0m\r\n"));
    // The other way round: only the title is marked. The four characters パソコン match five in the
    // text, since the half-width ﾊﾟ is two characters, and the mark has to enclose all five.
    const CliRun title =
        cli(QStringList{QStringLiteral("show"), QStringLiteral("--title"),
                        QStringLiteral("パソコン"), QStringLiteral("--color=always")} +
            message);
    EXPECT_EQ(title.out, QStringLiteral("タイトル：\x1b[1;31mﾊﾟｿｺﾝ\x1b[0m買った") + header +
                             QStringLiteral("新しいパソコンとＰＣ\r\n"));

    // Without colour (never, or auto into a pipe) or without a condition the
    // text is the plain one.
    for (const QStringList& options :
         {QStringList{QStringLiteral("--color=never"), QStringLiteral("--content"),
                      QStringLiteral("パソコン")},
          QStringList{QStringLiteral("--content"), QStringLiteral("パソコン")},
          QStringList{QStringLiteral("--color=always")}}) {
        const CliRun run = cli(QStringList{QStringLiteral("show")} + options + message);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, plain) << options.join(u' ').toStdString();
    }
    // An unknown colour mode ends with exactly 2, which sets wrong usage apart from the 1 of a
    // command that failed at its work.
    EXPECT_EQ(
        cli(QStringList{QStringLiteral("show"), QStringLiteral("--color=sometimes")} + message)
            .exitCode,
        2);
    // A condition of blanks alone holds no term to look for and is refused rather than ignored.
    EXPECT_NE(
        cli(QStringList{QStringLiteral("show"), QStringLiteral("--title"), QStringLiteral(" ")} +
            message)
            .exitCode,
        0);
}

TEST_F(CliTest, AliasDeleteAndCompactShareTheSettingsStoreWork)
{
    // The apostrophe in the category and file names would end an SQL string early if it were not
    // quoted, so alias, delete and the listing are all tried with it.
    const QString first = writeLog(QStringLiteral("it's_1.txt"),
                                   block(1, QStringLiteral("a"), 0, QStringLiteral("x")));
    const QString second = writeLog(QStringLiteral("it's_2.txt"),
                                    block(2, QStringLiteral("b"), 0, QStringLiteral("y")));
    ASSERT_EQ(cli({QStringLiteral("import"), first, second}).exitCode, 0);

    EXPECT_EQ(
        cli({QStringLiteral("alias"), QStringLiteral("it's"), QStringLiteral("引用")}).exitCode, 0);
    EXPECT_EQ(cli({QStringLiteral("categories")}).out, QStringLiteral("it's\t引用\n"));
    // An alias can only be given to a category that exists.
    EXPECT_NE(cli({QStringLiteral("alias"), QStringLiteral("none"), QStringLiteral("x")}).exitCode,
              0);

    EXPECT_EQ(cli({QStringLiteral("delete"), QStringLiteral("it's_1.txt")}).exitCode, 0);
    const QString dump = cli({QStringLiteral("dump")}).out;
    EXPECT_EQ(dump.count(u'\n'), 1);
    EXPECT_TRUE(dump.contains(QStringLiteral("\"FILE\":\"it's_2.txt\"")));

    // Every file of the category gone: the alias stays.
    EXPECT_EQ(cli({QStringLiteral("delete"), QStringLiteral("it's_2.txt")}).exitCode, 0);
    EXPECT_EQ(cli({QStringLiteral("compact")}).exitCode, 0);
    EXPECT_TRUE(cli({QStringLiteral("dump")}).out.isEmpty());
    EXPECT_EQ(cli({QStringLiteral("categories")}).out, QStringLiteral("it's\t引用\n"));
    // Tmp.mdb is the compaction's working file and must not stay behind in the home folder.
    EXPECT_FALSE(QFileInfo::exists(m_home.filePath(QStringLiteral("Tmp.mdb"))));
}

// compact asks nothing; a failure is written with its number and ends the
// command with a failure, the store left whole.
TEST_F(CliTest, CompactAsksNothingAndReportsItsFailure)
{
    const QString file = writeLog(QStringLiteral("free_1.txt"),
                                  block(1, QStringLiteral("題"), 0, QStringLiteral("本文")));
    ASSERT_EQ(cli({QStringLiteral("import"), file}).exitCode, 0);
    const CliRun done = cli({QStringLiteral("compact")});
    EXPECT_EQ(done.exitCode, 0);
    EXPECT_TRUE(done.err.isEmpty()) << done.err.toStdString();
    EXPECT_TRUE(done.out.isEmpty()) << done.out.toStdString();

    // Another program holds the store for writing longer than a writer waits.
    auto other = hmr::Database::open(storePath());
    other->exec("BEGIN IMMEDIATE");
    const CliRun failed = cli({QStringLiteral("compact")});
    other->exec("ROLLBACK");
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.startsWith(
        QStringLiteral("[5] データベースは他のプロセスによってロックされています。")))
        << failed.err.toStdString();
    EXPECT_EQ(failed.err.count(u'\n'), 1) << failed.err.toStdString();
    EXPECT_EQ(cli({QStringLiteral("dump")}).out.count(u'\n'), 1);
}

TEST_F(CliTest, ExtractGivesTheListRowsOrTheStatement)
{
    const QString file = writeLog(QStringLiteral("pc_1.txt"),
                                  block(1, QStringLiteral("ＰＣの話"), 0, QStringLiteral("a")) +
                                      block(2, QStringLiteral("犬"), 1, QStringLiteral("b")) +
                                      block(3, QStringLiteral("pc it's"), 0, QStringLiteral("c")));
    ASSERT_EQ(cli({QStringLiteral("import"), file}).exitCode, 0);

    // With --statement the query is printed and no rows are. Each term becomes a LIKE between "*"
    // wildcards, and the apostrophe is doubled: it's gives '*it''s*'. The spaces are compared
    // exactly too.
    const CliRun statement = cli({QStringLiteral("extract"), QStringLiteral("--statement"),
                                  QStringLiteral("--title"), QStringLiteral("it's OR 犬")});
    EXPECT_EQ(statement.out,
              QStringLiteral(" SELECT * FROM   LOG WHERE TITLE LIKE '*it''s*' OR TITLE LIKE "
                             "'*犬*' ORDER BY LNO\n"));

    // "pc" finds the full-width "ＰＣの話" as well as "pc it's" and leaves out 犬, so two rows come
    // back in the order of their numbers.
    const CliRun rows =
        cli({QStringLiteral("extract"), QStringLiteral("--title"), QStringLiteral("pc")});
    EXPECT_EQ(rows.exitCode, 0) << rows.err.toStdString();
    const QStringList lines = rows.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // A row has six fields parted by tabs; the category is the first and the title the third.
    EXPECT_EQ(lines[0].split(u'\t').size(), 6);
    EXPECT_EQ(lines[0].split(u'\t')[0], QStringLiteral("pc"));
    EXPECT_EQ(lines[0].split(u'\t')[2], QStringLiteral("ＰＣの話"));
    EXPECT_EQ(lines[1].split(u'\t')[2], QStringLiteral("pc it's"));

    // A condition of spaces stops with the request to enter one, rather than matching all
    // messages.
    const CliRun empty =
        cli({QStringLiteral("extract"), QStringLiteral("--content"), QStringLiteral("  ")});
    EXPECT_NE(empty.exitCode, 0);
    EXPECT_TRUE(empty.err.contains(QStringLiteral("条件入力して下さい")));
}

TEST_F(CliTest, ExtractByPosterFindsTheNameInEveryWidthAndCaseAndTakesACondition)
{
    // Blocks as the board writes them, with the poster of each.
    QString text;
    const std::pair<const char*, const char*> messages[] = {
        {"ＡＢＣ", "pc one"}, {"abc", "dog"}, {"ABC", "pc two"}, {"abcd", "pc"}, {"a*c", "pc"},
    };
    int number = 0;
    for (const auto& [user, title] : messages)
        text += block(++number, QString::fromUtf8(title), 0, QStringLiteral("body"))
                    .replace(QStringLiteral("||投稿者||太郎"),
                             QStringLiteral("||投稿者||") + QString::fromUtf8(user));
    ASSERT_EQ(cli({QStringLiteral("import"), writeLog(QStringLiteral("pc_1.txt"), text)}).exitCode,
              0);
    const auto numbers = [&](const QStringList& options) {
        const CliRun run = cli(QStringList{QStringLiteral("extract")} + options);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        QStringList found;
        for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts))
            found << line.split(u'\t').value(1).trimmed();
        return found.join(u' ');
    };
    const QString poster = QStringLiteral("--poster");
    EXPECT_EQ(numbers({poster, QStringLiteral("abc")}), QStringLiteral("1 2 3"));
    EXPECT_EQ(
        numbers({poster, QStringLiteral("Abc"), QStringLiteral("--title"), QStringLiteral("pc")}),
        QStringLiteral("1 3"));
    EXPECT_EQ(numbers({QStringLiteral("--content"), QStringLiteral("body"), poster,
                       QStringLiteral("a*c")}),
              QStringLiteral("5"));
    EXPECT_EQ(numbers({poster, QStringLiteral("nobody")}), QString());
    // A span narrows it too (every message here is of 2000/10/24).
    EXPECT_EQ(numbers({poster, QStringLiteral("abc"), QStringLiteral("--since"),
                       QStringLiteral("2000/10/24")}),
              QStringLiteral("1 2 3"));
    EXPECT_EQ(numbers({QStringLiteral("--until"), QStringLiteral("2000/10/23"), poster,
                       QStringLiteral("abc")}),
              QString());
    const CliRun statement = cli(
        {QStringLiteral("extract"), QStringLiteral("--statement"), poster, QStringLiteral("o'k")});
    EXPECT_EQ(statement.out, QStringLiteral(" SELECT * FROM   LOG WHERE USER LIKE 'o''k' ORDER BY "
                                            "LNO\n"));
    // A blank condition is refused as ever; a poster without a name, twice
    // or alone with a condition's option is a usage error.
    const CliRun blank = cli({QStringLiteral("extract"), poster, QStringLiteral("abc"),
                              QStringLiteral("--title"), QStringLiteral(" ")});
    EXPECT_EQ(blank.exitCode, 1);
    EXPECT_TRUE(blank.err.contains(QStringLiteral("条件入力して下さい")));
    for (const QStringList& usage :
         {QStringList{poster}, QStringList{poster, QString()},
          QStringList{poster, QStringLiteral("a"), poster, QStringLiteral("b")},
          QStringList{poster, QStringLiteral("a"), QStringLiteral("--title")}}) {
        const CliRun run = cli(QStringList{QStringLiteral("extract")} + usage);
        EXPECT_EQ(run.exitCode, 2) << usage.join(u' ').toStdString();
    }
}

// Past-log files may hold control characters. On a terminal they are shown
// escaped, so that a message cannot recolour the terminal or set its title;
// in tab-separated output a tab or line end inside a field is escaped, so
// that every line keeps its columns; show into a pipe or a file gives the
// pane's own text, and dump stays JSON.
TEST_F(CliTest, ControlCharactersFromMessagesAreEscapedWhereTheyWouldDoHarm)
{
    const QString title = QStringLiteral("赤\x1b[31mい\tタブ\\");
    const QString body = QStringLiteral("本文\x1b]0;title\x07終わり");
    const QString file =
        writeLog(QStringLiteral("a\tb_1.txt"),
                 QStringLiteral("||番号||#1\r\n||題名||") + title +
                     QStringLiteral("\r\n||投稿者||名\t無し\r\n||投稿日||2000/10/24（火）11:04\r\n"
                                    "||レス元||\r\n") +
                     body + QStringLiteral("\r\n") + Separator + QStringLiteral("\r\n"));
    ASSERT_EQ(cli({QStringLiteral("import"), file}).exitCode, 0);
    const QString category = QStringLiteral("a\tb");

    const QStringList extract{QStringLiteral("extract"), QStringLiteral("--title"),
                              QStringLiteral("赤")};
    const QString row = QStringLiteral("a\\tb\t         1\t赤%1[31mい\\tタブ\\\\\t名\\t無し\t"
                                       "2000/10/24 11:04\t         0\n");
    EXPECT_EQ(cli(extract).out, row.arg(QChar(0x1b)));
    EXPECT_EQ(cliOnTerminal(extract).out, row.arg(QStringLiteral("\\x1b")));

    const QString categories = QStringLiteral("a\\tb\ta\\tb\n");
    EXPECT_EQ(cli({QStringLiteral("categories")}).out, categories);
    EXPECT_EQ(cliOnTerminal({QStringLiteral("categories")}).out, categories);
    EXPECT_EQ(cli({QStringLiteral("tree")}).out, categories);
    const QString child = QStringLiteral("a\\tb@1\t1-赤%1[31mい\\tタブ\\\\\n");
    EXPECT_EQ(cli({QStringLiteral("tree"), category}).out, child.arg(QChar(0x1b)));
    EXPECT_EQ(cliOnTerminal({QStringLiteral("tree"), category}).out,
              child.arg(QStringLiteral("\\x1b")));

    // show into a pipe: the pane's text as it stands; on a terminal with
    // the control characters escaped, tabs and line ends kept, and the
    // colour of the hits still on.
    const QStringList show{QStringLiteral("show"), category, QStringLiteral("1")};
    const QString pane = QStringLiteral("タイトル：") + title +
                         QStringLiteral("\r\nホームページ：\r\nメールアドレス：\r\n"
                                        "投稿者：名\t無し\r\n投稿日：2000/10/24 11:04\r\n") +
                         QString(80, u'-') + QStringLiteral("\r\n") + body + QStringLiteral("\r\n");
    EXPECT_EQ(cli(show).out, pane);
    QString escaped = pane;
    escaped.replace(QChar(0x1b), QStringLiteral("\\x1b"))
        .replace(QChar(0x07), QStringLiteral("\\x07"));
    EXPECT_EQ(cliOnTerminal(show).out, escaped);
    const CliRun marked = cliOnTerminal({QStringLiteral("show"), QStringLiteral("--color=always"),
                                         QStringLiteral("--content"), QStringLiteral("本文"),
                                         category, QStringLiteral("1")});
    EXPECT_TRUE(marked.out.contains(QStringLiteral("\x1b[1;31m本文\x1b[0m\\x1b]0;title\\x07")))
        << marked.out.toStdString();
    EXPECT_EQ(marked.out.count(QChar(0x1b)), 2) << marked.out.toStdString();

    const CliRun dump = cliOnTerminal({QStringLiteral("dump")});
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(dump.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << dump.out.toStdString();
    EXPECT_EQ(json.object().value(QStringLiteral("TITLE")).toString(), title);
    EXPECT_FALSE(dump.out.contains(QChar(0x1b)));

    // Messages on standard error, when it is a terminal, the same way.
    const CliRun missing =
        cliOnTerminal({QStringLiteral("tree"), QStringLiteral("x\x1b[2J")}, true);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.contains(QStringLiteral("no such node: x\\x1b[2J")))
        << missing.out.toStdString();
}

TEST_F(CliTest, AFailedWriteToStandardOutputFailsTheCommand)
{
    // One long message: its text is far more than the stream buffers.
    const QString body = QString(20000, u'長');
    // The second message answers the first, so that listing the children of z@1 has something to
    // write.
    const QString file = writeLog(QStringLiteral("z_1.txt"),
                                  block(1, QStringLiteral("長い"), 0, body) +
                                      block(2, QStringLiteral("短い"), 1, QStringLiteral("x")));
    ASSERT_EQ(cli({QStringLiteral("import"), file}).exitCode, 0);

    const QStringList commands[] = {
        {QStringLiteral("dump")},
        {QStringLiteral("extract"), QStringLiteral("--content"), QStringLiteral("長")},
        {QStringLiteral("extract"), QStringLiteral("--title"), QStringLiteral("短い")},
        {QStringLiteral("tree"), QStringLiteral("z")},
        {QStringLiteral("tree"), QStringLiteral("z@1")},
        {QStringLiteral("show"), QStringLiteral("z"), QStringLiteral("1")},
        {QStringLiteral("categories")},
        {QStringLiteral("where")},
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(u' ').toStdString());
        // The plain run comes first to prove that the command succeeds and writes something. With
        // no output there would be no write to fail.
        const CliRun whole = cli(command);
        ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
        ASSERT_FALSE(whole.out.isEmpty());
        RunOptions full;
        // Linux's /dev/full can be opened for writing, but writing to it fails as on a full disk.
        full.outputFile = QStringLiteral("/dev/full");
        const CliRun cut = cli(command, full);
        EXPECT_EQ(cut.exitCode, 1);
        EXPECT_TRUE(cut.err.contains(QStringLiteral("標準出力に書き込めません")))
            << cut.err.toStdString();
    }
}

TEST_F(CliTest, AStoreThatCannotBeMadeOrOpenedIsExplained)
{
    QTemporaryDir other;
    const QString aFile = other.filePath(QStringLiteral("plain.txt"));
    // Creates an empty file; the temporary object closes it at the end of the statement.
    QFile(aFile).open(QIODevice::WriteOnly);
    const QString storeFolder = other.filePath(QStringLiteral("store-folder"));
    // A folder takes the name that the store file should have.
    ASSERT_TRUE(QDir().mkpath(storeFolder + QStringLiteral("/HMR.mdb")));
    const QString readOnly = other.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    QFile::setPermissions(other.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
    // Nobody gets write permission here, not even the owner, so no store can be created in this
    // folder by an ordinary user.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QString log =
        writeLog(QStringLiteral("a_1.txt"), block(1, QStringLiteral("t"), 0, QStringLiteral("b")));

    // In each case one of home and envHome is left empty, which decides how the folder is passed.
    // reason is the part of the message that must name this particular cause.
    const struct
    {
        const char* what;
        QString home;    // by --home
        QString envHome; // by HMR_HOME
        bool unprivileged;
        QString reason;
    } cases[] = {
        {"HMR.mdb is a folder", storeFolder, {}, false, QStringLiteral("はフォルダーのため")},
        {"--home names a file", aFile, {}, false, QStringLiteral("はフォルダーではない")},
        {"--home lies under a file",
         aFile + QStringLiteral("/sub"),
         {},
         false,
         QStringLiteral("はフォルダーではない")},
        {"HMR_HOME names a file", {}, aFile, false, QStringLiteral("はフォルダーではない")},
        {"a read-only folder with no store",
         readOnly,
         {},
         true,
         QStringLiteral("に書き込めないため")},
    };
    // import is given a log that exists and parses, so only the store can be what makes it fail.
    const QStringList commands[] = {
        {QStringLiteral("dump")},
        {QStringLiteral("categories")},
        {QStringLiteral("tree")},
        {QStringLiteral("import"), log},
        {QStringLiteral("delete"), QStringLiteral("a_1.txt")},
        {QStringLiteral("index")},
        {QStringLiteral("compact")},
        {QStringLiteral("extract"), QStringLiteral("--title"), QStringLiteral("t")},
    };
    // Five cases with eight commands each make 40 runs, all expected to end with 1 and the same
    // explanation whichever command met the problem.
    for (const auto& c : cases) {
        for (const QStringList& command : commands) {
            SCOPED_TRACE(std::string(c.what) + ": " + command.join(u' ').toStdString());
            RunOptions options;
            options.unprivileged = c.unprivileged;
            QStringList arguments = command;
            // An empty home means that the folder comes from HMR_HOME. The automatic --home is
            // switched off in both branches; otherwise the fixture's good folder would be passed
            // as well.
            if (c.home.isEmpty()) {
                options.home = false;
                options.environment.insert(QStringLiteral("HMR_HOME"), c.envHome);
            } else {
                options.home = false;
                arguments = QStringList{QStringLiteral("--home"), c.home} + command;
            }
            const CliRun run = cli(arguments, options);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
        }
    }
    // The refused commands must not have left a store in the folder either.
    EXPECT_FALSE(QFileInfo::exists(hmr::StorePathIn(readOnly)));
}

TEST_F(CliTest, DeleteTakesAPathsFileNameAndReportsNamesThatMatchNothing)
{
    const QString first = writeLog(QStringLiteral("free_1.txt"),
                                   block(1, QStringLiteral("a"), 0, QStringLiteral("x")));
    const QString second = writeLog(QStringLiteral("free_2.txt"),
                                    block(2, QStringLiteral("b"), 0, QStringLiteral("y")));
    ASSERT_EQ(cli({QStringLiteral("import"), first, second}).exitCode, 0);

    // A typo and another letter case match nothing; the full path stands
    // for its file name.
    const CliRun run = cli({QStringLiteral("delete"), QStringLiteral("free_l.txt"), first,
                            QStringLiteral("FREE_2.txt")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("'free_l.txt' から読み込んだメッセージはありません。\n"
                                      "'FREE_2.txt' から読み込んだメッセージはありません。\n"));
    const QString dump = cli({QStringLiteral("dump")}).out;
    EXPECT_EQ(dump.count(u'\n'), 1);
    EXPECT_TRUE(dump.contains(QStringLiteral("\"FILE\":\"free_2.txt\""))) << dump.toStdString();

    // A path that names a folder names no file.
    const CliRun folder = cli({QStringLiteral("delete"), m_files.path() + u'/'});
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_FALSE(folder.err.isEmpty());
    EXPECT_EQ(cli({QStringLiteral("dump")}).out, dump);

    const CliRun found = cli({QStringLiteral("delete"), QStringLiteral("free_2.txt")});
    EXPECT_EQ(found.exitCode, 0);
    EXPECT_TRUE(found.err.isEmpty()) << found.err.toStdString();
    EXPECT_TRUE(cli({QStringLiteral("dump")}).out.isEmpty());
}

TEST_F(CliTest, CommandsThatReadTheRegistryRegisterTheStoresCategoriesFirst)
{
    const QString file = writeLog(QStringLiteral("free_1.txt"),
                                  block(1, QStringLiteral("a"), 0, QStringLiteral("x")));
    ASSERT_EQ(cli({QStringLiteral("import"), file}).exitCode, 0);
    // An import killed before its registration leaves messages of a
    // category that CAT does not list.
    {
        // Emptying CAT leaves the messages in LOG alone. The scope closes this connection before
        // the program opens the same store.
        auto database = hmr::Database::open(storePath());
        database->exec("DELETE FROM CAT");
    }
    const CliRun categories = cli({QStringLiteral("categories")});
    EXPECT_EQ(categories.exitCode, 0) << categories.err.toStdString();
    EXPECT_EQ(categories.out, QStringLiteral("free\tfree\n"));

    {
        // The run of categories has filled CAT again, so it has to be emptied a second time for
        // alias to meet the same state.
        auto database = hmr::Database::open(storePath());
        database->exec("DELETE FROM CAT");
    }
    // alias refuses a category it does not know, so its success here means that the category was
    // registered from the messages before the name was looked up.
    const CliRun alias =
        cli({QStringLiteral("alias"), QStringLiteral("free"), QStringLiteral("雑談")});
    EXPECT_EQ(alias.exitCode, 0) << alias.err.toStdString();
    EXPECT_EQ(cli({QStringLiteral("tree")}).out, QStringLiteral("free\t雑談\n"));
}

TEST_F(CliTest, AStoreThatCannotBeWrittenIsReadAndRefusesWrites)
{
    const QString file = writeLog(QStringLiteral("free_1.txt"),
                                  block(1, QStringLiteral("a"), 0, QStringLiteral("x")));
    ASSERT_EQ(cli({QStringLiteral("import"), file}).exitCode, 0);
    // Categories left unregistered, as by an import cut short: a store that
    // cannot be written is not registered into, and is read all the same.
    {
        auto database = hmr::Database::open(storePath());
        database->exec("DELETE FROM CAT");
    }
    QFile::setPermissions(storePath(), QFileDevice::ReadOwner | QFileDevice::ReadOther);
    // The folder loses its write permission along with the file, so nothing can be created beside
    // the store either.
    QFile::setPermissions(m_home.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadOther | QFileDevice::ExeOther);
    RunOptions unprivileged;
    unprivileged.unprivileged = true;
    // Reading must succeed without a word on standard error, even though CAT is empty and cannot
    // be filled.
    for (const char* command : {"categories", "dump", "tree"}) {
        const CliRun run = cli({QString::fromLatin1(command)}, unprivileged);
        EXPECT_EQ(run.exitCode, 0) << command << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << command << ": " << run.err.toStdString();
    }
    // The category is listed although CAT does not hold it, so here the name has to come from the
    // messages.
    EXPECT_EQ(cli({QStringLiteral("tree")}, unprivileged).out, QStringLiteral("free\tfree\n"));
    const CliRun remove =
        cli({QStringLiteral("delete"), QStringLiteral("free_1.txt")}, unprivileged);
    EXPECT_EQ(remove.exitCode, 1);
    EXPECT_TRUE(remove.err.contains(QStringLiteral("読み取り専用"))) << remove.err.toStdString();
    // The folder must be writable again before the fixture goes, since removing the files in it
    // needs write permission on the folder. The dump after it shows that the refused delete took
    // nothing away.
    QFile::setPermissions(m_home.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(cli({QStringLiteral("dump")}).out.count(u'\n'), 1);
}

TEST_F(CliTest, AThreadNumberedZeroHasNoChildrenInTheTree)
{
    // RES 0 marks a thread start, yet 0 is also a real message number here. A plain search for
    // messages whose RES is 0 would return 0, 1 and 2 as children of message 0, the message itself
    // among them.
    const QString file = writeLog(QStringLiteral("z_1.txt"),
                                  block(0, QStringLiteral("零"), 0, QStringLiteral("a")) +
                                      block(1, QStringLiteral("一"), 0, QStringLiteral("b")) +
                                      block(2, QStringLiteral("二"), 0, QStringLiteral("c")));
    ASSERT_EQ(cli({QStringLiteral("import"), file}).exitCode, 0);
    EXPECT_EQ(cli({QStringLiteral("tree"), QStringLiteral("z")}).out,
              QStringLiteral("z@0\t0-零\nz@1\t1-一\nz@2\t2-二\n"));
    // Having no children is an empty answer with status 0, not an error.
    const CliRun zero = cli({QStringLiteral("tree"), QStringLiteral("z@0")});
    EXPECT_EQ(zero.exitCode, 0) << zero.err.toStdString();
    EXPECT_EQ(zero.out, QString());
}

TEST_F(CliTest, IndexingLeavesAnotherWriterRoom)
{
    ASSERT_EQ(cli({QStringLiteral("categories")}).exitCode, 0); // makes the store
    // Enough messages of varied text that indexing them takes seconds.
    constexpr int Messages = 30000;
    {
        auto database = hmr::Database::open(storePath());
        hmr::Workspace workspace(*database);
        hmr::Transaction transaction(workspace);
        hmr::Statement insert = database->prepare(
            QStringLiteral("INSERT INTO LOG (CAT, LNO, TITLE, HP, MAIL, USER, DATE, RES, CONTENT,"
                           " FILE) VALUES ('big', ?1, 't', '', '', 'u', '2000-01-01 00:00:00', 0,"
                           " ?2, 'big_1.txt')"));
        quint32 seed = 1;
        QString content;
        for (int number = 1; number <= Messages; ++number) {
            content.clear();
            for (int i = 0; i < 200; ++i) {
                seed = seed * 1103515245u + 12345u;
                content += QChar(char16_t(0x3041 + (seed >> 16) % 80));
            }
            insert.bind(1, number).bind(2, content).run();
            insert.reset();
        }
        transaction.commit();
    }

    QProcess index;
    startCli(index, {QStringLiteral("index")});
    ASSERT_TRUE(index.waitForStarted());
    // Another program writes now and then while the index is made; with its
    // usual wait for a busy store, every write must get through. Each write
    // notes how far the index had come when it committed: the writes that
    // found it begun and not yet complete went in between its steps.
    auto writer = hmr::Database::open(storePath());
    int writes = 0;
    QStringList failures;
    QSet<qint64> positionsDuringIndexing;
    QElapsedTimer running;
    running.start();
    while (!index.waitForFinished(50)) {
        try {
            hmr::Workspace workspace(*writer);
            hmr::Transaction transaction(workspace);
            hmr::Statement add =
                writer->prepare(QStringLiteral("INSERT INTO CAT (NAME) VALUES (?1)"));
            add.bind(1, QStringLiteral("writer %1").arg(writes)).run();
            std::optional<qint64> indexedUpTo;
            if (writer->hasTable(QStringLiteral("LOGTRIGRAMSTATE"))) {
                hmr::Statement state =
                    writer->prepare(QStringLiteral("SELECT UPTO FROM LOGTRIGRAMSTATE"));
                if (state.step())
                    indexedUpTo = state.int64(0);
            } // the statement ends before the commit
            transaction.commit();
            ++writes;
            if (indexedUpTo && *indexedUpTo < Messages)
                positionsDuringIndexing.insert(*indexedUpTo);
        } catch (const hmr::StoreFailure& failure) {
            failures.append(QStringLiteral("after %1 ms: %2")
                                .arg(running.elapsed())
                                .arg(failure.description()));
        }
        ASSERT_LT(running.elapsed(), 120000);
    }
    EXPECT_EQ(index.exitCode(), 0) << index.readAllStandardError().toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    // The steps start small and at most double, so there are several of
    // them whatever the machine's speed; the writer got in between several.
    EXPECT_GE(positionsDuringIndexing.size(), 3) << writes << " writes";
    hmr::Statement complete = writer->prepare(QStringLiteral("SELECT UPTO FROM LOGTRIGRAMSTATE"));
    ASSERT_TRUE(complete.step());
    EXPECT_EQ(complete.int64(0), Messages);
    hmr::Statement count =
        writer->prepare(QStringLiteral("SELECT count(*) FROM CAT WHERE NAME LIKE 'writer *'"));
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.int64(0), writes);
}

TEST_F(CliTest, ExtractNarrowsToASpanAndCountsPerMonthOrDay)
{
    const QString dateLine = QStringLiteral("||投稿日||2000/10/24（火）11:04\r\n");
    const auto dated = [&](int number, const QString& date) {
        QString text = block(number, QStringLiteral("t%1").arg(number), 0, QStringLiteral("x"));
        return text.replace(dateLine, date.isEmpty() ? QString()
                                                     : QStringLiteral("||投稿日||") + date +
                                                           QStringLiteral("\r\n"));
    };
    const QString file =
        writeLog(QStringLiteral("pc_1.txt"), dated(1, QStringLiteral("2004/01/01 00:00")) +
                                                 dated(2, QStringLiteral("2004/01/31（土）23:59")) +
                                                 dated(3, QStringLiteral("2004/02/01 00:00")) +
                                                 dated(4, QStringLiteral("2004/03/31 12:00")) +
                                                 dated(5, QString()));
    ASSERT_EQ(cli({QStringLiteral("import"), file}).exitCode, 0);

    // The numbers of the rows printed, in their order.
    const auto numbers = [&](const QStringList& options) {
        const CliRun run = cli(
            QStringList{QStringLiteral("extract"), QStringLiteral("--title"), QStringLiteral("t")} +
            options);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        QStringList found;
        for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts))
            found.append(line.split(u'\t')[1].trimmed());
        return found.join(u',');
    };
    EXPECT_EQ(numbers({}), QStringLiteral("1,2,3,4,5"));
    EXPECT_EQ(numbers({QStringLiteral("--since"), QStringLiteral("2004/01/31"),
                       QStringLiteral("--until"), QStringLiteral("2004/2/1")}),
              QStringLiteral("2,3"));
    // The message without a date: inside a span open at its start, outside
    // every span that has one.
    EXPECT_EQ(numbers({QStringLiteral("--until"), QStringLiteral("2004/01/01")}),
              QStringLiteral("1,5"));
    EXPECT_EQ(numbers({QStringLiteral("--since"), QStringLiteral("1800/01/01")}),
              QStringLiteral("1,2,3,4"));
    EXPECT_EQ(numbers({QStringLiteral("--since"), QStringLiteral("2004/03/31")}),
              QStringLiteral("4"));

    const auto per = [&](const QStringList& options) {
        const CliRun run = cli(QStringList{QStringLiteral("extract")} + options +
                               QStringList{QStringLiteral("--title"), QStringLiteral("t")});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return run.out;
    };
    EXPECT_EQ(per({QStringLiteral("--per"), QStringLiteral("month")}),
              QStringLiteral("1899/12\t1\n2004/01\t2\n2004/02\t1\n2004/03\t1\n"));
    EXPECT_EQ(per({QStringLiteral("--per"), QStringLiteral("day"), QStringLiteral("--since"),
                   QStringLiteral("2004/01/02")}),
              QStringLiteral("2004/01/31\t1\n2004/02/01\t1\n2004/03/31\t1\n"));

    for (const QStringList& bad :
         {QStringList{QStringLiteral("--since"), QStringLiteral("2004/02/30")},
          QStringList{QStringLiteral("--since"), QStringLiteral("2004/02/02"),
                      QStringLiteral("--until"), QStringLiteral("2004/02/01")},
          QStringList{QStringLiteral("--per"), QStringLiteral("week")},
          QStringList{QStringLiteral("--until")}}) {
        const CliRun run = cli(
            QStringList{QStringLiteral("extract"), QStringLiteral("--title"), QStringLiteral("t")} +
            bad);
        EXPECT_EQ(run.exitCode, 2) << bad.join(u' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    const CliRun reversed =
        cli({QStringLiteral("extract"), QStringLiteral("--title"), QStringLiteral("t"),
             QStringLiteral("--since"), QStringLiteral("2004/02/02"), QStringLiteral("--until"),
             QStringLiteral("2004/02/01")});
    EXPECT_TRUE(reversed.err.startsWith(QStringLiteral("終了日が開始日より前です\n")));
}
