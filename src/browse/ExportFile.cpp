#include "browse/ExportFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <unistd.h>

namespace hmr {
namespace {

// Numbers in the program's series of file errors (StoreError.h), for the
// failures only a written file has.
constexpr int DiskFull = 61;
constexpr int PathNotFound = 76;

bool writableFolder(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace

ExportFile::ExportFile(QString path) : m_path(std::move(path)) {}

ExportFile::~ExportFile()
{
    discard();
}

StoreResult<> ExportFile::open()
{
    const QFileInfo target(m_path);
    if (target.isDir())
        return StoreError{ErrorNumber::PathNotFile,
                          QStringLiteral("'%1' はフォルダーのため、書き込めません。").arg(m_path)};
    m_direct = target.exists() && !target.isFile();
    if (m_direct)
        m_file = std::make_unique<QFile>(m_path);
    else
        m_file = std::make_unique<QSaveFile>(m_path);
    // Unbuffered, so that each refused write is seen when it happens, with
    // the system's reason.
    if (m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {};

    const QString reason = m_file->errorString();
    m_file.reset();
    const QString folder = target.absolutePath();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists())
        return StoreError{PathNotFound,
                          QStringLiteral("フォルダー '%1' がないため、'%2' を作成できません。")
                              .arg(folder, m_path),
                          reason};
    if (!folderInfo.isDir())
        return StoreError{PathNotFound,
                          QStringLiteral("'%1' はフォルダーではないため、'%2' を作成できません。")
                              .arg(folder, m_path),
                          reason};
    if (!writableFolder(folder))
        return StoreError{
            ErrorNumber::PermissionDenied,
            QStringLiteral("フォルダー '%1' に書き込めないため、'%2' を作成できません。")
                .arg(folder, m_path),
            reason};
    return StoreError{ErrorNumber::PathNotFile,
                      QStringLiteral("'%1' を作成できません。").arg(m_path), reason};
}

QIODevice& ExportFile::device()
{
    return *m_file;
}

StoreError ExportFile::writeError() const
{
    if (m_file->error() == QFileDevice::ResourceError)
        return {
            DiskFull,
            QStringLiteral("ディスクの空き容量が足りないため、'%1' に書き込めません。").arg(m_path),
            m_file->errorString()};
    return {ErrorNumber::FileIo, QStringLiteral("'%1' に書き込めません。").arg(m_path),
            m_file->errorString()};
}

StoreResult<> ExportFile::commit()
{
    if (!m_file)
        return StoreError{ErrorNumber::FileIo,
                          QStringLiteral("'%1' に書き込めません。").arg(m_path)};
    std::optional<StoreError> error;
    if (m_file->error() != QFileDevice::NoError) {
        error = writeError();
    } else if (m_direct) {
        if (!m_file->flush())
            error = writeError();
    } else if (!static_cast<QSaveFile&>(*m_file).commit()) {
        // The temporary file is gone; what was under the name stays.
        error = m_file->error() == QFileDevice::RenameError
                    ? StoreError{ErrorNumber::PathNotFile,
                                 QStringLiteral("'%1' を保存できません。").arg(m_path),
                                 m_file->errorString()}
                    : writeError();
    }
    discard();
    if (error)
        return std::move(*error);
    return {};
}

void ExportFile::discard()
{
    if (!m_file)
        return;
    // A save file is never closed by hand (it would stop the program): what
    // it has written goes with it unless it was committed.
    if (m_direct)
        m_file->close();
    else
        static_cast<QSaveFile&>(*m_file).cancelWriting();
    m_file.reset();
}

} // namespace hmr
