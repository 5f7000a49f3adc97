#pragma once

#include "ScanWaiting.h"

#include "Application.h"
#include "MainWindow.h"
#include "WindowConfig.h"

#include <QTest>
#include <QUrl>

namespace velorin::test {

// Opens a window of application on folder at 1280 × 800, a size that shows
// every pane, and waits until the folder is scanned and the window is
// active; null when it does not get there.
inline app::MainWindow *openScannedWindow(app::Application &application, const QString &folder)
{
    app::MainWindow *window = application.openWindow(QUrl::fromLocalFile(folder), std::nullopt);
    if (!window)
        return nullptr;
    window->resize(1280, 800);
    if (!waitForScans(*window->workspace()) || !QTest::qWaitForWindowActive(window))
        return nullptr;
    return window;
}

// A window of its own, with no application around it, on folder; shown, and
// returned once the folder is scanned.
inline app::MainWindow *showWindowOn(const QString &folder)
{
    app::WindowConfig config;
    config.folderUrlPath = folder;
    auto *window = new app::MainWindow(config);
    window->show();
    waitForScans(*window->workspace());
    return window;
}

} // namespace velorin::test
