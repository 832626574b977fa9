/*
 * Gets the store ready for the benchmarks and helps read their arguments. An existing store is
 * returned without a look at the archive, so a changed archive has no effect until the store is
 * removed.
 */
#include "BenchStore.h"

#include "BenchTiming.h"
#include "store/Database.h"
#include "store/Statement.h"
#include "store/StorePath.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

namespace hmr::bench {

QStringList archiveFiles(const QString& archive)
{
    QStringList files;
    for (const QFileInfo& file :
         QDir(archive).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        files << file.absoluteFilePath();
    return files;
}

QString benchStore(const QString& archive, const QString& storeDir)
{
    const QString storePath = hmr::StorePathIn(storeDir);
    if (QFileInfo::exists(storePath))
        return storePath;
    const QStringList files = archiveFiles(archive);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no *.txt files in %s\n", qPrintable(archive));
        return {};
    }
    QDir().mkpath(storeDir);
    std::printf("making the store with hmr-cli import (%lld files)...\n",
                static_cast<long long>(files.size()));
    // Pushes the buffered line out before the child process starts writing to the same output.
    std::fflush(stdout);
    const auto start = Clock::now();
    QProcess cli;
    cli.setProcessChannelMode(QProcess::ForwardedChannels);
    cli.start(QStringLiteral(HMR_CLI_PATH),
              QStringList{QStringLiteral("--home"), storeDir, QStringLiteral("import")} + files);
    // Waits without a time limit. The wait also fails when the program could not be started.
    if (!cli.waitForFinished(-1) || cli.exitCode() != 0) {
        std::fprintf(stderr, "hmr-cli import failed\n");
        return {};
    }
    std::printf("  store made in %.1f s\n", ms(start, Clock::now()) / 1000);
    return storePath;
}

double usedBytes(Database& db)
{
    // With 1000 pages, 200 of them free, and 4096 bytes a page, the result is 800 * 4096 =
    // 3276800.
    Statement pages =
        db.prepare(QStringLiteral("SELECT (SELECT page_count FROM pragma_page_count()) -"
                                  " (SELECT freelist_count FROM pragma_freelist_count()),"
                                  " (SELECT page_size FROM pragma_page_size())"));
    pages.step();
    return double(pages.int64(0)) * double(pages.int64(1));
}

qint64 takeOption(QStringList& args, const QString& name, qint64 fallback)
{
    const auto at = args.indexOf(name);
    // A name standing last has no value, so it gives the fallback and stays in args.
    if (at < 0 || at + 1 >= args.size())
        return fallback;
    const qint64 value = args[at + 1].toLongLong();
    // Removing both entries leaves the remaining arguments for the caller to read by position.
    args.remove(at, 2);
    return value;
}

} // namespace hmr::bench
