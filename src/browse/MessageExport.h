#pragma once

#include "browse/ExtractionCondition.h"
#include "store/StoreError.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

class QIODevice;

namespace hmr {

class Database;
class ExtractionRows;
struct MessageRow;

// The messages of the thread that holds the message (category, number), in
// the tree's order: the thread's first message, then every reply below it,
// depth first, each level in ascending number, each with its depth under
// the first (0). The first is the top of the message's chain of replies
// (AncestorChain): the thread's message with RES 0, or the highest message
// of a broken chain that the category holds. A message numbered 0 has no
// replies (the rows with RES 0 are the category's threads), and a message
// reached once is not visited again, so a chain of replies that loops ends.
// Nothing is visited when the category holds no such message; visit
// returning false stops the walk. Store errors throw StoreFailure.
void VisitThreadMessages(Database& database, const QString& category, qint32 number,
                         const std::function<bool(const MessageRow& row, int depth)>& visit);

// What an export wrote: the messages, and what stopped it, if anything.
struct ExportedPage
{
    qint64 messages = 0;
    // A thread export of a message the store does not hold: nothing written.
    bool found = true;
    // The store failure that ended the page early.
    std::optional<StoreError> error;
    // The device refused a write; its error says why.
    bool outputFailed = false;
};

// The thread of the message as one HTML page (HtmlExportWriter), titled by
// the category's display text, the thread's first message and the
// condition; phrases' hits marked.
ExportedPage ExportThreadPage(Database& database, QIODevice& out, const QString& category,
                              qint32 number, const ConditionPhrases& phrases = {},
                              const QString& condition = {});

// Rows of an extraction list as one page, in the order given (indexes into
// rows), each message read from the store as it is written; a message no
// longer there is left out. Titled by the display texts of the rows'
// categories and the condition.
ExportedPage ExportListPage(Database& database, QIODevice& out, const ExtractionRows& rows,
                            const std::vector<quint32>& order, const ConditionPhrases& phrases,
                            const QString& condition);

// The rows an extraction statement (every field of LOG) gives, in its
// order, as one page: read in one pass and written as they are read, so
// that memory does not grow with their number. The statement's phrases'
// hits are marked; the title names the categories the rows belong to
// (StatementCategoryTexts) and the condition.
ExportedPage ExportStatementPage(Database& database, QIODevice& out, const QString& statement,
                                 const QString& condition);

// The display texts of the categories the rows of an extraction statement
// belong to, in the Japanese collating order. Store errors throw
// StoreFailure.
QStringList StatementCategoryTexts(Database& database, const QString& statement);

} // namespace hmr
