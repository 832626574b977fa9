#include "import/LocalPath.h"

#include "support/Cp932.h"
#include "support/Text.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

using namespace hmr;
using hmr::test::q;
using hmr::test::toCp932;

namespace {

// Creates an empty file named by these bytes in the folder; its local path.
QString createFile(const QTemporaryDir& dir, const QByteArray& name)
{
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    EXPECT_GE(fd, 0) << path.toHex().toStdString();
    if (fd >= 0)
        ::close(fd);
    return LocalPathFromBytes(path);
}

} // namespace

TEST(LocalPath, EveryByteStringComesBackAsItWas)
{
    const QByteArray cases[] = {
        "",
        "/tmp/free_0003.txt",
        "/tmp/\xe8\xa1\xa8\xe7\xa4\xba.txt", // UTF-8
        "/tmp/\x95\x5c\x8e\xa6_001.txt",     // code page 932, a trail byte "\"
        "\xf0\x9f\x98\x80",                  // a character beyond the BMP
        "\xc0\xaf",                          // an overlong "/"
        "\xed\xa0\x80\xed\xb0\x80",          // surrogates written as UTF-8
        "\xf4\x90\x80\x80",                  // beyond U+10FFFF
        "\xe3\x81",                          // cut short at the end
        "\xe3\x81/x",                        // cut short by a separator
        "\x80\xbf\xfe\xff",                  // no lead byte at all
        "\xf0\x9f\x98\x80\x80",              // a stray byte after a valid character
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        const QString path = LocalPathFromBytes(bytes);
        EXPECT_EQ(LocalPathBytes(path), bytes);
        if (QString::fromUtf8(bytes).toUtf8() == bytes) { // valid UTF-8: the plain text
            EXPECT_EQ(path, QString::fromUtf8(bytes));
        }
    }

    std::mt19937 random(12);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes(int(random() % 12), '\0');
        for (char& byte : bytes) // mostly high bytes, where the encodings differ
            byte = char(random() % 4 == 0 ? random() % 0x80 : 0x80 + random() % 0x80);
        ASSERT_EQ(LocalPathBytes(LocalPathFromBytes(bytes)), bytes) << bytes.toHex().toStdString();
    }
}

TEST(LocalPath, DecodedPathReadsEachPartAsUtf8OrCodePage932)
{
    const QByteArray utf8Folder = QStringLiteral("/home/ユーザー/").toUtf8();
    const struct
    {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"/tmp/free_0003.txt", q(u"/tmp/free_0003.txt")},
        {utf8Folder + toCp932(q(u"表示_001.txt")), q(u"/home/ユーザー/表示_001.txt")},
        {utf8Folder + QStringLiteral("表示_001.txt").toUtf8(), q(u"/home/ユーザー/表示_001.txt")},
        {toCp932(q(u"/ログ/ソフト")) + "/free.txt", q(u"/ログ/ソフト/free.txt")},
        {"/tmp/\x82\xa0\x82/x", q(u"/tmp/あ\uFFFD/x")}, // neither: U+FFFD, the rest kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(DecodedPath(LocalPathFromBytes(c.bytes)), c.text);
    }
}

TEST(LocalPath, FileUrlsGiveTheirBytes)
{
    // As the shell puts a drop of files on the clipboard.
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), "file:///tmp/%95%5C%8E%A6_001.txt\r\n"
                                                  "file:///tmp/%E8%A1%A8%E7%A4%BA%20a.txt\r\n"
                                                  "file:///tmp/plain.txt\r\n"
                                                  "https://example.com/x.txt\r\n");
    const QList<QUrl> urls = data.urls();
    ASSERT_EQ(urls.size(), 4);
    EXPECT_EQ(LocalPathBytes(LocalPathOfUrl(urls[0])), QByteArray("/tmp/\x95\x5c\x8e\xa6_001.txt"));
    EXPECT_EQ(LocalPathOfUrl(urls[1]), q(u"/tmp/表示 a.txt"));
    EXPECT_EQ(LocalPathOfUrl(urls[2]), q(u"/tmp/plain.txt"));
    EXPECT_EQ(LocalPathOfUrl(urls[3]), QString());

    const QString path = q(u"/tmp/a b#c%d/表示.txt");
    EXPECT_EQ(LocalPathOfUrl(QUrl::fromLocalFile(path)), path);
}

TEST(LocalPath, AbsolutePathsKeepTheBytes)
{
    QTemporaryDir dir;
    const QString file = createFile(dir, toCp932(q(u"表示_001.txt")));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString relative = LocalPathFromBytes(toCp932(q(u"表示_001.txt")));
    const QString absolute = AbsoluteLocalPath(relative);
    const QString dotted = AbsoluteLocalPath(QStringLiteral("./x/../") + relative);
    QDir::setCurrent(previous);
    EXPECT_EQ(absolute, file);
    EXPECT_EQ(dotted, file);
    EXPECT_EQ(AbsoluteLocalPath(QStringLiteral("/a/./b/../c")), QStringLiteral("/a/c"));
}

// File dialogs read names that are not UTF-8 lossily: U+FFFD for each bad
// byte. The one entry of the folder that reads the same gives its bytes back.
TEST(LocalPath, RecoveredPathsFindTheFileTheDialogShowed)
{
    QTemporaryDir dir;
    const QByteArray name = toCp932(q(u"表示_001.txt"));
    const QString file = createFile(dir, name);
    const QString lossy = dir.path() + u'/' + QFile::decodeName(name);
    ASSERT_TRUE(lossy.contains(QChar::ReplacementCharacter));
    EXPECT_EQ(RecoveredLocalPath(lossy), file);

    // Two names that read alike: nothing to choose, the path stays.
    createFile(dir, "\x95x.txt");
    createFile(dir, "\x96x.txt");
    const QString ambiguous = dir.path() + QStringLiteral("/\uFFFDx.txt");
    EXPECT_EQ(RecoveredLocalPath(ambiguous), ambiguous);

    // A name that really holds U+FFFD, and paths with none, are kept as they are.
    const QString genuine = createFile(dir, QStringLiteral("\uFFFD.txt").toUtf8());
    EXPECT_EQ(RecoveredLocalPath(genuine), genuine);
    EXPECT_EQ(RecoveredLocalPath(QStringLiteral("/no/such/file.txt")),
              QStringLiteral("/no/such/file.txt"));
}

// A file the dialog chose comes as a URL. Its percent-encoded bytes name the
// file itself, also when another name of its folder reads the same once
// decoded (質問 and 回答 in code page 932 both read as four U+FFFD), where
// the text of the name could only have failed.
TEST(LocalPath, AChosenUrlKeepsTheBytesOfItsName)
{
    QTemporaryDir dir;
    const QString question = createFile(dir, toCp932(q(u"質問_1.txt")));
    const QString answer = createFile(dir, toCp932(q(u"回答_1.txt")));
    const auto urlOf = [](const QString& path) {
        return QUrl(QString::fromLatin1("file://" + LocalPathBytes(path).toPercentEncoding("/")));
    };
    EXPECT_EQ(LocalPathOfChosenUrl(urlOf(question)), question);
    EXPECT_EQ(LocalPathOfChosenUrl(urlOf(answer)), answer);
    EXPECT_EQ(DecodedPath(LocalPathOfChosenUrl(urlOf(question))), dir.path() + q(u"/質問_1.txt"));
    // Read as text, the two names are one.
    EXPECT_EQ(QUrl::fromLocalFile(QFile::decodeName(LocalPathBytes(question))),
              QUrl::fromLocalFile(QFile::decodeName(LocalPathBytes(answer))));

    // A name the dialog read lossily is mended where only one entry fits.
    const QString unique = createFile(dir, toCp932(q(u"表示_2.txt")));
    EXPECT_EQ(LocalPathOfChosenUrl(QUrl::fromLocalFile(QFile::decodeName(LocalPathBytes(unique)))),
              unique);
    const QString plain = createFile(dir, QStringLiteral("a b#c%d_1.txt").toUtf8());
    EXPECT_EQ(LocalPathOfChosenUrl(QUrl::fromLocalFile(plain)), plain);
}
