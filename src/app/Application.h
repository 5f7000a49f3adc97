#pragma once

#include "UnsavedChangesPrompt.h"
#include "WindowConfig.h"
#include "workspace/SessionWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace velorin::platform {
class TerminationSignals;
}

namespace velorin::app {

class MainWindow;
class UpdaterController;

// The application's own behaviour beyond any one window: reopening the
// windows of the last session, routing the stylesheets and folders handed to
// it (on the command line or by a later launch) to a window, opening new
// windows, and quitting, which asks about unsaved files in every window and
// writes the session one last time.
//
// One instance, created by main() before the first window. Main thread only.
class Application : public QObject
{
    Q_OBJECT

public:
    explicit Application(QObject *parent = nullptr);
    // Deletes the windows still open, then writes the session writes still
    // waiting.
    ~Application() override;

    // The instance, or null when none exists (as in tests of a lone window).
    static Application *instance();

    // How a new window appears: in front as the active window, or, for the
    // windows of a restored session, without taking the focus.
    enum class Activation { BringToFront, LeaveInBackground };

    // Opens and shows a new window on config's folder and file.
    MainWindow *openWindow(const WindowConfig &config, Activation activation = Activation::BringToFront);
    MainWindow *openWindow(const QUrl &folder, const std::optional<QUrl> &file,
                           Activation activation = Activation::BringToFront);
    // Opens and shows a new window without a folder.
    MainWindow *openEmptyWindow();

    // Called by every window as it is made; the list forgets deleted ones.
    void addWindow(MainWindow *window);
    QList<MainWindow *> windows() const;
    // Whether window is the only open window left.
    bool isLastWindow(const MainWindow *window) const;

    // Ends the launch: reads the saved session, opens what the launch was
    // given (absolute paths, as openPaths() takes them), and restores the
    // session read before on the next turn of the event loop. The session
    // is read first because opening a folder rewrites it: the windows of the
    // last session come back beside the ones the launch asked for.
    void finishLaunching(const QStringList &launchPaths = {});
    // Reopens the windows of the saved session, when the user's preference
    // asks for it: each saved folder that exists and that no window shows
    // goes into a window without a folder, else into a new window. Brings no
    // window to the front.
    void restoreAllSessions();

    // Opens what a launch was given, as absolute paths: folders and
    // stylesheets, in order. Without paths (a second launch on its own),
    // brings a window to the front. Paths that name nothing are said in an
    // alert, once the windows are up.
    void openPaths(const QStringList &absolutePaths);
    // What the launch says of a path that names nothing.
    static QString missingPathMessage(const QString &path);
    // Routes each ".css" file (any letter case; others are ignored) to the
    // window that shows its folder, which selects it and comes to the front
    // (and the rest of the list is ignored); else into a window without a
    // folder; else into a new window; else, before any window exists, keeps
    // it for the first window that opens without a folder.
    void openFiles(const QList<QUrl> &files);

    // The one update checker behind every window's menu. Owned.
    UpdaterController *updater() const { return m_updater; }

    // The stylesheet waiting for a window; taking it clears it.
    const std::optional<QUrl> &pendingFileUrl() const { return m_pendingFileUrl; }
    std::optional<QUrl> takePendingFileUrl();

    // Asks about the unsaved files of every window, as they stand once the
    // edits and saves made just before are settled and the saves still
    // under way have ended (SavesUnderWay) ("Save" writes them all,
    // a failed write cancels the quit and is reported; "Don't Save" drops
    // them; "Cancel" cancels), then writes the session, freezes it, closes
    // every window and ends the event loop. Returns false when cancelled.
    // occasion: what the question names; closing the last window asks about
    // closing it, though the application ends with it.
    bool quit(UnsavedChangesPrompt::Occasion occasion = UnsavedChangesPrompt::Occasion::Quitting);
    bool isQuitting() const { return m_quitting; }
    // Quits as quit() does, for a user who cannot be asked (the process was
    // told to end): asks nothing, writes the session, writes what auto-save
    // would write (when auto-save is on, every file left with unsaved
    // changes, unless another program changed or removed it on disk since
    // it was read or saved) once the saves under way have ended, and ends
    // the event loop. With auto-save off, unsaved edits are not written. A
    // question open at that moment is cancelled, and any that comes up on
    // the way too.
    void quitWithoutQuestions();
    // From now on SIGTERM, SIGHUP and SIGINT end the program through
    // quitWithoutQuestions(), after the event loop has taken them.
    void listenForTerminationSignals();
    // What ends the event loop; QCoreApplication::quit() unless replaced
    // (tests keep their own loop running).
    void setQuitHandler(std::function<void()> handler) { m_quitHandler = std::move(handler); }

private:
    // restoreAllSessions() over entries read earlier.
    void restoreSessionWindows(const QList<workspace::SessionWindow> &entries);
    // Opens a folder handed over on the command line: the window that shows
    // it comes to the front, else a window without a folder takes it, else a
    // new window opens on it.
    void openFolderPath(const QString &path);
    // One alert naming the paths, over the front window.
    void reportMissingPaths(const QStringList &paths);
    // Writes the session one last time and freezes it. Once only; later
    // calls (the event loop's end after quit()) write what waits since.
    void terminate();

    UpdaterController *m_updater = nullptr; // owned (child)
    QList<QPointer<MainWindow>> m_windows;  // not owned: each deletes itself on close
    std::optional<QUrl> m_pendingFileUrl;
    std::function<void()> m_quitHandler;
    platform::TerminationSignals *m_terminationSignals = nullptr; // owned (child), made on request
    bool m_quitting = false;
    bool m_terminated = false;
};

} // namespace velorin::app
