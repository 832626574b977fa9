#include "app/hmr/SingleInstance.h"

#include "store/PathBytes.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace hmr;

namespace {

QByteArray lengthBytes(quint32 length)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(length, bytes.data());
    return bytes;
}

TEST(FileRequest, PathsGoThroughAsTheirBytes)
{
    // A name in code page 932 as it lies on the disk, and a plain one.
    const QList<QByteArray> paths{QByteArray("/logs/\x83\x65\x83\x58\x83\x67_1.txt"),
                                  QByteArray("/logs/free_2.txt")};
    const QByteArray request = EncodeFileRequest(paths);
    QList<QByteArray> decoded;
    EXPECT_EQ(DecodeFileRequest(request, decoded), RequestState::Complete);
    EXPECT_EQ(decoded, paths);
    // Every cut of the request short of its end waits for more.
    for (qsizetype cut = 0; cut < request.size(); ++cut)
        EXPECT_EQ(DecodeFileRequest(request.first(cut), decoded), RequestState::Incomplete) << cut;
    EXPECT_EQ(DecodeFileRequest(EncodeFileRequest({}), decoded), RequestState::Complete);
    EXPECT_TRUE(decoded.isEmpty());
}

TEST(FileRequest, AnythingMalformedIsDropped)
{
    const auto request = [](const QByteArray& body) {
        return QByteArray("HMR1") + lengthBytes(quint32(body.size())) + body;
    };
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"another magic", QByteArray("HMR2") + lengthBytes(0)},
        {"not a request at all", QByteArray("GET / HTTP/1.0\r\n")},
        {"a length past the bound", QByteArray("HMR1") + lengthBytes(quint32(MaxRequestBytes))},
        {"bytes after the request", request({}) + 'x'},
        {"a path's length cut short", request(QByteArray("\0\0", 2))},
        {"a path longer than the rest", request(lengthBytes(9) + "/a.txt")},
        {"an empty path", request(lengthBytes(0))},
        {"a path past the bound of one path",
         request(lengthBytes(quint32(MaxPathBytes + 1)) + QByteArray(MaxPathBytes + 1, 'a'))},
        {"a NUL inside a path", request(lengthBytes(7) + QByteArray("/a\0.txt", 7))},
    };
    for (const auto& c : cases) {
        QList<QByteArray> paths{"left over"};
        EXPECT_EQ(DecodeFileRequest(c.bytes, paths), RequestState::Malformed) << c.what;
        EXPECT_TRUE(paths.isEmpty()) << c.what;
    }
}

TEST(FileRequest, OnlyExistingRegularFilesByAbsolutePathAreImported)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray base = QFile::encodeName(folder.path());
    const QByteArray plain = base + "/free_1.txt";
    const QByteArray cp932 = base + "/\x83\x65\x83\x58\x83\x67_1.txt";
    for (const QByteArray& path : {plain, cp932}) {
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_EQ(::symlink(plain.constData(), (base + "/link.txt").constData()), 0);
    const QList<QByteArray> handed{
        plain,        cp932, base + "/link.txt", base + "/missing.txt", base,
        "free_1.txt", // relative: the first copy's working folder is another
        "/dev/null",
    };
    EXPECT_EQ(HandedFiles(handed),
              (QStringList{LocalPathFromBytes(plain), LocalPathFromBytes(cp932),
                           LocalPathFromBytes(base + "/link.txt")}));
    // Qt's removal of the folder cannot name it.
    ::unlink(cp932.constData());
}

TEST(InstanceServerName, OneChannelPerStoreFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString one = folder.filePath(QStringLiteral("one"));
    const QString two = folder.filePath(QStringLiteral("two"));
    ASSERT_TRUE(QDir().mkpath(one) && QDir().mkpath(two));
    ASSERT_TRUE(QFile::link(one, folder.filePath(QStringLiteral("link"))));
    EXPECT_NE(InstanceServerName(one), InstanceServerName(two));
    EXPECT_EQ(InstanceServerName(one), InstanceServerName(folder.filePath(QStringLiteral("link"))));
    EXPECT_EQ(InstanceServerName(one), InstanceServerName(two + QStringLiteral("/../one")));
    EXPECT_TRUE(InstanceServerName(one).contains(QString::number(::geteuid())));
}

// The server in this process, reached by raw sockets: a malformed request
// is dropped unanswered; a whole one is answered and its files delivered,
// also when its bytes come in pieces.
TEST(InstanceServer, AnswersWholeRequestsAndDropsTheRest)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("free_1.txt"));
    {
        QFile log(file);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    }
    const QString name = folder.filePath(QStringLiteral("socket"));
    // A file under the name, as a copy killed while it served leaves its
    // socket behind.
    {
        QFile left(name);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    }
    InstanceServer server;
    ASSERT_TRUE(server.listen(name));
    QList<QStringList> received;
    server.setReceiver([&](const QStringList& files) { received.append(files); });

    QLocalSocket garbage;
    garbage.connectToServer(name);
    ASSERT_TRUE(garbage.waitForConnected(5000));
    garbage.write("GET / HTTP/1.0\r\n\r\n");
    garbage.flush();
    QTRY_VERIFY_WITH_TIMEOUT(garbage.state() == QLocalSocket::UnconnectedState, 10000);
    EXPECT_TRUE(garbage.readAll().isEmpty());

    QLocalSocket good;
    good.connectToServer(name);
    ASSERT_TRUE(good.waitForConnected(5000));
    const QByteArray request =
        EncodeFileRequest({QFile::encodeName(file), QByteArray("/no/such/file.txt")});
    good.write(request.first(5));
    good.flush();
    QTest::qWait(50);
    EXPECT_TRUE(received.isEmpty());
    good.write(request.mid(5));
    good.flush();
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
    EXPECT_EQ(received.front(), QStringList{file});
    QTRY_VERIFY_WITH_TIMEOUT(good.bytesAvailable() > 0, 10000);
    EXPECT_EQ(good.readAll(), QByteArray("k"));
}

} // namespace
