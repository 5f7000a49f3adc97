#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace velorin::bench {

// The object name of the measuring timer below, so that a count of the
// program's own work can leave its events out.
inline constexpr char StallTickerName[] = "velorin-bench-stall-ticker";

// Turns the event loop until done() holds, with a timer firing every
// millisecond, and returns the longest time between two turns in
// milliseconds: how long the window would have stood still. With since, the
// time from since's start to the call counts as the first stall (the call
// that began the work); without, the count starts at the call.
inline double longestStallUntil(const std::function<bool()> &done, const QElapsedTimer *since = nullptr)
{
    QElapsedTimer own;
    own.start();
    const QElapsedTimer &clock = since ? *since : own;
    qint64 longest = since ? clock.nsecsElapsed() : 0;
    qint64 last = clock.nsecsElapsed();
    QEventLoop loop;
    QTimer ticker;
    ticker.setObjectName(QLatin1String(StallTickerName));
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (done())
            loop.quit();
    });
    ticker.start();
    if (!done())
        loop.exec();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e6;
}

// Lets go of a view (leave()) and turns the event loop for the second
// after, as the window would while it frees what the view held: returns the
// longest stall of that second, the call to leave() counted as the first.
template<typename Leave>
double stallOfLeaving(Leave &&leave)
{
    QElapsedTimer leaving;
    leaving.start();
    leave();
    return longestStallUntil([&] { return leaving.elapsed() >= 1000; }, &leaving);
}

} // namespace velorin::bench
