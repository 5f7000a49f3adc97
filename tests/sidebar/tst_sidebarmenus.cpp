/*
 * Drives the sidebar's context menus, bottom bar and drops on real files in a temporary folder. A
 * test triggers an action on a shown sidebar and reads the outcome from the model, the workspace,
 * the tree's selection or the recorded alerts. ScriptedAlerts stands in for the user: its answers
 * are set before the action, and it keeps the requests it was sent. Some outcomes arrive only
 * after the event loop has turned, which is why checks wait with the QTRY macros or
 * letOneTurnPass().
 */
#include "SidebarViewFixture.h"

class tst_SidebarMenus : public SidebarViewFixture
{
    Q_OBJECT

private Q_SLOTS:
    void fileContextMenu();
    void unreadableRowIsNeverOpened();
    void folderContextMenu();
    void revertFromTheRow_data();
    void revertFromTheRow();
    void revertWithoutAWindowAsksNothing();
    void markColors_data();
    void markColors();
    void deleteAndDuplicateFromTheRow();
    void newFileAndFolderHere();
    void dropMovesADirtySelectedFileWithItsEdits();
    void bottomBar();
    void openFolderInNewWindow_data();
    void openFolderInNewWindow();
};

void tst_SidebarMenus::fileContextMenu()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}}));
    const QModelIndex row = sidebar.row(QStringLiteral("a.css"));
    const QStringList titles{
        QStringLiteral("Duplicate"), QStringLiteral("Rename…"),          QStringLiteral("Show in File Manager"),
        QStringLiteral("-"),         QStringLiteral("Revert to Saved…"), QStringLiteral("-"),
        QStringLiteral("Delete…")};
    QCOMPARE(sidebar.menuTitles(row), titles);
    // The ellipsis is the one character.
    QVERIFY(titles.at(1).endsWith(QChar(0x2026)));

    // "Revert to Saved…" only while there is something to revert.
    QVERIFY(!sidebar.trigger(row, QStringLiteral("Revert to Saved…")));
    // The item is in the menu, as the titles show, but trigger() refused it because it is disabled
    // while the file has no edits.
    editFirstValue(*sidebar.folder.file(QStringLiteral("a.css")), QStringLiteral("blue"));
    QTRY_VERIFY(sidebar.folder.file(QStringLiteral("a.css"))->hasUnsavedChanges());
    std::unique_ptr<QMenu> menu(sidebar.view->controller()->contextMenu(row, nullptr));
    // Separators count as actions: Duplicate is 0, Rename 1, Show in File Manager 2, the separator
    // 3 and Revert to Saved 4.
    QVERIFY(menu->actions().at(4)->isEnabled());
}

void tst_SidebarMenus::unreadableRowIsNeverOpened()
{
    // The byte E9 opens a longer UTF-8 sequence, but a quote follows it, so the file is not valid
    // UTF-8 and gets an unreadable row.
    const QByteArray latin1 = "a{content:\"caf\xe9\"}";
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles},
                          {QStringLiteral("b-latin.css"), latin1},
                          {QStringLiteral("c.css"), styles}}));
    QVERIFY(sidebar.activate());
    auto &workspace = *sidebar.folder.workspace;
    const CSSFilePtr a = sidebar.folder.file(QStringLiteral("a.css"));
    // The selection to hold on to: the clicks below must leave a.css selected.
    QCOMPARE(workspace.selectedFile(), a);
    const QModelIndex latin = sidebar.row(QStringLiteral("b-latin.css"));
    QVERIFY(latin.isValid());
    QCOMPARE(latin.data(Qt::ToolTipRole).toString(), QStringLiteral("Not UTF-8 text"));
    // Two lines, as a file row: the name, and why it cannot be opened.
    QCOMPARE(sidebar.tree()->visualRect(latin).height(),
             sidebar.tree()->visualRect(sidebar.row(QStringLiteral("a.css"))).height());

    // Clicks, a click on the name of the row clicked before, and a
    // double-click neither select nor rename it.
    sidebar.click(latin);
    sidebar.click(latin);
    QTest::mouseClick(sidebar.tree()->viewport(), Qt::LeftButton, {}, sidebar.glyphPoint(latin));
    QTest::mouseDClick(sidebar.tree()->viewport(), Qt::LeftButton, {}, sidebar.namePoint(latin));
    QCOMPARE(workspace.selectedFile(), a);
    QVERIFY(sidebar.tree()->selectionModel()->isSelected(sidebar.row(QStringLiteral("a.css"))));
    QVERIFY(!sidebar.tree()->selectionModel()->isSelected(latin));
    QVERIFY(!sidebar.renameField(latin));
    // Asks the controller directly, past mouse and menu, to show that it refuses the rename
    // itself.
    sidebar.view->controller()->beginRename(latin);
    QVERIFY(!sidebar.renameField(latin));
    QCOMPARE(sidebar.menuTitles(latin), QStringList{QStringLiteral("Show in File Manager")});

    // The arrow keys step over it.
    sidebar.tree()->setFocus(Qt::OtherFocusReason);
    // Starts on the row above the unreadable one, so that Down has to pass over it to c.css and Up
    // has to pass over it again on the way back.
    sidebar.tree()->setCurrentIndex(sidebar.row(QStringLiteral("a.css")));
    QTest::keyClick(sidebar.tree(), Qt::Key_Down);
    QCOMPARE(workspace.selectedFile(), sidebar.folder.file(QStringLiteral("c.css")));
    QTest::keyClick(sidebar.tree(), Qt::Key_Up);
    QCOMPARE(workspace.selectedFile(), a);

    // The file on disk still holds its original bytes after all of this.
    QCOMPARE(velorin::test::readFile(sidebar.folder.path(QStringLiteral("b-latin.css"))), latin1);
}

void tst_SidebarMenus::folderContextMenu()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("sub/a.css"), styles}}));
    QCOMPARE(sidebar.menuTitles(sidebar.row(QStringLiteral("sub"))),
             (QStringList{QStringLiteral("New CSS File Here"), QStringLiteral("New Folder Here"), QStringLiteral("-"),
                          QStringLiteral("Rename…"), QStringLiteral("Show in File Manager"), QStringLiteral("-"),
                          QStringLiteral("Delete…")}));
    // Nothing here depends on the folder's state. Separators are enabled actions too, so the loop
    // needs no exception for them.
    std::unique_ptr<QMenu> menu(sidebar.view->controller()->contextMenu(sidebar.row(QStringLiteral("sub")), nullptr));
    for (QAction *action : menu->actions())
        QVERIFY(action->isEnabled());
}

// Which file is edited and reverted. The selected file is a.css in both cases.
enum class RevertTarget { SelectedFile, OtherFile };

void tst_SidebarMenus::revertFromTheRow_data()
{
    QTest::addColumn<RevertTarget>("target");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("reverted");

    QTest::newRow("selected file, Revert") << RevertTarget::SelectedFile << QStringLiteral("Revert") << true;
    QTest::newRow("selected file, Cancel") << RevertTarget::SelectedFile << QStringLiteral("Cancel") << false;
    QTest::newRow("other file, Revert") << RevertTarget::OtherFile << QStringLiteral("Revert") << true;
    // An empty answer stands for a dialog closed without a button, which must leave the file as
    // Cancel does.
    QTest::newRow("other file, dismissed") << RevertTarget::OtherFile << QString() << false;
}

void tst_SidebarMenus::revertFromTheRow()
{
    QFETCH(RevertTarget, target);
    QFETCH(QString, answer);
    QFETCH(bool, reverted);
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("b.css"), styles}}));
    // The question needs a window to belong to; without one none is asked, as the next test shows.
    sidebar.view->activateWindow();
    auto &workspace = *sidebar.folder.workspace;
    const CSSFilePtr a = sidebar.folder.file(QStringLiteral("a.css"));
    const CSSFilePtr b = sidebar.folder.file(QStringLiteral("b.css"));
    const CSSFilePtr file = target == RevertTarget::SelectedFile ? a : b;
    editFirstValue(*file, QStringLiteral("blue"));
    QTRY_VERIFY(file->hasUnsavedChanges());
    // A ruleset of a.css is selected even when b.css is reverted, so that the end of the test can
    // tell whose revert clears it.
    workspace.setSelectedRuleset(a->rulesets().first());
    ScriptedAlerts alerts;
    // An empty text in the table becomes an empty optional, a dismissal, and not a button with an
    // empty title.
    alerts.alertAnswers = {answer.isEmpty() ? std::optional<QString>() : std::optional<QString>(answer)};

    QVERIFY(sidebar.trigger(sidebar.model()->indexOfFile(file.get()), QStringLiteral("Revert to Saved…")));

    QCOMPARE(alerts.alertRequests.size(), 1);
    const velorin::platform::AlertRequest &request = alerts.alertRequests.first();
    QCOMPARE(request.message, QStringLiteral("Revert \"%1\" to saved version?").arg(file->name()));
    QCOMPARE(request.informativeText, QStringLiteral("Your unsaved changes will be lost."));
    QCOMPARE(ScriptedAlerts::buttonTitles(request), (QStringList{QStringLiteral("Revert"), QStringLiteral("Cancel")}));
    QCOMPARE(request.style, velorin::platform::AlertRequest::Style::Warning);
    QCOMPARE(request.buttons.at(0).role, velorin::platform::AlertButton::Role::Default);
    QCOMPARE(request.buttons.at(1).role, velorin::platform::AlertButton::Role::Cancel);
    QVERIFY(request.window);
    // The request was there as soon as trigger() returned, but its answer may act later. Without
    // this turn the rows that expect no revert would pass at once, before a mistaken one could
    // show.
    QVERIFY(letOneTurnPass());
    QTRY_COMPARE(file->hasUnsavedChanges(), !reverted);
    // 1px is the first value in the saved text, and blue is the edit made above.
    QCOMPARE(file->rulesets().first()->properties().first().value,
             reverted ? QStringLiteral("1px") : QStringLiteral("blue"));
    QCOMPARE(workspace.selectedFile(), a);
    // Reverting the selected file drops the ruleset selection; reverting
    // another file leaves it.
    const bool rulesetKept = !(reverted && target == RevertTarget::SelectedFile);
    // Only the row "selected file, Revert" gives false here; the other three keep the ruleset
    // selected.
    QCOMPARE(bool(workspace.selectedRuleset()), rulesetKept);
}

void tst_SidebarMenus::revertWithoutAWindowAsksNothing()
{
    OpenedFolder folder;
    QVERIFY(folder.open({{QStringLiteral("a.css"), styles}}));
    // An active window might be used for the question, so the test makes sure first that there is
    // none.
    QVERIFY(!QApplication::activeWindow());
    SidebarView view(folder.workspace.get()); // never shown
    const CSSFilePtr file = folder.file(QStringLiteral("a.css"));
    editFirstValue(*file, QStringLiteral("blue"));
    QTRY_VERIFY(file->hasUnsavedChanges());
    ScriptedAlerts alerts;
    // The answer is Revert so that a question asked by mistake would also undo the edit and fail
    // the last check.
    alerts.alertAnswers = {QStringLiteral("Revert")};

    view.controller()->confirmRevert(file);
    QVERIFY(letOneTurnPass());

    QVERIFY(alerts.alertRequests.isEmpty());
    QVERIFY(file->hasUnsavedChanges());
}

void tst_SidebarMenus::markColors_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QPalette::ColorRole>("glyph"); // NoRole: the faded text colour
    QTest::addColumn<QPalette::ColorRole>("dot");

    // The dot's colour is given for saved files as well. Both marks turn to HighlightedText only
    // when the row is unsaved, selected and in a focused list; otherwise a selected row has its
    // glyph in the text colour.
    QTest::newRow("saved, not selected") << false << false << false << QPalette::NoRole << QPalette::Highlight;
    QTest::newRow("saved, selected") << true << false << false << QPalette::Text << QPalette::Highlight;
    QTest::newRow("unsaved, not selected") << false << true << true << QPalette::Highlight << QPalette::Highlight;
    QTest::newRow("unsaved, selected, list focused")
        << true << true << true << QPalette::HighlightedText << QPalette::HighlightedText;
    QTest::newRow("unsaved, selected, focus elsewhere")
        << true << true << false << QPalette::Text << QPalette::Highlight;
}

void tst_SidebarMenus::markColors()
{
    QFETCH(bool, selected);
    QFETCH(bool, unsaved);
    QFETCH(bool, focused);
    QFETCH(QPalette::ColorRole, glyph);
    QFETCH(QPalette::ColorRole, dot);
    // Three different colours, so that a wrong palette role cannot match by chance.
    QPalette palette;
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Highlight, Qt::blue);

    const SidebarDelegate::MarkColors colors = SidebarDelegate::markColors(palette, selected, unsaved, focused);
    // Fading changes only the alpha: the red, green and blue must still be those of the text
    // colour, with the alpha below 1.
    if (glyph == QPalette::NoRole) {
        QCOMPARE(colors.glyph.rgb(), QColor(Qt::black).rgb());
        QVERIFY(colors.glyph.alphaF() < 1);
    } else {
        QCOMPARE(colors.glyph, palette.color(glyph));
    }
    QCOMPARE(colors.dot, palette.color(dot));
}

void tst_SidebarMenus::deleteAndDuplicateFromTheRow()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("b.css"), styles}}));
    auto &workspace = *sidebar.folder.workspace;
    ScriptedAlerts alerts;

    QVERIFY(sidebar.trigger(sidebar.row(QStringLiteral("b.css")), QStringLiteral("Duplicate")));
    QTRY_VERIFY(sidebar.row(QStringLiteral("b copy.css")).isValid());
    QCOMPARE(workspace.selectedFile()->name(), QStringLiteral("b copy.css"));
    // The tree's own selection may follow the workspace's a little later, so it is waited for.
    QTRY_COMPARE(sidebar.tree()->selectionModel()->selectedRows(),
                 QModelIndexList{sidebar.row(QStringLiteral("b copy.css"))});

    // Answers are used in order: the first Delete is cancelled, the second goes through.
    alerts.alertAnswers = {QStringLiteral("Cancel"), QStringLiteral("Delete")};
    QVERIFY(sidebar.trigger(sidebar.row(QStringLiteral("b copy.css")), QStringLiteral("Delete…")));
    // Gives a deletion made in spite of Cancel the time to show before the row is looked up.
    QVERIFY(letOneTurnPass());
    QVERIFY(sidebar.row(QStringLiteral("b copy.css")).isValid());
    QVERIFY(sidebar.trigger(sidebar.row(QStringLiteral("b copy.css")), QStringLiteral("Delete…")));
    QTRY_VERIFY(!sidebar.row(QStringLiteral("b copy.css")).isValid());
    // One request for each Delete, so duplicating asked nothing.
    QCOMPARE(alerts.alertRequests.size(), 2);
    // The selection goes to a.css, not to b.css, from which the deleted file was copied.
    QCOMPARE(workspace.selectedFile()->name(), QStringLiteral("a.css"));
    QTRY_COMPARE(sidebar.tree()->selectionModel()->selectedRows(),
                 QModelIndexList{sidebar.row(QStringLiteral("a.css"))});
}

void tst_SidebarMenus::newFileAndFolderHere()
{
    ShownSidebar sidebar;
    // The entries ending in a slash make empty folders.
    QVERIFY(
        sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("sub/"), {}}, {QStringLiteral("shut/"), {}}}));
    auto &workspace = *sidebar.folder.workspace;
    const QModelIndex sub = sidebar.row(QStringLiteral("sub"));

    QVERIFY(sidebar.trigger(sub, QStringLiteral("New CSS File Here")));
    // The rename field opens without a further call, once the new file has its row.
    QTRY_VERIFY(sidebar.renameField(sidebar.row(QStringLiteral("sub/untitled.css"))));
    QCOMPARE(workspace.selectedFile()->name(), QStringLiteral("untitled.css"));
    QVERIFY(QFile::exists(sidebar.folder.path(QStringLiteral("sub/untitled.css"))));

    // In a collapsed folder: selected, but the folder stays shut and the
    // rename waits until it is opened.
    const QModelIndex shut = sidebar.row(QStringLiteral("shut"));
    // Shut before the file is made, so that the new row is hidden when it arrives.
    sidebar.tree()->collapse(shut);
    QVERIFY(sidebar.trigger(shut, QStringLiteral("New CSS File Here")));
    QTRY_VERIFY(sidebar.row(QStringLiteral("shut/untitled.css")).isValid());
    QVERIFY(letOneTurnPass());
    const QModelIndex created = sidebar.row(QStringLiteral("shut/untitled.css"));
    QCOMPARE(sidebar.tree()->selectionModel()->selectedRows(), QModelIndexList{created});
    QVERIFY(!sidebar.tree()->isExpanded(shut));
    QVERIFY(!sidebar.renameField(created));
    // The workspace remembers which file is to be renamed until its row can be seen.
    QVERIFY(workspace.pendingRenameFileId());

    // Opening the folder shows the row and starts the waiting rename. That also clears the
    // remembered id, so the rename is not left pending.
    sidebar.tree()->expand(shut);
    QTRY_VERIFY(sidebar.renameField(created));
    QVERIFY(!workspace.pendingRenameFileId());
}

void tst_SidebarMenus::dropMovesADirtySelectedFileWithItsEdits()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("target/other.css"), styles}}));
    auto &workspace = *sidebar.folder.workspace;
    const CSSFilePtr file = sidebar.folder.file(QStringLiteral("a.css"));
    QCOMPARE(workspace.selectedFile(), file);
    editFirstValue(*file, QStringLiteral("blue"));
    QTRY_VERIFY(file->hasUnsavedChanges());

    // The drag carries nothing but the file's URL. In the drop below, row and column -1 are Qt's
    // way of saying that it landed on the given item itself and not between rows.
    QMimeData data;
    data.setUrls({file->url()});
    // Dropped on the file row inside the folder: into that folder.
    QVERIFY(
        sidebar.model()->dropMimeData(&data, Qt::MoveAction, -1, -1, sidebar.row(QStringLiteral("target/other.css"))));

    QTRY_VERIFY(sidebar.row(QStringLiteral("target/a.css")).isValid());
    // The whole tree is compared, which also shows that a.css is gone from the top level.
    QCOMPARE(modelLines(*sidebar.model()),
             (QStringList{QStringLiteral("target/"), QStringLiteral("  a.css"), QStringLiteral("  other.css")}));
    // This compares pointers: the same CSSFile object must survive the move. A file read again
    // from disk would have lost the edit and would hold 1px.
    QCOMPARE(workspace.selectedFile(), file);
    QVERIFY(file->hasUnsavedChanges());
    QCOMPARE(file->rulesets().first()->properties().first().value, QStringLiteral("blue"));
    // The new row must lead to that same object too, or later edits through the row would reach
    // another one.
    QCOMPARE(sidebar.model()->file(sidebar.row(QStringLiteral("target/a.css"))), file);
    QTRY_COMPARE(sidebar.tree()->selectionModel()->selectedRows(),
                 QModelIndexList{sidebar.row(QStringLiteral("target/a.css"))});
}

void tst_SidebarMenus::bottomBar()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}}));
    QToolButton *newButton = sidebar.view->newMenuButton();
    QVERIFY(newButton->isVisible());
    QVERIFY(sidebar.view->openFolderButton()->isVisible());
    QCOMPARE(sidebar.view->openFolderButton()->toolTip(), QStringLiteral("Open Folder in New Window…"));
    QCOMPARE(newButton->toolTip(), QStringLiteral("New…"));
    QStringList items;
    for (QAction *action : newButton->menu()->actions())
        items.append(action->text());
    QCOMPARE(items, (QStringList{QStringLiteral("New CSS File"), QStringLiteral("New Folder")}));

    // "New CSS File" goes beside the selected file.
    newButton->menu()->actions().at(0)->trigger();
    QTRY_VERIFY(sidebar.renameField(sidebar.row(QStringLiteral("untitled.css"))));
    // New Folder is chosen while the new file's rename field is still open, and must open a field
    // of its own.
    newButton->menu()->actions().at(1)->trigger();
    QTRY_VERIFY(sidebar.renameField(sidebar.row(QStringLiteral("untitled folder"))));

    // With no folder open there is nowhere to put a new file, so that button goes, while the one
    // for opening a folder stays.
    sidebar.folder.workspace->closeProject();
    QTRY_COMPARE(sidebar.model()->rowCount(), 0);
    QVERIFY(!newButton->isVisible());
    QVERIFY(sidebar.view->openFolderButton()->isVisible());
    QCOMPARE(sidebar.view->headerLabel()->text(), QStringLiteral("No Folder Open"));
}

void tst_SidebarMenus::openFolderInNewWindow_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::newRow("chosen") << true;
    QTest::newRow("cancelled") << false;
}

void tst_SidebarMenus::openFolderInNewWindow()
{
    QFETCH(bool, chosen);
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}}));
    QTemporaryDir other;
    // The store is shared between the table's rows. Without clearing it, the folder from the
    // "chosen" row would still be listed when the "cancelled" row expects none.
    RecentFoldersStore::shared().clear();
    ScriptedAlerts alerts;
    // In the "cancelled" row no folder is scripted, and the chooser then gives no choice.
    if (chosen)
        alerts.folderAnswers = {QUrl::fromLocalFile(other.path())};
    // Has to listen before the click, since a spy records only the signals sent after it was made.
    QSignalSpy requested(sidebar.view.get(), &SidebarView::openFolderInNewWindowRequested);

    QTest::mouseClick(sidebar.view->openFolderButton(), Qt::LeftButton);
    // The chooser runs after the click has been handled.
    QCOMPARE(alerts.folderRequests.size(), 0);
    QTRY_COMPARE(alerts.folderRequests.size(), 1);
    QCOMPARE(alerts.folderRequests.first().prompt, QStringLiteral("Open Folder"));
    QCOMPARE(alerts.folderRequests.first().message, QStringLiteral("Choose a folder containing CSS files"));

    if (chosen) {
        // Checked without waiting: the signal must have been sent by the time the chooser's
        // request is seen.
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.first().first().toUrl(), QUrl::fromLocalFile(other.path()));
        // value(0) gives an empty URL for an empty list, so a missing entry fails the comparison
        // instead of reading past the end.
        QCOMPARE(RecentFoldersStore::shared().folders().value(0), QUrl::fromLocalFile(other.path()));
    } else {
        QCOMPARE(requested.size(), 0);
        QVERIFY(RecentFoldersStore::shared().folders().isEmpty());
    }
    // This window's folder stays.
    QCOMPARE(sidebar.folder.workspace->folderUrl(), std::optional<QUrl>(QUrl::fromLocalFile(sidebar.folder.root())));
}

// These tests show widgets, so they need the full application object that QTEST_MAIN creates here.
QTEST_MAIN(tst_SidebarMenus)
#include "tst_sidebarmenus.moc"
