#pragma once

#include "import/LogFileParser.h"

#include <QStringList>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace hmr {

// Reads and parses the past-log files of a run on threads of its own while
// the writer writes, in the order of the list: each worker takes the next
// file not taken yet and hands its batches (ParseLogFile) to that file's
// queue, from which the writer takes them. What is read ahead is bounded: a
// few batches a file, a few files ahead of the writer and a total of queued
// text, except for the file the writer is on, so that the writer never
// waits for a worker that waits for room. Stopping (the destructor) ends
// the workers at their next batch. When no thread can be had, each file is
// read on the writer's thread as the writer comes to it.
class LogFileReadAhead
{
public:
    // The workers used when none are given: the writer is the slower side,
    // and two keep it fed.
    static int defaultWorkers();

    // How far the reading may run ahead of the writer: batches queued for
    // one file, files begun past the writer's, and text queued for the files
    // after the writer's; and the messages of a batch.
    struct Limits
    {
        std::size_t batchesPerFile = 4;
        qsizetype filesAhead = 8;
        std::size_t queuedBytes = 32 * 1024 * 1024;
        std::size_t batchMessages = DefaultBatchMessages;
    };

    // No workers (0) reads each file on the writer's thread.
    LogFileReadAhead(QStringList files, const ValueBounds& bounds, int workers = defaultWorkers());
    LogFileReadAhead(QStringList files, const ValueBounds& bounds, int workers, Limits limits);
    ~LogFileReadAhead();
    LogFileReadAhead(const LogFileReadAhead&) = delete;
    LogFileReadAhead& operator=(const LogFileReadAhead&) = delete;

    const QStringList& files() const { return m_files; }

    // The writer is on file index now: the files before it are not wanted
    // any more, and their reading stops.
    void begin(qsizetype index);
    // The next batch of file index (the one begun), waiting for it at most
    // timeoutMs milliseconds (for ever when negative). Null when none came
    // in that time; also null with finished set when the file's reading
    // stopped without an end (its last batch could not be made).
    std::unique_ptr<ParsedBatch> next(qsizetype index, int timeoutMs, bool& finished);
    // The writer is done with file index: its reading stops.
    void end(qsizetype index);

private:
    struct File
    {
        std::deque<std::unique_ptr<ParsedBatch>> batches;
        bool finished = false; // its worker is done with it
        bool unwanted = false; // the writer is done with it, or passed it
    };

    void work();
    // Without a worker (none could be started), the file the writer asks
    // for is read on the writer's own thread when it first asks.
    void readHere(qsizetype index);
    // Hands batch to file index's queue once there is room; false when the
    // file is not wanted any more.
    bool deliver(qsizetype index, std::unique_ptr<ParsedBatch> batch);
    bool hasRoom(qsizetype index) const;

    const QStringList m_files;
    const ValueBounds m_bounds;
    const Limits m_limits;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<File> m_state;
    qsizetype m_nextFile = 0;   // the next file for a worker to take
    qsizetype m_writerFile = 0; // the file the writer is on
    std::size_t m_queuedBytes = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace hmr
