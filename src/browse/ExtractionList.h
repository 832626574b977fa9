#pragma once

#include "browse/ExtractionRows.h"
#include "store/ParallelScan.h"
#include "store/StoreError.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace hmr {

class Database;

// The number of a row read back from its number column: the text as a 32-bit
// integer, the leading spaces ignored; nothing when it is no such number.
std::optional<qint32> NumberOfColumnText(const QString& text);

// The rows of one extraction, in the order the statement returns them, and
// the store error that stopped the reading, if any. The rows read before an
// error are kept.
struct ExtractionResult
{
    ExtractionRows rows;
    std::optional<StoreError> error;
    // A read in parts gave up at the scan's row limit: no rows, no error (a
    // read in one pass meets any error again).
    bool overLimit = false;
    // Without ExtractionScanOptions::mergeParts, a read in parts leaves the
    // rows in the parts they were read in, their category columns the
    // display texts, rows staying empty: order names them in the order of
    // the statement, each a row of one part.
    std::vector<ExtractionRows> parts;
    std::vector<ExtractionRows::Source> order;
};

// How RunExtraction reads a large store.
struct ExtractionScanOptions
{
    ParallelScan::Options scan;
    // Stores whose rowids span fewer rows are read in one pass.
    qint64 minimumRows = 50000;
    // What reading one message by its rowid costs, in messages scanned: the
    // trigram index's candidates are read one by one only when they are
    // fewer than the scan's messages divided by this. 0 always reads them.
    qint64 lookupCost = 10;
    // A read in parts holds every matching row before it puts them in
    // order; past this many it stops and says so (overLimit), for a caller
    // that would rather read them in one pass than hold them. 0: no limit.
    qint64 rowLimit = 0;
    // Off, the parts of a read in parts are not put together into the
    // result's rows (ExtractionResult::parts), for a caller that reads the
    // rows through once.
    bool mergeParts = true;
};

// Runs an extraction statement (every field of LOG for the matching rows) on
// the store and makes the list's rows from it. The category column shows
// GetCategoryAlias of CAT, looked up once per category within the run; Null
// fields give an empty text. Never throws: a statement the store refuses, or
// a failure while reading a row, comes back as the result's error.
//
// A statement of frmFilter's form (RowwiseCondition) on a large store is
// read in parts of the table on several connections at once (ParallelScan),
// the rows then put in the order the statement itself gives; after a failure
// the rows of the parts before the first part not read through are kept, in
// that order (the rows a scan of the table had read before the failure). Where the store's trigram
// index covers the messages and names few enough of them for the condition, only those are read
// there (TrigramIndex.h). Any other statement runs as it stands. The rows are the statement's own
// in every case.
ExtractionResult RunExtraction(Database& database, const QString& statement,
                               const ExtractionScanOptions& options = {});

// The same rows handed one at a time to row, in the statement's own order
// and read in one pass, so that memory does not grow with their number: row
// gets a set holding that row alone at index 0, its category column already
// the display text. The store error that stopped the reading, if any, comes
// back.
std::optional<StoreError>
StreamExtraction(Database& database, const QString& statement,
                 const std::function<void(const ExtractionRows& rows)>& row);

// The order of the list after header clicks: the sort key (0 for the first
// column, n for column n + 1) and the order. Every click flips the order,
// whichever column it is on; the first click sorts ascending.
class ExtractionSort
{
public:
    // A header click on column: flips the order and takes the column as the
    // sort key.
    void clickColumn(int column);

    int key() const { return m_key; }
    Qt::SortOrder order() const { return m_order; }

private:
    int m_key = 0;
    Qt::SortOrder m_order = Qt::DescendingOrder;
};

// The order one header click puts the rows in, as indexes into texts (the
// rows' texts in the sorted column, in their present order): a stable sort
// of the texts compared by their UTF-16 code units, case and width counting,
// as the list control compares texts. Descending is the reverse comparison,
// so rows of equal text keep their present order either way. A row with no
// text in the column (nullopt) counts as greater than every text.
std::vector<int> SortedRowOrder(const std::vector<std::optional<QString>>& texts,
                                Qt::SortOrder order);

// The order one header click puts the rows in, as SortedRowOrder gives it
// for the texts the list shows in column, without making those texts:
// present holds the rows' indexes in their present order, and the result the
// same indexes in the new order.
std::vector<quint32> SortedRows(const ExtractionRows& rows, const std::vector<quint32>& present,
                                int column, Qt::SortOrder order);

// The keys of the tree nodes to expand, top first, when a message that has
// no node yet is revealed: the category node, then the thread's first
// message down to the message itself (AncestorChain read from the top). A
// broken chain gives keys of messages the tree does not hold; the reveal
// passes over them.
QStringList RevealKeys(Database& database, const QString& category, qint32 number);

} // namespace hmr
