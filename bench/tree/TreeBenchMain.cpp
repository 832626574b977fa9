// hmr-bench-tree [--rebuild] [--threads N] [STORE_DIR]
// hmr-bench-tree --store STORE_DIR
//
// The main window's tree and list over a large store: one category ("雑談")
// of N threads (default 1,000,000) and one ("深い") holding a single chain of replies
// 2,000 deep. The store is made once with SQL in STORE_DIR (default
// hmr-bench-panes in the system's temporary folder, $TMPDIR or /tmp) by a
// child process, so that its memory does not count, and kept for later runs.
//
// Each measurement runs in a process of its own under QT_QPA_PLATFORM
// offscreen, so that memory one frees is not what the next one reuses:
//   start-up   opening the store, constructing frmHMR, Load() and the first
//              paint of the window;
//   expansion  the first expansion of the big category until the
//              tree is painted, then the reveal of its last thread, which
//              reads the ranges of threads before it;
//   deep       ExpandBelow of the chain's first message, then a rebuild and the
//              reveal of the chain's last message, each until painted;
//   list       an extraction that hits every thread of the big category, shown
//              in the list and painted; then four header clicks, each until
//              the list is painted again.
// With --store, STORE_DIR/HMR.mdb is a store made elsewhere (an imported
// archive), used as it is: the big category is the one
// with the most threads, the list holds every message (the titles' LIKE of
// "*"), and neither the reveal of the big category's last thread nor the
// chain is measured.
// "--phase shots STORE_DIR OUT_DIR" instead makes a small store and saves
// pictures of the window for looking at: the tree opened to a reply 30
// levels deep, and the list.
// "adds" is the peak resident size during the step less the resident size
// before it.

#include "browse/ExtractionList.h"
#include "forms/ExtractionStatement.h"
#include "forms/MessageBoxes.h"
#include "store/Database.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "store/StoreSchema.h"
#include "store/StoreStartup.h"
#include "ui/ExtractionListPane.h"
#include "ui/JapaneseFont.h"
#include "ui/LogTreePane.h"
#include "ui/PaneTreeView.h"
#include "ui/frmHMR.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// The big category's threads: --threads, passed on to every phase.
int BigThreads = 1000000;
constexpr int ChainDepth = 2000;
constexpr const char* BigCategory = "雑談";
// --store: a store of another's making, measured as it is.
bool GivenStore = false;
constexpr const char* DeepCategory = "深い";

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

QString storeFile(const QString& directory)
{
    return hmr::StorePathIn(directory);
}

// Fills the store with SQL: the big category's threads, then the chain, each
// message answering the one before it.
int generate(const QString& directory)
{
    const auto start = Clock::now();
    QDir().mkpath(directory);
    const QString path = storeFile(directory);
    QFile::remove(path);
    if (!hmr::CreateStore(path)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
        return 1;
    }
    if (!hmr::EnsureCategoryTable(path))
        return 1;
    auto db = hmr::Database::open(path);
    db->exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;");
    const QString insert = QStringLiteral(
        "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?2)"
        " INSERT INTO LOG (CAT, LNO, TITLE, HP, MAIL, USER, DATE, RES, CONTENT, FILE)"
        " SELECT ?1, n, printf('題名その%d', n), 'http://example.jp/~user' || (n % 97),"
        " 'user' || (n % 97) || '@example.jp', '投稿者' || (n % 97),"
        " printf('20%02d-%02d-%02d %02d:%02d:00', n % 20, 1 + n % 12, 1 + n % 28,"
        "  n % 24, n % 60),"
        " CASE WHEN ?3 THEN n - 1 ELSE 0 END, 'こんにちは。' || char(13, 10), ?1 || '.txt'"
        " FROM seq");
    for (const auto& [category, count, chain] :
         {std::tuple{BigCategory, BigThreads, 0}, std::tuple{DeepCategory, ChainDepth, 1}}) {
        hmr::Statement statement = db->prepare(insert);
        statement.bind(1, QString::fromUtf8(category)).bind(2, count).bind(3, chain);
        statement.run();
    }
    db->exec("INSERT INTO CAT (NAME) SELECT DISTINCT CAT FROM LOG; COMMIT; ANALYZE;");
    std::printf("generated %s: %d messages in %.1f s\n", qPrintable(path), BigThreads + ChainDepth,
                ms(start, Clock::now()) / 1000);
    return 0;
}

bool storeReady(const QString& directory)
{
    if (!QFile::exists(storeFile(directory)))
        return false;
    try {
        auto db = hmr::Database::open(storeFile(directory));
        hmr::Statement count = db->prepare(QStringLiteral("SELECT count(*) FROM LOG"));
        return count.step() && count.int64(0) == BigThreads + ChainDepth;
    } catch (const hmr::StoreFailure&) {
        return false;
    }
}

// The category of the given store with the most threads, with their count.
std::pair<QString, qint64> biggestCategory()
{
    hmr::Statement query = hmr::StoreDatabase->prepare(QStringLiteral(
        "SELECT CAT, count(*) FROM LOG WHERE RES = 0 GROUP BY CAT ORDER BY 2 DESC, 1 LIMIT 1"));
    if (!query.step())
        return {};
    return {query.text(0), query.int64(1)};
}

// Runs the event loop until a widget has been painted.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QObject* watched) { watched->installEventFilter(this); }
    void waitForPaint()
    {
        while (!m_painted)
            QCoreApplication::processEvents();
        m_painted = false;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }

private:
    bool m_painted = false;
};

// Starts the peak resident size afresh at the present size.
Memory resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return memory();
}

// One step timed until painted, with the memory it added.
struct Step
{
    Memory before = resetPeak();
    Clock::time_point start = Clock::now();
    void report(const char* name, const QString& detail = {}) const
    {
        const Memory after = memory();
        std::printf("%-34s %9.1f ms  adds %7.1f MiB  (peak %7.1f MiB)  %s\n", name,
                    ms(start, Clock::now()), after.peak - before.now, after.peak,
                    qPrintable(detail));
        std::fflush(stdout);
    }
};

// The panes as the benchmark drives them.
struct Panes
{
    hmr::frmHMR& window;

    int topLevelCount() const { return window.logTree().model().rowCount(); }
    QModelIndex node(const QString& name, int number = 0) const
    {
        return window.logTree().node(number ? name + u'@' + QString::number(number) : name);
    }
    QModelIndex node(const char* category, int number = 0) const
    {
        return node(QString::fromUtf8(category), number);
    }
    int expand(const QString& category) const
    {
        const QModelIndex item = node(category);
        window.trvLog()->expand(item);
        return window.logTree().model().rowCount(item);
    }
    int expand(const char* category) const { return expand(QString::fromUtf8(category)); }
    void expandBelow(const char* category, int number) const
    {
        window.ExpandBelow(node(category, number));
    }
    bool isExpanded(const char* category, int number) const
    {
        const QModelIndex item = node(category, number);
        return item.isValid() && window.trvLog()->isExpanded(item);
    }
    void showRows(hmr::ExtractionRows& rows) const
    {
        window.extractionList().setRows(std::move(rows));
    }
    int rowCount() const { return window.extractionList().rowCount(); }
    QString rowText(int row, int column) const { return window.extractionList().text(row, column); }
};

struct Window
{
    NoBoxes boxes;
    QTemporaryDir settingsDir;
    std::unique_ptr<hmr::frmHMR> window;

    bool open(const QString& directory)
    {
        if (!hmr::StartStore(storeFile(directory)))
            return false;
        window = std::make_unique<hmr::frmHMR>(
            boxes, std::make_unique<QSettings>(settingsDir.filePath(QStringLiteral("hmr.ini")),
                                               QSettings::IniFormat));
        PaintWatch firstPaint(window.get());
        window->Load();
        firstPaint.waitForPaint();
        return true;
    }
    ~Window()
    {
        if (window) {
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            window->close();
        }
    }
};

int startUp(const QString& directory)
{
    Step step;
    Window w;
    if (!w.open(directory))
        return 1;
    step.report("start-up", QStringLiteral("%1 categories").arg(Panes{*w.window}.topLevelCount()));
    return 0;
}

int expansion(const QString& directory)
{
    Window w;
    if (!w.open(directory))
        return 1;
    const Panes panes{*w.window};
    const QString category = GivenStore ? biggestCategory().first : QString::fromUtf8(BigCategory);
    PaintWatch painted(w.window->trvLog()->viewport());
    Step step;
    const int count = panes.expand(category);
    const auto filled = Clock::now();
    painted.waitForPaint();
    // Not watched by statement: a watch of every row would cost more than
    // the rows themselves.
    step.report("first expansion of the big category",
                QStringLiteral("%1 nodes of %2: read and added in %3 ms, painted in %4 ms")
                    .arg(count)
                    .arg(category)
                    .arg(ms(step.start, filled), 0, 'f', 1)
                    .arg(ms(filled, Clock::now()), 0, 'f', 1));
    if (count == 0)
        return 1;
    if (GivenStore)
        return 0;
    // The threads come in ranges as they are scrolled to: the last one
    // revealed brings in every range before it.
    Step last;
    w.window->RevealInTree(QString::fromUtf8(BigCategory), BigThreads);
    painted.waitForPaint();
    const int all = panes.window.logTree().model().rowCount(panes.node(BigCategory));
    last.report("reveal of the big category's last",
                QStringLiteral("%1 nodes, found: %2")
                    .arg(all)
                    .arg(panes.node(BigCategory, BigThreads).isValid() ? "yes" : "no"));
    return all == BigThreads ? 0 : 1;
}

int deep(const QString& directory)
{
    Window w;
    if (!w.open(directory))
        return 1;
    const Panes panes{*w.window};
    PaintWatch painted(w.window->trvLog()->viewport());
    panes.expand(DeepCategory);
    painted.waitForPaint();
    {
        Step step;
        panes.expandBelow(DeepCategory, 1);
        painted.waitForPaint();
        step.report("ExpandBelow of the chain",
                    QStringLiteral("deepest expanded: %1")
                        .arg(panes.isExpanded(DeepCategory, ChainDepth) ? "yes" : "no"));
    }
    w.window->BuildCategoryNodes();
    painted.waitForPaint();
    {
        Step step;
        w.window->RevealInTree(QString::fromUtf8(DeepCategory), ChainDepth);
        painted.waitForPaint();
        step.report("reveal of the chain's last message",
                    QStringLiteral("found: %1")
                        .arg(panes.node(DeepCategory, ChainDepth).isValid() ? "yes" : "no"));
    }
    return 0;
}

int list(const QString& directory)
{
    Window w;
    if (!w.open(directory))
        return 1;
    const Panes panes{*w.window};
    QWidget* viewport = w.window->lsvLog()->viewport();
    PaintWatch painted(viewport);
    const QString statement = hmr::BuildExtractionStatement(
        GivenStore ? QStringLiteral("*") : QStringLiteral("題名"), hmr::ExtractionField::Title);
    {
        // The read and the list apart: the rows the read made count in the
        // list's memory too, as the list holds them.
        Step step;
        hmr::ExtractionResult result = hmr::RunExtraction(*hmr::StoreDatabase, statement);
        const auto read = Clock::now();
        panes.showRows(result.rows);
        viewport->update();
        painted.waitForPaint();
        step.report("extraction listed",
                    QStringLiteral("%1 rows, first date \"%2\": read in %3 ms, listed and "
                                   "painted in %4 ms")
                        .arg(panes.rowCount())
                        .arg(panes.rowCount() ? panes.rowText(0, hmr::DateColumn) : QString())
                        .arg(ms(step.start, read), 0, 'f', 1)
                        .arg(ms(read, Clock::now()), 0, 'f', 1));
    }
    for (const int column :
         {hmr::TitleColumn, hmr::TitleColumn, hmr::NumberColumn, hmr::CategoryColumn}) {
        Step step;
        w.window->extractionList().ColumnClick(column);
        viewport->update();
        painted.waitForPaint();
        step.report("header click", QStringLiteral("column %1, first row %2")
                                        .arg(column + 1)
                                        .arg(panes.rowText(0, hmr::NumberColumn).trimmed()));
    }
    return 0;
}

// A small store with the titles whose labels are looked at, in directory.
bool makeShotStore(const QString& directory)
{
    QDir().mkpath(directory);
    const QString path = storeFile(directory);
    QFile::remove(path);
    if (!hmr::CreateStore(path) || !hmr::EnsureCategoryTable(path))
        return false;
    auto db = hmr::Database::open(path);
    db->exec("BEGIN");
    hmr::Statement insert =
        db->prepare(QStringLiteral("INSERT INTO LOG (CAT, LNO, TITLE, USER, DATE, RES) VALUES"
                                   " ('雑談', ?1, ?2, '投稿者さん', '2000-01-03 12:34:00', ?3)"));
    const auto add = [&](int number, const QString& title, int res) {
        insert.bind(1, number).bind(2, title).bind(3, res).run();
        insert.reset();
    };
    add(205406, QStringLiteral("引っ越しについて"), 0);
    add(205407, QStringLiteral("Re: Windows 98 の設定"), 0);
    add(205408, QStringLiteral("ポケベルどうよ？"), 0);
    // A thread whose replies go 30 levels deep.
    for (int depth = 0; depth <= 30; ++depth)
        add(300000 + depth,
            depth == 30 ? QStringLiteral("三十段目の返信：ここまで読めますか？")
                        : QStringLiteral("Re: 深いスレッド"),
            depth == 0 ? 0 : 300000 + depth - 1);
    db->exec("INSERT INTO CAT (NAME) SELECT DISTINCT CAT FROM LOG; COMMIT");
    return true;
}

// Window pictures for looking at: the tree opened down to a reply 30 levels
// deep and scrolled sideways to it, then the list of every message.
int shots(const QString& directory, const QString& out)
{
    if (!makeShotStore(directory))
        return 1;
    Window w;
    if (!w.open(directory))
        return 1;
    w.window->resize(1000, 700);
    const Panes panes{*w.window};
    panes.expand(BigCategory);
    w.window->ExpandBelow(panes.node(BigCategory, 300000));
    w.window->RevealInTree(QString::fromUtf8(BigCategory), 300030);
    QTreeView* tree = w.window->trvLog();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    tree->scrollTo(panes.node(BigCategory, 300030));
    tree->horizontalScrollBar()->setValue(tree->horizontalScrollBar()->maximum());
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    w.window->grab().save(QDir(out).filePath(QStringLiteral("tree-deep.png")));
    {
        const QModelIndex deepest = panes.node(BigCategory, 300030);
        std::printf("column %d, deepest at %d needs %d, viewport %d, scroll %d/%d\n",
                    tree->columnWidth(0), tree->visualRect(deepest).left(),
                    tree->sizeHintForIndex(deepest).width(), tree->viewport()->width(),
                    tree->horizontalScrollBar()->value(), tree->horizontalScrollBar()->maximum());
    }
    tree->horizontalScrollBar()->setValue(0);
    tree->scrollToTop();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    w.window->grab().save(QDir(out).filePath(QStringLiteral("tree-top.png")));

    hmr::ExtractionResult result =
        hmr::RunExtraction(*hmr::StoreDatabase, QStringLiteral("SELECT * FROM LOG ORDER BY LNO"));
    w.window->extractionList().setRows(std::move(result.rows));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    w.window->grab().save(QDir(out).filePath(QStringLiteral("list.png")));
    std::printf("font %s, pictures in %s\n", qPrintable(QApplication::font().toString()),
                qPrintable(out));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const bool generateOnly = args.removeAll(QStringLiteral("--generate")) > 0;
    const bool rebuild = args.removeAll(QStringLiteral("--rebuild")) > 0;
    GivenStore = args.removeAll(QStringLiteral("--store")) > 0;
    if (const qsizetype at = args.indexOf(QStringLiteral("--threads")); at >= 0) {
        BigThreads = args.value(at + 1).toInt();
        args.remove(at, std::min<qsizetype>(2, args.size() - at));
        if (BigThreads <= 0) {
            std::fprintf(stderr, "--threads needs a positive number\n");
            return 2;
        }
    }
    // What every phase is told too.
    const QStringList passedOn =
        GivenStore ? QStringList{QStringLiteral("--store")}
                   : QStringList{QStringLiteral("--threads"), QString::number(BigThreads)};
    QString phase;
    if (const qsizetype at = args.indexOf(QStringLiteral("--phase")); at >= 0) {
        phase = args.value(at + 1);
        args.remove(at, std::min<qsizetype>(2, args.size() - at));
    }
    const QString directory =
        args.value(0, QDir(QDir::tempPath()).filePath(QStringLiteral("hmr-bench-panes")));
    if (generateOnly)
        return generate(directory);

    if (phase.isEmpty()) {
        // The store in a process of its own, then each step in one.
        if (GivenStore && !QFile::exists(storeFile(directory))) {
            std::fprintf(stderr, "no store in %s\n", qPrintable(directory));
            return 1;
        }
        if (!GivenStore && (rebuild || !storeReady(directory))) {
            if (QProcess::execute(QString::fromLocal8Bit(argv[0]),
                                  QStringList{QStringLiteral("--generate"), directory} +
                                      passedOn) != 0)
                return 1;
        }
        int failures = 0;
        for (const char* each : {"start-up", "expansion", "deep", "list"}) {
            if (GivenStore && std::strcmp(each, "deep") == 0)
                continue;
            if (QProcess::execute(
                    QString::fromLocal8Bit(argv[0]),
                    QStringList{QStringLiteral("--phase"), QString::fromLatin1(each), directory} +
                        passedOn) != 0) {
                std::fprintf(stderr, "%s failed\n", each);
                ++failures;
            }
        }
        return failures ? 1 : 0;
    }

    qputenv("HMR_HOME", directory.toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the viewer does at its start.
    hmr::UseJapaneseFont(app);
    if (phase == u"start-up")
        return startUp(directory);
    if (phase == u"expansion")
        return expansion(directory);
    if (phase == u"deep")
        return deep(directory);
    if (phase == u"list")
        return list(directory);
    if (phase == u"shots")
        return shots(directory, args.value(1, QDir::currentPath()));
    std::fprintf(stderr, "unknown phase %s\n", qPrintable(phase));
    return 2;
}
