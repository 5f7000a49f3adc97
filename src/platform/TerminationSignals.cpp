#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace velorin::platform {

namespace {

constexpr std::array<int, 3> handledSignals{SIGTERM, SIGHUP, SIGINT};

// Read by the handler: the pipe's write end, or -1.
volatile sig_atomic_t writeEnd = -1;

// What each of handledSignals did before, and whether it is ours now.
struct PreviousAction
{
    struct sigaction action;
    bool replaced = false;
};
std::array<PreviousAction, handledSignals.size()> previousActions;

extern "C" void writeSignalNumber(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // The pipe does not block: should it be full, signals enough to end
    // the program are in it already.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    Q_ASSERT(writeEnd == -1);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_pipe = {ends[0], ends[1]};
    writeEnd = ends[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);

    for (size_t i = 0; i < handledSignals.size(); ++i) {
        PreviousAction &previous = previousActions[i];
        if (::sigaction(handledSignals[i], nullptr, &previous.action) != 0 || previous.action.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = writeSignalNumber;
        sigemptyset(&action.sa_mask);
        // Calls that the signal interrupts elsewhere go on as if nothing
        // happened.
        action.sa_flags = SA_RESTART;
        previous.replaced = ::sigaction(handledSignals[i], &action, nullptr) == 0;
    }
}

TerminationSignals::~TerminationSignals()
{
    for (size_t i = 0; i < handledSignals.size(); ++i) {
        PreviousAction &previous = previousActions[i];
        if (std::exchange(previous.replaced, false))
            ::sigaction(handledSignals[i], &previous.action, nullptr);
    }
    if (m_notifier) {
        writeEnd = -1;
        delete m_notifier;
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
    }
}

void TerminationSignals::readPipe()
{
    unsigned char numbers[16];
    for (;;) {
        const ssize_t count = ::read(m_pipe[0], numbers, sizeof numbers);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i)
            Q_EMIT received(numbers[i]);
    }
}

} // namespace velorin::platform
