#include "FaultSupport.h"

#include "store/Database.h"
#include "store/StoreError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <unistd.h>

namespace hmr::test {
namespace {

const QString FillerName = QStringLiteral("filler.bin");

// The first column of every row of sql, read on a read-only connection of
// its own, or one "error: ..." line.
QStringList firstColumn(const QString& path, const char* sql)
{
    try {
        auto db = Database::open(path, Database::OpenMode::ReadOnly);
        Statement statement = db->prepare(QString::fromUtf8(sql));
        QStringList lines;
        while (statement.step())
            lines << statement.text(0);
        return lines;
    } catch (const StoreFailure& failure) {
        return {QStringLiteral("error: ") + failure.description()};
    }
}

} // namespace

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList messagesPerFile(const QString& storePath)
{
    return firstColumn(storePath,
                       "SELECT FILE || ' ' || count(*) FROM LOG GROUP BY FILE ORDER BY FILE");
}

QString integrityOf(const QString& storePath)
{
    return firstColumn(storePath, "PRAGMA integrity_check").join(u'\n');
}

FileSystemUser::FileSystemUser(uid_t uid)
{
    m_previous = uid_t(setfsuid(uid));
    // setfsuid reports no failure; asking again tells whether it took.
    m_active = uid_t(setfsuid(uid)) == uid;
    if (!m_active)
        setfsuid(m_previous);
}

FileSystemUser::~FileSystemUser()
{
    if (m_active)
        setfsuid(m_previous);
}

SmallFileSystem::SmallFileSystem(qint64 bytes)
{
    if (geteuid() != 0) {
        m_error = QStringLiteral("mounting a tmpfs needs root");
        return;
    }
    const QByteArray target = QFile::encodeName(m_dir.path());
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    if (::mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) !=
        0) {
        m_error =
            QStringLiteral("mount -t tmpfs failed: ") + QString::fromLocal8Bit(strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallFileSystem::~SmallFileSystem()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool SmallFileSystem::fillLeaving(qint64 freeBytes)
{
    const QByteArray name = QFile::encodeName(path(FillerName));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    qint64 size = 0;
    for (;;) {
        const ssize_t wrote = ::write(fd, block.constData(), size_t(block.size()));
        if (wrote <= 0)
            break;
        size += wrote;
    }
    const bool full = errno == ENOSPC;
    const bool ok = full && ::ftruncate(fd, size > freeBytes ? size - freeBytes : 0) == 0;
    ::close(fd);
    return ok;
}

void SmallFileSystem::removeFiller()
{
    QFile::remove(path(FillerName));
}

} // namespace hmr::test
