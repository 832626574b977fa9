#include "store/StorePath.h"

#include "store/PathBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <unistd.h>

namespace hmr {

namespace {

// path made absolute against the working directory, "." and ".." resolved.
QString absolute(const QString& path)
{
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path);
    return QDir::cleanPath(LocalWorkingDirectory() + u'/' + path);
}

// The program's folder by the bytes of its path: Qt's own answer reads
// them as UTF-8, and a folder named in other bytes would not be found.
QString programDirectory()
{
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", target.data(), std::size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return QCoreApplication::applicationDirPath();
    target.truncate(length);
    return LocalPathFromBytes(target.left(target.lastIndexOf('/')));
}

} // namespace

QString StoreDirectory()
{
    // The variable's bytes, not their UTF-8 reading.
    const QByteArray home = qgetenv("HMR_HOME");
    if (!home.isEmpty()) {
        const QString directory = absolute(LocalPathFromBytes(home));
        MakeLocalFolders(directory);
        return directory;
    }
    const QString programDir = programDirectory();
    if (IsLocalFile(StorePathIn(programDir)))
        return programDir;
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataDir);
    return dataDir;
}

QString StoreFileName()
{
    return QStringLiteral("HMR.mdb");
}

QString StorePathIn(const QString& directory)
{
    return directory + u'/' + StoreFileName();
}

QString TemporaryPathIn(const QString& directory)
{
    return directory + QStringLiteral("/Tmp.mdb");
}

QString LockPathIn(const QString& directory)
{
    return directory + QStringLiteral("/HMR.lock");
}

} // namespace hmr
