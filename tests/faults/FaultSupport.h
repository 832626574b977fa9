#pragma once

#include "support/PastLogText.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>
#include <sys/types.h>

// Failures print texts as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace hmr::test {

QByteArray fileBytes(const QString& path);
bool writeBytes(const QString& path, const QByteArray& bytes);

// What a store file holds, read through a connection of its own that opens
// it read-only: one "FILE count" line per past-log file, in FILE order, or
// "error: ..." when the file cannot be read as a store.
QStringList messagesPerFile(const QString& storePath);
// "ok" when the engine finds the file sound, else its findings or error.
QString integrityOf(const QString& storePath);

// Runs this thread's file access as an unprivileged user while it lives, so
// that permission bits hold for a test running as root; capabilities that
// bypass them go with the file-system user id and come back with it.
class FileSystemUser
{
public:
    explicit FileSystemUser(uid_t uid);
    ~FileSystemUser();
    FileSystemUser(const FileSystemUser&) = delete;
    FileSystemUser& operator=(const FileSystemUser&) = delete;

    bool active() const { return m_active; }

private:
    uid_t m_previous = 0;
    bool m_active = false;
};

// The user id the tests drop to.
constexpr uid_t NobodyUid = 65534;

// A tmpfs of a given size mounted on a fresh folder, for a real full file
// system; unmounted when it goes. Needs root: error() says why it is not
// there otherwise.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    const QString& error() const { return m_error; }
    QString directory() const { return m_dir.path(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Writes a filler file until the file system is full, then gives back
    // freeBytes of it; false when the filler could not be made.
    bool fillLeaving(qint64 freeBytes);
    void removeFiller();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};

} // namespace hmr::test
