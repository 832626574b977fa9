// hmr-bench-extract ARCHIVE_DIR STORE_DIR [--list-rows N]
//
// Extractions over the store made from an archive of generated past logs
// (STORE_DIR/HMR.mdb, made with "hmr-cli --home STORE_DIR import" from the
// archive's files when it is missing), measured in one run:
//
//   program   RunExtraction of the statement frmFilter builds, with the
//             store's own like() (the rows made as the list shows them; the
//             table read in parts on one connection per processor), and the
//             same statement only stepped through on one connection (the
//             scan of one thread, "1-thread scan");
//   rg        ripgrep over the archive's CP932 files, counting matching lines;
//   builtin   the same statement on a plain SQLite connection, where LIKE is
//             SQLite's own, with the pattern written as %phrase%; stepped
//             through like the program's scan.
//
// --scan CASE runs only the program's scan of one case (0 to 3), for a
// profiler.
//
// The cases run twice: on the store without its trigram index (removed if
// there), then after the index has been made (timed, with the store's size
// before and after), as the viewer makes it after an import. A row floor and
// SQLite's instr() of the folded phrase are printed for what the scan costs
// apart from matching.
//
// Then the extraction list: N hits (default 100,000) added to lsvLog on an
// offscreen window until it has painted, and two header clicks (the title
// column ascending, then the number column descending), each until painted,
// next to Qt's own sortItems of the same rows in the same run.
//
// Hit counts differ by design: rg counts lines anywhere in the files, the
// store counts messages, and the store's LIKE ignores case and width.

#include "browse/ExtractionList.h"
#include "core/MessageBoxes.h"
#include "dialogs/ExtractionStatement.h"
#include "dialogs/frmFilter.h"
#include "store/Database.h"
#include "store/Statement.h"
#include "store/TextFolding.h"
#include "store/TrigramIndex.h"
#include "ui/ExtractionListPane.h"
#include "ui/ImageLists.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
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

// The main window as the list needs it for AddRows and ColumnClick.
class BenchHost : public hmr::ExtractionHost
{
public:
    BenchHost() : m_dialog(m_boxes) {}
    hmr::frmFilter& filterDialog() override { return m_dialog; }
    QWidget* ownerWindow() override { return nullptr; }
    QString messageSelection() const override { return {}; }
    hmr::MessageBoxes& messageBoxes() override { return m_boxes; }
    void repaintWindow() override {}
    void setButtonsEnabled(bool, bool, bool) override {}
    void setWaitPointer(bool) override {}
    void setFileCountText(const QString&) override {}
    void setInfoText(const QString&) override {}
    void setWaitPanelVisible(bool) override {}
    void yieldToEvents() override { QCoreApplication::processEvents(); }
    bool isBusy() const override { return false; }
    bool isSyncOn() const override { return false; }
    void showMessage(const QString&, qint32) override {}
    void revealInTree(const QString&, qint32) override {}
    void popupSearchMenu(const QPoint&) override {}

private:
    NoBoxes m_boxes;
    hmr::frmFilter m_dialog;
};

// Runs the event loop until the watched widget has painted once more.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QObject* watched) { watched->installEventFilter(this); }
    Clock::time_point waitForPaint()
    {
        m_painted = false;
        while (!m_painted)
            QCoreApplication::processEvents();
        return m_at;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            m_at = Clock::now();
        }
        return false;
    }

private:
    bool m_painted = false;
    Clock::time_point m_at;
};

struct Case
{
    const char* label;
    hmr::ExtractionField field;
    const char* condition;
    // The closest ripgrep search: a fixed phrase or a regular expression.
    const char* rgPattern;
};

const Case Cases[] = {
    {"content, 2 kanji", hmr::ExtractionField::Content, "今日", "今日"},
    {"content, 4 kana", hmr::ExtractionField::Content, "よろしく", "よろしく"},
    {"content, 6 ASCII", hmr::ExtractionField::Content, "Window", "Window"},
    // Rarer than the others: what the index does when it narrows more.
    {"content, 4 kanji", hmr::ExtractionField::Content, "携帯電話", "携帯電話"},
    // A title is one line of a message block, so the AND of the condition is
    // both phrases on a title line, in either order.
    {"title, AND/OR", hmr::ExtractionField::Title, "Re: AND (質問 OR 教えて)",
     R"(^\|\|題名\|\|.*(Re:.*(質問|教えて)|(質問|教えて).*Re:))"},
};

// The statement with SQLite's own pattern syntax: *phrase* becomes %phrase%.
// The phrases above hold no quote and no pattern character.
QString builtinStatement(QString statement)
{
    statement.replace(QStringLiteral("'*"), QStringLiteral("'%"));
    statement.replace(QStringLiteral("*'"), QStringLiteral("%'"));
    return statement;
}

struct Timed
{
    double ms = 0;
    qint64 hits = 0;
};

Timed stepThrough(hmr::Database& db, const QString& statement)
{
    const auto start = Clock::now();
    hmr::Statement query = db.prepare(statement);
    Timed timed;
    while (query.step())
        ++timed.hits;
    timed.ms = ms(start, Clock::now());
    return timed;
}

Timed stepThroughPlain(sqlite3* db, const QString& statement)
{
    Timed timed;
    const auto start = Clock::now();
    sqlite3_stmt* query = nullptr;
    const QByteArray sql = statement.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &query, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "builtin: %s\n", sqlite3_errmsg(db));
        return timed;
    }
    int rc;
    while ((rc = sqlite3_step(query)) == SQLITE_ROW)
        ++timed.hits;
    if (rc != SQLITE_DONE)
        std::fprintf(stderr, "builtin: %s\n", sqlite3_errmsg(db));
    sqlite3_finalize(query);
    timed.ms = ms(start, Clock::now());
    return timed;
}

// threads 0: as many as rg chooses (one per processor it sees).
Timed ripgrep(const QString& pattern, const QString& archive, int threads = 0)
{
    Timed timed;
    QProcess rg;
    QStringList arguments{QStringLiteral("-c"), QStringLiteral("-E"), QStringLiteral("shift_jis"),
                          pattern, archive};
    if (threads > 0)
        arguments.prepend(QStringLiteral("-j%1").arg(threads));
    const auto start = Clock::now();
    rg.start(QStringLiteral("rg"), arguments);
    if (!rg.waitForFinished(-1) || rg.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stderr, "rg did not run: %s\n", qPrintable(rg.errorString()));
        timed.hits = -1;
        return timed;
    }
    timed.ms = ms(start, Clock::now());
    // One "file:count" line per file with a match.
    for (const QByteArray& line : rg.readAllStandardOutput().split('\n')) {
        const auto colon = line.lastIndexOf(':');
        if (colon >= 0)
            timed.hits += line.mid(colon + 1).toLongLong();
    }
    return timed;
}

QStringList archiveFiles(const QString& archive)
{
    QStringList files;
    for (const QFileInfo& file :
         QDir(archive).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        files << file.absoluteFilePath();
    return files;
}

bool makeStore(const QString& archive, const QString& storeDir)
{
    const QStringList files = archiveFiles(archive);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no *.txt files in %s\n", qPrintable(archive));
        return false;
    }
    std::printf("making the store with hmr-cli import (%lld files)...\n",
                static_cast<long long>(files.size()));
    std::fflush(stdout);
    const auto start = Clock::now();
    QProcess cli;
    cli.setProcessChannelMode(QProcess::ForwardedChannels);
    cli.start(QStringLiteral(HMR_CLI_PATH),
              QStringList{QStringLiteral("--home"), storeDir, QStringLiteral("import")} + files);
    if (!cli.waitForFinished(-1) || cli.exitCode() != 0) {
        std::fprintf(stderr, "hmr-cli import failed\n");
        return false;
    }
    std::printf("  store made in %.1f s\n", ms(start, Clock::now()) / 1000);
    return true;
}

double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

QStringList columnTexts(const QTreeWidget& list, int column)
{
    QStringList texts;
    texts.reserve(list.topLevelItemCount());
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        texts << list.topLevelItem(row)->text(column);
    return texts;
}

QStringList rowKeys(const QTreeWidget& list)
{
    QStringList keys;
    keys.reserve(list.topLevelItemCount());
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        keys << hmr::ExtractionListPane::itemKey(list.topLevelItem(row));
    return keys;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    qsizetype listRows = 100000;
    const auto option = args.indexOf(QStringLiteral("--list-rows"));
    if (option >= 0 && option + 1 < args.size()) {
        listRows = args[option + 1].toLongLong();
        args.remove(option, 2);
    }
    // --scan N: only the program's scan of case N (from 0), for a profiler.
    int scanOnly = -1;
    const auto scanOption = args.indexOf(QStringLiteral("--scan"));
    if (scanOption >= 0 && scanOption + 1 < args.size()) {
        scanOnly = args[scanOption + 1].toInt();
        args.remove(scanOption, 2);
    }
    if (args.size() != 2 || scanOnly >= int(std::size(Cases))) {
        std::fprintf(stderr, "usage: hmr-bench-extract ARCHIVE_DIR STORE_DIR [--list-rows N] "
                             "[--scan CASE]\n");
        return 2;
    }
    const QString archive = QDir(args[0]).absolutePath();
    const QString storeDir = QDir(args[1]).absolutePath();
    const QString storePath = QDir(storeDir).filePath(QStringLiteral("HMR.mdb"));
    if (!QFileInfo::exists(storePath)) {
        QDir().mkpath(storeDir);
        if (!makeStore(archive, storeDir))
            return 1;
    }

    std::unique_ptr<hmr::Database> db;
    sqlite3* plain = nullptr;
    try {
        db = hmr::Database::open(storePath);
    } catch (const hmr::StoreFailure& failure) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(storePath),
                     qPrintable(failure.error().description));
        return 1;
    }
    if (sqlite3_open_v2(storePath.toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s without like()\n", qPrintable(storePath));
        return 1;
    }

    if (scanOnly >= 0) {
        const Case& c = Cases[scanOnly];
        const Timed scan = stepThrough(
            *db, hmr::buildExtractionStatement(QString::fromUtf8(c.condition), c.field));
        std::printf("%s: program scan %.0f ms, %lld hits\n", c.label, scan.ms,
                    static_cast<long long>(scan.hits));
        sqlite3_close(plain);
        return 0;
    }

    // The files and the store in the page cache before anything is timed.
    {
        const auto start = Clock::now();
        ripgrep(QStringLiteral("^\\|\\|番号\\|\\|"), archive);
        const Timed all = stepThroughPlain(
            plain, QStringLiteral("SELECT * FROM LOG WHERE length(CONTENT) < 0 ORDER BY LNO"));
        std::printf("warm-up: %.0f ms (%lld rows matched)\n", ms(start, Clock::now()),
                    static_cast<long long>(all.hits));
    }
    {
        hmr::Statement count = db->prepare(QStringLiteral("SELECT count(*) FROM LOG"));
        count.step();
        std::printf("store: %s, %lld messages; archive: %s, %lld files\n\n", qPrintable(storePath),
                    static_cast<long long>(count.int64(0)), qPrintable(archive),
                    static_cast<long long>(archiveFiles(archive).size()));
    }

    std::printf("rg and the program see %d processors and use them all; \"rg -j2\" and \"rg -j1\" "
                "limit rg's threads. The 1-thread scan and SQLite's built-in LIKE use one.\n\n",
                QThread::idealThreadCount());
    std::vector<hmr::ExtractionRow> listSource;
    std::vector<Timed> instrTimes;
    const auto measureCases = [&](const char* title) -> bool {
        std::printf("%s\n", title);
        std::printf("%-18s %9s %9s %9s %9s %9s %9s | %7s %8s %7s | %7s %7s %7s %7s\n", "case",
                    "program", "1-thr scan", "rg", "rg -j2", "rg -j1", "builtin", "hits",
                    "rg lines", "builtin", "prog/rg", "p/rg-j2", "p/rg-j1", "prog/bi");
        instrTimes.clear();
        for (const Case& c : Cases) {
            const QString condition = QString::fromUtf8(c.condition);
            const QString statement = hmr::buildExtractionStatement(condition, c.field);

            auto start = Clock::now();
            hmr::ExtractionResult result = hmr::RunExtraction(*db, statement);
            const double program = ms(start, Clock::now());
            if (result.error) {
                std::fprintf(stderr, "%s: %s\n", c.label, qPrintable(result.error->description));
                return false;
            }
            const Timed scan = stepThrough(*db, statement);
            const Timed rg = ripgrep(QString::fromUtf8(c.rgPattern), archive);
            const Timed rg2 = ripgrep(QString::fromUtf8(c.rgPattern), archive, 2);
            const Timed rg1 = ripgrep(QString::fromUtf8(c.rgPattern), archive, 1);
            const Timed builtin = stepThroughPlain(plain, builtinStatement(statement));
            if (c.field == hmr::ExtractionField::Content) {
                // A search on text that needs no folding, at SQLite's speed.
                std::string folded;
                const std::string phrase = QString::fromUtf8(c.condition).toStdString();
                const QString literal =
                    QString::fromStdString(std::string(hmr::foldForLike(phrase, folded)));
                instrTimes.push_back(stepThroughPlain(
                    plain, QStringLiteral("SELECT * FROM LOG WHERE instr(CONTENT, '%1') > 0 "
                                          "ORDER BY LNO")
                               .arg(literal)));
            }

            std::printf(
                "%-18s %7.0fms %7.0fms %7.0fms %7.0fms %7.0fms %7.0fms | %7zu %8lld %7lld | "
                "%7.2f %7.2f %7.2f %7.2f\n",
                c.label, program, scan.ms, rg.ms, rg2.ms, rg1.ms, builtin.ms, result.rows.size(),
                static_cast<long long>(rg.hits), static_cast<long long>(builtin.hits),
                ratio(program, rg.ms), ratio(program, rg2.ms), ratio(program, rg1.ms),
                ratio(program, builtin.ms));
            std::fflush(stdout);
            if (result.rows.size() > listSource.size())
                listSource = std::move(result.rows);
        }
        return true;
    };

    try {
        if (hmr::HasTrigramIndex(*db))
            hmr::DropTrigramIndex(*db);
        if (!measureCases("without the trigram index (a scan of every message):"))
            return 1;
        // The pages in use, not the file's size: a dropped index leaves its
        // pages free in the file.
        const auto usedBytes = [&db] {
            hmr::Statement pages =
                db->prepare(QStringLiteral("SELECT (SELECT page_count FROM pragma_page_count()) -"
                                           " (SELECT freelist_count FROM pragma_freelist_count()),"
                                           " (SELECT page_size FROM pragma_page_size())"));
            pages.step();
            return double(pages.int64(0)) * double(pages.int64(1));
        };
        const double before = usedBytes();
        const auto start = Clock::now();
        while (!hmr::IndexMoreMessages(*db, 20000).complete()) {
        }
        std::printf("\ntrigram index made in %.1f s (one thread); the store's pages in use %.0f MB "
                    "-> %.0f MB\n\n",
                    ms(start, Clock::now()) / 1000, before / 1e6, usedBytes() / 1e6);
        if (!measureCases("with the trigram index:"))
            return 1;
    } catch (const hmr::StoreFailure& failure) {
        std::fprintf(stderr, "index: %s\n", qPrintable(failure.description()));
        return 1;
    }

    // What the store costs before any matching: every row read and its
    // content measured, and a plain search for the folded phrases.
    const Timed floor = stepThroughPlain(
        plain, QStringLiteral("SELECT * FROM LOG WHERE length(CONTENT) < 0 ORDER BY LNO"));
    std::printf("\nrow floor (builtin length(CONTENT) < 0): %.0f ms\n", floor.ms);
    for (std::size_t i = 0; i < instrTimes.size(); ++i)
        std::printf("builtin instr() of the folded phrase, %s: %.0f ms, %lld hits\n",
                    Cases[i].label, instrTimes[i].ms, static_cast<long long>(instrTimes[i].hits));

    std::printf("\nstatements:\n");
    for (const Case& c : Cases)
        std::printf("  %s\n", qPrintable(hmr::buildExtractionStatement(
                                  QString::fromUtf8(c.condition), c.field)));
    sqlite3_close(plain);

    // The list.
    if (qsizetype(listSource.size()) > listRows)
        listSource.resize(std::size_t(listRows));
    std::printf("\nextraction list, %zu rows:\n", listSource.size());
    QTreeWidget list;
    list.resize(900, 600);
    BenchHost host;
    hmr::ExtractionListPane pane(&list, host, hmr::IconSet::imlTrv());
    PaintWatch paints(list.viewport());
    list.show();
    paints.waitForPaint();

    auto start = Clock::now();
    pane.AddRows(listSource);
    const auto added = Clock::now();
    const auto painted = paints.waitForPaint();
    std::printf("  AddRows %.0f ms, until painted %.0f ms\n", ms(start, added), ms(start, painted));

    // Two header clicks: the title column ascending, the number column
    // descending (each click flips the order).
    start = Clock::now();
    pane.ColumnClick(hmr::TitleColumn);
    const double paneTitle = ms(start, paints.waitForPaint());
    const QStringList paneTitleOrder = rowKeys(list);
    start = Clock::now();
    pane.ColumnClick(hmr::NumberColumn);
    const double paneNumber = ms(start, paints.waitForPaint());
    const QStringList paneNumberOrder = rowKeys(list);

    // Qt's own sort of the same rows, from the same order.
    list.clear();
    pane.AddRows(listSource);
    paints.waitForPaint();
    start = Clock::now();
    list.sortItems(hmr::TitleColumn, Qt::AscendingOrder);
    const double qtTitle = ms(start, paints.waitForPaint());
    const bool sameTitle = rowKeys(list) == paneTitleOrder;
    start = Clock::now();
    list.sortItems(hmr::NumberColumn, Qt::DescendingOrder);
    const double qtNumber = ms(start, paints.waitForPaint());
    const bool sameNumber = rowKeys(list) == paneNumberOrder;

    std::printf("  header click, title ascending:   %7.0f ms (Qt sortItems %7.0f ms, ratio "
                "%.3f, same order: %s)\n",
                paneTitle, qtTitle, ratio(paneTitle, qtTitle), sameTitle ? "yes" : "NO");
    std::printf("  header click, number descending: %7.0f ms (Qt sortItems %7.0f ms, ratio "
                "%.3f, same order: %s)\n",
                paneNumber, qtNumber, ratio(paneNumber, qtNumber), sameNumber ? "yes" : "NO");
    const QStringList numbers = columnTexts(list, hmr::NumberColumn);
    if (!numbers.isEmpty())
        std::printf("  number column after the clicks: first \"%s\", last \"%s\"\n",
                    qPrintable(numbers.front()), qPrintable(numbers.back()));
    return sameTitle && sameNumber ? 0 : 1;
}
