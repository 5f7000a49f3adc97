/*
 * Triggers the File menu commands of real main windows and checks what follows in the action
 * states, the files on disk, the alerts shown, the list of windows and the store of recent
 * folders. A test opens its windows with windowOn, usually on folders below path(), edits
 * stylesheets in memory through editFirstValue and then triggers an action taken from
 * window->commands(). Answers to alerts and folder choosers are scripted before the trigger,
 * because the command asks for them while it runs. Results that may arrive a little later are
 * polled with QTRY macros, while plain QVERIFY and QCOMPARE demand them at once.
 */
#include "WindowCommandsFixture.h"

// Qt Test runs each private slot as a test, and a slot ending in _data first fills the rows for
// its namesake. Quitting is observed through m_quitRequests, so a test can tell a closed window
// from an application asked to quit.
class tst_FileCommands : public WindowCommandsFixture
{
    Q_OBJECT

private Q_SLOTS:
    void enabledStates_data();
    void enabledStates();
    void saveWritesTheSelectedFileOnly();
    void failedSavesAreReported_data();
    void failedSavesAreReported();
    void keptOtherVersionIsNoFailure();
    void openFolder_data();
    void openFolder();
    void revert_data();
    void revert();
    void closeWindowAndQuit();
    void closeProjectRightAfter_data();
    void closeProjectRightAfter();
    void openRecentLabels();
    void openRecent_data();
    void openRecent();
    void clearMenu();
};

// Save and Revert depend on the selected file alone, Save All on unsaved edits in whichever file
// has them. New File and Close Project need only a folder, even one without stylesheets.
void tst_FileCommands::enabledStates_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("edited"); // a file to edit, or none
    QTest::addColumn<bool>("newFile");
    QTest::addColumn<bool>("closeProject");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("saveAll");
    QTest::addColumn<bool>("revert");

    QTest::newRow("no folder") << QString() << QString() << false << false << false << false << false;
    QTest::newRow("folder without stylesheets") << u"bare"_qs << QString() << true << true << false << false << false;
    QTest::newRow("selected file clean") << u"site"_qs << QString() << true << true << false << false << false;
    QTest::newRow("selected file edited") << u"site"_qs << u"a.css"_qs << true << true << true << true << true;
    // Here a.css is selected and b.css is edited, so Save and Revert stay off while Save All is
    // on.
    QTest::newRow("selected file clean while another is edited")
        << u"site"_qs << u"b.css"_qs << true << true << false << true << false;
}

void tst_FileCommands::enabledStates()
{
    QFETCH(QString, folder);
    QFETCH(QString, edited);

    MainWindow *window = windowOn(folder);
    QVERIFY(window);
    // The rows rely on a.css being the selected file of "site": editing b.css proves nothing about
    // Save unless another file is selected. A folder without stylesheets selects nothing, which
    // gives an empty path.
    if (!folder.isEmpty())
        QCOMPARE(test::selectedPath(*window->workspace(), path(folder)), folder == u"site" ? u"a.css"_qs : QString());
    if (!edited.isEmpty()) {
        const model::CSSFilePtr file = fileAt(*window->workspace(), path(folder), edited);
        QVERIFY(file);
        editFirstValue(*file, QStringLiteral("blue"));
        QTRY_VERIFY(file->hasUnsavedChanges());
    }

    const WindowCommands *commands = window->commands();
    // These four hold in every row, with or without a folder, and so have no column.
    QVERIFY(commands->newWindowAction()->isEnabled());
    QVERIFY(commands->openFolderAction()->isEnabled());
    QVERIFY(commands->closeWindowAction()->isEnabled());
    QVERIFY(commands->quitAction()->isEnabled());
    // QTEST compares with the column of that name in the current row.
    QTEST(commands->newFileAction()->isEnabled(), "newFile");
    QTEST(commands->closeProjectAction()->isEnabled(), "closeProject");
    QTEST(commands->saveAction()->isEnabled(), "save");
    QTEST(commands->saveAllAction()->isEnabled(), "saveAll");
    QTEST(commands->revertAction()->isEnabled(), "revert");
}

// Both files are edited, so a Save that wrote too much would show in b.css, and Save All then has
// exactly that file left to write.
void tst_FileCommands::saveWritesTheSelectedFileOnly()
{
    MainWindow *window = windowOn(QStringLiteral("site"));
    const model::CSSFilePtr a = fileAt(*window->workspace(), path(u"site"_qs), u"a.css"_qs);
    const model::CSSFilePtr b = fileAt(*window->workspace(), path(u"site"_qs), u"b.css"_qs);
    QVERIFY(a && b);
    editFirstValue(*a, QStringLiteral("blue"));
    editFirstValue(*b, QStringLiteral("green"));
    QTRY_VERIFY(window->commands()->saveAction()->isEnabled());

    window->commands()->saveAction()->trigger();
    // Read without waiting: the file has to be written by the time trigger() returns.
    QVERIFY(test::readFile(path(u"site/a.css"_qs)).contains("blue"));
    QVERIFY(!test::readFile(path(u"site/b.css"_qs)).contains("green"));
    // The cleared dirty flag reaches the menu.
    QTRY_VERIFY(!window->commands()->saveAction()->isEnabled());
    // b.css is still unsaved, which keeps Save All on after Save has gone off.
    QVERIFY(window->commands()->saveAllAction()->isEnabled());

    window->commands()->saveAllAction()->trigger();
    QVERIFY(test::readFile(path(u"site/b.css"_qs)).contains("green"));
    QTRY_VERIFY(!window->commands()->saveAllAction()->isEnabled());
}

// Commands that close or quit first ask about the unsaved changes and, when saving fails, add a
// line saying what stays open. Save and Save All do neither, so their consequence is empty.
void tst_FileCommands::failedSavesAreReported_data()
{
    QTest::addColumn<QString>("command");     // the action's object name
    QTest::addColumn<bool>("prompts");        // the unsaved-changes question comes first
    QTest::addColumn<QString>("consequence"); // the report's last line

    QTest::newRow("Save") << u"saveAction"_qs << false << QString();
    QTest::newRow("Save All") << u"saveAllAction"_qs << false << QString();
    QTest::newRow("Close Window, Save") << u"closeWindowAction"_qs << true
                                        << u"The window stays open so that your changes are not lost."_qs;
    QTest::newRow("Close Project, Save") << u"closeProjectAction"_qs << true
                                         << u"The project stays open so that your changes are not lost."_qs;
    QTest::newRow("Quit, Save") << u"quitAction"_qs << true
                                << u"Velorin stays open so that your changes are not lost."_qs;
}

// Fills a small disk so that writing a.css fails with a real "no space" error, then checks the
// report and that the failed command closed or discarded nothing.
void tst_FileCommands::failedSavesAreReported()
{
    QFETCH(QString, command);
    QFETCH(bool, prompts);
    QFETCH(QString, consequence);
    // 256 * 1024 is 262144 bytes, small enough to fill quickly. Where no such disk can be mounted,
    // the test is skipped rather than failed.
    test::ScratchMount disk(256 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    const QString root = disk.filePath(u"site"_qs);
    QVERIFY(test::makeEntries(root, {u"a.css"_qs, u"b.css"_qs}));
    // Another window, so that closing this one is not quitting.
    windowOn(QString());
    // The folder lies on the mounted disk and not below path(), so the window is opened by URL.
    // The scan has to finish before fileAt can look up a.css.
    MainWindow *window = m_application->openWindow(QUrl::fromLocalFile(root), std::nullopt);
    QVERIFY(test::waitForScans(*window->workspace()));
    const model::CSSFilePtr a = fileAt(*window->workspace(), root, u"a.css"_qs);
    QVERIFY(a);
    // Save works on the selected file, so the one to be edited is selected explicitly.
    window->workspace()->setSelectedFile(a);
    editFirstValue(*a, QStringLiteral("blue"));
    QTRY_VERIFY(a->hasUnsavedChanges());
    // Filled only after the files exist and the folder has been scanned, so that the lack of space
    // hits the save and not the preparation.
    QVERIFY(disk.fill());
    test::ScriptedAlerts alerts;
    // Answers are used in order. With a prompt, "Save" answers the question and "OK" the report;
    // without one, the first "OK" answers the report and the second is left over.
    alerts.alertAnswers = {prompts ? std::optional<QString>(u"Save"_qs) : std::optional<QString>(u"OK"_qs),
                           std::optional<QString>(u"OK"_qs)};

    // The row's command must match the action's object name exactly, since findChild returns null
    // for an unknown name.
    window->findChild<QAction *>(command)->trigger();

    QCOMPARE(alerts.alertRequests.size(), prompts ? 2 : 1);
    const platform::AlertRequest &report = alerts.alertRequests.last();
    QCOMPARE(report.message, u"\"a.css\" could not be saved."_qs);
    // The empty string puts a blank line between the error and the consequence, as in "a.css:
    // error", nothing, "The window stays open...". Without a consequence the report is the first
    // line alone.
    QStringList lines{u"a.css: "_qs + QString::fromLocal8Bit(std::strerror(ENOSPC))};
    if (!consequence.isEmpty())
        lines << QString() << consequence;
    QCOMPARE(report.informativeText, lines.join(u'\n'));
    // Nothing was lost: the window, its folder and the edits are there.
    QVERIFY(window->isVisible());
    QVERIFY(window->workspace()->folderUrl());
    QCOMPARE(m_quitRequests, 0);
    // The old content must still be there in full: a failed save may not leave the file empty or
    // cut short.
    QCOMPARE(test::readFile(QDir(root).filePath(u"a.css"_qs)), QByteArray("a{color:red}"));
    // Gives work that was put off to the event loop a chance to run, so a late close or a late
    // reset of the unsaved flag would be caught below.
    QVERIFY(test::letOneTurnPass());
    QVERIFY(a->hasUnsavedChanges());
    QVERIFY(window->isWindowModified());
}

// The file changes on disk while it has unsaved edits. Cancelling the question keeps the disk
// version and the edits, and must not be reported as a failed save.
void tst_FileCommands::keptOtherVersionIsNoFailure()
{
    MainWindow *window = windowOn(QStringLiteral("site"));
    const model::CSSFilePtr a = window->workspace()->selectedFile();
    QCOMPARE(a->name(), u"a.css"_qs);
    editFirstValue(*a, QStringLiteral("blue"));
    QTRY_VERIFY(window->commands()->saveAction()->isEnabled());
    QVERIFY(test::writeFile(path(u"site/a.css"_qs), "x{margin:0}"));
    test::ScriptedAlerts alerts;
    // One answer for each of the two commands, since Save All asks again about the edits that Save
    // left unsaved.
    alerts.alertAnswers = {u"Cancel"_qs, u"Cancel"_qs};

    // The user's answer is the end of it: no report follows.
    window->commands()->saveAction()->trigger();
    QCOMPARE(alerts.alertRequests.size(), 1);
    QCOMPARE(alerts.alertRequests.first().message, u"\u201ca.css\u201d was changed by another application."_qs);
    window->commands()->saveAllAction()->trigger();
    QCOMPARE(alerts.alertRequests.size(), 2);
    QCOMPARE(test::readFile(path(u"site/a.css"_qs)), QByteArray("x{margin:0}"));
    QVERIFY(a->hasUnsavedChanges());
}

void tst_FileCommands::openFolder_data()
{
    QTest::addColumn<QString>("windowFolder");
    QTest::addColumn<QString>("chosen");              // empty: the chooser is cancelled
    QTest::addColumn<QStringList>("expectedFolders"); // of every window, in order

    QTest::newRow("empty window takes the folder") << QString() << u"site"_qs << QStringList{u"site"_qs};
    QTest::newRow("window with a folder opens another")
        << u"other"_qs << u"site"_qs << QStringList{u"other"_qs, u"site"_qs};
    // Choosing a folder that is already shown is not folded into the existing window: "site" then
    // appears twice.
    QTest::newRow("the folder the window shows opens again")
        << u"site"_qs << u"site"_qs << QStringList{u"site"_qs, u"site"_qs};
    QTest::newRow("cancelled") << u"other"_qs << QString() << QStringList{u"other"_qs};
}

void tst_FileCommands::openFolder()
{
    QFETCH(QString, windowFolder);
    QFETCH(QString, chosen);
    QFETCH(QStringList, expectedFolders);

    test::ScriptedAlerts alerts;
    // An empty optional stands for a cancelled chooser, as opposed to an empty URL.
    alerts.folderAnswers = {chosen.isEmpty() ? std::optional<QUrl>() : QUrl::fromLocalFile(path(chosen))};
    MainWindow *window = windowOn(windowFolder);
    window->commands()->openFolderAction()->trigger();
    QTRY_COMPARE(alerts.folderRequests.size(), 1);
    QCOMPARE(alerts.folderRequests.first().prompt, u"Open Folder"_qs);
    QCOMPARE(alerts.folderRequests.first().message, u"Choose a folder containing CSS files"_qs);

    QTRY_COMPARE(m_application->windows().size(), expectedFolders.size());
    QStringList folders;
    for (const MainWindow *each : m_application->windows()) {
        const std::optional<QUrl> &url = each->workspace()->folderUrl();
        // Folders are compared by their path relative to the test folder, so they match the names
        // in the rows. A window without a folder counts as an empty string.
        folders.append(url ? QDir(m_dir->path()).relativeFilePath(url->toLocalFile()) : QString());
    }
    QCOMPARE(folders, expectedFolders);
    if (!chosen.isEmpty())
        QVERIFY(workspace::RecentFoldersStore::shared().folders().contains(QUrl::fromLocalFile(path(chosen))));
}

// The saved value of a.css is "red" and its edit is "blue", so aValue tells whether the revert
// took place. b.css keeps its edit, "green", in every row.
void tst_FileCommands::revert_data()
{
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("selectOtherWhileAsking");
    QTest::addColumn<QString>("aValue");
    QTest::addColumn<QString>("bValue");

    QTest::newRow("Revert") << std::optional<QString>(u"Revert"_qs) << false << u"red"_qs << u"green"_qs;
    QTest::newRow("Cancel") << std::optional<QString>(u"Cancel"_qs) << false << u"blue"_qs << u"green"_qs;
    QTest::newRow("dismissed") << std::optional<QString>() << false << u"blue"_qs << u"green"_qs;
    QTest::newRow("selection moved while asking")
        << std::optional<QString>(u"Revert"_qs) << true << u"red"_qs << u"green"_qs;
}

void tst_FileCommands::revert()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, selectOtherWhileAsking);

    InterruptedAlerts alerts;
    alerts.alertAnswers = {answer};
    MainWindow *window = windowOn(QStringLiteral("site"));
    const workspace::WorkspacePtr workspace = window->workspace();
    const model::CSSFilePtr a = fileAt(*workspace, path(u"site"_qs), u"a.css"_qs);
    const model::CSSFilePtr b = fileAt(*workspace, path(u"site"_qs), u"b.css"_qs);
    QVERIFY(a && b);
    editFirstValue(*a, QStringLiteral("blue"));
    editFirstValue(*b, QStringLiteral("green"));
    QTRY_VERIFY(window->commands()->revertAction()->isEnabled());
    if (selectOtherWhileAsking)
        alerts.whileAsking = [workspace, b] { workspace->setSelectedFile(b); };

    window->commands()->revertAction()->trigger();

    QCOMPARE(alerts.alertRequests.size(), 1);
    const platform::AlertRequest &request = alerts.alertRequests.first();
    QCOMPARE(request.style, platform::AlertRequest::Style::Warning);
    QCOMPARE(request.message, u"Revert \"a.css\" to saved version?"_qs);
    QCOMPARE(request.informativeText, u"Your unsaved changes will be lost."_qs);
    QCOMPARE(test::ScriptedAlerts::buttonTitles(request), (QStringList{u"Revert"_qs, u"Cancel"_qs}));
    QCOMPARE(request.buttons.at(0).role, platform::AlertButton::Role::Default);
    QCOMPARE(request.buttons.at(1).role, platform::AlertButton::Role::Cancel);
    QCOMPARE(request.window.data(), window);

    QFETCH(QString, aValue);
    QFETCH(QString, bValue);
    QTRY_COMPARE(firstValue(a), aValue);
    // The expected flag follows from the value: "red" is what the disk holds, so the file is
    // unchanged, while "blue" means the edit is still unsaved.
    QTRY_COMPARE(a->hasUnsavedChanges(), aValue != u"red");
    QCOMPARE(firstValue(b), bValue);
    QVERIFY(b->hasUnsavedChanges());
}

void tst_FileCommands::closeWindowAndQuit()
{
    MainWindow *first = windowOn(QStringLiteral("site"));
    // The QPointer turns null when the window is destroyed, so the wait below covers its deletion
    // and not just its hiding. The first window stays open, which keeps this close from being a
    // quit.
    const QPointer<MainWindow> second = windowOn(QStringLiteral("other"));
    second->commands()->closeWindowAction()->trigger();
    QTRY_VERIFY(!second);
    QCOMPARE(m_application->windows(), QList<MainWindow *>{first});
    QCOMPARE(m_quitRequests, 0);

    first->commands()->quitAction()->trigger();
    QCOMPARE(m_quitRequests, 1);
}

void tst_FileCommands::closeProjectRightAfter_data()
{
    // The shared rows supply the two columns fetched below: the actions to perform, and whether
    // closing must then ask.
    test::addRightAfterRows();
}

// Closes the project straight after the actions, with no wait in between, so the decision to ask
// has to rest on the file's state at that moment.
void tst_FileCommands::closeProjectRightAfter()
{
    QFETCH(QStringList, actions);
    QFETCH(bool, asked);
    test::ScriptedAlerts alerts;
    MainWindow *window = windowOn(u"site"_qs);
    const workspace::WorkspacePtr workspace = window->workspace();
    const model::CSSFilePtr file = fileAt(*workspace, path(u"site"_qs), u"b.css"_qs);
    test::doActions(*file, actions);

    // Used only if the question comes. Cancel then keeps the folder open, which is why the
    // folder's presence must equal asked.
    alerts.alertAnswers = {u"Cancel"_qs};
    workspace->closeProject();

    QCOMPARE(alerts.alertRequests.size(), asked ? 1 : 0);
    QCOMPARE(workspace->folderUrl().has_value(), asked);
    if (asked) {
        QCOMPARE(alerts.alertRequests.first().message, u"Save changes to \"b.css\" before closing?"_qs);
        QVERIFY(file->hasUnsavedChanges());
        QVERIFY(workspace->files().contains(file));
    }
}

void tst_FileCommands::openRecentLabels()
{
    // The folder has to exist, because the store leaves missing folders out of its list. Its name
    // contains an ampersand to test the escaping.
    QVERIFY(QDir().mkpath(path(u"web/R&D"_qs)));
    MainWindow *window = windowOn(QString());
    const QMenu *menu = window->commands()->openRecentMenu();
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), u"No Recent Folders"_qs);
    QVERIFY(!menu->actions().first()->isEnabled());

    workspace::RecentFoldersStore::shared().record(QUrl::fromLocalFile(path(u"site"_qs)));
    workspace::RecentFoldersStore::shared().record(QUrl::fromLocalFile(path(u"web/R&D"_qs)));

    QStringList titles;
    for (const QAction *action : menu->actions())
        titles.append(action->isSeparator() ? u"-"_qs : action->text());
    // A label is the folder's name, a dash and the name of its parent folder.
    const QString site = QStringLiteral("site \u2014 ") + QFileInfo(m_dir->path()).fileName();
    // The folder recorded last comes first. In menu text a single ampersand marks a shortcut key,
    // as in "&Clear Menu", so the one in "R&D" has to be doubled to be shown.
    QCOMPARE(titles, (QStringList{u"R&&D \u2014 web"_qs, site, u"-"_qs, u"&Clear Menu"_qs}));
}

void tst_FileCommands::openRecent_data()
{
    QTest::addColumn<QStringList>("windows"); // folders of the open windows; "" has none
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("expectedWindows");
    QTest::addColumn<QStringList>("expectedRecent"); // newest first

    // The list starts as other, site. Picking a folder that a window already shows opens nothing
    // and leaves that order alone, while the next two rows move site to the front.
    QTest::newRow("shown folder keeps its place")
        << QStringList{u"site"_qs} << u"site"_qs << QStringList{u"site"_qs} << QStringList{u"other"_qs, u"site"_qs};
    QTest::newRow("empty window takes it")
        << QStringList{u"other"_qs, QString()} << u"site"_qs << QStringList{u"other"_qs, u"site"_qs}
        << QStringList{u"site"_qs, u"other"_qs};
    QTest::newRow("new window when every window has a folder")
        << QStringList{u"other"_qs} << u"site"_qs << QStringList{u"other"_qs, u"site"_qs}
        << QStringList{u"site"_qs, u"other"_qs};
    QTest::newRow("missing folder leaves only its own entry")
        << QStringList{QString()} << u"gone"_qs << QStringList{QString()} << QStringList{u"other"_qs, u"site"_qs};
    QTest::newRow("a file where the folder was") << QStringList{QString()} << u"bare/notes.txt"_qs
                                                 << QStringList{QString()} << QStringList{u"other"_qs, u"site"_qs};
}

// Opens the row's windows, sets up a known list of recent folders, picks one from the first
// window's menu and compares the windows and the list afterwards.
void tst_FileCommands::openRecent()
{
    QFETCH(QStringList, windows);
    QFETCH(QString, chosen);

    MainWindow *first = nullptr;
    for (const QString &folder : std::as_const(windows)) {
        MainWindow *window = windowOn(folder);
        if (!first)
            first = window;
    }
    workspace::RecentFoldersStore &store = workspace::RecentFoldersStore::shared();
    QVERIFY(QDir().mkpath(path(u"gone"_qs)));
    // The store lists only folders that exist when it reads its list, so the
    // missing one is recorded first and removed afterwards.
    const QList<QUrl> recorded = {QUrl::fromLocalFile(path(chosen)), QUrl::fromLocalFile(path(u"site"_qs)),
                                  QUrl::fromLocalFile(path(u"other"_qs))};
    for (const QUrl &url : recorded)
        store.record(url);
    QVERIFY(QDir(path(u"gone"_qs)).removeRecursively());
    QString chosenLabel = workspace::RecentFoldersStore::displayLabel(QUrl::fromLocalFile(path(chosen)));
    // Menu texts have their ampersands doubled, so the label needs the same before the two are
    // compared.
    chosenLabel.replace(u'&', u"&&"_qs);

    QAction *item = nullptr;
    for (QAction *action : first->commands()->openRecentMenu()->actions()) {
        if (action->text() == chosenLabel)
            item = action;
    }
    // The entry of the removed folder must still be in the menu, since picking it is what the
    // "gone" row tests.
    QVERIFY(item);
    item->trigger();

    QFETCH(QStringList, expectedWindows);
    QTRY_COMPARE(m_application->windows().size(), expectedWindows.size());
    QStringList folders;
    for (const MainWindow *each : m_application->windows()) {
        const std::optional<QUrl> &url = each->workspace()->folderUrl();
        folders.append(url ? QDir(m_dir->path()).relativeFilePath(url->toLocalFile()) : QString());
    }
    QCOMPARE(folders, expectedWindows);

    QFETCH(QStringList, expectedRecent);
    QStringList recent;
    for (const QUrl &url : store.folders())
        recent.append(QDir(m_dir->path()).relativeFilePath(url.toLocalFile()));
    QCOMPARE(recent, expectedRecent);
}

void tst_FileCommands::clearMenu()
{
    MainWindow *window = windowOn(QStringLiteral("site"));
    // Opening "site" has already put it in the store, so there is something to clear.
    QVERIFY(!workspace::RecentFoldersStore::shared().folders().isEmpty());
    const QMenu *menu = window->commands()->openRecentMenu();
    auto *clear = menu->findChild<QAction *>(QStringLiteral("clearRecentAction"));
    QVERIFY(clear);
    clear->trigger();

    QVERIFY(workspace::RecentFoldersStore::shared().folders().isEmpty());
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), u"No Recent Folders"_qs);
    // Clearing stores an empty list and does not remove the key: a missing value would be an empty
    // optional, which differs from an optional holding an empty list.
    QCOMPARE(platform::UserDefaults::standard().stringList(u"recentFolderPaths"),
             std::optional<QStringList>(QStringList()));
}

QTEST_MAIN(tst_FileCommands)
#include "tst_filecommands.moc"
