#pragma once

#include <cstddef>
#include <string>

namespace hmr {
class ExtractionRows;
}

namespace hmr::cli {

// The rows of an extraction as hmr-cli extract prints them: one line a row,
// the six columns' texts as the list shows them, joined by tabs, in UTF-8.
// The lines are made in a buffer and written to standard output a large
// piece at a time (WriteOutUtf8). Throws OutputFailure.
void WriteExtractionRows(const ExtractionRows& rows);

// The line of one row, appended to out.
void AppendExtractionLine(const ExtractionRows& rows, std::size_t row, std::string& out);

} // namespace hmr::cli
