#include "app/hmr/SingleInstance.h"

#include "store/PathBytes.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QVariant>
#include <QtEndian>
#include <climits>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hmr {
namespace {

constexpr char Magic[] = {'H', 'M', 'R', '1'};
constexpr qsizetype HeaderBytes = 8;
// The first copy's answer: it took the files.
constexpr char Taken = 'k';
// A peer that has not sent its whole request by then is dropped, and so are
// connections beyond the number a few starts at once may need.
constexpr int RequestTimeoutMs = 5000;
constexpr int MaxConnections = 16;

void appendLength(QByteArray& out, quint32 length)
{
    char bytes[4];
    qToBigEndian(length, bytes);
    out.append(bytes, 4);
}

quint32 lengthAt(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// Whether the process at the other end of the socket runs as this user.
bool sameUserPeer(const QLocalSocket& socket)
{
    struct ucred peer
    {
    };
    socklen_t size = sizeof peer;
    const auto descriptor = int(socket.socketDescriptor());
    return descriptor >= 0 &&
           ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == ::geteuid();
}

bool isRegularFile(const QByteArray& path)
{
    struct stat status
    {
    };
    return ::stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

QString InstanceServerName(const QString& directory)
{
    // The real path, so that a store reached through a link or by a path
    // with "." or ".." parts has the one channel.
    QByteArray folder = LocalPathBytes(directory);
    if (char* real = ::realpath(folder.constData(), nullptr)) {
        folder = real;
        std::free(real);
    }
    const QByteArray hash =
        QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(32);
    // The runtime folder belongs to the user alone, so no other user can
    // put a socket under this name first; in the temporary folder the peer
    // check still keeps others out.
    QString parent = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (parent.isEmpty())
        parent = QDir::tempPath();
    return parent + QStringLiteral("/hmr-%1-%2").arg(::geteuid()).arg(QString::fromLatin1(hash));
}

QByteArray EncodeFileRequest(const QList<QByteArray>& paths)
{
    QByteArray body;
    for (const QByteArray& path : paths) {
        appendLength(body, quint32(path.size()));
        body += path;
    }
    QByteArray request(Magic, sizeof Magic);
    appendLength(request, quint32(body.size()));
    return request + body;
}

RequestState DecodeFileRequest(const QByteArray& bytes, QList<QByteArray>& paths)
{
    paths.clear();
    const qsizetype magic = qMin(bytes.size(), qsizetype(sizeof Magic));
    if (QByteArrayView(bytes).first(magic) != QByteArrayView(Magic, magic))
        return RequestState::Malformed;
    if (bytes.size() < HeaderBytes)
        return RequestState::Incomplete;
    const quint32 length = lengthAt(bytes, 4);
    if (length > quint32(MaxRequestBytes - HeaderBytes))
        return RequestState::Malformed;
    const qsizetype end = HeaderBytes + qsizetype(length);
    if (bytes.size() < end)
        return RequestState::Incomplete;
    if (bytes.size() > end)
        return RequestState::Malformed;
    for (qsizetype at = HeaderBytes; at < end;) {
        if (end - at < 4)
            return RequestState::Malformed;
        const quint32 size = lengthAt(bytes, at);
        at += 4;
        if (size == 0 || size > quint32(MaxPathBytes) || qsizetype(size) > end - at)
            return RequestState::Malformed;
        const QByteArray path = bytes.mid(at, qsizetype(size));
        if (path.contains('\0'))
            return RequestState::Malformed;
        paths.append(path);
        at += qsizetype(size);
    }
    return RequestState::Complete;
}

QStringList HandedFiles(const QList<QByteArray>& paths)
{
    QStringList files;
    for (const QByteArray& path : paths) {
        if (path.startsWith('/') && isRegularFile(path))
            files.append(LocalPathFromBytes(path));
    }
    return files;
}

bool HandFilesToRunningCopy(const QString& name, const QStringList& paths, int timeoutMs)
{
    QList<QByteArray> bytes;
    for (const QString& path : paths)
        bytes.append(LocalPathBytes(path));
    const QByteArray request = EncodeFileRequest(bytes);
    if (request.size() > MaxRequestBytes)
        return false;

    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    // A socket under this name served by someone else is not the viewer.
    if (!sameUserPeer(socket))
        return false;
    socket.write(request);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == Taken;
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), m_server(new QLocalServer(this))
{
    // Only the user's own processes may connect to the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString& name)
{
    if (m_server->listen(name))
        return true;
    // Qt replaces a socket left behind when it makes the socket with access
    // options, as here; without them it finds the name in use.
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

void InstanceServer::setReceiver(std::function<void(const QStringList&)> receiver)
{
    m_receiver = std::move(receiver);
    if (m_receiver && !m_pending.isEmpty())
        QTimer::singleShot(0, this, &InstanceServer::deliver);
}

void InstanceServer::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUserPeer(*socket) ||
            findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly).size() > MaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        timeout->start(RequestTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        readFrom(socket);
    }
}

void InstanceServer::readFrom(QLocalSocket* socket)
{
    // What came so far is kept on the socket until the request is whole.
    QByteArray received = socket->property("request").toByteArray();
    received += socket->read(MaxRequestBytes + 1 - received.size());
    QList<QByteArray> paths;
    switch (DecodeFileRequest(received, paths)) {
    case RequestState::Incomplete:
        socket->setProperty("request", received);
        return;
    case RequestState::Malformed:
        socket->abort();
        socket->deleteLater();
        return;
    case RequestState::Complete:
        break;
    }
    socket->setProperty("request", QVariant());
    socket->disconnect(this);
    socket->putChar(Taken);
    socket->disconnectFromServer();
    m_pending.append(HandedFiles(paths));
    if (m_receiver)
        QTimer::singleShot(0, this, &InstanceServer::deliver);
}

void InstanceServer::deliver()
{
    while (m_receiver && !m_pending.isEmpty())
        m_receiver(m_pending.takeFirst());
}

} // namespace hmr
