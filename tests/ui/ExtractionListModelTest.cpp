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

    // Rows listed by ranges: fetched, appended after rows still to fetch,
    // and sorted with the current row far from the rows listed.
    ExtractionRows many;
    for (int i = 0; i < 25000; ++i)
        many.append({"a", i, "t", "u", "2001/01/01 00:00", i});
    model.setRows(many);
    EXPECT_LT(model.rowCount(), 25000);
    model.appendRows(rows);
    EXPECT_LT(model.rowCount(), 25020);
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 25020);
    model.setRows(many);
    const QPersistentModelIndex kept = model.reach(9000);
    model.sort(NumberColumn, Qt::DescendingOrder);
    EXPECT_EQ(kept.row(), 25000 - 9001);
    EXPECT_EQ(kept.data().toString(), u8("a"));
    EXPECT_EQ(model.index(kept.row(), NumberColumn).data().toString(), FixedWidthNumber(9000));
}

} // namespace
