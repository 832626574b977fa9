#include "import/LocalPath.h"

#include "import/PastLogReader.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hmr {
namespace {

// lstat does not follow a link, so a dangling link counts as there. Any failure, not just a
// missing entry, gives false.
bool exists(const QByteArray& bytes)
{
    struct stat info = {};
    return ::lstat(bytes.constData(), &info) == 0;
}

// The names in the folder (bytes) that read as name when decoded lossily.
QList<QByteArray> entriesReadingAs(const QByteArray& folder, const QString& name)
{
    QList<QByteArray> found;
    // An empty folder means the first part of a relative path, looked up in the working directory.
    // A folder that cannot be opened yields no names.
    DIR* dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (QFile::decodeName(entryName) == name)
            found.append(entryName);
    }
    ::closedir(dir);
    return found;
}

} // namespace

QString DecodedPath(const QString& path)
{
    if (!HoldsPathEscapes(path))
        return path;
    const QByteArray bytes = LocalPathBytes(path);
    QString text;
    text.reserve(path.size());
    qsizetype start = 0;
    for (;;) {
        qsizetype end = bytes.indexOf('/', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView part(bytes.constData() + start, end - start);
        text += IsValidUtf8(part) ? QString::fromUtf8(part) : PastLogReader::decode(part);
        if (end == bytes.size())
            break;
        text += u'/';
        start = end + 1;
    }
    return text;
}

QString LocalPathOfUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return QString();
    // A file on another host keeps Qt's form of it (a path of two slashes).
    if (!url.host().isEmpty())
        return url.toLocalFile();
    // The fully encoded path is pure ASCII, so toLatin1 loses nothing, and %83 comes out as the
    // byte 0x83.
    return LocalPathFromBytes(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString LocalPathOfChosenUrl(const QUrl& url)
{
    return RecoveredLocalPath(LocalPathOfUrl(url));
}

QString AbsoluteLocalPath(const QString& path)
{
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path);
    QByteArray directory(4096, '\0');
    // ERANGE means the buffer is too small, so it doubles (4096, 8192 and so on). On any other
    // error the path stays relative.
    while (!::getcwd(directory.data(), std::size_t(directory.size()))) {
        if (errno != ERANGE)
            return QDir::cleanPath(path);
        directory.resize(directory.size() * 2);
    }
    directory.truncate(qsizetype(qstrlen(directory.constData())));
    return QDir::cleanPath(LocalPathFromBytes(directory) + u'/' + path);
}

QString RecoveredLocalPath(const QString& path)
{
    if (!path.contains(QChar::ReplacementCharacter) || exists(LocalPathBytes(path)))
        return path;
    const QStringList parts = path.split(u'/');
    QByteArray built;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            built += '/';
        const QString& part = parts[i];
        const QByteArray asRead = LocalPathBytes(part);
        // Parts are settled from left to right, because each lookup needs the real bytes of the
        // folders before it.
        if (part.contains(QChar::ReplacementCharacter) && !exists(built + asRead)) {
            const QList<QByteArray> found = entriesReadingAs(built, part);
            // With no match or several, the part stays as read, since picking one could open the
            // wrong file.
            if (found.size() == 1) {
                built += found.front();
                continue;
            }
        }
        built += asRead;
    }
    return LocalPathFromBytes(built);
}

} // namespace hmr
