// The export's file: put in place whole, or nothing under its name.
#include "browse/ExportFile.h"

#include "support/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace hmr;
using hmr::test::u8;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names in a folder, hidden ones too: a temporary file left behind shows.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Regular files of this process may not grow past a size while it lives;
// a write past it fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_handler)(int) = nullptr;
};

// Writes as the page writer does: what a write did not take is written
// again.
bool writeAll(ExportFile& file, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.device().write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += qsizetype(written);
    }
    return true;
}

TEST(ExportFile, AWholeFileReplacesWhatWasThere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u8("頁.html"));
    for (const QByteArray& page : {QByteArray("first"), QByteArray("second page")}) {
        ExportFile file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(writeAll(file, page));
        // Nothing under the name until the page is whole.
        if (page == "first") {
            EXPECT_FALSE(QFileInfo::exists(path));
        }
        EXPECT_TRUE(file.commit());
        EXPECT_EQ(contents(path), page);
    }
    EXPECT_EQ(entries(dir.path()), QStringList{u8("頁.html")});

    // A page given up leaves what was there.
    ExportFile dropped(path);
    ASSERT_TRUE(dropped.open());
    ASSERT_TRUE(writeAll(dropped, "half"));
    dropped.discard();
    EXPECT_EQ(contents(path), "second page");
    EXPECT_EQ(entries(dir.path()), QStringList{u8("頁.html")});
}

TEST(ExportFile, AFailedWriteLeavesNothingUnderTheName)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("new.html"));
    const QString old = dir.filePath(QStringLiteral("old.html"));
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the page before");
    }
    const QByteArray page(64 * 1024, 'x');
    for (const QString& path : {fresh, old}) {
        SCOPED_TRACE(path.toStdString());
        ExportFile file(path);
        ASSERT_TRUE(file.open());
        {
            const FileSizeLimit limit(4096);
            EXPECT_FALSE(writeAll(file, page));
        }
        const std::optional<StoreError> error = file.commit().failure();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->number, ErrorNumber::FileIo);
        EXPECT_EQ(error->description, u8("'%1' に書き込めません。").arg(path));
        EXPECT_FALSE(error->detail.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(contents(old), "the page before");
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("old.html")});
}

TEST(ExportFile, AFullDeviceFailsAsADiskFullAndStaysADevice)
{
    const QString full = QStringLiteral("/dev/full");
    ASSERT_TRUE(QFileInfo::exists(full));
    ExportFile file(full);
    ASSERT_TRUE(file.open());
    EXPECT_FALSE(writeAll(file, QByteArray(100, 'x')));
    const std::optional<StoreError> error = file.commit().failure();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, 61);
    EXPECT_EQ(error->description,
              u8("ディスクの空き容量が足りないため、'/dev/full' に書き込めません。"));
    // Written directly: no file was put in the device's place.
    EXPECT_FALSE(QFileInfo(full).isFile());
    EXPECT_TRUE(QFileInfo::exists(full));
}

TEST(ExportFile, AFolderThatCannotTakeTheFileIsNamed)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case
    {
        QString path;
        int number;
        QString description;
    };
    const Case cases[] = {
        {plain + QStringLiteral("/page.html"), 76,
         u8("'%1' はフォルダーではないため、'%1/page.html' を作成できません。").arg(plain)},
        {dir.filePath(QStringLiteral("none/page.html")), 76,
         u8("フォルダー '%1' がないため、'%1/page.html' を作成できません。")
             .arg(dir.filePath(QStringLiteral("none")))},
        {dir.path(), ErrorNumber::PathNotFile,
         u8("'%1' はフォルダーのため、書き込めません。").arg(dir.path())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ExportFile file(c.path);
        const std::optional<StoreError> error = file.open().failure();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->number, c.number);
        EXPECT_EQ(error->description, c.description);
    }
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("plain.txt")});
}

TEST(ExportFile, AReadOnlyFolderIsRefused)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder; a folder under a regular file "
                        "stands for it (AFolderThatCannotTakeTheFileIsNamed)";
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString path = folder + QStringLiteral("/page.html");
    ExportFile file(path);
    const std::optional<StoreError> error = file.open().failure();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, ErrorNumber::PermissionDenied);
    EXPECT_EQ(error->description,
              u8("フォルダー '%1' に書き込めないため、'%2' を作成できません。").arg(folder, path));
    EXPECT_TRUE(entries(folder).isEmpty());
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace
