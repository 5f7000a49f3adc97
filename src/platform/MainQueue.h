#pragma once

#include <QObject>
#include <QTimer>

#include <utility>

namespace velorin::platform {

// Runs fn on the next turn of the main event loop. The call is dropped when
// context is destroyed first, so deferred work never outlives its owner.
template<typename Function>
void postToMain(const QObject *context, Function &&fn)
{
    QTimer::singleShot(0, context, std::forward<Function>(fn));
}

// Runs fn on the main event loop after ms milliseconds, or never if context
// is destroyed first.
template<typename Function>
void postToMain(const QObject *context, int ms, Function &&fn)
{
    QTimer::singleShot(ms, context, std::forward<Function>(fn));
}

} // namespace velorin::platform
