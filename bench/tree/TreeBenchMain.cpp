// hmr-bench-tree [--rebuild] [STORE_DIR]
//
// The main window over a large store: 1,000,000 messages in 10 categories,
// one of which ("雑談") holds 100,000 threads, each with one reply. The store
// is made once with SQL in STORE_DIR (default hmr-bench-tree in the system's
// temporary folder, $TMPDIR or /tmp) by a child process, so that its memory
// does not count here, and kept for later runs.
//
// Measured in one run, under QT_QPA_PLATFORM=offscreen:
//   start-up   opening the store, constructing frmHMR, Load() with the import
//              offer answered No, the window shown and first painted;
//   expansion  the first expansion of the 100,000-thread category until its
//              nodes are in the tree and the tree is painted, broken down into
//              wait panel, query and fetch, making the nodes, adding them,
//              and painting.
// Each with the peak resident set size of the process at its end.

#include "browse/LogTree.h"
#include "core/MessageBoxes.h"
#include "store/Database.h"
#include "store/StoreHandles.h"
#include "store/StoreSchema.h"
#include "store/StoreStartup.h"
#include "ui/LogTreePane.h"
#include "ui/WaitPanel.h"
#include "ui/frmHMR.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Categories = 10;
constexpr int BigThreads = 100000;
constexpr int TotalMessages = 1000000;

double ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Peak and current resident set size in MiB, from /proc/self/status.
struct Memory
{
    double peak = 0;
    double now = 0;
};

Memory memory()
{
    Memory m;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const auto kib = [&](const char* name) {
            return line.mid(int(qstrlen(name))).trimmed().split(' ').front().toDouble() / 1024;
        };
        if (line.startsWith("VmHWM:"))
            m.peak = kib("VmHWM:");
        else if (line.startsWith("VmRSS:"))
            m.now = kib("VmRSS:");
    }
    return m;
}

// The offer to import into an empty store, and any other question: No.
class NoBoxes : public hmr::MessageBoxes
{
public:
    int shown = 0;
    hmr::MessageAnswer show(const QString& text, const QString&, hmr::MessageIcon,
                            hmr::MessageButtons buttons) override
    {
        ++shown;
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return buttons == hmr::MessageButtons::YesNo ? hmr::MessageAnswer::No
                                                     : hmr::MessageAnswer::Ok;
    }
    QStringList chooseFiles(const QString&, const QString&) override { return {}; }
};

// The ten categories; the first is the one with 100,000 threads.
constexpr const char* CategoryNames[Categories] = {
    "雑談", "質問", "報告", "告知", "感想", "議論", "創作", "趣味", "技術", "その他",
};

// Fills the store with SQL: the big category with 100,000 threads and a reply
// to each, the other nine sharing the remaining 800,000 messages as threads of
// five (one thread, four replies to it).
int generate(const QString& directory)
{
    const auto start = Clock::now();
    QDir().mkpath(directory);
    const QString path = QDir(directory).filePath(QStringLiteral("HMR.mdb"));
    QFile::remove(path);
    if (!hmr::CreateStore(path)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
        return 1;
    }
    NoBoxes boxes;
    if (!hmr::EnsureCategoryTable(path, boxes))
        return 1;
    auto db = hmr::Database::open(path);
    db->exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;");

    const QString body =
        QStringLiteral("こんにちは。先日の書き込みを読んで思ったことを少し書きます。"
                       "昨日は雨が降っていたので、家で本を読んだり音楽を聴いたりして過ごしました。"
                       "皆さんはどんな週末を過ごしましたか。また近いうちに集まりましょう。"
                       "それでは失礼します。追伸：写真は後で送ります。よろしくお願いします。");
    // Every message: TITLE, HP, MAIL, USER, DATE, CONTENT, FILE from its number.
    const QString insert = QStringLiteral(
        "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?2)"
        " INSERT INTO LOG (CAT, LNO, TITLE, HP, MAIL, USER, DATE, RES, CONTENT, FILE)"
        " SELECT ?1, n, printf('題名その%d', n), 'http://example.jp/~user' || (n % 97),"
        " 'user' || (n % 97) || '@example.jp', '投稿者' || (n % 97),"
        " printf('20%02d-%02d-%02d %02d:%02d:00', n % 20, 1 + n % 12, 1 + n % 28,"
        "  n % 24, n % 60),"
        " CASE WHEN ?3 THEN (CASE WHEN n <= ?4 THEN 0 ELSE n - ?4 END)"
        "  ELSE (CASE WHEN n % 5 = 1 THEN 0 ELSE n - (n - 1) % 5 END) END,"
        " substr(?5, 1 + n % 40) || char(13, 10), ?1 || '.txt' FROM seq");
    int remaining = TotalMessages - 2 * BigThreads;
    for (int c = 0; c < Categories; ++c) {
        const bool big = c == 0;
        const int others = Categories - 1;
        const int count = big ? 2 * BigThreads : remaining / (others - (c - 1));
        if (!big)
            remaining -= count;
        hmr::Statement statement = db->prepare(insert);
        statement.bind(1, QString::fromUtf8(CategoryNames[c])).bind(2, count);
        statement.bind(3, big ? 1 : 0).bind(4, BigThreads).bind(5, body);
        statement.run();
    }
    db->exec("INSERT INTO CAT (NAME) SELECT DISTINCT CAT FROM LOG; COMMIT; ANALYZE;");
    std::printf("generated %s: %d messages in %.1f s\n", qPrintable(path), TotalMessages,
                ms(start, Clock::now()) / 1000);
    return 0;
}

bool storeReady(const QString& directory)
{
    const QString path = QDir(directory).filePath(QStringLiteral("HMR.mdb"));
    if (!QFile::exists(path))
        return false;
    try {
        auto db = hmr::Database::open(path);
        hmr::Statement count = db->prepare(QStringLiteral("SELECT count(*) FROM LOG"));
        return count.step() && count.int64(0) == TotalMessages;
    } catch (const hmr::StoreFailure&) {
        return false;
    }
}

// Runs the event loop until object has been painted.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QObject* watched) { watched->installEventFilter(this); }
    bool painted = false;
    Clock::time_point at;
    void waitForPaint()
    {
        while (!painted)
            QCoreApplication::processEvents();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            at = Clock::now();
        }
        return false;
    }
};

// The moments of the children query on the connection: its start and its
// last row.
struct QueryWatch
{
    Clock::time_point start;
    Clock::time_point lastRow;
    int rows = 0;
    void seen(hmr::Database::StatementEvent event)
    {
        if (event == hmr::Database::StatementEvent::Started && rows == 0)
            start = Clock::now();
        if (event == hmr::Database::StatementEvent::Row) {
            ++rows;
            lastRow = Clock::now();
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const bool generateOnly = args.removeAll(QStringLiteral("--generate")) > 0;
    const bool rebuild = args.removeAll(QStringLiteral("--rebuild")) > 0;
    const QString directory =
        args.value(0, QDir(QDir::tempPath()).filePath(QStringLiteral("hmr-bench-tree")));
    if (generateOnly)
        return generate(directory);
    if (rebuild || !storeReady(directory)) {
        // In a process of its own, so that its memory is not this one's peak.
        const int rc = QProcess::execute(QString::fromLocal8Bit(argv[0]),
                                         {QStringLiteral("--generate"), directory});
        if (rc != 0)
            return 1;
    }
    qputenv("HMR_HOME", directory.toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    const auto processStart = Clock::now();
    QApplication app(argc, argv);
    const auto appReady = Clock::now();
    const Memory atApp = memory();

    // Start-up: the store opened as the viewer's main does, then the window.
    NoBoxes boxes;
    QTemporaryDir settingsDir;
    const QString storePath = QDir(directory).filePath(QStringLiteral("HMR.mdb"));
    if (!hmr::StartStore(storePath, boxes))
        return 1;
    const auto storeOpen = Clock::now();
    auto window = std::make_unique<hmr::frmHMR>(
        boxes, std::make_unique<QSettings>(settingsDir.filePath(QStringLiteral("hmr.ini")),
                                           QSettings::IniFormat));
    const auto constructed = Clock::now();
    PaintWatch firstPaint(window.get());
    window->Load();
    const auto loaded = Clock::now();
    firstPaint.waitForPaint();
    const auto usable = Clock::now();
    const Memory atStart = memory();

    std::printf("store: %s, %d categories in the tree, %d boxes shown\n", qPrintable(storePath),
                window->trvLog()->topLevelItemCount(), boxes.shown);
    std::printf("QApplication: %.1f ms\n", ms(processStart, appReady));
    std::printf("start-up: %.1f ms (store %.1f, construct %.1f, Load %.1f, first paint %.1f)"
                "  peak RSS %.1f MiB (%.1f MiB before)\n",
                ms(appReady, usable), ms(appReady, storeOpen), ms(storeOpen, constructed),
                ms(constructed, loaded), ms(loaded, usable), atStart.peak, atApp.peak);

    // The first expansion of the big category.
    QTreeWidget* tree = window->trvLog();
    QTreeWidgetItem* big = window->logTree().node(QString::fromUtf8(CategoryNames[0]));
    if (!big) {
        std::fprintf(stderr, "no node for the big category\n");
        return 1;
    }
    QueryWatch query;
    hmr::StoreDatabase->watchStatements(
        [&query](hmr::Database::StatementEvent event, const char*) { query.seen(event); });
    PaintWatch panelPaint(window->picWait());
    Clock::time_point addStart, addEnd;
    QObject::connect(tree->model(), &QAbstractItemModel::rowsAboutToBeInserted, window.get(),
                     [&] { addStart = Clock::now(); });
    QObject::connect(tree->model(), &QAbstractItemModel::rowsInserted, window.get(),
                     [&] { addEnd = Clock::now(); });

    const auto expandStart = Clock::now();
    big->setExpanded(true);
    const auto expandReturned = Clock::now();
    PaintWatch treePaint(tree->viewport());
    treePaint.waitForPaint();
    const auto expandPainted = Clock::now();
    hmr::StoreDatabase->watchStatements({});
    const Memory atExpand = memory();

    std::printf("expansion: %d nodes in %.1f ms  peak RSS %.1f MiB (RSS %.1f MiB)\n",
                big->childCount(), ms(expandStart, expandPainted), atExpand.peak, atExpand.now);
    std::printf("  wait panel shown and painted  %7.1f ms (painted %s the query)\n",
                ms(expandStart, query.start),
                panelPaint.painted && panelPaint.at < query.start ? "before" : "NOT before");
    std::printf("  query and fetch (%d rows)  %7.1f ms\n", query.rows,
                ms(query.start, query.lastRow));
    std::printf("  making the nodes             %7.1f ms\n", ms(query.lastRow, addStart));
    std::printf("  adding them (addChildren)    %7.1f ms\n", ms(addStart, addEnd));
    std::printf("  rest of the fill             %7.1f ms\n", ms(addEnd, expandReturned));
    std::printf("  painting the tree            %7.1f ms\n", ms(expandReturned, expandPainted));

    // The same children read alone, warm, for comparison with the fill.
    const auto readStart = Clock::now();
    const hmr::NodeFill fill =
        hmr::ChildNodes(*hmr::StoreDatabase, QString::fromUtf8(CategoryNames[0]), 0);
    std::printf("ChildNodes alone, warm: %zu nodes in %.1f ms\n", fill.nodes.size(),
                ms(readStart, Clock::now()));

    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->close();
    return 0;
}
