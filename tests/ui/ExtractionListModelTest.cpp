/*
 * Fills, extends, sorts and clears the model while Qt's model tester, in Fatal mode, aborts on a
 * breach of the item-model rules.
 */
#include "ui/ExtractionListModel.h"

#include "browse/ExtractionRows.h"
#include "support/Text.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::u8;

namespace {

TEST(ExtractionListModel, IsASoundItemModelThroughFillsAndSorts)
{
    ExtractionListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ExtractionRows rows;
    // The numbers run from 20 down to 1, so ascending order has to move 1 to the top; b goes to i
    // = 0, 3, 6 and so on.
    for (int i = 0; i < 20; ++i)
        rows.append({i % 3 ? "a" : "b", 20 - i, "t", "u", "2001/01/01 00:00", i});
    model.setRows(rows);
    model.appendRows(rows);
    EXPECT_EQ(model.rowCount(), 40);
    model.sort(NumberColumn, Qt::AscendingOrder);
    EXPECT_EQ(model.index(0, NumberColumn).data().toString(), FixedWidthNumber(1));
    model.sort(CategoryColumn, Qt::DescendingOrder);
    EXPECT_EQ(model.index(0, CategoryColumn).data().toString(), u8("b"));
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
