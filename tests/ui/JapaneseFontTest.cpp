/*
 * Lays out three labels in the font that JapaneseUiFont makes from the application's font, and
 * checks that the glyphs come from one family and that the point size is kept.
 */
#include "ui/JapaneseFont.h"

#include "support/Text.h"

#include <QApplication>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::u8;

namespace {

TEST(JapaneseUiFont, DrawsDigitsKanaAndKanjiOfEveryLabelFromOneFamily)
{
    const QFont base = QApplication::font();
    const QFont font = JapaneseUiFont(base);
    if (font.families() == base.families())
        GTEST_SKIP() << "no Japanese Gothic family installed";
    EXPECT_EQ(font.pointSizeF(), base.pointSizeF());
    // Labels of kana alone, of kanji, and of Latin letters beside kana.
    for (const char* label :
         {"205408-ポケベルどうよ？", "205406-引っ越しについて", "205407-Re: Windows 98 の設定"}) {
        QTextLayout layout(u8(label), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // Qt starts a new glyph run where it falls back to another font, so a single borrowed
        // character would leave a second name here.
        QStringList families;
        for (const QGlyphRun& run : layout.glyphRuns())
            families << run.rawFont().familyName();
        families.removeDuplicates();
        EXPECT_EQ(families, QStringList{QFontInfo(font).family()}) << label;
    }
}

} // namespace
