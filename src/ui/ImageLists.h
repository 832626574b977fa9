#pragma once

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QStringList>

namespace hmr {

// A set of pictures addressed by key, all of one size. The program draws its
// own pictures; each key has a small (16 pixel) and a large (32 pixel) form,
// and a pale grey form that a disabled control shows.
class ImageList
{
public:
    ImageList(int size, const QStringList& keys);

    int size() const { return m_size; }
    QStringList keys() const { return m_keys; }
    bool contains(const QString& key) const { return m_images.contains(key); }
    // The picture of a key; a null pixmap for a key the list does not hold.
    QPixmap image(const QString& key) const { return m_images.value(key); }
    // The picture in its grey form, for a disabled control.
    QPixmap disabledImage(const QString& key) const { return m_disabledImages.value(key); }
    // The picture, with the grey form as its disabled mode: a disabled
    // button or item shows the grey form whatever the style makes of it.
    QIcon icon(const QString& key) const;

private:
    int m_size;
    QStringList m_keys;
    QHash<QString, QPixmap> m_images;
    QHash<QString, QPixmap> m_disabledImages;
};

// The four lists of the main window: the toolbar's (keys Read, Cancel,
// Filter) and the tree's and list's (keys Log2, Cat, Log1, Res, User, Date),
// each small and large. Made on first use; a GUI application must exist.
class IconSet
{
public:
    static const ImageList& imlHMR();
    static const ImageList& imlHMRL();
    static const ImageList& imlTrv();
    static const ImageList& imlTrvL();

    static QStringList toolbarKeys();
    static QStringList treeKeys();
    static constexpr int SmallSize = 16;
    static constexpr int LargeSize = 32;
};

// Draws the picture of a key into a square of the given size; a transparent
// square for an unknown key.
QPixmap DrawImage(const QString& key, int size);

// The picture as a disabled control shows it: its shapes in pale grey, with
// no colour left of it, its transparency kept.
QPixmap DisabledImage(const QPixmap& image);

} // namespace hmr
