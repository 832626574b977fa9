#pragma once

#include <QString>
#include <QtGlobal>

namespace hmr {

// What a long operation of the core needs from the window that runs it: the
// status text, the busy pointer, a turn of the event loop and the user's abort
// request. The defaults do nothing, for runs without a window.
class ProgressHost
{
public:
    virtual ~ProgressHost() = default;

    virtual void setInfo(const QString& text) { (void)text; }
    virtual void setBusyPointer(bool busy) { (void)busy; }
    // Lets pending window events run (repaints, the Cancel command).
    virtual void yield() {}
    virtual bool abortRequested() const { return false; }
    // Shows at once what was set before a step that does not yield.
    virtual void repaintNow() {}
    // How many bytes of the file being read have been read so far.
    virtual void setFileBytesRead(qint64 bytes) { (void)bytes; }
};

// Shows the busy pointer for as long as it lives.
class BusyPointer
{
public:
    explicit BusyPointer(ProgressHost& host) : m_host(host) { m_host.setBusyPointer(true); }
    ~BusyPointer() { m_host.setBusyPointer(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    ProgressHost& m_host;
};

} // namespace hmr
