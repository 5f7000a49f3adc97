#pragma once

#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace velorin::test {

// How long a window may take to show and take the keyboard. The offscreen
// platform takes a turn or two; a window manager on a busy machine, beside
// other tests and under the sanitizers, can take many seconds, and a test
// must not read that as a window that never came.
inline constexpr int windowWaitMs = 30000;

// Waits until popup is shown and its window has the keyboard. A platform
// activates a window it shows through a queued event (the offscreen one as
// well); one still queued when its popup is gone reads as the application
// losing activation, which closes every popup, so a test waits for this
// before it goes on. False when popup is null or goes away meanwhile.
inline bool isActive(QWidget *popup)
{
    if (!popup || !QTest::qWaitForWindowExposed(popup, windowWaitMs))
        return false;
    const QPointer<QWidget> watched(popup);
    return QTest::qWaitFor([watched] { return watched && QGuiApplication::focusWindow() == watched->windowHandle(); },
                           windowWaitMs);
}

} // namespace velorin::test
