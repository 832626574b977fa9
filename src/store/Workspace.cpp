/*
 * Runs BEGIN, COMMIT and ROLLBACK on the store's connection and asks SQLite itself whether a
 * transaction is open, so no flag kept here can disagree with it.
 */
#include "store/Workspace.h"

#include "store/Database.h"
#include "store/StoreError.h"

#include <sqlite3.h>

namespace hmr {

void Workspace::begin(TransactionLock lock)
{
    if (inTransaction())
        throw StoreFailure(SQLITE_MISUSE,
                           QStringLiteral("トランザクションは既に開始されています。"));
    m_database->exec(lock == TransactionLock::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

void Workspace::commit()
{
    m_database->exec("COMMIT");
}

void Workspace::rollback() noexcept
{
    // SQLite ends the transaction by itself after some errors; a ROLLBACK would then only fail.
    if (inTransaction())
        sqlite3_exec(m_database->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Workspace::inTransaction() const
{
    return sqlite3_get_autocommit(m_database->handle()) == 0;
}

} // namespace hmr
