/*
 * Turns the event loop by queueing a zero timer and waiting until it has fired.
 */
#include "EventLoop.h"

#include <QObject>
#include <QTest>
#include <QTimer>

namespace velorin::test {

bool letOneTurnPass()
{
    QObject context;
    bool reached = false;
    // Tied to context, the timer dies with this call, so after a timeout it cannot write to
    // reached later.
    QTimer::singleShot(0, &context, [&reached] { reached = true; });
    return QTest::qWaitFor([&reached] { return reached; });
}

} // namespace velorin::test
