#include "ui/OffThreadWork.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using namespace hmr;

namespace {

// Waits up to a few seconds for flag; true when it was set.
bool waitFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 500 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return flag;
}

// The work runs on another thread while the caller's event loop goes on:
// the work here waits for a timer of the caller's thread, which could never
// fire if the work ran on that thread; the call returns only once the work
// has ended.
TEST(OffThreadWork, WorkRunsOffTheThreadWhileTheCallersTimersRun)
{
    std::atomic<bool> timerFired{false};
    std::atomic<bool> workEnded{false};
    QThread* workThread = nullptr;
    QTimer::singleShot(50, [&] { timerFired = true; });
    bool sawTimer = false;
    RunOffThread([&] {
        workThread = QThread::currentThread();
        sawTimer = waitFor(timerFired);
        workEnded = true;
    });
    EXPECT_TRUE(workEnded);
    EXPECT_TRUE(sawTimer);
    EXPECT_NE(workThread, QThread::currentThread());
}

TEST(OffThreadWork, AnExceptionOfTheWorkIsThrownToTheCaller)
{
    EXPECT_THROW(RunOffThread([] { throw std::runtime_error("failed"); }), std::runtime_error);
    // Work that ends at once still returns.
    int runs = 0;
    RunOffThread([&] { ++runs; });
    EXPECT_EQ(runs, 1);
}

} // namespace
