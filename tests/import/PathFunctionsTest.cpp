/*
 * Checks how a path is cut into title, name and extension, and how a log's category is drawn from
 * its file name. Both tests pass plain strings through the functions and create no files.
 */
#include "import/PathFunctions.h"

#include "import/PastLogFormat.h"

#include <gtest/gtest.h>

using namespace hmr;

namespace {

struct PathCase
{
    const char16_t* path;
    const char16_t* title;
    const char16_t* name;
    const char16_t* extension;
};

} // namespace

// Both "/" and "\" end a directory, even mixed in one path. The name is then split at its last
// dot: "archive.tar.GZ" gives "archive.tar" and "GZ", and ".hidden" has an empty title.
TEST(PathFunctions, TitleNameAndExtension)
{
    const PathCase cases[] = {
        {u"D:\\logs\\free_0003.txt", u"free_0003", u"free_0003.txt", u"txt"},
        {u"/home/u/logs/free_0003.txt", u"free_0003", u"free_0003.txt", u"txt"},
        {u"C:\\a.b\\c", u"c", u"c", u""}, // a dot in a directory does not count
        {u"/a.b/c", u"c", u"c", u""},
        {u"archive.tar.GZ", u"archive.tar", u"archive.tar.GZ", u"GZ"}, // last dot, case kept
        {u"plain", u"plain", u"plain", u""},
        {u"dir\\", u"", u"", u""},
        {u".hidden", u"", u".hidden", u"hidden"},
        {u"name.", u"name", u"name.", u""},
        {u"", u"", u"", u""},
        {u"mixed/dir\\雑談_1.TXT", u"雑談_1", u"雑談_1.TXT", u"TXT"},
    };
    for (const PathCase& c : cases) {
        const QString path = QString::fromUtf16(c.path);
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(FileTitleOf(path), QString::fromUtf16(c.title));
        EXPECT_EQ(FileNameOf(path), QString::fromUtf16(c.name));
        EXPECT_EQ(ExtensionOf(path), QString::fromUtf16(c.extension));
    }
}

// The title is cut at the first "_", or failing that at "log" in either ASCII case, or else kept
// whole. So "blog_01" gives "blog" and not "b", while "catalog7" gives "cata". A cut at the very
// start leaves an empty category.
TEST(PathFunctions, CategoryFromFileName)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"D:\\logs\\free_0003.txt", u"free"},
        {u"/x/chatLOG12.txt", u"chat"},
        {u"misc.txt", u"misc"},
        {u"catalog7.txt", u"cata"}, // "log" inside a word
        {u"blog_01.txt", u"blog"},  // "_" wins over an earlier "log"
        {u"NewsLog.txt", u"News"},
        {u"a_b_c.txt", u"a"}, // the first "_"
        {u"_free.txt", u""},  // empty: the store refuses it
        {u"log.txt", u""},
        {u"/dir_x/plain.txt", u"plain"}, // the directory plays no part
        {u"雑談_0001.txt", u"雑談"},
        {u"ｌｏｇ.txt", u"ｌｏｇ"}, // full-width letters are not "log"
    };
    for (const auto& [path, category] : cases) {
        SCOPED_TRACE(QString::fromUtf16(path).toStdString());
        EXPECT_EQ(CategoryOfLogFile(QString::fromUtf16(path)), QString::fromUtf16(category));
    }
}
