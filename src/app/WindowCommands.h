#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <optional>

class QAction;
class QKeySequence;
class QMainWindow;
class QMenu;
class QMenuBar;

namespace velorin::platform {
class UndoManager;
}

namespace velorin::workspace {
class Workspace;
}

namespace velorin::app {

// The menu bar of one window: its commands act on that window's workspace
// and undo history. Titles and enabled states follow the workspace, the
// dirty state of its files, the undo history and the keyboard focus.
class WindowCommands : public QObject
{
    Q_OBJECT

public:
    // Fills window's menu bar. The workspace and undo manager must outlive
    // this object (the window owns all three).
    WindowCommands(QMainWindow *window, workspace::Workspace *workspace, platform::UndoManager *undoManager);
    ~WindowCommands() override;

    QAction *newWindowAction() const { return m_newWindow; }
    QAction *openFolderAction() const { return m_openFolder; }
    QMenu *openRecentMenu() const { return m_openRecentMenu; }
    QAction *newFileAction() const { return m_newFile; }
    QAction *newRulesetAction() const { return m_newRuleset; }
    QAction *newPropertyAction() const { return m_newProperty; }
    QAction *newVariableAction() const { return m_newVariable; }
    QAction *closeProjectAction() const { return m_closeProject; }
    QAction *closeWindowAction() const { return m_closeWindow; }
    QAction *saveAction() const { return m_save; }
    QAction *saveAllAction() const { return m_saveAll; }
    QAction *revertAction() const { return m_revert; }
    QAction *quitAction() const { return m_quit; }
    QAction *undoAction() const { return m_undo; }
    QAction *redoAction() const { return m_redo; }
    QAction *cutAction() const { return m_cut; }
    QAction *copyAction() const { return m_copy; }
    QAction *pasteAction() const { return m_paste; }
    QAction *selectAllAction() const { return m_selectAll; }
    QAction *preferencesAction() const { return m_preferences; }
    QAction *aboutAction() const { return m_about; }
    QAction *rulesetsTabAction() const { return m_rulesetsTab; }
    QAction *variablesTabAction() const { return m_variablesTab; }
    QAction *codeTabAction() const { return m_codeTab; }
    QAction *filterAction() const { return m_filter; }
    QAction *helpAction() const { return m_help; }
    QAction *checkForUpdatesAction() const { return m_checkForUpdates; }

    // Opens a recently used folder: the window that shows it comes to the
    // front, else a window without a folder takes it, else a new window
    // opens on it. A folder that is gone (or is no longer a folder) only
    // leaves the list.
    static void openRecent(const QUrl &folder);
    // The address the help command opens: the documentation site whose host
    // the user defaults key "helpHost" names, else the first of manuals (by
    // default the user's manual installed beside the program) that exists,
    // else nothing, and the command is disabled.
    static std::optional<QUrl> helpUrl();
    static std::optional<QUrl> helpUrl(const QStringList &manuals);
    // Where the user's manual is looked for, its HTML before its Markdown:
    // installed under the prefix, or written there in the build tree.
    static QStringList installedManuals();
    // What the help command hands its address to: it calls done, on the main
    // thread while context lives, with whether a program took the address.
    // By default the desktop's opener (ExternalOpener::open); tests put their
    // own in its place.
    using UrlOpener = std::function<void(const QUrl &url, QObject *context, std::function<void(bool opened)> done)>;
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }

    // Recomputes every title and enabled state now; normally done whenever
    // something they depend on changes.
    void update();

protected:
    // Lets the undo and redo keys past a focused text field whose own
    // history is spent, to the window's document (see undo()).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Each fills one menu of the bar and connects its commands; the menus
    // whose opening refreshes the items are returned to followState().
    QMenu *addFileMenu(QMenuBar *bar);
    QMenu *addEditMenu(QMenuBar *bar);
    void addViewMenu(QMenuBar *bar);
    void addHelpMenu(QMenuBar *bar);
    // Opens the help page, or says why it cannot.
    void openHelp();
    // Tells the user no program opened the help page.
    void reportHelpUnopened(const QUrl &page);
    // An action owned by this object, added to menu.
    QAction *addAction(QMenu *menu, const QString &title, const QKeySequence &shortcut, const QString &name);
    // Refreshes the titles and enabled states whenever what they depend on
    // changes.
    void followState(QMenu *fileMenu, QMenu *editMenu);

    // Puts what is typed and not in the model yet (the code tab's pending
    // edit) into every file of the window, and brings the items up to date.
    void takePendingInput();
    void save();
    void saveAll();
    void openFolder();
    void confirmRevert();
    void undo();
    void redo();
    void watchFiles();
    void updateEditItems();
    void rebuildOpenRecentMenu();
    void showAbout();

    QMainWindow *m_window;                // not owned (parent)
    workspace::Workspace *m_workspace;    // not owned
    platform::UndoManager *m_undoManager; // not owned
    QList<QMetaObject::Connection> m_fileConnections;

    QAction *m_newWindow = nullptr; // all owned (children)
    QAction *m_openFolder = nullptr;
    QMenu *m_openRecentMenu = nullptr;
    QAction *m_newFile = nullptr;
    QAction *m_newRuleset = nullptr;
    QAction *m_newProperty = nullptr;
    QAction *m_newVariable = nullptr;
    QAction *m_closeProject = nullptr;
    QAction *m_closeWindow = nullptr;
    QAction *m_save = nullptr;
    QAction *m_saveAll = nullptr;
    QAction *m_revert = nullptr;
    QAction *m_quit = nullptr;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QAction *m_cut = nullptr;
    QAction *m_copy = nullptr;
    QAction *m_paste = nullptr;
    QAction *m_selectAll = nullptr;
    QAction *m_preferences = nullptr;
    QAction *m_about = nullptr;
    QAction *m_rulesetsTab = nullptr;
    QAction *m_variablesTab = nullptr;
    QAction *m_codeTab = nullptr;
    QAction *m_filter = nullptr;
    QAction *m_help = nullptr;
    QAction *m_checkForUpdates = nullptr;
    UrlOpener m_openUrl;
};

} // namespace velorin::app
