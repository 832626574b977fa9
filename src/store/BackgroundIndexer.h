#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace hmr {

// Makes and completes the store's trigram index (TrigramIndex.h) on a thread
// and a connection of its own (and the step's workers on theirs), in steps of
// at most StepMs each, while the window is idle. The window pauses it for the length of every
// command that touches the store (IndexerPause), so that it never holds the store when the window
// reads or writes; resuming looks for new messages. A failure ends the work until the next resume;
// a store held by another program is tried again a little later.
class BackgroundIndexer
{
public:
    static constexpr int StepMs = 200;
    explicit BackgroundIndexer(QString storePath, int messagesPerStep = 1 << 20);
    // Stops the work, cutting a step short (it is rolled back), and waits
    // for the thread.
    ~BackgroundIndexer();
    BackgroundIndexer(const BackgroundIndexer&) = delete;
    BackgroundIndexer& operator=(const BackgroundIndexer&) = delete;

    // Returns once no step is under way; pauses nest.
    void pause();
    void resume();

    // Waits until the index is complete and the thread idle, or the time is
    // over; true when complete.
    bool waitUntilComplete(int timeoutMs);

private:
    void work();
    // Waits for ms or until stopped; false when stopped.
    bool sleepFor(int ms);

    const QString m_storePath;
    const int m_messagesPerStep;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_pauses = 0;
    bool m_pending = true; // the index may lack messages
    bool m_stepping = false;
    bool m_stop = false;
    sqlite3* m_connection = nullptr; // for cutting a step short; under m_mutex
    std::thread m_thread;
};

// Pauses the indexer, if there is one, for the life of the guard.
class IndexerPause
{
public:
    explicit IndexerPause(BackgroundIndexer* indexer) : m_indexer(indexer)
    {
        if (m_indexer)
            m_indexer->pause();
    }
    ~IndexerPause()
    {
        if (m_indexer)
            m_indexer->resume();
    }
    IndexerPause(const IndexerPause&) = delete;
    IndexerPause& operator=(const IndexerPause&) = delete;

private:
    BackgroundIndexer* m_indexer;
};

} // namespace hmr
