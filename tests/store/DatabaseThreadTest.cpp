// The thread that holds a store connection: the one that opened it, until
// another takes it over, and the store handles handed to work on another
// thread and back.
#include "store/Database.h"
#include "store/StoreHandles.h"
#include "support/TempStore.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace hmr;

namespace {

std::unique_ptr<Database> memoryStore()
{
    return Database::open(QStringLiteral(":memory:"), Database::OpenMode::CreateIfMissing);
}

// Runs work on a thread of its own and waits for it.
template <typename Work> void onAnotherThread(Work work)
{
    std::thread thread(work);
    thread.join();
}

// The opener holds the connection; a thread that takes it over holds it
// alone and can use it, and the connection comes back the same way.
TEST(DatabaseThread, TheOpenerHoldsItUntilAnotherThreadTakesItOver)
{
    auto db = memoryStore();
    EXPECT_TRUE(db->heldByThisThread());
    bool heldThereBefore = true;
    bool heldThereAfter = false;
    onAnotherThread([&] {
        heldThereBefore = db->heldByThisThread();
        db->takeOver();
        heldThereAfter = db->heldByThisThread();
        db->exec("CREATE TABLE t (x)");
    });
    EXPECT_FALSE(heldThereBefore);
    EXPECT_TRUE(heldThereAfter);
    EXPECT_FALSE(db->heldByThisThread());
    db->takeOver();
    EXPECT_TRUE(db->heldByThisThread());
    EXPECT_TRUE(db->hasTable(QStringLiteral("t")));
}

// The process-wide handles go over as one, and an empty handle is no fault.
TEST(DatabaseThread, TheStoreHandlesAreTakenOverAsOne)
{
    test::TempStore store;
    store.open();
    bool heldThere = false;
    onAnotherThread([&] {
        TakeStoreHandles();
        heldThere = StoreDatabase->heldByThisThread();
    });
    EXPECT_TRUE(heldThere);
    EXPECT_FALSE(StoreDatabase->heldByThisThread());
    TakeStoreHandles();
    EXPECT_TRUE(StoreDatabase->heldByThisThread());
    ReleaseStoreHandles();
    TakeStoreHandles();
}

// A use from a thread that does not hold the connection stops a debug build
// at once, naming the fault; a release build leaves the check out.
TEST(DatabaseThreadDeathTest, AUseFromAThreadThatDoesNotHoldItIsAsserted)
{
#ifdef QT_NO_DEBUG
    GTEST_SKIP() << "the assertion is in debug builds only";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto db = memoryStore();
            onAnotherThread([&] { db->exec("SELECT 1"); });
        },
        "does not hold it");
#endif
}

} // namespace
