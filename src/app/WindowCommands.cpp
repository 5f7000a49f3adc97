#include "WindowCommands.h"

#include "Application.h"
#include "PreferencesWindow.h"
#include "SavesUnderWay.h"
#include "UpdaterController.h"
#include "canvas/CanvasFrame.h"
#include "code/CodeTextView.h"
#include "platform/Alerts.h"
#include "platform/ExternalOpener.h"
#include "platform/MainQueue.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "properties/LongValueField.h"
#include "workspace/RecentFoldersStore.h"
#include "workspace/RevertPrompt.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceRegistry.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace velorin::app {

namespace {

// The text field with keyboard focus, whose own undo history comes before
// the window's: a line edit, the field of a long value, or the code tab's
// text.
struct FocusedTextField
{
    QLineEdit *lineEdit = nullptr;
    properties::LongValueField *longValue = nullptr;
    code::CodeTextView *codeView = nullptr;

    static FocusedTextField inWindow(const QWidget *window)
    {
        FocusedTextField field;
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus->window() != window)
            return field;
        if (auto *lineEdit = qobject_cast<QLineEdit *>(focus); lineEdit && !lineEdit->isReadOnly())
            field.lineEdit = lineEdit;
        else if (auto *longValue = qobject_cast<properties::LongValueField *>(focus))
            field.longValue = longValue;
        else
            field.codeView = qobject_cast<code::CodeTextView *>(focus);
        return field;
    }

    bool isField() const { return lineEdit || longValue || codeView; }
    bool canUndo() const
    {
        if (lineEdit)
            return lineEdit->isUndoAvailable();
        if (longValue)
            return longValue->isUndoAvailable();
        return codeView && codeView->isUndoAvailable();
    }
    bool canRedo() const
    {
        if (lineEdit)
            return lineEdit->isRedoAvailable();
        if (longValue)
            return longValue->isRedoAvailable();
        return codeView && codeView->isRedoAvailable();
    }
    void undo() const
    {
        if (lineEdit)
            lineEdit->undo();
        else if (longValue)
            longValue->undo();
        else if (codeView)
            codeView->undo();
    }
    void redo() const
    {
        if (lineEdit)
            lineEdit->redo();
        else if (longValue)
            longValue->redo();
        else if (codeView)
            codeView->redo();
    }
};

// The filter field has nothing to filter without cards or variables, and
// the code tab has no filter field.
bool canFilter(const workspace::Workspace &workspace)
{
    const model::CSSFilePtr &file = workspace.selectedFile();
    if (!file)
        return false;
    switch (workspace.canvasTab()) {
    case workspace::CanvasTab::Rulesets:
        return !file->rulesets().isEmpty();
    case workspace::CanvasTab::Variables:
        return std::any_of(file->rulesets().cbegin(), file->rulesets().cend(),
                           [](const model::CSSRulesetPtr &ruleset) { return ruleset->hasCustomProperties(); });
    case workspace::CanvasTab::Code:
        return false;
    }
    return false;
}

void bringToFront(const workspace::Workspace &workspace)
{
    if (auto *window = qobject_cast<QWidget *>(workspace.window())) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

QList<QKeySequence> redoKeys()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence &key :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
        if (!keys.contains(key))
            keys.append(key);
    }
    return keys;
}

QString titled(const QString &verb, const QString &actionName)
{
    return actionName.isEmpty() ? verb : verb + u' ' + actionName;
}

} // namespace

WindowCommands::WindowCommands(QMainWindow *window, workspace::Workspace *workspace, platform::UndoManager *undoManager)
    : QObject(window)
    , m_window(window)
    , m_workspace(workspace)
    , m_undoManager(undoManager)
{
    QApplication::instance()->installEventFilter(this);
    QMenuBar *bar = window->menuBar();
    QMenu *fileMenu = addFileMenu(bar);
    QMenu *editMenu = addEditMenu(bar);
    addViewMenu(bar);
    addHelpMenu(bar);
    followState(fileMenu, editMenu);
    rebuildOpenRecentMenu();
    watchFiles();
}

QAction *WindowCommands::addAction(QMenu *menu, const QString &title, const QKeySequence &shortcut, const QString &name)
{
    auto *action = new QAction(title, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    menu->addAction(action);
    return action;
}

QMenu *WindowCommands::addFileMenu(QMenuBar *bar)
{
    QMenu *fileMenu = bar->addMenu(tr("&File"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    m_newWindow = addAction(fileMenu, tr("New &Window"), QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_N),
                            QStringLiteral("newWindowAction"));
    m_openFolder = addAction(fileMenu, tr("&Open Folder..."), QKeySequence(Qt::CTRL | Qt::Key_O),
                             QStringLiteral("openFolderAction"));
    m_openRecentMenu = fileMenu->addMenu(tr("Open &Recent"));
    m_openRecentMenu->setObjectName(QStringLiteral("openRecentMenu"));
    fileMenu->addSeparator();
    m_newFile = addAction(fileMenu, tr("New &File"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_N),
                          QStringLiteral("newFileAction"));
    fileMenu->addSeparator();
    m_newRuleset =
        addAction(fileMenu, tr("New R&uleset"), QKeySequence(Qt::CTRL | Qt::Key_N), QStringLiteral("newRulesetAction"));
    m_newProperty = addAction(fileMenu, tr("New &Property"), QKeySequence(Qt::CTRL | Qt::Key_K),
                              QStringLiteral("newPropertyAction"));
    m_newVariable = addAction(fileMenu, tr("New &Variable"), QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_K),
                              QStringLiteral("newVariableAction"));
    fileMenu->addSeparator();
    m_closeProject = addAction(fileMenu, tr("Close Pro&ject"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_W),
                               QStringLiteral("closeProjectAction"));
    m_closeWindow = addAction(fileMenu, tr("&Close Window"), QKeySequence(Qt::CTRL | Qt::Key_W),
                              QStringLiteral("closeWindowAction"));
    fileMenu->addSeparator();
    m_save = addAction(fileMenu, tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), QStringLiteral("saveAction"));
    m_saveAll = addAction(fileMenu, tr("Save A&ll"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S),
                          QStringLiteral("saveAllAction"));
    fileMenu->addSeparator();
    m_revert = addAction(fileMenu, tr("Rever&t to Saved…"), QKeySequence(), QStringLiteral("revertAction"));
    fileMenu->addSeparator();
    m_quit = addAction(fileMenu, tr("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), QStringLiteral("quitAction"));
    m_quit->setMenuRole(QAction::QuitRole);

    connect(m_newWindow, &QAction::triggered, this, [] {
        if (Application *application = Application::instance())
            application->openEmptyWindow();
    });
    connect(m_openFolder, &QAction::triggered, this, &WindowCommands::openFolder);
    connect(m_newFile, &QAction::triggered, this, [this] { m_workspace->createNewFile(); });
    // The views watch these requests and reset them once acted on.
    connect(m_newRuleset, &QAction::triggered, this, [this] { m_workspace->setShouldShowNewRulesetSheet(true); });
    connect(m_newProperty, &QAction::triggered, this, [this] { m_workspace->setShouldAddProperty(true); });
    connect(m_newVariable, &QAction::triggered, this, [this] { m_workspace->setShouldAddVariable(true); });
    connect(m_closeProject, &QAction::triggered, this, [this] { m_workspace->closeProject(); });
    connect(m_closeWindow, &QAction::triggered, this, [this] { m_window->close(); });
    connect(m_save, &QAction::triggered, this, &WindowCommands::save);
    connect(m_saveAll, &QAction::triggered, this, &WindowCommands::saveAll);
    connect(m_revert, &QAction::triggered, this, &WindowCommands::confirmRevert);
    connect(m_quit, &QAction::triggered, this, [] {
        if (Application *application = Application::instance())
            application->quit();
    });
    return fileMenu;
}

QMenu *WindowCommands::addEditMenu(QMenuBar *bar)
{
    QMenu *editMenu = bar->addMenu(tr("&Edit"));
    editMenu->setObjectName(QStringLiteral("editMenu"));
    m_undo = addAction(editMenu, tr("&Undo"), QKeySequence::Undo, QStringLiteral("undoAction"));
    m_redo = addAction(editMenu, tr("&Redo"), QKeySequence::Redo, QStringLiteral("redoAction"));
    // Every key the platform gives the two, not only the first; redo also
    // answers both of the keys Linux programs use for it, whichever of them
    // the platform's key scheme names.
    m_undo->setShortcuts(QKeySequence::Undo);
    m_redo->setShortcuts(redoKeys());
    editMenu->addSeparator();
    m_cut = addAction(editMenu, tr("Cu&t"), QKeySequence::Cut, QStringLiteral("cutAction"));
    m_copy = addAction(editMenu, tr("&Copy"), QKeySequence::Copy, QStringLiteral("copyAction"));
    m_paste = addAction(editMenu, tr("&Paste"), QKeySequence::Paste, QStringLiteral("pasteAction"));
    m_selectAll = addAction(editMenu, tr("Select &All"), QKeySequence::SelectAll, QStringLiteral("selectAllAction"));
    editMenu->addSeparator();
    m_preferences = addAction(editMenu, tr("Pr&eferences"), QKeySequence(), QStringLiteral("preferencesAction"));
    m_preferences->setMenuRole(QAction::PreferencesRole);

    connect(m_undo, &QAction::triggered, this, &WindowCommands::undo);
    connect(m_redo, &QAction::triggered, this, &WindowCommands::redo);
    // The clipboard commands go to the focused field; the keys reach it
    // directly, so these serve the menu.
    const auto forwardToFocus = [this](QAction *action, const char *slot) {
        connect(action, &QAction::triggered, this, [this, slot] {
            QWidget *focus = QApplication::focusWidget();
            if (focus && focus->window() == m_window)
                QMetaObject::invokeMethod(focus, slot);
        });
    };
    forwardToFocus(m_cut, "cut");
    forwardToFocus(m_copy, "copy");
    forwardToFocus(m_paste, "paste");
    forwardToFocus(m_selectAll, "selectAll");
    connect(m_preferences, &QAction::triggered, this, [this] { PreferencesWindow::showShared(m_window); });
    return editMenu;
}

void WindowCommands::addViewMenu(QMenuBar *bar)
{
    QMenu *viewMenu = bar->addMenu(tr("&View"));
    viewMenu->setObjectName(QStringLiteral("viewMenu"));
    m_rulesetsTab =
        addAction(viewMenu, tr("&Rulesets"), QKeySequence(Qt::CTRL | Qt::Key_1), QStringLiteral("rulesetsTabAction"));
    m_variablesTab =
        addAction(viewMenu, tr("&Variables"), QKeySequence(Qt::CTRL | Qt::Key_2), QStringLiteral("variablesTabAction"));
    m_codeTab = addAction(viewMenu, tr("&Code"), QKeySequence(Qt::CTRL | Qt::Key_3), QStringLiteral("codeTabAction"));
    viewMenu->addSeparator();
    m_filter =
        addAction(viewMenu, tr("&Filter Rulesets"), QKeySequence(Qt::CTRL | Qt::Key_F), QStringLiteral("filterAction"));

    // The keyboard follows the menu's tab into it, as it does not follow a
    // tab button it is on.
    const auto showTab = [this](workspace::CanvasTab tab) {
        m_workspace->setCanvasTab(tab);
        if (auto *frame = m_window->findChild<canvas::CanvasFrame *>())
            frame->focusTabContent();
    };
    connect(m_rulesetsTab, &QAction::triggered, this, [showTab] { showTab(workspace::CanvasTab::Rulesets); });
    connect(m_variablesTab, &QAction::triggered, this, [showTab] { showTab(workspace::CanvasTab::Variables); });
    connect(m_codeTab, &QAction::triggered, this, [showTab] { showTab(workspace::CanvasTab::Code); });
    connect(m_filter, &QAction::triggered, this, [this] { m_workspace->setShouldFocusSearch(true); });
}

void WindowCommands::addHelpMenu(QMenuBar *bar)
{
    QMenu *helpMenu = bar->addMenu(tr("&Help"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    m_help = addAction(helpMenu, tr("Velorin &Help"), QKeySequence(), QStringLiteral("helpAction"));
    // A documentation host can be configured while the application runs.
    m_help->setEnabled(helpUrl().has_value());
    connect(helpMenu, &QMenu::aboutToShow, m_help, [this] { m_help->setEnabled(helpUrl().has_value()); });
    m_checkForUpdates =
        addAction(helpMenu, tr("Check for &Updates…"), QKeySequence(), QStringLiteral("checkForUpdatesAction"));
    m_checkForUpdates->setEnabled(false);
    if (Application *application = Application::instance()) {
        UpdaterController *updater = application->updater();
        m_checkForUpdates->setEnabled(updater->canCheckForUpdates());
        connect(updater, &UpdaterController::canCheckForUpdatesChanged, m_checkForUpdates, &QAction::setEnabled);
        // A feed address can be configured while the application runs.
        connect(helpMenu, &QMenu::aboutToShow, m_checkForUpdates,
                [this, updater] { m_checkForUpdates->setEnabled(updater->canCheckForUpdates()); });
        connect(m_checkForUpdates, &QAction::triggered, updater, &UpdaterController::checkForUpdates);
    }
    m_about = addAction(helpMenu, tr("&About Velorin"), QKeySequence(), QStringLiteral("aboutAction"));
    m_about->setMenuRole(QAction::AboutRole);

    connect(m_help, &QAction::triggered, this, &WindowCommands::openHelp);
    connect(m_about, &QAction::triggered, this, &WindowCommands::showAbout);
}

void WindowCommands::followState(QMenu *fileMenu, QMenu *editMenu)
{
    connect(m_workspace, &workspace::Workspace::changed, this, &WindowCommands::update);
    connect(m_workspace, &workspace::Workspace::filesChanged, this, &WindowCommands::watchFiles);
    connect(m_undoManager, &platform::UndoManager::changed, this, &WindowCommands::updateEditItems);
    // A text field's own history has no signal of its own worth following:
    // look again whenever the focus moves or the menu opens, and when an
    // undo or redo key arrives (eventFilter()).
    connect(qApp, &QApplication::focusChanged, this, &WindowCommands::updateEditItems);
    connect(editMenu, &QMenu::aboutToShow, this, &WindowCommands::updateEditItems);
    connect(fileMenu, &QMenu::aboutToShow, this, &WindowCommands::takePendingInput);
    connect(&workspace::RecentFoldersStore::shared(), &workspace::RecentFoldersStore::changed, this,
            &WindowCommands::rebuildOpenRecentMenu);
}

void WindowCommands::takePendingInput()
{
    const QList<model::CSSFilePtr> files = m_workspace->files();
    for (const model::CSSFilePtr &file : files)
        file->commitPendingInput();
    update();
}

void WindowCommands::save()
{
    // A failed write leaves the file marked as unsaved and is reported. The
    // save may ask about another program's change, while this window closes.
    // A large file is written on another thread and reported when written.
    const QPointer<WindowCommands> self(this);
    const model::CSSFilePtr file = m_workspace->selectedFile();
    // What the window shows is what is written.
    if (file)
        file->commitPendingInput();
    if (file && file->savesInBackground()) {
        // Closing and quitting wait for it before they ask about unsaved files.
        SavesUnderWay::started(file);
        const model::CSSFile *saving = file.get();
        workspace::FileSaving::save(file, m_window,
                                    [self, saving](const std::optional<workspace::FileSaveFailure> &failure) {
                                        SavesUnderWay::ended(saving);
                                        if (self && failure)
                                            workspace::FileSaving::report({*failure}, self->m_window);
                                    });
        return;
    }
    const std::optional<workspace::FileSaveFailure> failure = m_workspace->saveCurrentFile();
    if (self && failure)
        workspace::FileSaving::report({*failure}, m_window);
}

void WindowCommands::saveAll()
{
    const QPointer<WindowCommands> self(this);
    // Save All writes the files found unsaved: an edit's comparison still
    // to run is run now.
    const QList<model::CSSFilePtr> files = m_workspace->files();
    for (const model::CSSFilePtr &file : files) {
        file->commitPendingInput();
        if (file->hasPendingChanges())
            file->settle();
    }
    const QList<workspace::FileSaveFailure> failures = m_workspace->saveAllFiles();
    if (self)
        workspace::FileSaving::report(failures, m_window);
}

WindowCommands::~WindowCommands() = default;

void WindowCommands::watchFiles()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_fileConnections))
        disconnect(connection);
    m_fileConnections.clear();
    // "Save All" follows every file, not only the selected one the
    // workspace relays.
    for (const model::CSSFilePtr &file : m_workspace->files())
        m_fileConnections.append(connect(file.get(), &model::CSSFile::dirtyChanged, this, &WindowCommands::update));
    update();
}

void WindowCommands::update()
{
    const bool hasFolder = m_workspace->folderUrl().has_value();
    const model::CSSFilePtr &file = m_workspace->selectedFile();
    const bool selectedDirty = file && file->hasUnsavedChanges();
    // An edit whose comparison has not run yet (it runs on a later turn)
    // may leave the file unsaved: Save is offered for it already, so that
    // the key pressed right after the edit is not lost.
    const bool selectedMayBeDirty = file && (selectedDirty || file->hasPendingChanges());
    const bool anyMayBeDirty = std::any_of(m_workspace->files().cbegin(), m_workspace->files().cend(),
                                           [](const model::CSSFilePtr &each) { return each->hasPendingChanges(); });
    m_newFile->setEnabled(hasFolder);
    m_closeProject->setEnabled(hasFolder);
    m_save->setEnabled(selectedMayBeDirty);
    m_saveAll->setEnabled(anyMayBeDirty);
    m_revert->setEnabled(selectedDirty);
    m_newRuleset->setEnabled(file != nullptr);
    m_newProperty->setEnabled(m_workspace->selectedRuleset() != nullptr);
    m_newVariable->setEnabled(file != nullptr);
    m_rulesetsTab->setEnabled(file != nullptr);
    m_variablesTab->setEnabled(file != nullptr);
    m_codeTab->setEnabled(file != nullptr);
    m_filter->setText(m_workspace->canvasTab() == workspace::CanvasTab::Variables ? tr("&Filter Variables")
                                                                                  : tr("&Filter Rulesets"));
    m_filter->setEnabled(canFilter(*m_workspace));
    updateEditItems();
}

void WindowCommands::rebuildOpenRecentMenu()
{
    m_openRecentMenu->clear();
    const QList<QUrl> folders = workspace::RecentFoldersStore::shared().folders();
    if (folders.isEmpty()) {
        QAction *none = m_openRecentMenu->addAction(tr("No Recent Folders"));
        none->setEnabled(false);
        return;
    }
    for (const QUrl &folder : folders) {
        QString label = workspace::RecentFoldersStore::displayLabel(folder);
        // Shown as named: a lone "&" would mark a shortcut letter.
        label.replace(u'&', QStringLiteral("&&"));
        QAction *item = m_openRecentMenu->addAction(label);
        connect(item, &QAction::triggered, this, [folder] { openRecent(folder); });
    }
    m_openRecentMenu->addSeparator();
    QAction *clear = m_openRecentMenu->addAction(tr("&Clear Menu"));
    clear->setObjectName(QStringLiteral("clearRecentAction"));
    connect(clear, &QAction::triggered, this, [] { workspace::RecentFoldersStore::shared().clear(); });
}

void WindowCommands::openRecent(const QUrl &folder)
{
    const QFileInfo info(folder.toLocalFile());
    if (!info.isDir()) {
        // Only this entry is stale; the others may still be good.
        workspace::RecentFoldersStore::shared().remove(folder);
        return;
    }
    workspace::WorkspaceRegistry &registry = workspace::WorkspaceRegistry::shared();
    if (const workspace::WorkspacePtr showing = registry.workspaceForFolder(folder)) {
        bringToFront(*showing);
        return;
    }
    if (const workspace::WorkspacePtr empty = registry.anyEmpty()) {
        empty->openFolder(folder);
        bringToFront(*empty);
        return;
    }
    if (Application *application = Application::instance())
        application->openWindow(folder, std::nullopt);
}

std::optional<QUrl> WindowCommands::helpUrl()
{
    return helpUrl(installedManuals());
}

std::optional<QUrl> WindowCommands::helpUrl(const QStringList &manuals)
{
    const std::optional<QString> host = platform::UserDefaults::standard().string(u"helpHost");
    if (host && !host->trimmed().isEmpty()) {
        QUrl url;
        url.setScheme(QStringLiteral("https"));
        url.setHost(host->trimmed());
        url.setPath(QStringLiteral("/plom/docs/index.html"));
        if (url.isValid())
            return url;
    }
    for (const QString &manual : manuals) {
        if (QFileInfo(manual).isFile())
            return QUrl::fromLocalFile(QFileInfo(manual).absoluteFilePath());
    }
    return std::nullopt;
}

QStringList WindowCommands::installedManuals()
{
    // The HTML first, which a browser shows as a page; the Markdown it is
    // written from, which would open as text, only where the HTML is missing.
    const QString manuals = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/velorin/");
    return {manuals + QStringLiteral("README.html"), manuals + QStringLiteral("README.md")};
}

void WindowCommands::updateEditItems()
{
    const FocusedTextField field = FocusedTextField::inWindow(m_window);
    const bool editing = field.isField();
    for (QAction *action : {m_cut, m_copy, m_paste, m_selectAll})
        action->setEnabled(editing);
    if (field.canUndo()) {
        m_undo->setText(tr("&Undo"));
        m_undo->setEnabled(true);
    } else {
        m_undo->setText(titled(tr("&Undo"), m_undoManager->canUndo() ? m_undoManager->undoActionName() : QString()));
        m_undo->setEnabled(m_undoManager->canUndo());
    }
    if (field.canRedo()) {
        m_redo->setText(tr("&Redo"));
        m_redo->setEnabled(true);
    } else {
        m_redo->setText(titled(tr("&Redo"), m_undoManager->canRedo() ? m_undoManager->redoActionName() : QString()));
        m_redo->setEnabled(m_undoManager->canRedo());
    }
}

void WindowCommands::openHelp()
{
    const std::optional<QUrl> url = helpUrl();
    if (!url)
        return;
    const UrlOpener &opener = m_openUrl ? m_openUrl : UrlOpener(platform::ExternalOpener::open);
    const QUrl page = *url;
    opener(page, this, [this, page](bool opened) {
        if (!opened)
            reportHelpUnopened(page);
    });
}

void WindowCommands::reportHelpUnopened(const QUrl &page)
{
    // A desktop without xdg-open, or whose xdg-open finds no browser, leaves
    // the page unopened: say so, and where the page is.
    platform::Alerts *alerts = platform::Alerts::current();
    if (!alerts)
        return;
    platform::AlertRequest request;
    request.style = platform::AlertRequest::Style::Error;
    request.message = tr("Velorin Help cannot be opened.");
    request.informativeText =
        tr("No program on this computer opens %1. Install xdg-utils or a web browser, or open the address yourself.")
            .arg(page.isLocalFile() ? page.toLocalFile() : page.toString());
    request.buttons = {{tr("OK"), platform::AlertButton::Role::Default}};
    request.window = m_window;
    alerts->runAlert(request);
}

void WindowCommands::showAbout()
{
    platform::Alerts *alerts = platform::Alerts::current();
    if (!alerts)
        return;
    platform::AlertRequest request;
    request.style = platform::AlertRequest::Style::Informational;
    request.message = tr("Velorin");
    request.informativeText = tr("Version %1").arg(QCoreApplication::applicationVersion());
    request.buttons = {{tr("OK"), platform::AlertButton::Role::Default}};
    request.window = m_window;
    alerts->runAlert(request);
}

bool WindowCommands::eventFilter(QObject *watched, QEvent *event)
{
    // A focused text field claims the undo and redo keys even with nothing
    // of its own to undo, and the shortcuts would never fire: then the keys
    // go to the window's actions, as the Edit menu's items do.
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType()
        || static_cast<QWidget *>(watched)->window() != m_window)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const QKeySequence typed(key->keyCombination());
    // The save keys find the actions enabled for typing that has not reached
    // the model yet, or whose comparison runs on a later turn: they save
    // what the window shows.
    if (m_save->shortcuts().contains(typed) || m_saveAll->shortcuts().contains(typed)) {
        takePendingInput();
        return QObject::eventFilter(watched, event);
    }
    const bool isUndo = key->matches(QKeySequence::Undo);
    if (!isUndo && !m_redo->shortcuts().contains(typed))
        return QObject::eventFilter(watched, event);
    // A key the field leaves to the window (Ctrl+Y in a line edit where the
    // platform's key scheme has no such redo key, as X11's has not) fires
    // the action only while it is enabled: bring the actions up to what the
    // field can undo and redo now, since its own typing and undoing changed
    // that without a word to the actions.
    updateEditItems();
    const FocusedTextField field = FocusedTextField::inWindow(m_window);
    if (!field.isField() || (isUndo ? field.canUndo() : field.canRedo()))
        return QObject::eventFilter(watched, event);
    event->ignore();
    return true;
}

void WindowCommands::undo()
{
    const FocusedTextField field = FocusedTextField::inWindow(m_window);
    if (field.canUndo())
        field.undo();
    else
        m_undoManager->undo();
    updateEditItems();
}

void WindowCommands::redo()
{
    const FocusedTextField field = FocusedTextField::inWindow(m_window);
    if (field.canRedo())
        field.redo();
    else
        m_undoManager->redo();
    updateEditItems();
}

void WindowCommands::openFolder()
{
    platform::postToMain(this, [this] {
        platform::Alerts *alerts = platform::Alerts::current();
        if (!alerts)
            return;
        platform::FolderPanelRequest request = workspace::Workspace::folderPanelRequest();
        request.window = m_window;
        // The chooser runs its own event loop, in which this window may close.
        const QPointer<WindowCommands> self(this);
        const std::optional<QUrl> folder = alerts->chooseFolder(request);
        if (!self || !folder || folder->isEmpty())
            return;
        if (!m_workspace->folderUrl()) {
            m_workspace->openFolder(*folder);
            return;
        }
        // A window that shows a folder keeps it; the chosen one opens in a
        // further window even when some window shows it already.
        workspace::RecentFoldersStore::shared().record(*folder);
        if (Application *application = Application::instance())
            application->openWindow(*folder, std::nullopt);
    });
}

void WindowCommands::confirmRevert()
{
    workspace::confirmRevert(*m_workspace, m_workspace->selectedFile(), m_window);
}

} // namespace velorin::app
