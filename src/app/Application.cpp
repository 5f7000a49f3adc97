#include "Application.h"

#include "MainWindow.h"
#include "SavesUnderWay.h"
#include "UnsavedChangesPrompt.h"
#include "UpdaterController.h"
#include "look/FocusFrameStyle.h"
#include "model/AppPreferences.h"
#include "platform/Alerts.h"
#include "platform/MainQueue.h"
#include "platform/TerminationSignals.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceRegistry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QApplication>

#include <algorithm>
#include <cstdio>

namespace velorin::app {

namespace {

Application *currentApplication = nullptr; // not owned

// Deferred selections: after a restored folder opened in a window without
// one, and after a handed-over file's folder did.
constexpr int restoredFileDelayMs = 100;
constexpr int handedOverFileDelayMs = 200;

void selectFileLater(const workspace::WorkspacePtr &workspace, const QUrl &file, int delayMs)
{
    const std::weak_ptr<workspace::Workspace> weak = workspace;
    platform::postToMain(workspace.get(), delayMs, [weak, file] {
        if (const workspace::WorkspacePtr strong = weak.lock())
            strong->selectFile(file);
    });
}

void bringToFront(const workspace::WorkspacePtr &workspace)
{
    auto *window = qobject_cast<QWidget *>(workspace->window());
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

// The window to ask about unsaved files in before quitting: the active one
// when it has some, else the window of the first file asked about, brought to
// the front so that the user sees what the question is about.
QPointer<QObject> windowToAskIn(const QList<model::CSSFilePtr> &unsaved)
{
    QWidget *active = QApplication::activeWindow();
    const QList<workspace::WorkspacePtr> &workspaces = workspace::WorkspaceRegistry::shared().all();
    const auto hasUnsaved = [](const workspace::Workspace &workspace) {
        return std::any_of(workspace.files().cbegin(), workspace.files().cend(),
                           [](const model::CSSFilePtr &file) { return file->hasUnsavedChanges(); });
    };
    for (const workspace::WorkspacePtr &workspace : workspaces) {
        if (workspace->window() == active && hasUnsaved(*workspace))
            return active;
    }
    for (const workspace::WorkspacePtr &workspace : workspaces) {
        if (!unsaved.isEmpty() && workspace->files().contains(unsaved.first())) {
            bringToFront(workspace);
            return workspace->window();
        }
    }
    return active;
}

// Answers every question with Cancel while it is installed: for when the
// user cannot be asked. The alerts it replaces come back with it.
class NobodyToAsk : public platform::Alerts
{
public:
    NobodyToAsk()
        : m_previous(platform::Alerts::current())
    {
        platform::Alerts::setCurrent(this);
    }
    ~NobodyToAsk() override
    {
        if (platform::Alerts::current() == this)
            platform::Alerts::setCurrent(m_previous);
    }
    NobodyToAsk(const NobodyToAsk &) = delete;
    NobodyToAsk &operator=(const NobodyToAsk &) = delete;

    std::optional<QUrl> chooseFolder(const platform::FolderPanelRequest &) override { return std::nullopt; }
    std::optional<qsizetype> runAlert(const platform::AlertRequest &) override { return std::nullopt; }

private:
    platform::Alerts *m_previous; // not owned
};

// What auto-save would write if it had its turn now: each file with unsaved
// changes while auto-save is on, or whose auto-save is pending, unless the
// file on disk was changed or removed by another program since it was read
// or saved. Failed writes leave the file as it is; nobody can be told.
// Typing not yet in a model (the code tab merges after a pause) goes in.
void commitPendingInput(const workspace::WorkspaceRegistry &registry)
{
    const QList<workspace::WorkspacePtr> workspaces = registry.all();
    for (const workspace::WorkspacePtr &workspace : workspaces) {
        const QList<model::CSSFilePtr> files = workspace->files();
        for (const model::CSSFilePtr &file : files)
            file->commitPendingInput();
    }
}

// Writes what auto-save would, and says on standard error which files with
// unsaved changes it could not write and why: nobody is left to ask, and
// the edits end with the process.
void writeWhatAutoSaveWould(const workspace::WorkspaceRegistry &registry)
{
    const bool autoSave = model::AppPreferences::shared().autoSave();
    // Copies that hold the files: saving announces changes.
    const QList<workspace::WorkspacePtr> workspaces = registry.all();
    for (const workspace::WorkspacePtr &workspace : workspaces) {
        const QList<model::CSSFilePtr> files = workspace->files();
        for (const model::CSSFilePtr &file : files) {
            if (!file->hasUnsavedChanges() || !(autoSave || file->isAutoSavePending()))
                continue;
            QString reason;
            switch (file->diskChange()) {
            case model::CSSFile::DiskChange::Modified:
                reason = QCoreApplication::translate("velorin::app::Application",
                                                     "another application changed it; its version was kept");
                break;
            case model::CSSFile::DiskChange::Removed:
                reason =
                    QCoreApplication::translate("velorin::app::Application", "another application deleted or moved it");
                break;
            case model::CSSFile::DiskChange::None:
                if (std::optional<QString> error = file->save())
                    reason = std::move(*error);
                break;
            }
            if (reason.isEmpty())
                continue;
            const QString line = QCoreApplication::translate("velorin::app::Application",
                                                             "Velorin: the changes to %1 could not be saved: %2")
                                     .arg(file->url().toLocalFile(), reason);
            std::fputs(qPrintable(line + u'\n'), stderr);
        }
    }
    std::fflush(stderr);
}

QUrl folderOf(const QUrl &file)
{
    return file.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
}

} // namespace

Application::Application(QObject *parent)
    : QObject(parent)
{
    Q_ASSERT(!currentApplication);
    currentApplication = this;
    // Where the keyboard is shows plainly in every window.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())
        && !qobject_cast<velorin::look::FocusFrameStyle *>(QApplication::style()))
        QApplication::setStyle(new velorin::look::FocusFrameStyle);
    m_updater = new UpdaterController(QVersionNumber::fromString(QCoreApplication::applicationVersion()), this);
    // A quit that does not come through quit() (the desktop session ending)
    // still leaves the session as it was.
    if (QCoreApplication *core = QCoreApplication::instance())
        connect(core, &QCoreApplication::aboutToQuit, this, &Application::terminate);
}

Application::~Application()
{
    const QList<QPointer<MainWindow>> windows = m_windows;
    for (const QPointer<MainWindow> &window : windows)
        delete window.data();
    // What the windows wrote of the session as they closed may still be
    // waiting to be coalesced with later writes; there are none now.
    workspace::Workspace::flushSession();
    if (currentApplication == this)
        currentApplication = nullptr;
}

Application *Application::instance()
{
    return currentApplication;
}

MainWindow *Application::openWindow(const WindowConfig &config, Activation activation)
{
    auto *window = new MainWindow(config);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (activation == Activation::LeaveInBackground) {
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        return window;
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

MainWindow *Application::openWindow(const QUrl &folder, const std::optional<QUrl> &file, Activation activation)
{
    WindowConfig config;
    config.folderUrlPath = folder.toLocalFile();
    if (file)
        config.selectedFilePath = file->toLocalFile();
    return openWindow(config, activation);
}

MainWindow *Application::openEmptyWindow()
{
    return openWindow(WindowConfig());
}

void Application::addWindow(MainWindow *window)
{
    m_windows.removeIf([](const QPointer<MainWindow> &entry) { return entry.isNull(); });
    m_windows.append(window);
}

QList<MainWindow *> Application::windows() const
{
    QList<MainWindow *> windows;
    for (const QPointer<MainWindow> &window : m_windows) {
        if (window)
            windows.append(window);
    }
    return windows;
}

bool Application::isLastWindow(const MainWindow *window) const
{
    for (const QPointer<MainWindow> &other : m_windows) {
        if (other && other != window && other->isVisible())
            return false;
    }
    return true;
}

void Application::finishLaunching(const QStringList &launchPaths)
{
    const QList<workspace::SessionWindow> saved = workspace::Workspace::readSessionWindowsList();
    if (!launchPaths.isEmpty())
        openPaths(launchPaths);
    platform::postToMain(this, [this, saved] { restoreSessionWindows(saved); });
}

void Application::restoreAllSessions()
{
    restoreSessionWindows(workspace::Workspace::readSessionWindowsList());
}

void Application::restoreSessionWindows(const QList<workspace::SessionWindow> &entries)
{
    if (!model::AppPreferences::shared().restoreSession())
        return;
    workspace::WorkspaceRegistry &registry = workspace::WorkspaceRegistry::shared();
    for (const workspace::SessionWindow &entry : entries) {
        const QUrl folder = QUrl::fromLocalFile(entry.folder);
        if (!QFileInfo::exists(entry.folder) || registry.workspaceForFolder(folder))
            continue;
        if (const workspace::WorkspacePtr empty = registry.anyEmpty()) {
            empty->loadSessionEntry(entry);
            if (entry.selectedFile)
                selectFileLater(empty, QUrl::fromLocalFile(*entry.selectedFile), restoredFileDelayMs);
            continue;
        }
        // A new window restores the folder and the file, not the ruleset.
        std::optional<QUrl> file;
        if (entry.selectedFile)
            file = QUrl::fromLocalFile(*entry.selectedFile);
        openWindow(folder, file, Activation::LeaveInBackground);
    }
}

void Application::openPaths(const QStringList &absolutePaths)
{
    if (absolutePaths.isEmpty()) {
        if (const workspace::WorkspacePtr any = workspace::WorkspaceRegistry::shared().any())
            bringToFront(any);
        return;
    }
    QList<QUrl> files;
    QStringList missing;
    for (const QString &path : absolutePaths) {
        const QFileInfo info(path);
        if (!info.exists())
            missing.append(path);
        else if (info.isDir())
            openFolderPath(path);
        else
            files.append(QUrl::fromLocalFile(path));
    }
    openFiles(files);
    if (!missing.isEmpty()) {
        // After the windows this launch opens have come up, over them.
        platform::postToMain(this, [this, missing] { reportMissingPaths(missing); });
    }
}

QString Application::missingPathMessage(const QString &path)
{
    return tr("cannot open \u201c%1\u201d: there is no file or folder there").arg(path);
}

void Application::reportMissingPaths(const QStringList &paths)
{
    platform::Alerts *alerts = platform::Alerts::current();
    if (!alerts)
        return;
    platform::AlertRequest request;
    request.style = platform::AlertRequest::Style::Error;
    if (paths.size() == 1) {
        request.message = tr("\u201c%1\u201d cannot be opened.").arg(QFileInfo(paths.first()).fileName());
        request.informativeText = tr("There is no file or folder at %1.").arg(paths.first());
    } else {
        request.message = tr("%1 paths cannot be opened.").arg(paths.size());
        request.informativeText = tr("There is no file or folder at:\n%1").arg(paths.join(u'\n'));
    }
    request.buttons = {platform::AlertButton{tr("OK"), platform::AlertButton::Role::Default}};
    QWidget *front = QApplication::activeWindow();
    if (!front && !m_windows.isEmpty())
        front = m_windows.last();
    request.window = front;
    alerts->runAlert(request);
}

void Application::openFolderPath(const QString &path)
{
    const QUrl folder = QUrl::fromLocalFile(path);
    workspace::WorkspaceRegistry &registry = workspace::WorkspaceRegistry::shared();
    if (const workspace::WorkspacePtr showing = registry.workspaceForFolder(folder)) {
        bringToFront(showing);
    } else if (const workspace::WorkspacePtr empty = registry.anyEmpty()) {
        empty->openFolder(folder);
        bringToFront(empty);
    } else {
        openWindow(folder, std::nullopt);
    }
}

void Application::openFiles(const QList<QUrl> &files)
{
    workspace::WorkspaceRegistry &registry = workspace::WorkspaceRegistry::shared();
    for (const QUrl &file : files) {
        if (QFileInfo(file.fileName()).suffix().toLower() != u"css")
            continue;
        const QUrl folder = folderOf(file);
        if (const workspace::WorkspacePtr showing = registry.workspaceForFolder(folder)) {
            showing->selectFile(file);
            bringToFront(showing);
            return;
        }
        if (const workspace::WorkspacePtr empty = registry.anyEmpty()) {
            empty->openFolder(folder);
            bringToFront(empty);
            selectFileLater(empty, file, handedOverFileDelayMs);
        } else if (registry.any()) {
            openWindow(folder, file);
        } else {
            m_pendingFileUrl = file;
        }
    }
}

std::optional<QUrl> Application::takePendingFileUrl()
{
    return std::exchange(m_pendingFileUrl, std::nullopt);
}

bool Application::quit(UnsavedChangesPrompt::Occasion occasion)
{
    if (m_quitting)
        return true;
    workspace::WorkspaceRegistry &registry = workspace::WorkspaceRegistry::shared();
    // An edit or a save made just before counts as it will stand, so a file
    // just saved is not asked about and one just edited is; a save under way
    // ends first.
    SavesUnderWay::waitFor();
    // The process was told to end meanwhile, and has quit without asking.
    if (m_quitting)
        return true;
    registry.settleAllFiles();
    if (registry.hasAnyUnsaved()) {
        const QList<model::CSSFilePtr> unsaved = registry.allUnsavedFiles();
        // Saving may ask about files changed on disk, while windows close.
        const QPointer<QObject> window = windowToAskIn(unsaved);
        const UnsavedChangesPrompt::Answer answer = UnsavedChangesPrompt::ask(unsaved, occasion, window);
        if (m_quitting)
            return true;
        switch (answer) {
        case UnsavedChangesPrompt::Answer::Save: {
            const QList<workspace::FileSaveFailure> failures = registry.saveAll();
            if (!failures.isEmpty()) {
                UnsavedChangesPrompt::reportFailures(failures, occasion, window);
                return false;
            }
            break;
        }
        case UnsavedChangesPrompt::Answer::DontSave:
            UnsavedChangesPrompt::discard(unsaved);
            break;
        case UnsavedChangesPrompt::Answer::Cancel:
            return false;
        }
    }

    terminate();
    m_quitting = true;
    // Each window closes without asking again. The one whose close started
    // the quit is closing already and finishes on its own.
    const QList<QPointer<MainWindow>> windows = m_windows;
    for (const QPointer<MainWindow> &window : windows) {
        if (window)
            window->close();
    }
    if (m_quitHandler)
        m_quitHandler();
    else
        QCoreApplication::quit();
    return true;
}

void Application::quitWithoutQuestions()
{
    if (m_quitting)
        return;
    m_quitting = true;
    const NobodyToAsk nobody;
    // The session first: it is written at once, and the end that was asked
    // for may be followed soon by one that cannot be caught.
    terminate();
    workspace::WorkspaceRegistry &registry = workspace::WorkspaceRegistry::shared();
    SavesUnderWay::waitFor();
    commitPendingInput(registry);
    registry.settleAllFiles();
    writeWhatAutoSaveWould(registry);
    // What was written of the session since.
    terminate();
    if (m_quitHandler)
        m_quitHandler();
    else
        QCoreApplication::quit();
}

void Application::listenForTerminationSignals()
{
    if (m_terminationSignals)
        return;
    m_terminationSignals = new platform::TerminationSignals(this);
    connect(m_terminationSignals, &platform::TerminationSignals::received, this, &Application::quitWithoutQuestions);
}

void Application::terminate()
{
    if (m_terminated) {
        // What the windows closing since wrote of the session.
        workspace::Workspace::flushSession();
        return;
    }
    m_terminated = true;
    workspace::Workspace::writeSessionWindowsListNow();
    workspace::Workspace::setTerminating(true);
}

} // namespace velorin::app
