#pragma once

#include <QUrl>

#include <functional>

class QObject;

// Hands addresses and folders to the programs the desktop opens them with.
namespace velorin::platform::ExternalOpener {

// Hands url to the desktop's opener (xdg-open, found on PATH) and reports
// whether a program took it: done(true) once the opener ended well,
// done(false) when it could not be started or ended with a failure (status
// 3: no program for this kind of address). Qt's own opener counts a started
// xdg-open as success, which is why the status is waited for here. An opener
// that goes on running (it started a browser in its own place) never
// reports, and is left running when the application ends. Without xdg-open,
// Qt's opener is asked and its answer given at once.
//
// done runs on the main thread, and only while context lives.
void open(const QUrl &url, QObject *context, std::function<void(bool opened)> done);

} // namespace velorin::platform::ExternalOpener
