#include "store/ParallelScan.h"

#include "store/Database.h"
#include "store/Statement.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <sqlite3.h>
#include <system_error>
#include <thread>
#include <vector>

namespace hmr {
namespace {

// More connections than this add page caches faster than they add speed.
constexpr int MaxWorkers = 16;
// Several parts per worker even out parts of uneven cost; a part is never so
// small that binding and resetting count.
constexpr int PartsPerWorker = 8;
constexpr qint64 MinRowsPerPart = 1024;
constexpr qint64 MaxParts = 4096;

// A worker reads each page of its parts once, so a page cache only takes
// memory: and every page it adds grows the thread's heap by a page, a call
// that takes the process's memory map lock, which the workers then contend
// for. A small cache is filled once and then reused.
constexpr const char* WorkerCacheSize = "PRAGMA cache_size = 16";

__extension__ typedef __int128 Wide;

int defaultWorkers()
{
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp(int(processors), 1, MaxWorkers);
}

// Whether other connections to the same file see what database sees: it is
// a file on disk and holds no changes of its own that are not committed.
bool othersSeeTheSame(Database& database)
{
    const char* file = sqlite3_db_filename(database.handle(), "main");
    return file && *file && sqlite3_get_autocommit(database.handle());
}

// The first failure of any worker.
class FirstFailure
{
public:
    void record(StoreError error)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_error && !m_exception)
            m_error = std::move(error);
        m_failed.store(true, std::memory_order_relaxed);
    }
    void record(std::exception_ptr exception)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_error && !m_exception)
            m_exception = std::move(exception);
        m_failed.store(true, std::memory_order_relaxed);
    }
    void recordCurrent()
    {
        try {
            throw;
        } catch (const StoreFailure& failure) {
            record(failure.error());
        } catch (const std::bad_alloc&) {
            record(ErrorFromSqlite(SQLITE_NOMEM, nullptr));
        } catch (...) {
            record(std::current_exception());
        }
    }
    bool failed() const { return m_failed.load(std::memory_order_relaxed); }

    // After every worker has ended: the failure, or a rethrow of an
    // exception that was not the store's.
    StoreResult<> take()
    {
        if (m_exception)
            std::rethrow_exception(m_exception);
        if (m_error)
            return std::move(*m_error);
        return {};
    }

private:
    std::mutex m_mutex;
    std::atomic<bool> m_failed{false};
    std::optional<StoreError> m_error;
    std::exception_ptr m_exception;
};

// The hand-out and the delivery of parts taken in number order
// (ParallelScan::runInOrder), shared by the workers under one lock.
class OrderedParts
{
public:
    explicit OrderedParts(int parts) : m_parts(parts), m_read(std::size_t(parts), 0) {}

    // The next part to read, once fewer than window parts before it wait
    // for their delivery; nothing when no part is left or a failure ended
    // the parts from here on.
    std::optional<int> take(int window)
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return m_next >= m_end || m_next < m_delivered + window; });
        if (m_next >= m_end)
            return std::nullopt;
        return m_next++;
    }

    // Marks part read and delivers every part that is now next in order,
    // unless another worker is delivering (it then delivers this one too).
    void deliverReady(int part, const std::function<void(int part)>& deliver)
    {
        std::unique_lock lock(m_mutex);
        m_read[std::size_t(part)] = 1;
        if (m_delivering)
            return;
        m_delivering = true;
        while (m_delivered < m_end && m_read[std::size_t(m_delivered)]) {
            const int next = m_delivered;
            lock.unlock();
            bool delivered = true;
            try {
                deliver(next);
            } catch (...) {
                delivered = false;
                lock.lock();
                recordCurrent(next);
            }
            if (delivered)
                lock.lock();
            ++m_delivered;
            m_room.notify_all();
        }
        m_delivering = false;
    }

    // Inside a catch block: the failure of part, which ends the parts from
    // it on.
    void fail(int part)
    {
        const std::lock_guard lock(m_mutex);
        recordCurrent(part);
    }
    // The same for a worker that could not start, before the parts not yet
    // handed out.
    void failBeforeNext()
    {
        const std::lock_guard lock(m_mutex);
        recordCurrent(m_next);
    }

    // After every worker has ended: the failure of the earliest part, or a
    // rethrow of an exception that was not the store's.
    StoreResult<> result()
    {
        if (m_exception)
            std::rethrow_exception(m_exception);
        if (m_error)
            return std::move(*m_error);
        return {};
    }

private:
    void recordCurrent(int part)
    {
        if (part >= m_end && m_end < m_parts)
            return; // an earlier part failed already
        m_end = std::min(m_end, part);
        m_error.reset();
        m_exception = nullptr;
        try {
            throw;
        } catch (const StoreFailure& failure) {
            m_error = failure.error();
        } catch (const std::bad_alloc&) {
            m_error = ErrorFromSqlite(SQLITE_NOMEM, nullptr);
        } catch (...) {
            m_exception = std::current_exception();
        }
        m_room.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_room;
    const int m_parts;
    int m_end = m_parts; // the parts from here on are neither read nor delivered
    int m_next = 0;
    int m_delivered = 0;
    bool m_delivering = false;
    std::vector<char> m_read;
    std::optional<StoreError> m_error;
    std::exception_ptr m_exception;
};

} // namespace

ParallelScan::ParallelScan(Database& database, const QString& table, Options options)
    : m_database(database), m_options(options), m_workspace(database)
{
    if (m_options.workers <= 0)
        m_options.workers = defaultWorkers();
    if (!othersSeeTheSame(database))
        m_options.workers = 1; // every part on the caller's own connection
    // Only reads: the write lock, which every writing transaction takes at
    // its start, is left to the writers. Should the parts not be counted,
    // the guard rolls the transaction back as the scan is abandoned.
    if (!m_workspace.inTransaction())
        m_transaction.emplace(m_workspace, TransactionLock::Deferred);
    {
        QString quoted = table;
        quoted.replace(u'"', QStringLiteral("\"\""));
        // Two queries of one aggregate each: SQLite reads the ends of the
        // table for a lone min() or max(), but the whole table for both.
        const QString name = u'"' + quoted + u'"';
        Statement bounds =
            database.prepare(QStringLiteral("SELECT (SELECT min(rowid) FROM ") + name +
                             QStringLiteral("), (SELECT max(rowid) FROM ") + name + u')');
        bounds.step();
        if (!bounds.isNull(0)) {
            m_first = bounds.int64(0);
            m_last = bounds.int64(1);
        }
    }
    countParts();
}

void ParallelScan::countParts()
{
    // Rowids set by hand may lie at both ends of the 64-bit range, so the
    // arithmetic is done on wider numbers.
    const Wide span = m_last >= m_first ? Wide(m_last) - Wide(m_first) + 1 : 0;
    m_span = qint64(std::min<Wide>(span, std::numeric_limits<qint64>::max()));
    Wide perPart =
        m_options.rowsPerPart > 0
            ? Wide(m_options.rowsPerPart)
            : std::max<Wide>(MinRowsPerPart, span / (m_options.workers * PartsPerWorker));
    perPart = std::max<Wide>(perPart, span / MaxParts + 1);
    m_rowsPerPart = qint64(std::min<Wide>(perPart, std::numeric_limits<qint64>::max()));
    m_parts = int((span + m_rowsPerPart - 1) / m_rowsPerPart);
}

std::pair<qint64, qint64> ParallelScan::partBounds(int part) const
{
    const Wide first = Wide(m_first) + Wide(part) * m_rowsPerPart;
    const Wide last = std::min<Wide>(first + m_rowsPerPart - 1, m_last);
    return {qint64(first), qint64(last)};
}

void ParallelScan::startAt(qint64 first)
{
    if (first <= m_first)
        return;
    m_first = first;
    countParts();
}

ParallelScan::~ParallelScan()
{
    // Only reads happened; ending the transaction cannot lose anything. A
    // commit that fails leaves it to the guard to roll back.
    if (m_transaction) {
        try {
            m_transaction->commit();
        } catch (const StoreFailure&) {
        }
    }
}

StoreResult<> ParallelScan::run(const QString& sql,
                                const std::function<void(int part, Statement& query)>& readPart)
{
    return runParts(sql, m_parts, [&](int part, Statement& query) {
        const auto [first, last] = partBounds(part);
        query.bind(1, std::int64_t{first}).bind(2, std::int64_t{last});
        readPart(part, query);
    });
}

StoreResult<>
ParallelScan::runParts(const QString& sql, int parts,
                       const std::function<void(int part, Statement& query)>& readPart)
{
    std::atomic<int> nextPart{0};
    FirstFailure failure;

    const auto readParts = [&](Database& connection) {
        try {
            Statement query = connection.prepare(sql);
            while (!failure.failed()) {
                const int part = nextPart.fetch_add(1, std::memory_order_relaxed);
                if (part >= parts)
                    break;
                readPart(part, query);
                query.reset();
            }
        } catch (...) {
            failure.recordCurrent();
        }
    };

    if (parts <= 0)
        return {};
    onWorkers(parts, readParts, [&] { failure.recordCurrent(); });
    return failure.take();
}

void ParallelScan::onWorkers(int wanted, const std::function<void(Database& connection)>& work,
                             const std::function<void()>& failed)
{
    const int workers = std::min(m_options.workers, wanted);
    if (workers <= 1) {
        work(m_database);
        return;
    }
    const QString path = QString::fromUtf8(sqlite3_db_filename(m_database.handle(), "main"));
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(workers));
    for (int i = 0; i < workers; ++i) {
        try {
            threads.emplace_back([&] {
                try {
                    const auto connection = Database::open(path, Database::OpenMode::ReadOnly);
                    connection->exec(WorkerCacheSize);
                    // One read transaction for all its statements: each
                    // would otherwise take the file's lock and look for a
                    // journal to roll back on its own. It ends with the
                    // connection; the caller's keeps every writer out
                    // meanwhile.
                    connection->exec("BEGIN DEFERRED");
                    work(*connection);
                } catch (...) {
                    failed();
                }
            });
        } catch (const std::system_error&) {
            break; // the workers already running take the remaining parts
        }
    }
    if (threads.empty())
        work(m_database);
    for (std::thread& thread : threads)
        thread.join();
}

StoreResult<> ParallelScan::runInOrder(
    const QStringList& sql, int parts, int window,
    const std::function<void(int part, std::vector<Statement>& queries)>& readPart,
    const std::function<void(int part)>& deliver)
{
    if (parts <= 0)
        return {};
    window = std::max(window, 1);
    OrderedParts order(parts);

    const auto readParts = [&](Database& connection) {
        std::vector<Statement> queries;
        try {
            queries.reserve(std::size_t(sql.size()));
            for (const QString& text : sql)
                queries.push_back(connection.prepare(text));
        } catch (...) {
            order.failBeforeNext();
            return;
        }
        for (;;) {
            const std::optional<int> part = order.take(window);
            if (!part)
                return;
            try {
                readPart(*part, queries);
                for (Statement& query : queries)
                    query.reset();
            } catch (...) {
                order.fail(*part);
                continue;
            }
            order.deliverReady(*part, deliver);
        }
    };
    onWorkers(parts, readParts, [&] { order.failBeforeNext(); });
    return order.result();
}

} // namespace hmr
