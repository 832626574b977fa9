#pragma once

#include <QCoreApplication>
#include <QThread>

namespace hmr {

// True on the thread that runs the application's event loop, the one that
// owns the widgets. What touches a widget, and the seams through which the
// core reaches the windows, assert it in debug builds:
// Q_ASSERT(OnWindowThread()).
inline bool OnWindowThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace hmr
