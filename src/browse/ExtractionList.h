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
#include <string>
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
};

// How an extraction reads a large store.
struct ExtractionScanOptions
{
    // The connections that read at once, and the most rows a part holds,
    // or one a category where there are more categories (0: chosen from the
    // store's size and the workers).
    ParallelScan::Options scan;
    // The rows of the parts read ahead of the next part to be handed on, at
    // most (about 60 MB with their lines), unless that is fewer than two
    // parts a worker: more parts ahead let fewer workers wait for a slower
    // part before theirs.
    qint64 rowsAhead = 262144;
    // Stores whose rowids span fewer rows are read in one pass.
    qint64 minimumRows = 50000;
    // What reading one message by its rowid costs, in messages scanned: the
    // trigram index's candidates are read one by one only when they are
    // fewer than the store's messages divided by this. 0 always reads them.
    qint64 lookupCost = 10;
};

// The rows of an extraction a part at a time: rows as read, their category
// columns already the display texts, and order, the indexes of the rows in
// the statement's order.
struct ExtractionPart
{
    ExtractionRows rows;
    std::vector<quint32> order;
    // What the sink's prepare made of the rows, for its take.
    std::string text;
};

// What an extraction hands its rows to, part by part; the parts, one after
// the other, give the statement's rows in its order.
class ExtractionSink
{
public:
    virtual ~ExtractionSink() = default;
    // Each part once it has been read, for work that does not depend on the
    // order of the parts (making the texts of its rows): on any thread of
    // the read, and on several threads at once for different parts.
    virtual void prepare(ExtractionPart& part) { (void)part; }
    // The parts in order, one at a time, each after its prepare, on the
    // caller's thread or on any thread of the read (a model takes what it
    // gathered here once the read has returned); the part is dropped
    // afterwards. What this throws ends the read: a StoreFailure comes back
    // as the read's error, anything else is thrown on.
    virtual void take(ExtractionPart& part) = 0;
};

// Runs an extraction statement (every field of LOG for the matching rows) on
// the store and hands its rows to sink. The category column shows
// GetCategoryAlias of CAT, looked up once per category within the run; Null
// fields give an empty text. A statement the store refuses, or a failure
// while reading a row, comes back as the error, after the rows read before
// it.
//
// A statement of frmFilter's form (RowwiseCondition) on a large store is
// read in parts of the numbers on several connections at once, each part
// handed on once the parts before it have been (ReadExtractionInParts), so
// that memory does not grow with the rows; where the store's trigram index
// covers the messages and names few enough of them for the condition, only
// those are read there (TrigramIndex.h). Any other statement runs as it
// stands, its rows handed on as they come. The rows are the statement's own
// in every case.
std::optional<StoreError> ReadExtraction(Database& database, const QString& statement,
                                         ExtractionSink& sink,
                                         const ExtractionScanOptions& options = {});

// The same rows gathered in one set, for the list. Never throws.
ExtractionResult RunExtraction(Database& database, const QString& statement,
                               const ExtractionScanOptions& options = {});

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
