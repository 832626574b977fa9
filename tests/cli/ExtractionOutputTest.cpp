#include "cli/ExtractionOutput.h"

#include "browse/ExtractionRows.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <string>

using namespace hmr;

// Each line is the row's six texts as the list shows them, joined by tabs,
// whatever the fields hold.
TEST(ExtractionOutput, LinesAreTheListTextsJoinedByTabs)
{
    ExtractionRows rows;
    rows.append({"pc", 12, "ＰＣの話", "名無し", "2001/02/03 04:05", 0});
    rows.append({"pc", 1234567890, "", "", "", std::nullopt});
    rows.append({"dog", -7, "bad\xff\xe3\x81", "\xc3", "x", 12345678901LL});
    rows.append({"dog", 3, std::string_view("a\0b", 3), "tab", "", -1});
    rows.setCategoryText(rows.categoryIndex(0), QStringLiteral("パソコン"));
    for (std::size_t row = 0; row < rows.size(); ++row) {
        QStringList texts;
        for (int column = 0; column < ExtractionColumnCount; ++column)
            texts << rows.text(row, column);
        std::string line;
        cli::AppendExtractionLine(rows, row, line);
        EXPECT_EQ(line, (texts.join(u'\t') + u'\n').toStdString()) << row;
    }
}
