#pragma once

namespace hmr {

class Database;

// When a transaction takes the store's write lock: at once (Immediate), or
// at its first write (Deferred). Every transaction that writes takes it at
// once: it then waits for another connection's writer as the busy timeout
// allows. One that reads first and writes later would ask SQLite to raise
// its read lock to a write lock while another connection may be writing,
// and SQLite refuses that at once, without waiting, as the other writer
// could never get past the reader. Deferred is for transactions that only
// read.
enum class TransactionLock
{
    Immediate,
    Deferred
};

// Transaction control on the store's connection: begin, commit, roll back,
// one level only. Failures throw StoreFailure.
class Workspace
{
public:
    explicit Workspace(Database& database) : m_database(&database) {}

    void begin(TransactionLock lock = TransactionLock::Immediate);
    void commit();
    // Never fails towards its caller; a rollback after a failed statement
    // undoes the whole transaction, not only that statement.
    void rollback() noexcept;
    bool inTransaction() const;

    Database& database() const { return *m_database; }

private:
    Database* m_database;
};

// Begins a transaction and rolls it back when it goes out of scope without
// commit(), so that every error path undoes its work.
class Transaction
{
public:
    explicit Transaction(Workspace& workspace, TransactionLock lock = TransactionLock::Immediate)
        : m_workspace(workspace)
    {
        m_workspace.begin(lock);
    }
    ~Transaction()
    {
        if (!m_done)
            m_workspace.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit()
    {
        m_workspace.commit();
        m_done = true;
    }

private:
    Workspace& m_workspace;
    bool m_done = false;
};

} // namespace hmr
