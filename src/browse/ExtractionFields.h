#pragma once

#include "browse/ExtractionColumns.h"
#include "browse/ExtractionRows.h"

#include <QString>
#include <array>

namespace hmr {

class Statement;

// Where the fields of the list's columns stand in a statement's result, by
// column (-1: not selected).
using FieldColumns = std::array<int, ExtractionColumnCount>;

// The fields found by name, so that a statement may select the fields of LOG
// in any order.
FieldColumns FieldColumnsOf(const Statement& query);

// The fields of every column, in column order, as a statement selects them,
// and where they then stand.
QString SelectedFields();
FieldColumns SelectedFieldColumns();

// The statement's current row, appended to rows; its category column shows
// the category's name until its display text is set. Throws StoreFailure.
void AppendExtractionRow(const Statement& query, const FieldColumns& columns, ExtractionRows& rows);

} // namespace hmr
