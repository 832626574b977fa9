#pragma once

#include "store/StoreError.h"
#include "store/StoreResult.h"
#include "store/Workspace.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace hmr {

class Database;
class Statement;

// A read of one table cut into runs of rowids (parts), the parts read on
// several connections of their own at once. The parts are numbered in rowid
// order, so the rows of part 0, then of part 1 and so on are the rows in the
// order of a plain scan of the table.
//
// The whole read sees one state of the store: the caller's connection holds a
// read transaction from the moment the parts are counted until every worker
// has finished, so no other connection can commit in between.
class ParallelScan
{
public:
    struct Options
    {
        int workers = 0;        // 0: one per processor
        qint64 rowsPerPart = 0; // 0: chosen from the table's size and the workers
    };

    // Counts the parts of table on database, whose connection must not be in
    // a transaction of its own, and starts the read transaction. Throws
    // StoreFailure.
    ParallelScan(Database& database, const QString& table, Options options);
    ~ParallelScan();
    ParallelScan(const ParallelScan&) = delete;
    ParallelScan& operator=(const ParallelScan&) = delete;

    // How many rowids the table spans (its last rowid minus its first, plus
    // one; 0 for an empty table) and how many parts that makes.
    qint64 rowidSpan() const { return m_span; }
    int partCount() const { return m_parts; }
    // The connections that read at once.
    int workers() const { return m_options.workers; }

    // Prepares sql, which takes the first and the last rowid of a part as ?1
    // and ?2, on every worker's connection, and hands it to readPart bound for
    // each part in turn; readPart steps through it, on the worker's thread,
    // with its own part number. The first failure stops the other workers at
    // their next part and is returned; a readPart that throws StoreFailure
    // fails the scan the same way.
    StoreResult<> run(const QString& sql,
                      const std::function<void(int part, Statement& query)>& readPart);

    // Leaves out the rowids before first from the parts of later runs.
    void startAt(qint64 first);

    // Parts of the caller's own: readPart binds sql for each of parts parts
    // and steps through it, on the workers as run does, in the same read
    // transaction.
    StoreResult<> runParts(const QString& sql, int parts,
                           const std::function<void(int part, Statement& query)>& readPart);

    // Parts of the caller's own whose results are taken in their number
    // order: sql holds statements prepared once on each worker's
    // connection, handed to readPart, which reads one part with them on the
    // worker's thread; deliver is called for each part once it and every
    // part before it have been read, one part at a time, in number order, on
    // one of the workers' threads. No worker starts a part while window
    // parts or more before it are still to be delivered, so the results
    // held at once stay within window parts. A failure of readPart or of
    // deliver (StoreFailure, or any other exception, thrown again here)
    // stops every part after the one it came from: the parts before it are
    // still read and delivered, and the failure of the earliest part that
    // failed is returned.
    StoreResult<>
    runInOrder(const QStringList& sql, int parts, int window,
               const std::function<void(int part, std::vector<Statement>& queries)>& readPart,
               const std::function<void(int part)>& deliver);

private:
    // Runs work on up to wanted threads at once, each with a read-only
    // connection of its own, or on the caller's connection when one thread
    // is wanted or none can be started. failed is called, inside a catch
    // block, when a worker's connection cannot be opened.
    void onWorkers(int wanted, const std::function<void(Database& connection)>& work,
                   const std::function<void()>& failed);
    void countParts();
    std::pair<qint64, qint64> partBounds(int part) const;

    Database& m_database;
    Options m_options;
    Workspace m_workspace;
    // The read transaction, when the caller's connection had none of its
    // own.
    std::optional<Transaction> m_transaction;
    qint64 m_first = 0;
    qint64 m_last = -1; // below m_first: no rows
    qint64 m_span = 0;
    qint64 m_rowsPerPart = 1;
    int m_parts = 0;
};

} // namespace hmr
