#include "ui/ImageLists.h"

#include <QApplication>
#include <QImage>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QStyleFactory>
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

// Whether every pixel of a picture is grey, and whether it keeps the
// shapes (the transparency) of another.
bool allGrey(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) != 0 &&
                (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel)))
                return false;
        }
    }
    return true;
}
bool sameShapes(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (qAlpha(a.pixel(x, y)) != qAlpha(b.pixel(x, y)))
                return false;
    return true;
}

TEST(ImageListsTest, EveryKeyHasAGreyFormOfItsShapes)
{
    for (const ImageList* list :
         {&IconSet::imlHMR(), &IconSet::imlHMRL(), &IconSet::imlTrv(), &IconSet::imlTrvL()}) {
        for (const QString& key : list->keys()) {
            const QImage normal = list->image(key).toImage();
            const QImage grey = list->disabledImage(key).toImage();
            EXPECT_TRUE(allGrey(grey)) << key.toStdString();
            EXPECT_TRUE(sameShapes(normal, grey)) << key.toStdString();
            EXPECT_NE(normal, grey) << key.toStdString();
        }
    }
    // The red stop disc of 中止 has colour; its grey form has none.
    EXPECT_FALSE(allGrey(IconSet::imlHMR().image(QStringLiteral("Cancel")).toImage()));
}

// A style that hands a picture back unchanged for a disabled control, as a
// style that only fades its pictures, or none at all, may.
class UnchangedDisabledPictures : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    QPixmap generatedIconPixmap(QIcon::Mode, const QPixmap& pixmap,
                                const QStyleOption*) const override
    {
        return pixmap;
    }
};

// A disabled button shows the grey form whatever the style: during a
// compaction the disabled toolbar's 中止 is not drawn in its active red.
TEST(ImageListsTest, ADisabledIconShowsTheGreyFormWhateverTheStyle)
{
    const QString styleName = QApplication::style()->name();
    QApplication::setStyle(new UnchangedDisabledPictures(QStyleFactory::create(styleName)));
    QPixmapCache::clear();
    for (const ImageList* list : {&IconSet::imlHMR(), &IconSet::imlHMRL()}) {
        for (const QString& key : list->keys()) {
            const QIcon icon = list->icon(key);
            const QSize size(list->size(), list->size());
            const QImage disabled = icon.pixmap(size, QIcon::Disabled).toImage();
            EXPECT_EQ(disabled.convertToFormat(QImage::Format_ARGB32),
                      list->disabledImage(key).toImage().convertToFormat(QImage::Format_ARGB32))
                << key.toStdString();
            EXPECT_TRUE(allGrey(disabled)) << key.toStdString();
            EXPECT_EQ(icon.pixmap(size).toImage(), list->image(key).toImage()) << key.toStdString();
        }
    }
    QApplication::setStyle(QStyleFactory::create(styleName));
    QPixmapCache::clear();
}

} // namespace
