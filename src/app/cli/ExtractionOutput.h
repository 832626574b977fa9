#pragma once

#include "browse/ExtractionList.h"
#include "browse/ExtractionRows.h"
#include "browse/PostCounts.h"
#include "cli/TextEscapes.h"
#include "store/StoreError.h"

#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace hmr {
class Database;
} // namespace hmr

namespace hmr::cli {

// Which rows extract prints, and how: the rows whose dates lie in span (an
// open span: every row), as their lines or, with per, as one line a period
// (WritePeriodCounts).
struct ExtractionSelection
{
    PostingSpan span;
    std::optional<CountPeriod> per;
};

// The rows of an extraction as hmr-cli extract prints them: one line a row,
// the six columns' texts as the list shows them, joined by tabs, in UTF-8,
// each text a field as FieldText makes it for target (the texts of most rows
// need nothing and come out as they stand).
// The lines are made in a buffer and written to standard output a large
// piece at a time (WriteOutUtf8). Throws OutputFailure.
void WriteExtractionRows(const ExtractionRows& rows, FieldTarget target = FieldTarget::Pipe,
                         const ExtractionSelection& selection = {});
// The same lines for the rows of statement as the extraction reads them
// (ReadExtraction): the lines of each part made on the thread that read it,
// and written once the parts before it are, so that memory does not grow
// with the number of rows. The store error that stopped the reading, if any,
// after the lines of the rows read before it. Throws OutputFailure.
std::optional<StoreError> WriteExtraction(Database& database, const QString& statement,
                                          FieldTarget target = FieldTarget::Pipe,
                                          const ExtractionSelection& selection = {},
                                          const ExtractionScanOptions& options = {});

// Counts as extract --per prints them: the period, a tab and its count, one
// line a period with messages, in date order. The messages without a valid
// date come first, counted in the period of the zero date (1899/12 or
// 1899/12/30), where the list shows them; so the counts add up to the rows.
void WritePeriodCounts(const PostCounts& counts);

// The line of one row, appended to out.
void AppendExtractionLine(const ExtractionRows& rows, std::size_t row, std::string& out,
                          FieldTarget target = FieldTarget::Pipe);

} // namespace hmr::cli
