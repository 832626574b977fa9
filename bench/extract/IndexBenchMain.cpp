// hmr-bench-index STORE_DIR [--batch N]
//
// Makes the trigram index of the store STORE_DIR/HMR.mdb from nothing (an
// index already there is removed first), in steps of N messages (default
// 20000) with no pause between them, as fast as IndexMoreMessages goes, and
// prints the time it took and the store's pages in use before and after.

#include "BenchStore.h"
#include "store/Database.h"
#include "store/Statement.h"
#include "store/StoreError.h"
#include "store/TrigramIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <chrono>
#include <cstdio>

using hmr::bench::usedBytes;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int batch = 20000;
    if (const auto at = args.indexOf(QStringLiteral("--batch")); at >= 0 && at + 1 < args.size()) {
        batch = args[at + 1].toInt();
        args.remove(at, 2);
    }
    if (args.size() != 1 || batch < 1) {
        std::fprintf(stderr, "usage: hmr-bench-index STORE_DIR [--batch N]\n");
        return 2;
    }
    const QString path = QDir(args[0]).absoluteFilePath(QStringLiteral("HMR.mdb"));
    try {
        const auto db = hmr::Database::open(path);
        if (hmr::HasTrigramIndex(*db))
            hmr::DropTrigramIndex(*db);
        const double before = usedBytes(*db);
        const auto start = std::chrono::steady_clock::now();
        hmr::TrigramIndexProgress progress;
        do {
            progress = hmr::IndexMoreMessages(*db, batch);
        } while (!progress.complete());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double after = usedBytes(*db);
        std::printf("%lld messages indexed in %.1f s; the store's pages in use %.0f MB -> %.0f MB "
                    "(%.2fx)\n",
                    static_cast<long long>(progress.indexedUpTo), seconds, before / 1e6,
                    after / 1e6, after / before);
    } catch (const hmr::StoreFailure& failure) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(failure.description()));
        return 1;
    }
    return 0;
}
