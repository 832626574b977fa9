/*
 * Chooses the store's folder and builds the paths of the files kept side by side in it.
 */
#include "store/StorePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace hmr {

QString StoreDirectory()
{
    const QString home = qEnvironmentVariable("HMR_HOME");
    // A variable set to empty text counts as unset.
    if (!home.isEmpty()) {
        QDir().mkpath(home);
        // Made absolute so that a later change of working directory does not move the store.
        return QDir(home).absolutePath();
    }
    const QString programDir = QCoreApplication::applicationDirPath();
    // A folder named HMR.mdb does not count.
    if (QFileInfo(StorePathIn(programDir)).isFile())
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
