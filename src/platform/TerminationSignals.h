#pragma once

#include <QObject>

#include <array>

class QSocketNotifier;

namespace velorin::platform {

// Turns the signals that ask a process to end (SIGTERM from a logout, a
// shutdown or `kill`, SIGHUP from a closed terminal, SIGINT from Ctrl+C)
// into a Qt signal on the main thread, so that the program can end as it
// does when the user quits instead of dying where it stands.
//
// The handler only write()s the signal's number into a pipe, the one thing
// that is safe there; a QSocketNotifier on the other end of the pipe emits
// received() from the event loop. A signal that the process was started
// with ignored (SIGHUP under nohup, SIGINT for a background job) stays
// ignored, as the one who started it asked.
//
// At most one instance at a time, made on the main thread once the
// application object exists. Its destruction puts back the handlers that
// were there before.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Whether the handlers are in place; false when the pipe could not be
    // made (the signals then keep their former effect).
    bool isListening() const { return m_notifier != nullptr; }

Q_SIGNALS:
    // One of the signals arrived; signalNumber is SIGTERM, SIGHUP or
    // SIGINT. Emitted once per signal read, in the order they came.
    void received(int signalNumber);

private:
    void readPipe();

    std::array<int, 2> m_pipe{-1, -1};     // read end, write end; owned
    QSocketNotifier *m_notifier = nullptr; // owned (child)
};

} // namespace velorin::platform
