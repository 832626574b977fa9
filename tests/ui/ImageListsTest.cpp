/*
 * Checks two pairs of image lists, one list of each pair for small pictures and one for large. For
 * each key, both lists must give an image of exactly the list's size with at least one visible
 * pixel, and no two keys of a pair may share the same small image. The last check asks one list
 * for a key of the other pair and expects a null picture.
 */
#include "ui/ImageLists.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace hmr;

namespace {

TEST(ImageListsTest, EveryKeyIsDrawnInBothSizes)
{
    struct Pair
    {
        const ImageList& small;
        const ImageList& large;
        QStringList keys;
    };
    const Pair pairs[] = {
        {IconSet::imlHMR(),
         IconSet::imlHMRL(),
         {QStringLiteral("Read"), QStringLiteral("Cancel"), QStringLiteral("Filter")}},
        {IconSet::imlTrv(),
         IconSet::imlTrvL(),
         {QStringLiteral("Log2"), QStringLiteral("Cat"), QStringLiteral("Log1"),
          QStringLiteral("Res"), QStringLiteral("User"), QStringLiteral("Date")}},
    };
    for (const Pair& pair : pairs) {
        QList<QImage> seen;
        for (const QString& key : pair.keys) {
            for (const ImageList* list : {&pair.small, &pair.large}) {
                const QImage image = list->image(key).toImage();
                ASSERT_EQ(image.size(), QSize(list->size(), list->size())) << key.toStdString();
                // Something is drawn: not every pixel is transparent.
                bool drawn = false;
                for (int y = 0; y < image.height() && !drawn; ++y)
                    for (int x = 0; x < image.width() && !drawn; ++x)
                        drawn = qAlpha(image.pixel(x, y)) != 0;
                EXPECT_TRUE(drawn) << key.toStdString();
            }
            // Only the small images are compared. The list of seen ones starts empty for each
            // pair, so two pairs may share a picture.
            const QImage small = pair.small.image(key).toImage();
            EXPECT_FALSE(seen.contains(small)) << key.toStdString() << " looks like another key";
            seen << small;
        }
        EXPECT_EQ(pair.small.size(), 16);
        EXPECT_EQ(pair.large.size(), 32);
    }
    EXPECT_TRUE(IconSet::imlTrv().image(QStringLiteral("Read")).isNull());
}

} // namespace
