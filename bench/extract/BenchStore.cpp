#include "BenchStore.h"

#include "BenchTiming.h"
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
    std::fflush(stdout);
    const auto start = Clock::now();
    QProcess cli;
    cli.setProcessChannelMode(QProcess::ForwardedChannels);
    cli.start(QStringLiteral(HMR_CLI_PATH),
              QStringList{QStringLiteral("--home"), storeDir, QStringLiteral("import")} + files);
    if (!cli.waitForFinished(-1) || cli.exitCode() != 0) {
        std::fprintf(stderr, "hmr-cli import failed\n");
        return {};
    }
    std::printf("  store made in %.1f s\n", ms(start, Clock::now()) / 1000);
    return storePath;
}

} // namespace hmr::bench
