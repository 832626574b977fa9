#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace hmr {

// The threads a piece of work over many rows is shared out among.
inline std::size_t PieceWorkers()
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

// Runs work(piece, first, last) over pieces of [0, count), numbered from 0
// in order, at most pieces of them, one a thread, the caller's thread among
// them; what a piece throws is thrown here once every piece has ended.
template <class Work>
void RunNumberedPieces(std::size_t count, std::size_t pieces, const Work& work)
{
    if (pieces <= 1 || count < 2) {
        work(std::size_t{0}, std::size_t{0}, count);
        return;
    }
    const std::size_t per = (count + pieces - 1) / pieces;
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto guarded = [&](std::size_t piece, std::size_t first, std::size_t last) {
        try {
            work(piece, first, last);
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t first = per; first < count; first += per)
        workers.emplace_back(guarded, first / per, first, std::min(count, first + per));
    guarded(std::size_t{0}, std::size_t{0}, std::min(count, per));
    for (std::thread& worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

// The same, as work(first, last).
template <class Work> void RunInPieces(std::size_t count, std::size_t pieces, const Work& work)
{
    RunNumberedPieces(count, pieces, [&work](std::size_t, std::size_t first, std::size_t last) {
        work(first, last);
    });
}

} // namespace hmr
