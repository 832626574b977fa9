/*
 * Cuts a file name, title or extension out of a path purely as text, each function first isolating
 * the part after the last separator.
 */
#include "import/PathFunctions.h"

#include <QStringView>

namespace hmr {
namespace {

// The result is a view into path, so callers copy it with toString before returning. A trailing
// separator gives an empty name.
QStringView nameOf(QStringView path)
{
    qsizetype start = 0;
    for (qsizetype i = path.size(); i > 0; --i) {
        const QChar c = path[i - 1];
        if (c == u'\\' || c == u'/') {
            start = i;
            break;
        }
    }
    return path.mid(start);
}

} // namespace

QString FileTitleOf(const QString& path)
{
    const QStringView name = nameOf(path);
    // Searching the name alone keeps directory dots out: "a.b/c" gives "c", "x.tar.gz" gives
    // "x.tar", and ".txt" an empty title.
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.left(dot)).toString();
}

QString FileNameOf(const QString& path)
{
    return nameOf(path).toString();
}

QString ExtensionOf(const QString& path)
{
    const QStringView name = nameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toString();
}

} // namespace hmr
