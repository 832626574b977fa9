/*
 * Picks one installed Japanese font family and makes it the application's font. JapaneseUiFont
 * tries a fixed list of names, then searches the families Qt reports for Japanese, and returns the
 * base font unchanged if neither gives a match. UseJapaneseFont feeds it the current application
 * font and sets the result.
 */
#include "ui/JapaneseFont.h"

#include <QApplication>
#include <QFontDatabase>

namespace hmr {

QFont JapaneseUiFont(const QFont& base)
{
    // Proportional Gothic faces first, as a window's text is set in.
    const QStringList preferred = {
        QStringLiteral("IPAPGothic"),       QStringLiteral("IPAexGothic"),
        QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"),
        QStringLiteral("TakaoPGothic"),     QStringLiteral("VL PGothic"),
        QStringLiteral("IPAGothic"),        QStringLiteral("TakaoGothic"),
    };
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    QString family;
    // The order of the preferred names decides, not the order in which the system lists its
    // families.
    for (const QString& name : preferred) {
        if (japanese.contains(name, Qt::CaseInsensitive)) {
            family = name;
            break;
        }
    }
    if (family.isEmpty()) {
        // Any other Japanese face that holds Latin letters too and calls
        // itself Gothic or sans.
        for (const QString& name : japanese) {
            if (QFontDatabase::writingSystems(name).contains(QFontDatabase::Latin) &&
                (name.contains(QLatin1String("Gothic"), Qt::CaseInsensitive) ||
                 name.contains(QStringLiteral("ゴシック")) ||
                 name.contains(QLatin1String("Sans"), Qt::CaseInsensitive))) {
                family = name;
                break;
            }
        }
    }
    if (family.isEmpty())
        return base;
    QFont font(base);
    // Replaces the whole family list of the copy; size, weight and style stay those of base.
    font.setFamilies({family});
    return font;
}

void UseJapaneseFont(QApplication& app)
{
    app.setFont(JapaneseUiFont(QApplication::font()));
}

} // namespace hmr
