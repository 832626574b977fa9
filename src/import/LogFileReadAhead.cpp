#include "import/LogFileReadAhead.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace hmr {

int LogFileReadAhead::defaultWorkers()
{
    const unsigned processors = std::thread::hardware_concurrency();
    return processors >= 3 ? 2 : 1;
}

LogFileReadAhead::LogFileReadAhead(QStringList files, const ValueBounds& bounds, int workers)
    : LogFileReadAhead(std::move(files), bounds, workers, Limits())
{}

LogFileReadAhead::LogFileReadAhead(QStringList files, const ValueBounds& bounds, int workers,
                                   Limits limits)
    : m_files(std::move(files)), m_bounds(bounds), m_limits(limits),
      m_state(std::size_t(m_files.size()))
{
    const int count = int(std::min<qsizetype>(std::max(workers, 0), m_files.size()));
    m_workers.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        try {
            m_workers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break; // no more threads to be had: the ones made do the work
        }
    }
}

LogFileReadAhead::~LogFileReadAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void LogFileReadAhead::begin(qsizetype index)
{
    {
        const std::lock_guard lock(m_mutex);
        const qsizetype before = m_writerFile;
        const qsizetype count = qsizetype(m_state.size());
        // The batches of the files past the writer's count towards the
        // bound; those of the writer's own file do not.
        const auto drop = [&](qsizetype i) {
            File& file = m_state[std::size_t(i)];
            if (i > before) {
                for (const auto& batch : file.batches)
                    m_queuedBytes -= batch->text.size();
            }
            file.batches.clear();
        };
        for (qsizetype i = before; i < index && i < count; ++i) {
            m_state[std::size_t(i)].unwanted = true;
            drop(i);
        }
        if (index > before && index < count) {
            for (const auto& batch : m_state[std::size_t(index)].batches)
                m_queuedBytes -= batch->text.size();
        }
        m_writerFile = std::max(before, index);
    }
    m_changed.notify_all();
}

std::unique_ptr<ParsedBatch> LogFileReadAhead::next(qsizetype index, int timeoutMs, bool& finished)
{
    if (m_workers.empty())
        readHere(index);
    std::unique_lock lock(m_mutex);
    File& file = m_state[std::size_t(index)];
    const auto ready = [&] { return !file.batches.empty() || file.finished; };
    if (timeoutMs < 0)
        m_changed.wait(lock, ready);
    else if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
        return nullptr;
    if (file.batches.empty()) {
        finished = true;
        return nullptr;
    }
    std::unique_ptr<ParsedBatch> batch = std::move(file.batches.front());
    file.batches.pop_front();
    if (index != m_writerFile) // taken while it still lay ahead
        m_queuedBytes -= batch->text.size();
    lock.unlock();
    m_changed.notify_all();
    return batch;
}

void LogFileReadAhead::end(qsizetype index)
{
    {
        const std::lock_guard lock(m_mutex);
        File& file = m_state[std::size_t(index)];
        file.unwanted = true;
        if (index != m_writerFile) {
            for (const auto& batch : file.batches)
                m_queuedBytes -= batch->text.size();
        }
        file.batches.clear();
    }
    m_changed.notify_all();
}

void LogFileReadAhead::readHere(qsizetype index)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_nextFile > index)
            return; // read already
        m_nextFile = index + 1;
    }
    // The whole file is queued: nobody else would take it off the queue
    // while it is read.
    ParseLogFile(
        m_files[index], m_bounds,
        [&](std::unique_ptr<ParsedBatch> batch) {
            const std::lock_guard lock(m_mutex);
            m_state[std::size_t(index)].batches.push_back(std::move(batch));
            return true;
        },
        m_limits.batchMessages);
    const std::lock_guard lock(m_mutex);
    m_state[std::size_t(index)].finished = true;
}

bool LogFileReadAhead::hasRoom(qsizetype index) const
{
    const File& file = m_state[std::size_t(index)];
    if (file.batches.size() >= std::max<std::size_t>(m_limits.batchesPerFile, 1))
        return false;
    return index <= m_writerFile || m_queuedBytes < m_limits.queuedBytes;
}

bool LogFileReadAhead::deliver(qsizetype index, std::unique_ptr<ParsedBatch> batch)
{
    std::unique_lock lock(m_mutex);
    File& file = m_state[std::size_t(index)];
    m_changed.wait(lock, [&] { return m_stopping || file.unwanted || hasRoom(index); });
    if (m_stopping || file.unwanted)
        return false;
    if (index > m_writerFile)
        m_queuedBytes += batch->text.size();
    file.batches.push_back(std::move(batch));
    lock.unlock();
    m_changed.notify_all();
    return true;
}

void LogFileReadAhead::work()
{
    for (;;) {
        qsizetype index = 0;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] {
                return m_stopping || m_nextFile >= m_files.size() ||
                       m_nextFile <= m_writerFile + m_limits.filesAhead;
            });
            if (m_stopping || m_nextFile >= m_files.size())
                return;
            index = m_nextFile++;
            if (m_state[std::size_t(index)].unwanted) {
                m_state[std::size_t(index)].finished = true;
                continue;
            }
        }
        ParseLogFile(
            m_files[index], m_bounds,
            [&](std::unique_ptr<ParsedBatch> batch) { return deliver(index, std::move(batch)); },
            m_limits.batchMessages);
        {
            const std::lock_guard lock(m_mutex);
            m_state[std::size_t(index)].finished = true;
        }
        m_changed.notify_all();
    }
}

} // namespace hmr
