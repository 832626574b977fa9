#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace hmr {

// SIGTERM, SIGHUP and SIGINT (a logout, a task manager, Ctrl+C in the
// terminal) as calls on the event loop: the handler only writes a byte to a
// socket pair, and a notifier on its other end calls the receiver once per
// batch of signals. The handlers are installed for the life of the object,
// the previous ones put back after; one object at a time.
class SystemCloseSignals : public QObject
{
public:
    explicit SystemCloseSignals(QObject* parent = nullptr);
    ~SystemCloseSignals() override;
    SystemCloseSignals(const SystemCloseSignals&) = delete;
    SystemCloseSignals& operator=(const SystemCloseSignals&) = delete;

    // The call a signal comes to; a signal that came while there was none
    // reaches the next receiver set, from the event loop. Null: none.
    void setReceiver(std::function<void()> receiver);

private:
    void readSignals();
    void deliver();

    QSocketNotifier* m_notifier = nullptr;
    std::function<void()> m_receiver;
    bool m_pending = false;
};

} // namespace hmr
