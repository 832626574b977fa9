/*
 * Turns the state of a folder on disk into a StoreError whose message names the path and, where
 * one is found, the system's reason. StoreFolderProblem goes from the folder down to the store
 * file and stops at the first obstacle; StoreCreationProblem takes the failure as given and only
 * chooses its wording. Both only look at the file system and change nothing.
 */
#include "cli/StoreFolderCheck.h"

#include "store/StorePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace hmr::cli {
namespace {

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

// The system's reason when this process cannot create files in the folder;
// empty when it can.
QString unwritableReason(const QString& directory)
{
    const QByteArray name = QFile::encodeName(directory);
    // Making a file in a folder takes both write and search permission; AT_EACCESS tests the
    // effective user, as opening a file does, not the real one.
    if (::faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}

StoreError notAFolder(const QString& path)
{
    return {ErrorNumber::PathNotFile,
            QStringLiteral("'%1' はフォルダーではないため、データベースを置けません。")
                .arg(nativePath(path))};
}

} // namespace

std::optional<StoreError> StoreFolderProblem(const QString& directory)
{
    const QFileInfo folder(directory);
    if (!folder.exists()) {
        // It could not be made: either a part of its path is a file, or the
        // nearest folder above it cannot be written.
        QFileInfo above(folder.absolutePath());
        // For /a/b/c with only /a there, this tries /a/b and stops at /a; the root is its own
        // parent, so isRoot ends the climb.
        while (!above.exists() && !above.isRoot())
            above.setFile(above.absolutePath());
        if (above.exists() && !above.isDir())
            return notAFolder(above.absoluteFilePath());
        const QString reason = unwritableReason(above.absoluteFilePath());
        return StoreError{
            ErrorNumber::PermissionDenied,
            QStringLiteral("フォルダー '%1' を作成できません。").arg(nativePath(directory)) +
                (reason.isEmpty() ? QString() : u'（' + reason + u'）')};
    }
    if (!folder.isDir())
        return notAFolder(directory);
    const QFileInfo store(StorePathIn(directory));
    // A store file that does not exist yet is no problem here.
    if (store.exists() && !store.isFile()) {
        const QString what = store.isDir() ? QStringLiteral("フォルダーの")
                                           : QStringLiteral("通常のファイルではない");
        return StoreError{ErrorNumber::PathNotFile,
                          QStringLiteral("'%1' は%2ため、データベースとして開けません。")
                              .arg(nativePath(store.filePath()), what)};
    }
    return std::nullopt;
}

StoreError StoreCreationProblem(const QString& directory)
{
    const QString store = nativePath(StorePathIn(directory));
    const QString reason = unwritableReason(directory);
    // A writable folder can still refuse a file, as on a full disk.
    if (reason.isEmpty())
        return {ErrorNumber::FileIo,
                QStringLiteral("データベース '%1' を作成できません。").arg(store)};
    // One arg call fills all three, so a "%2" inside a path is not taken for a placeholder.
    return {ErrorNumber::PermissionDenied,
            QStringLiteral(
                "フォルダー '%1' に書き込めないため、データベース '%2' を作成できません。（%3）")
                .arg(nativePath(directory), store, reason)};
}

} // namespace hmr::cli
