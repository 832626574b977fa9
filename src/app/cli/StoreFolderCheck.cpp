#include "cli/StoreFolderCheck.h"

#include "import/LocalPath.h"
#include "store/PathBytes.h"
#include "store/StorePath.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hmr::cli {
namespace {

// The folder and the store are local paths (PathBytes.h): looked at by
// their bytes, shown decoded.
QString shownPath(const QString& path)
{
    return DecodedPath(QDir::cleanPath(path));
}

// What is at path (a link followed), or nothing.
std::optional<mode_t> typeAt(const QString& path)
{
    struct stat info = {};
    if (::stat(LocalPathBytes(path).constData(), &info) != 0)
        return std::nullopt;
    return info.st_mode & S_IFMT;
}

QString folderAbove(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The system's reason when this process cannot create files in the folder;
// empty when it can.
QString unwritableReason(const QString& directory)
{
    const QByteArray name = LocalPathBytes(directory);
    if (::faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}

StoreError notAFolder(const QString& path)
{
    return {ErrorNumber::PathNotFile,
            QStringLiteral("'%1' はフォルダーではないため、データベースを置けません。")
                .arg(shownPath(path))};
}

} // namespace

std::optional<StoreError> StoreFolderProblem(const QString& directory)
{
    const std::optional<mode_t> folder = typeAt(directory);
    if (!folder) {
        // It could not be made: either a part of its path is a file, or the
        // nearest folder above it cannot be written.
        QString above = folderAbove(QDir::cleanPath(directory));
        while (!typeAt(above) && above != u"/")
            above = folderAbove(above);
        if (typeAt(above) && *typeAt(above) != S_IFDIR)
            return notAFolder(above);
        const QString reason = unwritableReason(above);
        return StoreError{
            ErrorNumber::PermissionDenied,
            QStringLiteral("フォルダー '%1' を作成できません。").arg(shownPath(directory)) +
                (reason.isEmpty() ? QString() : u'（' + reason + u'）')};
    }
    if (*folder != S_IFDIR)
        return notAFolder(directory);
    const QString store = StorePathIn(directory);
    if (const std::optional<mode_t> type = typeAt(store); type && *type != S_IFREG) {
        const QString what = *type == S_IFDIR ? QStringLiteral("フォルダーの")
                                              : QStringLiteral("通常のファイルではない");
        return StoreError{ErrorNumber::PathNotFile,
                          QStringLiteral("'%1' は%2ため、データベースとして開けません。")
                              .arg(shownPath(store), what)};
    }
    return std::nullopt;
}

StoreError StoreCreationProblem(const QString& directory)
{
    const QString store = shownPath(StorePathIn(directory));
    const QString reason = unwritableReason(directory);
    if (reason.isEmpty())
        return {ErrorNumber::FileIo,
                QStringLiteral("データベース '%1' を作成できません。").arg(store)};
    return {ErrorNumber::PermissionDenied,
            QStringLiteral(
                "フォルダー '%1' に書き込めないため、データベース '%2' を作成できません。（%3）")
                .arg(shownPath(directory), store, reason)};
}

} // namespace hmr::cli
