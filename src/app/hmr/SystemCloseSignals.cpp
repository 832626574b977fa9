#include "app/hmr/SystemCloseSignals.h"

#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hmr {
namespace {

constexpr std::array<int, 3> ClosingSignals{SIGTERM, SIGHUP, SIGINT};

// The socket pair: the handler writes to [0], the notifier reads [1].
int signalSockets[2] = {-1, -1};
struct sigaction previousActions[ClosingSignals.size()];

extern "C" void onClosingSignal(int)
{
    // Only what is safe in a signal handler: one write, errno kept. A full
    // socket already holds a byte that will be read, so a failed write
    // loses nothing.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

SystemCloseSignals::SystemCloseSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalSockets) != 0) {
        // Without the pair the signals keep their default action.
        signalSockets[0] = signalSockets[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SystemCloseSignals::readSignals);

    struct sigaction action = {};
    action.sa_handler = onClosingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < ClosingSignals.size(); ++i)
        ::sigaction(ClosingSignals[i], &action, &previousActions[i]);
}

SystemCloseSignals::~SystemCloseSignals()
{
    if (!m_notifier)
        return;
    for (std::size_t i = 0; i < ClosingSignals.size(); ++i)
        ::sigaction(ClosingSignals[i], &previousActions[i], nullptr);
    delete m_notifier;
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void SystemCloseSignals::setReceiver(std::function<void()> receiver)
{
    m_receiver = std::move(receiver);
    if (m_receiver && m_pending)
        QTimer::singleShot(0, this, &SystemCloseSignals::deliver);
}

void SystemCloseSignals::readSignals()
{
    // Every byte written so far: one call for all the signals that came.
    std::array<char, 64> bytes;
    while (::read(signalSockets[1], bytes.data(), bytes.size()) > 0) {
    }
    m_pending = true;
    deliver();
}

void SystemCloseSignals::deliver()
{
    if (!m_pending || !m_receiver)
        return;
    m_pending = false;
    // A copy: the receiver may replace itself.
    const std::function<void()> receiver = m_receiver;
    receiver();
}

} // namespace hmr
