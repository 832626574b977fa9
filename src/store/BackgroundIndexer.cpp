#include "store/BackgroundIndexer.h"

#include "store/Database.h"
#include "store/StoreError.h"
#include "store/TrigramIndex.h"

#include <chrono>
#include <sqlite3.h>

namespace hmr {
namespace {

// Between steps, so that another program's writes get their turn.
constexpr int PauseBetweenStepsMs = 20;
constexpr int RetryWhenLockedMs = 1000;

bool isLocked(int number)
{
    // Extended SQLite codes keep the primary code in the low byte: 517 (SQLITE_BUSY_SNAPSHOT) &
    // 0xFF is 5, SQLITE_BUSY.
    const int primary = number & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

} // namespace

BackgroundIndexer::BackgroundIndexer(QString storePath, int messagesPerStep)
    : m_storePath(std::move(storePath)), m_messagesPerStep(messagesPerStep),
      m_thread([this] { work(); })
{}

BackgroundIndexer::~BackgroundIndexer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        // Cuts a running statement short, so that the join below need not wait for a whole step.
        if (m_connection)
            sqlite3_interrupt(m_connection);
    }
    m_changed.notify_all();
    m_thread.join();
}

void BackgroundIndexer::pause()
{
    std::unique_lock lock(m_mutex);
    ++m_pauses;
    // The count already bars a new step, so once this wait ends none runs until the matching
    // resume.
    m_changed.wait(lock, [this] { return !m_stepping; });
}

void BackgroundIndexer::resume()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_pauses > 0)
            --m_pauses;
        m_pending = true;
    }
    m_changed.notify_all();
}

bool BackgroundIndexer::waitUntilComplete(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return !m_pending && !m_stepping; });
}

bool BackgroundIndexer::sleepFor(int ms)
{
    std::unique_lock lock(m_mutex);
    // Only m_stop ends the sleep early, giving false; other notifications leave it running.
    return !m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop; });
}

void BackgroundIndexer::work()
{
    std::unique_ptr<Database> database;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || (m_pending && m_pauses == 0); });
            if (m_stop)
                break;
            m_stepping = true;
        }
        int retryAfterMs = PauseBetweenStepsMs;
        try {
            if (!database) {
                database = Database::open(m_storePath);
                const std::lock_guard lock(m_mutex);
                m_connection = database->handle();
            }
            if (IndexMoreMessages(*database, m_messagesPerStep, StepMs).complete()) {
                const std::lock_guard lock(m_mutex);
                m_pending = false;
            }
        } catch (const StoreFailure& failure) {
            if (isLocked(failure.number())) {
                retryAfterMs = RetryWhenLockedMs;
            } else {
                const std::lock_guard lock(m_mutex);
                m_pending = false; // until the next resume
            }
        }
        {
            const std::lock_guard lock(m_mutex);
            m_stepping = false;
        }
        m_changed.notify_all();
        if (!sleepFor(retryAfterMs))
            break;
    }
    const std::lock_guard lock(m_mutex);
    m_connection = nullptr; // the connection closes as database goes
}

} // namespace hmr
