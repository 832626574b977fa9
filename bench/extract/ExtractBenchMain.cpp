// hmr-bench-extract ARCHIVE_DIR STORE_DIR [--runs N] [--scan CASE]
//
// Extractions over the store made from an archive of generated past logs
// (STORE_DIR/HMR.mdb, made with "hmr-cli --home STORE_DIR import" from the
// archive's files when it is missing). Each case runs N times (default 5),
// its measurements interleaved, and is reported by the median of each:
//
//   program   RunExtraction of the statement frmFilter builds, with the
//             store's own like() (the rows made as the list shows them; the
//             table read in parts on one connection per processor), and the
//             same statement only stepped through on one connection (the
//             scan of one thread, "1-thread scan");
//   rg        ripgrep over the archive's CP932 files, counting matching lines
//             (with as many threads as it chooses, then two, then one);
//   builtin   the same statement on a plain SQLite connection, where LIKE is
//             SQLite's own, with the pattern written as %phrase%; stepped
//             through like the program's scan.
//
// The ratios are those of the medians.
//
// --scan CASE runs only the program's scan of one case (0 to 7), once, for a
// profiler.
//
// The cases run on the store without its trigram index (removed if there),
// then after the index has been made (timed once, with the store's size
// before and after), as the viewer makes it after an import. A row floor and
// SQLite's instr() of the folded phrase are printed for what the scan costs
// apart from matching.
//
// Hit counts differ by design: rg counts lines anywhere in the files, the
// store counts messages, and the store's LIKE ignores case and width.
//
// hmr-bench-extract-list measures the extraction list over the same store.

#include "BenchStore.h"
#include "BenchTiming.h"
#include "ExtractCases.h"
#include "browse/ExtractionList.h"
#include "forms/ExtractionStatement.h"
#include "store/Database.h"
#include "store/Statement.h"
#include "store/StoreError.h"
#include "store/TrigramIndex.h"
#include "text/TextFolding.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <sqlite3.h>

namespace {

using hmr::bench::Clock;
using hmr::bench::ExtractCase;
using hmr::bench::ExtractCases;
using hmr::bench::median;
using hmr::bench::ms;
using hmr::bench::ratio;
using hmr::bench::takeOption;
using hmr::bench::usedBytes;

// The statement with SQLite's own pattern syntax: *phrase* becomes %phrase%.
// The phrases of the cases hold no quote and no pattern character.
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

// The runs of one measurement: every time, and the hits of the first run.
struct Runs
{
    std::vector<double> times;
    qint64 hits = -1;

    void add(const Timed& timed)
    {
        times.push_back(timed.ms);
        if (hits < 0)
            hits = timed.hits;
    }
    double median() const { return hmr::bench::median(times); }
};

// A plain search for the folded phrase of a content case: text that needs
// no folding, at SQLite's speed.
QString instrStatement(const ExtractCase& c)
{
    std::string folded;
    const std::string phrase = c.condition;
    const QString literal = QString::fromStdString(std::string(hmr::FoldForLike(phrase, folded)));
    return QStringLiteral("SELECT * FROM LOG WHERE instr(CONTENT, '%1') > 0 ORDER BY LNO")
        .arg(literal);
}

const QString RowFloorStatement =
    QStringLiteral("SELECT * FROM LOG WHERE length(CONTENT) < 0 ORDER BY LNO");

class ExtractionBench
{
public:
    ExtractionBench(hmr::Database& db, sqlite3* plain, QString archive, int runs)
        : m_db(db), m_plain(plain), m_archive(std::move(archive)), m_runs(runs)
    {}

    // Every case, N times; false when the program's extraction failed.
    bool measureCases(const char* title)
    {
        std::printf("%s\n", title);
        std::printf("%-18s %9s %9s %9s %9s %9s %9s | %7s %8s %7s | %7s %7s %7s %7s\n", "case",
                    "program", "1-thr scan", "rg", "rg -j2", "rg -j1", "builtin", "hits",
                    "rg lines", "builtin", "prog/rg", "p/rg-j2", "p/rg-j1", "prog/bi");
        m_instr.clear();
        for (const ExtractCase& c : ExtractCases) {
            const QString statement =
                hmr::BuildExtractionStatement(QString::fromUtf8(c.condition), c.field);
            const QString pattern = QString::fromUtf8(c.rgPattern);
            const bool content = c.field == hmr::ExtractionField::Content;
            Runs program, scan, rg, rg2, rg1, builtin, instr;
            for (int run = 0; run < m_runs; ++run) {
                const auto start = Clock::now();
                const hmr::ExtractionResult result = hmr::RunExtraction(m_db, statement);
                const double elapsed = ms(start, Clock::now());
                if (result.error) {
                    std::fprintf(stderr, "%s: %s\n", c.label,
                                 qPrintable(result.error->description));
                    return false;
                }
                program.add({elapsed, qint64(result.rows.size())});
                scan.add(stepThrough(m_db, statement));
                rg.add(ripgrep(pattern, m_archive));
                rg2.add(ripgrep(pattern, m_archive, 2));
                rg1.add(ripgrep(pattern, m_archive, 1));
                builtin.add(stepThroughPlain(m_plain, builtinStatement(statement)));
                if (content)
                    instr.add(stepThroughPlain(m_plain, instrStatement(c)));
            }
            if (content)
                m_instr.push_back(instr);
            const double p = program.median();
            std::printf("%-18s %7.0fms %7.0fms %7.0fms %7.0fms %7.0fms %7.0fms | %7lld %8lld %7lld "
                        "| %7.2f %7.2f %7.2f %7.2f\n",
                        c.label, p, scan.median(), rg.median(), rg2.median(), rg1.median(),
                        builtin.median(), static_cast<long long>(program.hits),
                        static_cast<long long>(rg.hits), static_cast<long long>(builtin.hits),
                        ratio(p, rg.median()), ratio(p, rg2.median()), ratio(p, rg1.median()),
                        ratio(p, builtin.median()));
            std::fflush(stdout);
        }
        return true;
    }

    // What the store costs before any matching: every row read and its
    // content measured, and a plain search for the folded phrases of the
    // last measureCases.
    void printFloors()
    {
        Runs floor;
        for (int run = 0; run < m_runs; ++run)
            floor.add(stepThroughPlain(m_plain, RowFloorStatement));
        std::printf("\nrow floor (builtin length(CONTENT) < 0): %.0f ms\n", floor.median());
        for (std::size_t i = 0; i < m_instr.size(); ++i)
            std::printf("builtin instr() of the folded phrase, %s: %.0f ms, %lld hits\n",
                        ExtractCases[i].label, m_instr[i].median(),
                        static_cast<long long>(m_instr[i].hits));
    }

private:
    hmr::Database& m_db;
    sqlite3* m_plain;
    QString m_archive;
    int m_runs;
    // The content cases' instr() runs, in the order of ExtractCases.
    std::vector<Runs> m_instr;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const int runs = int(takeOption(args, QStringLiteral("--runs"), 5));
    // --scan N: only the program's scan of case N (from 0), for a profiler.
    const int scanOnly = int(takeOption(args, QStringLiteral("--scan"), -1));
    if (args.size() != 2 || runs < 1 || scanOnly >= int(std::size(ExtractCases))) {
        std::fprintf(stderr, "usage: hmr-bench-extract ARCHIVE_DIR STORE_DIR [--runs N] "
                             "[--scan CASE]\n");
        return 2;
    }
    const QString archive = QDir(args[0]).absolutePath();
    const QString storePath = hmr::bench::benchStore(archive, QDir(args[1]).absolutePath());
    if (storePath.isEmpty())
        return 1;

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
        sqlite3_close(plain);
        return 1;
    }

    if (scanOnly >= 0) {
        const ExtractCase& c = ExtractCases[scanOnly];
        const Timed scan = stepThrough(
            *db, hmr::BuildExtractionStatement(QString::fromUtf8(c.condition), c.field));
        std::printf("%s: program scan %.0f ms, %lld hits\n", c.label, scan.ms,
                    static_cast<long long>(scan.hits));
        sqlite3_close(plain);
        return 0;
    }

    // The files and the store in the page cache before anything is timed.
    {
        const auto start = Clock::now();
        ripgrep(QStringLiteral("^\\|\\|番号\\|\\|"), archive);
        const Timed all = stepThroughPlain(plain, RowFloorStatement);
        std::printf("warm-up: %.0f ms (%lld rows matched)\n", ms(start, Clock::now()),
                    static_cast<long long>(all.hits));
    }
    {
        hmr::Statement count = db->prepare(QStringLiteral("SELECT count(*) FROM LOG"));
        count.step();
        std::printf("store: %s, %lld messages; archive: %s, %lld files\n\n", qPrintable(storePath),
                    static_cast<long long>(count.int64(0)), qPrintable(archive),
                    static_cast<long long>(hmr::bench::archiveFiles(archive).size()));
    }

    std::printf("rg and the program see %d processors and use them all; \"rg -j2\" and \"rg -j1\" "
                "limit rg's threads. The 1-thread scan and SQLite's built-in LIKE use one.\n"
                "Medians of %d runs of each case; the ratios are those of the medians.\n\n",
                QThread::idealThreadCount(), runs);
    ExtractionBench bench(*db, plain, archive, runs);
    int status = 0;
    try {
        if (hmr::HasTrigramIndex(*db))
            hmr::DropTrigramIndex(*db);
        if (!bench.measureCases("without the trigram index (a scan of every message):"))
            status = 1;
        if (status == 0) {
            const double before = usedBytes(*db);
            const auto start = Clock::now();
            while (!hmr::IndexMoreMessages(*db, 20000).complete()) {
            }
            std::printf("\ntrigram index made in %.1f s (one thread, one run); the store's pages "
                        "in use %.0f MB -> %.0f MB\n\n",
                        ms(start, Clock::now()) / 1000, before / 1e6, usedBytes(*db) / 1e6);
            if (!bench.measureCases("with the trigram index:"))
                status = 1;
        }
    } catch (const hmr::StoreFailure& failure) {
        std::fprintf(stderr, "index: %s\n", qPrintable(failure.description()));
        status = 1;
    }
    if (status == 0) {
        bench.printFloors();
        std::printf("\nstatements:\n");
        for (const ExtractCase& c : ExtractCases)
            std::printf("  %s\n", qPrintable(hmr::BuildExtractionStatement(
                                      QString::fromUtf8(c.condition), c.field)));
    }
    sqlite3_close(plain);
    return status;
}
