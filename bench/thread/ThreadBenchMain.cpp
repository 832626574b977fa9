// hmr-bench-thread [STORE_DIR]
// hmr-bench-thread --shots OUT_DIR [--green] [--hold SECONDS]
//
// The message pane with View > スレッド全体を表示 on, over a store of one
// thread of 10,000 messages (each reply answering the message a quarter of
// its number, so that the thread is a bushy tree about seven levels deep)
// among 200,000 threads of one message, made with SQL in STORE_DIR (default:
// a temporary folder). The window is on the (offscreen or real) screen.
// Each case runs five times and is reported by its median, timed until the
// pane and the whole-thread view over it have been painted:
//   compose   the thread's text read from the store (ComposeThreadText);
//   show      a message of the thread shown from the tree when the pane
//             holds another thread: read, put in the pane, marked, scrolled;
//   move      another message of the same thread shown;
//   hits      a message shown from the list with a phrase every message
//             holds, every hit marked;
// each in the normal colours and in the green display mode (/DIG).
// --shots shows a thread of 30 messages three levels deep instead and saves
// a picture of the window in OUT_DIR (thread.png, or thread-green.png with
// --green); with --hold the window stays that long on the screen first.

#include "browse/ExtractionCondition.h"
#include "browse/MessageExport.h"
#include "browse/ThreadView.h"
#include "forms/ExtractionStatement.h"
#include "forms/MessageBoxes.h"
#include "store/Database.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "store/StoreSchema.h"
#include "store/StoreStartup.h"
#include "ui/JapaneseFont.h"
#include "ui/LogTreePane.h"
#include "ui/MessageHitMarks.h"
#include "ui/ThreadPane.h"
#include "ui/frmHMR.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ThreadMessages = 10000;
constexpr int OtherThreads = 200000;
constexpr int Runs = 5;

double ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class NoBoxes : public hmr::MessageBoxes
{
public:
    hmr::MessageAnswer show(const QString& text, const QString&, hmr::MessageIcon,
                            hmr::MessageButtons buttons) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return buttons == hmr::MessageButtons::YesNo ? hmr::MessageAnswer::No
                                                     : hmr::MessageAnswer::Ok;
    }
    QStringList chooseFiles(const QString&, const QString&) override { return {}; }
};

// The store: the thread (numbers 1 to messages, in category スレ, each
// reply answering the message numbered a divisor of its own), then the
// other threads. Bodies of three lines.
bool generate(const QString& directory, int messages, int divisor, int others)
{
    QDir().mkpath(directory);
    const QString path = hmr::StorePathIn(directory);
    QFile::remove(path);
    if (!hmr::CreateStore(path) || !hmr::EnsureCategoryTable(path))
        return false;
    auto db = hmr::Database::open(path);
    db->exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;");
    hmr::Statement insert = db->prepare(QStringLiteral(
        "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?1)"
        " INSERT INTO LOG (CAT, LNO, TITLE, HP, MAIL, USER, DATE, RES, CONTENT, FILE)"
        " SELECT 'スレ', n, CASE WHEN n = 1 THEN 'パソコンの質問です' ELSE"
        "  printf('Re: パソコンの質問です（%d）', n) END, '', 'user' || (n % 97) || '@example.jp',"
        " '投稿者' || (n % 97), printf('2001-%02d-%02d %02d:%02d:00', 1 + n % 12, 1 + n % 28,"
        "  n % 24, n % 60),"
        " CASE WHEN n = 1 THEN 0 ELSE max(1, n / ?2) END,"
        " 'こんにちは。メモリを増やしたらパソコンが速くなりました。' || char(13, 10) ||"
        " printf('%d 番目の書き込みです。', n) || char(13, 10) || 'よろしくお願いします。' ||"
        " char(13, 10), 'スレ_1.txt' FROM seq"));
    insert.bind(1, messages).bind(2, divisor).run();
    hmr::Statement more = db->prepare(QStringLiteral(
        "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?1)"
        " INSERT INTO LOG (CAT, LNO, TITLE, RES, CONTENT, FILE)"
        " SELECT 'スレ', ?2 + n, printf('別の話 %d', n), 0, '本文' || char(13, 10), 'スレ_2.txt'"
        " FROM seq"));
    more.bind(1, others).bind(2, messages).run();
    db->exec("INSERT INTO CAT (NAME) SELECT DISTINCT CAT FROM LOG; COMMIT; ANALYZE;");
    return true;
}

void paintNow(QWidget* widget)
{
    widget->repaint();
    QCoreApplication::processEvents();
}

// The message pane painted, with the whole-thread view over it.
void paintPane(hmr::frmHMR& window)
{
    window.rtxLog()->repaint();
    paintNow(window.threadPane().view());
}

struct Window
{
    NoBoxes boxes;
    QTemporaryDir settingsDir;
    std::unique_ptr<hmr::frmHMR> window;

    // The store opened as the viewer does (a window's close ends it).
    Window(const QString& directory, bool green)
    {
        (void)hmr::StartStore(hmr::StorePathIn(directory));
        window = std::make_unique<hmr::frmHMR>(
            boxes,
            std::make_unique<QSettings>(settingsDir.filePath(QStringLiteral("hmr.ini")),
                                        QSettings::IniFormat),
            green ? QStringList{QStringLiteral("/DIG")} : QStringList{});
        window->Load(false);
        window->resize(1024, 768);
        window->mnuV_Click(0);
        // On the screen, so that each case pays for the painting too.
        window->show();
        paintNow(window.get());
    }
    ~Window()
    {
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->close();
    }
};

double timed(const std::function<void()>& prepare, const std::function<void()>& step)
{
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        prepare();
        const auto start = Clock::now();
        step();
        times.push_back(ms(start, Clock::now()));
    }
    return median(times);
}

int bench(const QString& directory)
{
    const QString category = QStringLiteral("スレ");
    const auto start = Clock::now();
    if (!generate(directory, ThreadMessages, 4, OtherThreads))
        return 1;
    std::printf("store: a thread of %d messages among %d threads, made in %.1f s\n", ThreadMessages,
                OtherThreads, ms(start, Clock::now()) / 1000);
    if (!hmr::StartStore(hmr::StorePathIn(directory)))
        return 1;
    const hmr::StoreResult<hmr::ThreadText> composed =
        hmr::ComposeThreadText(*hmr::StoreDatabase, category, 5000);
    if (!composed) {
        std::fprintf(stderr, "%s\n", qPrintable(composed.error().description));
        return 1;
    }
    const hmr::ThreadText& thread = composed.value();
    int deepest = 0;
    for (const hmr::ThreadMessage& message : thread.messages)
        deepest = std::max(deepest, message.depth);
    std::printf("thread: %zu messages, %d levels deep, %lld characters\n", thread.messages.size(),
                deepest, static_cast<long long>(thread.text.size()));
    std::printf("walk     %8.1f ms (the store's reads alone)\n",
                timed([] {},
                      [&] {
                          hmr::VisitThreadMessages(
                              *hmr::StoreDatabase, category, 5000,
                              [](const hmr::MessageRow&, int) { return true; });
                      }));
    std::printf(
        "compose  %8.1f ms\n",
        timed([] {}, [&] { (void)hmr::ComposeThreadText(*hmr::StoreDatabase, category, 5000); }));
    hmr::ReleaseStoreHandles();

    const hmr::ConditionPhrases phrases = hmr::StatementPhrases(
        hmr::BuildExtractionStatement(QStringLiteral("パソコン"), hmr::ExtractionField::Content));
    for (const bool green : {false, true}) {
        Window w(directory, green);
        hmr::frmHMR& window = *w.window;
        // Another thread in the pane first, so that the thread is read.
        const auto other = [&] { window.ShowMessage(category, ThreadMessages + 1); };
        const double show = timed(other, [&] {
            window.ShowMessage(category, 5000);
            paintPane(window);
        });
        int target = 2;
        const double move = timed([] {},
                                  [&] {
                                      target = target * 7 % ThreadMessages + 1;
                                      window.ShowMessage(category, target);
                                      paintPane(window);
                                  });
        const double hits = timed(other, [&] {
            window.showListedMessage(category, 5000, phrases);
            paintPane(window);
        });
        std::printf("%s: show %8.1f ms, move %6.1f ms, hits %8.1f ms (%d marked)\n",
                    green ? "/DIG  " : "normal", show, move, hits, window.hitMarks().count());
    }
    return 0;
}

int shots(const QString& outDir, bool green, int holdSeconds)
{
    QTemporaryDir store;
    // 30 messages, each reply answering the message a third of its number:
    // 2 to 5 answer 1, 6 to 17 those, 18 to 30 those in turn, three levels
    // below the first.
    if (!generate(store.path(), 30, 3, 5))
        return 1;
    Window w(store.path(), green);
    hmr::frmHMR& window = *w.window;
    window.resize(900, 700);
    window.show();
    const QString category = QStringLiteral("スレ");
    window.RevealInTree(category, 20);
    const hmr::ConditionPhrases phrases = hmr::StatementPhrases(
        hmr::BuildExtractionStatement(QStringLiteral("メモリ"), hmr::ExtractionField::Content));
    window.showListedMessage(category, 6, phrases);
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < qint64(holdSeconds) * 1000 || held.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QString file = QDir(outDir).filePath(green ? QStringLiteral("thread-green.png")
                                                     : QStringLiteral("thread.png"));
    return window.grab().save(file) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    hmr::UseJapaneseFont(app);
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args[0] == u"--shots" && args.size() >= 2) {
        const int hold = args.indexOf(QStringLiteral("--hold"));
        return shots(args[1], args.contains(QStringLiteral("--green")),
                     hold >= 0 ? args.value(hold + 1).toInt() : 0);
    }
    QTemporaryDir temporary;
    return bench(args.isEmpty() ? temporary.path() : args[0]);
}
