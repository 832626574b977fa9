#pragma once

#include <functional>

namespace hmr {

// Runs work on a thread of its own and returns when it has ended, like a
// plain call; meanwhile the calling thread's event loop keeps running for
// everything but user input, so that the windows repaint while nothing the
// user does can start other work. An exception of the work is thrown again
// here. The work must not touch a widget; the caller must not use what the
// work uses until this returns.
void RunOffThread(const std::function<void()>& work);

} // namespace hmr
