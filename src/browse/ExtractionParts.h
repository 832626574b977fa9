#pragma once

#include "browse/ExtractionList.h"
#include "store/StoreError.h"

#include <QString>
#include <optional>

namespace hmr {

class Database;
class ParallelScan;

// The rows of a rowwise condition (RowwiseCondition) read in parts of the
// numbers, each part a run of LNO values read on one of the scan's
// connections, and handed to sink part by part in the order of the
// statement "SELECT * FROM LOG WHERE condition ORDER BY LNO": LNO order,
// rows of the same number in rowid order. No part is read again, and only a
// few parts are held at once, however many rows there are.
//
// Where the store's trigram index covers the messages and names few enough
// of them for the condition, only those are read in the indexed part
// (TrigramIndex.h). A failure ends the rows at the part it came from: every
// part before it is handed on, and its error returned; so are the rows of a
// part before the first row of a category whose display text cannot be read.
std::optional<StoreError> ReadExtractionInParts(Database& database, ParallelScan& scan,
                                                const QString& condition,
                                                const ExtractionScanOptions& options,
                                                ExtractionSink& sink);

} // namespace hmr
