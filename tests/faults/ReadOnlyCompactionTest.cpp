#include "FaultSupport.h"
#include "store/StoreError.h"
#include "store/StoreStartup.h"
#include "support/Cp932.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace hmr::test;

namespace {

void chmodPath(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// hmr-cli compact on a store it may only read (the file, or the folder the
// engine's journal goes into) is refused with the box a write to a
// read-only store shows, before any file is made; the store keeps every
// byte.
TEST(ReadOnlyCompaction, IsRefusedBeforeAnyFileIsMade)
{
    // Run as root, the program runs as an ordinary user, from a copy of
    // itself that user can reach.
    const bool asRoot = ::geteuid() == 0;
    QTemporaryDir binaryDir;
    const QString binary = binaryDir.filePath(QStringLiteral("hmr-cli"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(HMR_CLI_BINARY), binary));
    chmodPath(binaryDir.path(), 0755);
    chmodPath(binary, 0755);

    QTemporaryDir logs;
    chmodPath(logs.path(), 0755);
    const QString log = logs.filePath(QStringLiteral("free_1.txt"));
    ASSERT_TRUE(writeBytes(log, toCp932(logText(1, 20))));

    struct Case
    {
        const char* what;
        mode_t folderMode;
        mode_t fileMode;
    };
    for (const Case c : {Case{"file", 0777, 0444}, Case{"folder", 0555, 0666}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        const QString storePath = QDir(home.path()).filePath(QStringLiteral("HMR.mdb"));
        auto run = [&](const QStringList& arguments, bool unprivileged) {
            QProcess process;
            if (unprivileged && asRoot)
                process.setChildProcessModifier([] {
                    if (::setgid(NobodyUid) != 0 || ::setuid(NobodyUid) != 0)
                        ::_exit(99);
                });
            process.start(binary, QStringList{QStringLiteral("--home"), home.path()} + arguments);
            EXPECT_TRUE(process.waitForFinished(60000));
            return std::pair{process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
        };
        ASSERT_EQ(run({QStringLiteral("import"), log}, false).first, 0);
        // Something to compact.
        ASSERT_EQ(run({QStringLiteral("delete"), QStringLiteral("free_1.txt")}, false).first, 0);
        const QByteArray before = fileBytes(storePath);
        chmodPath(storePath, c.fileMode);
        chmodPath(home.path(), c.folderMode);
        const QStringList namesBefore =
            QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden);

        const auto [exitCode, err] = run({QStringLiteral("compact")}, true);
        EXPECT_EQ(exitCode, 1);
        const hmr::StoreError readOnly = hmr::ReadOnlyStoreError();
        EXPECT_TRUE(err.startsWith(
            QStringLiteral("[%1] %2").arg(readOnly.number).arg(readOnly.description)))
            << err.toStdString();
        EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden), namesBefore);
        EXPECT_EQ(fileBytes(storePath), before);

        chmodPath(home.path(), 0700);
        chmodPath(storePath, 0644);
    }
}

} // namespace
