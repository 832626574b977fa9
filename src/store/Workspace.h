#pragma once

namespace hmr {

class Database;

// When a transaction takes the store's write lock: at its first write
// (Deferred), or at once (Immediate), waiting for other writers there
// rather than failing later between a read and a write.
enum class TransactionLock
{
    Deferred,
    Immediate
};

// Transaction control on the store's connection: begin, commit, roll back,
// one level only. Failures throw StoreFailure.
class Workspace
{
public:
    explicit Workspace(Database& database) : m_database(&database) {}

    void begin(TransactionLock lock = TransactionLock::Deferred);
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
    explicit Transaction(Workspace& workspace, TransactionLock lock = TransactionLock::Deferred)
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
