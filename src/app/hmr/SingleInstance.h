#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace hmr {

// The channel between the copy of the viewer that holds a store's lock and a
// later start on the same store: a local socket of the user's own, over
// which the later start hands over the paths of its files and the first
// copy answers that it took them.

// The socket's full name: in the user's runtime folder (the temporary folder
// when there is none), named by the user id and a hash of the store folder's
// real path, so that each store of each user has a channel of its own.
// directory is a local path (store/PathBytes.h).
QString InstanceServerName(const QString& directory);

// A request: "HMR1", the length of what follows (32 bits, big-endian), then
// each path as its length (32 bits, big-endian) and its bytes.
QByteArray EncodeFileRequest(const QList<QByteArray>& paths);
enum class RequestState
{
    Incomplete, // more bytes are needed
    Complete,   // paths holds the request's paths
    Malformed,  // not a request, or beyond its bounds: dropped
};
// Reads a request from the bytes received so far.
RequestState DecodeFileRequest(const QByteArray& bytes, QList<QByteArray>& paths);
// The bounds of a request: its length, and that of one path.
inline constexpr qsizetype MaxRequestBytes = 1 << 20;
inline constexpr qsizetype MaxPathBytes = 4096;

// Of the paths a request carries, those to import, as local paths: the
// absolute paths of existing regular files. The rest are dropped.
QStringList HandedFiles(const QList<QByteArray>& paths);

// A later start: hands paths (local paths) to the copy that serves name.
// True when a peer of the same user took them within timeoutMs.
bool HandFilesToRunningCopy(const QString& name, const QStringList& paths, int timeoutMs = 1000);

// The first copy's end: serves the name for the life of the object and
// passes each request's files (HandedFiles) to the receiver, from the event
// loop. Only a peer of the same user is heard.
class InstanceServer : public QObject
{
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Serves name, replacing a socket a copy that has gone left behind: the
    // caller holds the store's lock, so no live copy serves it. False when
    // the socket cannot be made; later starts then end as without it.
    bool listen(const QString& name);

    // The call each request comes to; requests that came while there was
    // none wait for the next receiver set. Null: none.
    void setReceiver(std::function<void(const QStringList&)> receiver);

private:
    void accept();
    void readFrom(QLocalSocket* socket);
    void deliver();

    QLocalServer* m_server;
    std::function<void(const QStringList&)> m_receiver;
    QList<QStringList> m_pending;
};

} // namespace hmr
