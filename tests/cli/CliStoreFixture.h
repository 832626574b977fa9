#pragma once

// A store of its own for tests that run hmr-cli as a process and compare
// what it writes with what the core makes in this process from the same
// store.
#include "store/Database.h"
#include "store/StorePath.h"
#include "support/Cp932.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace hmr::test {

struct CliRun
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

class CliStoreFixture : public testing::Test
{
protected:
    // hmr-cli on the fixture's store; its standard output goes to
    // outputFile when one is named.
    CliRun cli(const QStringList& arguments, const QString& outputFile = {})
    {
        QProcess process;
        if (!outputFile.isEmpty())
            process.setStandardOutputFile(outputFile);
        process.start(QStringLiteral(HMR_CLI_BINARY),
                      QStringList{QStringLiteral("--home"), m_home.path()} + arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.readAllStandardOutput(),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Writes text as the CP932 past-log file name and imports it with hmr-cli.
    void import(const QString& name, const QString& text)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(toCp932(text));
        file.close();
        ASSERT_EQ(cli({QStringLiteral("import"), path}).exitCode, 0);
    }

    // The fixture's store, opened read-only in this process.
    std::unique_ptr<Database> storeHere() const
    {
        return Database::open(StorePathIn(m_home.path()), Database::OpenMode::ReadOnly);
    }

    QTemporaryDir m_home;
    QTemporaryDir m_files;
};

} // namespace hmr::test
