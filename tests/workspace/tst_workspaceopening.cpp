/*
 * Exercises a Workspace from its empty state through opening, replacing, closing and destroying
 * folders, with real stylesheets written under the fixture's temporary folder. Opening is
 * asynchronous: openFolder returns while the load still runs, so a test lets waitForScans finish
 * before it judges the files or the selection. The last folder path, the recent folders and the
 * auto-save preference live in shared objects, which the tests set up and read back beside the
 * workspace itself. Where a file leaves the workspace, auto-save is switched on first, so that a
 * write is pending at the moment the file is dropped. The panel tests replace the dialog with
 * answers queued in ScriptedAlerts.
 */
#include "WorkspaceFixture.h"

// A slot ending in _data fills a table for the slot of the same name, which Qt Test then runs once
// per row with a fresh workspace.
class tst_WorkspaceOpening : public WorkspaceFixture
{
    Q_OBJECT

private Q_SLOTS:
    void newWorkspaceHoldsNothing();
    void everyWriteAnnouncesAfterStoring_data();
    void everyWriteAnnouncesAfterStoring();
    void folderNameIsTheLastComponent();

    void scanListsReadableStylesheetsInPathOrder();
    void scannedFileHoldsTheTextOnDisk();
    void openingRecordsTheFolder();
    void openingAFolderWithoutStylesheets();
    void openingAnotherFolderReplacesTheFiles();
    void openingAFolderThatCannotBeReadDropsTheOldFiles();
    void loadStartedEarlierIsDropped_data();
    void loadStartedEarlierIsDropped();
    void selectionAskedWhileLoadingIsKept();
    void destroyedWorkspaceLeavesNoAutoSave();
    void selectFileByUrl_data();
    void selectFileByUrl();

    void folderPanelOpensTheChosenFolder();
    void cancelledFolderPanelChangesNothing();
};

void tst_WorkspaceOpening::newWorkspaceHoldsNothing()
{
    const Workspace workspace;

    // Without a folder the name is a placeholder text, not an empty string, so code that needs to
    // know whether a folder is open has to ask folderUrl().
    QCOMPARE(workspace.folderName(), QStringLiteral("No Folder Open"));
    QVERIFY(!workspace.folderUrl());
    QVERIFY(!workspace.window());
    QVERIFY(workspace.files().isEmpty());
    QVERIFY(!workspace.selectedFile());
    QVERIFY(!workspace.selectedRuleset());
    QVERIFY(workspace.selectedRulesetIds().isEmpty());
    QVERIFY(!workspace.shouldShowNewRulesetSheet());
    QVERIFY(!workspace.shouldAddProperty());
    QVERIFY(!workspace.shouldFocusSearch());
    QVERIFY(!workspace.shouldFocusPropertyPanel());
    QVERIFY(!workspace.shouldDeleteRuleset());
    QVERIFY(!workspace.shouldAddVariable());
    QVERIFY(!workspace.selectedVariablePropertyId());
    QVERIFY(!workspace.selectedVariableRulesetId());
    QCOMPARE(workspace.canvasTab(), CanvasTab::Rulesets);
    QVERIFY(!workspace.pendingRenameFileId());
    QVERIFY(!workspace.pendingRenameFolderPath());
    QVERIFY(!workspace.hasAnyUnsavedChanges());
}

// Pairs a setter with the getter that proves it. The lambdas capture the file, ruleset and ids by
// value because these locals are gone by the time the test slot runs the rows.
void tst_WorkspaceOpening::everyWriteAnnouncesAfterStoring_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<Check>("stored");
    // Counted for a single write. The test writes twice, so a row with 1 expects two signals and
    // the row with 2 expects four.
    QTest::addColumn<int>("announcementsPerWrite");

    // The text is handed in directly, so nothing has to exist at this path; its one rule supplies
    // the ruleset for the row further down.
    const CSSFilePtr file =
        CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/nowhere/a.css")), QStringLiteral("a{color:red}"));
    const CSSRulesetPtr ruleset = file->rulesets().first();
    const ItemId id = ItemId::create();
    const QUuid fileId = QUuid::createUuid();

    QTest::newRow("selected file") << Write([file](Workspace &w) { w.setSelectedFile(file); })
                                   << Check([file](const Workspace &w) { return w.selectedFile() == file; })
                                   << 2; // the field, then the emptied multi-selection
    QTest::newRow("selected ruleset") << Write([ruleset](Workspace &w) { w.setSelectedRuleset(ruleset); })
                                      << Check([ruleset](const Workspace &w) { return w.selectedRuleset() == ruleset; })
                                      << 1;
    QTest::newRow("ruleset ids replaced")
        << Write([id](Workspace &w) { w.setSelectedRulesetIds({id}); })
        << Check([id](const Workspace &w) { return w.selectedRulesetIds() == QSet<ItemId>{id}; }) << 1;
    // The callback edits the set held by the workspace. On the second write the id is already
    // there and the set stays the same, yet one more signal is expected.
    QTest::newRow("ruleset id inserted in place")
        << Write([id](Workspace &w) { w.modifySelectedRulesetIds([id](QSet<ItemId> &ids) { ids.insert(id); }); })
        << Check([id](const Workspace &w) { return w.selectedRulesetIds().contains(id); }) << 1;
    QTest::newRow("new ruleset sheet requested")
        << Write([](Workspace &w) { w.setShouldShowNewRulesetSheet(true); })
        << Check([](const Workspace &w) { return w.shouldShowNewRulesetSheet(); }) << 1;
    QTest::newRow("add property requested") << Write([](Workspace &w) { w.setShouldAddProperty(true); })
                                            << Check([](const Workspace &w) { return w.shouldAddProperty(); }) << 1;
    QTest::newRow("focus search requested") << Write([](Workspace &w) { w.setShouldFocusSearch(true); })
                                            << Check([](const Workspace &w) { return w.shouldFocusSearch(); }) << 1;
    QTest::newRow("focus property panel requested")
        << Write([](Workspace &w) { w.setShouldFocusPropertyPanel(true); })
        << Check([](const Workspace &w) { return w.shouldFocusPropertyPanel(); }) << 1;
    QTest::newRow("delete ruleset requested") << Write([](Workspace &w) { w.setShouldDeleteRuleset(true); })
                                              << Check([](const Workspace &w) { return w.shouldDeleteRuleset(); }) << 1;
    // The flag starts out false, so even the first write changes nothing. This shows that the
    // setter announces without comparing the old value with the new one.
    QTest::newRow("flag already false set false")
        << Write([](Workspace &w) { w.setShouldAddVariable(false); })
        << Check([](const Workspace &w) { return !w.shouldAddVariable(); }) << 1;
    QTest::newRow("variable property") << Write([id](Workspace &w) {
        w.setSelectedVariablePropertyId(id);
    }) << Check([id](const Workspace &w) { return w.selectedVariablePropertyId() == id; })
                                       << 1;
    QTest::newRow("variable ruleset") << Write([id](Workspace &w) { w.setSelectedVariableRulesetId(id); })
                                      << Check([id](const Workspace &w) { return w.selectedVariableRulesetId() == id; })
                                      << 1;
    QTest::newRow("add variable requested") << Write([](Workspace &w) { w.setShouldAddVariable(true); })
                                            << Check([](const Workspace &w) { return w.shouldAddVariable(); }) << 1;
    QTest::newRow("canvas tab") << Write([](Workspace &w) { w.setCanvasTab(CanvasTab::Code); })
                                << Check([](const Workspace &w) { return w.canvasTab() == CanvasTab::Code; }) << 1;
    QTest::newRow("pending file rename") << Write([fileId](Workspace &w) {
        w.setPendingRenameFileId(fileId);
    }) << Check([fileId](const Workspace &w) { return w.pendingRenameFileId() == fileId; })
                                         << 1;
    QTest::newRow("pending folder rename")
        << Write([](Workspace &w) { w.setPendingRenameFolderPath(QStringLiteral("/site/new")); })
        << Check([](const Workspace &w) { return w.pendingRenameFolderPath() == QStringLiteral("/site/new"); }) << 1;
}

void tst_WorkspaceOpening::everyWriteAnnouncesAfterStoring()
{
    QFETCH(Write, write);
    QFETCH(Check, stored);
    QFETCH(int, announcementsPerWrite);

    Workspace workspace;
    // One entry per signal, holding whether the new value could already be read at that moment. A
    // setter that emits before it stores leaves a false here, and a missing or extra signal
    // changes the length.
    QList<bool> storedWhenAnnounced;
    // Sender and receiver are on the same thread, so the lambda runs inside the write and sees the
    // workspace exactly as it is when the signal is emitted.
    connect(&workspace, &Workspace::changed, this, [&] { storedWhenAnnounced.append(stored(workspace)); });

    write(workspace);
    write(workspace); // the same value again still announces

    // Checks count and order of work in one go: for the selected-file row the list must be four
    // times true, for the others twice true.
    QCOMPARE(storedWhenAnnounced, QList<bool>(2 * announcementsPerWrite, true));
}

void tst_WorkspaceOpening::folderNameIsTheLastComponent()
{
    // A bare directory is enough, since the name has to come from the folder's path and not from
    // what the scan finds in it.
    QVERIFY(QDir().mkpath(path(QStringLiteral("site"))));
    Workspace workspace;

    workspace.openFolder(url(QStringLiteral("site")));
    QVERIFY(velorin::test::waitForScans(workspace));

    QCOMPARE(workspace.folderName(), QStringLiteral("site"));
}

// Mixes names that must be listed with ones that must not, then compares the whole list, so a
// wrong inclusion, omission or position fails alike.
void tst_WorkspaceOpening::scanListsReadableStylesheetsInPathOrder()
{
    const QString root = path(QStringLiteral("site"));
    // An e followed by a combining acute accent, two code points instead of one. The listed path
    // must keep this spelling.
    const QString decomposed = QStringLiteral("e\u0301.css");
    // Two names test the matching itself: style.CSS shows that the extension counts in either
    // case, and x.css is a folder, which has to be entered and not taken for a stylesheet.
    writeStylesheets(root,
                     {QStringLiteral("a.css"), QStringLiteral("B.css"), QStringLiteral("a b.css"),
                      QStringLiteral("a/x.css"), QStringLiteral("file10.css"), QStringLiteral("file2.css"),
                      QStringLiteral("f.css"), QStringLiteral("style.CSS"), decomposed,
                      QStringLiteral("x.css/inner.css"), QStringLiteral("deep/er/still.css"),
                      // left out: hidden, in hidden folders, other extensions
                      QStringLiteral(".hidden.css"), QStringLiteral(".git/x.css"), QStringLiteral("a/.cache/y.css"),
                      QStringLiteral("notes.txt"), QStringLiteral("a.scss")});
    // The lone byte E9 opens a multi-byte UTF-8 sequence that the quote after it breaks off. The
    // file is not valid UTF-8 and so is missing from the expected list despite its extension.
    QVERIFY(writeFile(QDir(root).filePath(QStringLiteral("latin1.css")), "a{content:\"caf\xe9\"}"));
    // Placed beside the site folder. If the scan followed the link made below, this file would
    // turn up as linked/o.css.
    writeStylesheets(path(QStringLiteral("outside")), {QStringLiteral("o.css")});
    // A link back up the tree and a link to a folder outside it are not entered.
    QVERIFY(QFile::link(root, QDir(root).filePath(QStringLiteral("a/loop"))));
    QVERIFY(QFile::link(path(QStringLiteral("outside")), QDir(root).filePath(QStringLiteral("linked"))));
    // A pipe would block a reader forever.
    QCOMPARE(::mkfifo(QFile::encodeName(QDir(root).filePath(QStringLiteral("pipe.css"))).constData(), 0644), 0);

    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));

    // Character order, not the order a file manager shows: capital B precedes a, the space in "a
    // b.css" precedes the dot in "a.css", which precedes the slash in "a/x.css", and file10 comes
    // before file2 because 1 is less than 2. The accented name is last, after x, as it is when its
    // first two code points are compared as the single character U+00E9; compared as a plain e it
    // would stand before f.css.
    const QStringList expected{
        QStringLiteral("B.css"),
        QStringLiteral("a b.css"),
        QStringLiteral("a.css"),
        QStringLiteral("a/x.css"),
        QStringLiteral("deep/er/still.css"),
        QStringLiteral("f.css"),
        QStringLiteral("file10.css"),
        QStringLiteral("file2.css"),
        QStringLiteral("style.CSS"),
        QStringLiteral("x.css/inner.css"),
        decomposed,
    };
    QCOMPARE(relativePaths(workspace, root), expected);
    // After a load the first file in this order is selected, but no ruleset within it.
    QCOMPARE(selectedPath(workspace, root), QStringLiteral("B.css"));
    QVERIFY(!workspace.selectedRuleset());
}

void tst_WorkspaceOpening::scannedFileHoldsTheTextOnDisk()
{
    const QString root = path(QStringLiteral("site"));
    // Uneven spacing, a blank line and a declaration without its semicolon make this differ from
    // tidily regenerated CSS, so the comparison below shows that the text itself was kept.
    const QByteArray text = "/* head */\n\n.a { color: red; }\n.b { margin: 0 }\n/* tail */";
    QVERIFY(writeFile(QDir(root).filePath(QStringLiteral("a.css")), "\xef\xbb\xbf" + text));

    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));

    QCOMPARE(workspace.files().size(), 1);
    const CSSFilePtr file = workspace.files().first();
    // The byte-order mark is not part of the text.
    QCOMPARE(file->originalContent(), QString::fromUtf8(text));
    QCOMPARE(file->rulesets().size(), 2);
    QCOMPARE(file->headerComments(), QStringList{QStringLiteral("/* head */")});
    QCOMPARE(file->trailerComments(), QStringList{QStringLiteral("/* tail */")});
    // Qt delivers queued calls and events in the thread an object belongs to. A notifier still
    // tied to another thread would not be served by the event loop that runs here.
    QCOMPARE(file->rulesets().first()->notifier()->thread(), QThread::currentThread());
    // Dropping the byte-order mark while reading must not count as an edit, or a freshly opened
    // file would already ask to be saved.
    QVERIFY(!file->hasUnsavedChanges());
}

void tst_WorkspaceOpening::openingRecordsTheFolder()
{
    writeStylesheets(path(QStringLiteral("site")), {QStringLiteral("a.css")});
    Workspace workspace;
    QSignalSpy changed(&workspace, &Workspace::changed);

    workspace.openFolder(url(QStringLiteral("site")));
    QVERIFY(velorin::test::waitForScans(workspace));

    QCOMPARE(workspace.folderUrl(), url(QStringLiteral("site")));
    QCOMPARE(UserDefaults::standard().string(lastFolderPathKey), path(QStringLiteral("site")));
    // The folder opened last stands at the head of the list.
    QCOMPARE(RecentFoldersStore::shared().folders().first(), url(QStringLiteral("site")));
    // A lower bound, so that further announcements during a load do not break the test.
    QVERIFY(changed.count() >= 4); // folder, files, selected file, selected ruleset
}

void tst_WorkspaceOpening::openingAFolderWithoutStylesheets()
{
    // The folder has content, but nothing the scan lists. It must still be recorded like one with
    // stylesheets, which the checks after the scan confirm.
    writeStylesheets(path(QStringLiteral("empty")), {QStringLiteral("readme.txt")});
    Workspace workspace;

    workspace.openFolder(url(QStringLiteral("empty")));
    QVERIFY(velorin::test::waitForScans(workspace));

    QCOMPARE(workspace.folderUrl(), url(QStringLiteral("empty")));
    QVERIFY(workspace.files().isEmpty());
    QVERIFY(!workspace.selectedFile());
    QCOMPARE(UserDefaults::standard().string(lastFolderPathKey), path(QStringLiteral("empty")));
    QCOMPARE(RecentFoldersStore::shared().folders().first(), url(QStringLiteral("empty")));
    // Watched: a stylesheet made later joins.
    writeStylesheets(path(QStringLiteral("empty")), {QStringLiteral("late.css")});
    // Polled, because the news of the added file arrives through the event loop some time after
    // the write.
    QTRY_COMPARE(relativePaths(workspace, path(QStringLiteral("empty"))), QStringList{QStringLiteral("late.css")});
}

void tst_WorkspaceOpening::loadStartedEarlierIsDropped_data()
{
    // Chooses what overtakes the running load: closing the project when true, opening a second
    // folder when false.
    QTest::addColumn<bool>("closeInstead");
    QTest::addColumn<bool>("tokens");
    QTest::newRow("another folder opened") << false << false;
    QTest::newRow("folder closed") << true << false;
    // The loader reads the variables of a file this long after its parse.
    QTest::newRow("folder closed while a design-token file loads") << true << true;
}

// An open returns before its files are there; what it finds must not land
// in a workspace that has moved on.
void tst_WorkspaceOpening::loadStartedEarlierIsDropped()
{
    QFETCH(bool, closeInstead);
    QFETCH(bool, tokens);
    writeStylesheets(path(QStringLiteral("one")), {QStringLiteral("a.css")});
    if (tokens) {
        // Builds one rule of at least 512 KiB, in which a variable refers to the one at half its
        // index: token 5 uses token 2, token 1 uses token 0, and token 0 refers to itself.
        QByteArray css = ":root {";
        for (int i = 0; css.size() < 512 * 1024; ++i)
            css += " --token-" + QByteArray::number(i) + ": var(--token-" + QByteArray::number(i / 2) + ");";
        QVERIFY(writeFile(QDir(path(QStringLiteral("one"))).filePath(QStringLiteral("a.css")), css + " }\n"));
    }
    writeStylesheets(path(QStringLiteral("two")), {QStringLiteral("b.css")});
    Workspace workspace;
    QSignalSpy loaded(&workspace, &Workspace::filesLoaded);
    workspace.openFolder(url(QStringLiteral("one")));
    // Establishes that the first load is really under way. Had openFolder finished its work before
    // returning, the steps below would overtake nothing and the test would prove nothing.
    QVERIFY(workspace.isLoading());
    QVERIFY(workspace.files().isEmpty());
    if (closeInstead)
        workspace.closeProject();
    else
        workspace.openFolder(url(QStringLiteral("two")));
    QVERIFY(velorin::test::waitForScans(workspace));
    // Gives a result that is already queued for this thread the chance to arrive, so that one
    // wrongly let through shows up in the checks below.
    QVERIFY(velorin::test::letOneTurnPass());

    QVERIFY(!workspace.isLoading());
    // Of two loads started, the overtaken one must stay silent: one signal for the second folder,
    // none when the project was closed.
    QCOMPARE(loaded.size(), closeInstead ? 0 : 1);
    QCOMPARE(relativePaths(workspace, path(QStringLiteral("two"))),
             closeInstead ? QStringList() : QStringList{QStringLiteral("b.css")});
}

// The application selects a handed-over file right after opening its folder.
void tst_WorkspaceOpening::selectionAskedWhileLoadingIsKept()
{
    // Two files are needed because the first in order, a.css, is selected by default; only b.css
    // can reveal whether the request was honoured.
    writeStylesheets(path(QStringLiteral("one")), {QStringLiteral("a.css"), QStringLiteral("b.css")});
    Workspace workspace;
    workspace.openFolder(url(QStringLiteral("one")));
    // No file is loaded yet, so there is nothing to select at this point. The request has to
    // outlast the load and win over the default choice.
    workspace.selectFile(url(QStringLiteral("one/b.css")));
    QVERIFY(velorin::test::waitForScans(workspace));
    QCOMPARE(selectedPath(workspace, path(QStringLiteral("one"))), QStringLiteral("b.css"));
}

void tst_WorkspaceOpening::openingAnotherFolderReplacesTheFiles()
{
    writeStylesheets(path(QStringLiteral("one")), {QStringLiteral("a.css")});
    writeStylesheets(path(QStringLiteral("two")), {QStringLiteral("b.css"), QStringLiteral("c.css")});
    // Has to be on before the edit, since the test depends on the old file having a write waiting
    // when its folder is replaced.
    AppPreferences::shared().setAutoSave(true);
    Workspace workspace;
    workspace.openFolder(url(QStringLiteral("one")));
    QVERIFY(velorin::test::waitForScans(workspace));
    // This pointer keeps the file alive after the workspace lets go of it, so its state can still
    // be examined.
    const CSSFilePtr old = workspace.files().first();
    editFirstValue(*old, QStringLiteral("blue"));
    // Waits until the write is really pending. Switching folders earlier would let the later check
    // pass without anything having been cancelled.
    QTRY_VERIFY(old->isAutoSavePending());

    workspace.openFolder(url(QStringLiteral("two")));
    QVERIFY(velorin::test::waitForScans(workspace));

    QCOMPARE(relativePaths(workspace, path(QStringLiteral("two"))),
             (QStringList{QStringLiteral("b.css"), QStringLiteral("c.css")}));
    QCOMPARE(selectedPath(workspace, path(QStringLiteral("two"))), QStringLiteral("b.css"));
    // The dropped file is not written later at its old path.
    QVERIFY(!old->isAutoSavePending());
    // Cancelling the waiting write is not enough: a new edit to the dropped file must not start
    // another. The turn that follows gives such a start time to happen.
    editFirstValue(*old, QStringLiteral("green"));
    QVERIFY(letOneTurnPass());
    QVERIFY(!old->isAutoSavePending());
    // Still the text first written, so neither the blue nor the green edit reached the disk.
    QCOMPARE(readFile(path(QStringLiteral("one/a.css"))), QByteArray("a{color:red}"));
}

void tst_WorkspaceOpening::openingAFolderThatCannotBeReadDropsTheOldFiles()
{
    writeStylesheets(path(QStringLiteral("one")), {QStringLiteral("a.css")});
    AppPreferences::shared().setAutoSave(true);
    Workspace workspace;
    workspace.openFolder(url(QStringLiteral("one")));
    QVERIFY(velorin::test::waitForScans(workspace));
    const CSSFilePtr old = workspace.files().first();
    editFirstValue(*old, QStringLiteral("blue"));
    QTRY_VERIFY(old->isAutoSavePending());

    // This folder was not created, so reading it fails. The old folder's files must go all the
    // same, together with their waiting writes.
    workspace.openFolder(url(QStringLiteral("missing")));
    QVERIFY(velorin::test::waitForScans(workspace));

    // The failed folder still becomes the current one, and its path is stored as the last folder;
    // the workspace does not fall back to the previous folder.
    QCOMPARE(workspace.folderUrl(), url(QStringLiteral("missing")));
    QVERIFY(workspace.files().isEmpty());
    QVERIFY(!workspace.selectedFile());
    QVERIFY(!old->isAutoSavePending());
    QCOMPARE(UserDefaults::standard().string(lastFolderPathKey), path(QStringLiteral("missing")));
}

void tst_WorkspaceOpening::destroyedWorkspaceLeavesNoAutoSave()
{
    writeStylesheets(path(QStringLiteral("one")), {QStringLiteral("a.css")});
    AppPreferences::shared().setAutoSave(true);
    // Held by pointer so that the workspace can be destroyed in the middle of the test while the
    // file lives on.
    auto workspace = std::make_unique<Workspace>();
    workspace->openFolder(url(QStringLiteral("one")));
    QVERIFY(velorin::test::waitForScans(*workspace));
    // A view that outlives the window for a moment still holds the file.
    const CSSFilePtr held = workspace->files().first();
    editFirstValue(*held, QStringLiteral("blue"));
    QTRY_VERIFY(held->isAutoSavePending());

    // Destruction itself has to cancel the waiting write, because the file is kept alive by the
    // other holder and could otherwise still save itself.
    workspace.reset();

    QVERIFY(!held->isAutoSavePending());
}

void tst_WorkspaceOpening::selectFileByUrl_data()
{
    QTest::addColumn<QString>("spelling"); // relative to the temporary folder
    QTest::addColumn<QString>("expected"); // selected afterwards, relative to site

    QTest::newRow("plain") << QStringLiteral("site/sub/b.css") << QStringLiteral("sub/b.css");
    // This row and the next two are other spellings of site/sub/b.css. For instance
    // site/a/../sub/b.css steps into a and back out, which leaves the same path.
    QTest::newRow("single dot") << QStringLiteral("site/./sub/b.css") << QStringLiteral("sub/b.css");
    QTest::newRow("double dot") << QStringLiteral("site/a/../sub/b.css") << QStringLiteral("sub/b.css");
    QTest::newRow("doubled separator") << QStringLiteral("site//sub/b.css") << QStringLiteral("sub/b.css");
    // An unknown path leaves the selection as it was, here on a/a.css, the file chosen when the
    // load ended.
    QTest::newRow("not loaded") << QStringLiteral("site/sub/none.css") << QStringLiteral("a/a.css");
    // This file does exist on disk, but the scan leaves hidden files out, so it is treated like
    // one that was not loaded.
    QTest::newRow("hidden file") << QStringLiteral("site/.h.css") << QStringLiteral("a/a.css");
}

void tst_WorkspaceOpening::selectFileByUrl()
{
    QFETCH(QString, spelling);
    QFETCH(QString, expected);
    const QString root = path(QStringLiteral("site"));
    writeStylesheets(root, {QStringLiteral("a/a.css"), QStringLiteral("sub/b.css"), QStringLiteral(".h.css")});
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));
    // Belongs to a/a.css and is selected beforehand, to show that selectFile leaves the ruleset
    // alone whether or not it finds the file.
    const CSSRulesetPtr ruleset = workspace.files().first()->rulesets().first();
    workspace.setSelectedRuleset(ruleset);

    // Joined as plain text, so the dots and doubled separators of the row are not tidied away
    // before selectFile gets them.
    workspace.selectFile(QUrl::fromLocalFile(m_dir->path() + u'/' + spelling));

    QCOMPARE(selectedPath(workspace, root), expected);
    QCOMPARE(workspace.selectedRuleset(), ruleset);
}

void tst_WorkspaceOpening::folderPanelOpensTheChosenFolder()
{
    writeStylesheets(path(QStringLiteral("site")), {QStringLiteral("a.css")});
    velorin::test::ScriptedAlerts alerts;
    alerts.folderAnswers.append(url(QStringLiteral("site")));
    // A plain QObject is enough to stand for the window. Declared before the workspace, it is
    // destroyed after it, so the workspace does not outlast the window it was given.
    QObject window;
    Workspace workspace;
    workspace.setWindow(&window);

    workspace.openFolderPanel();

    QVERIFY(alerts.folderRequests.isEmpty()); // shown on the next turn
    // The answer sets the folder first and the files follow once the load is done, hence two
    // separate waits.
    QTRY_COMPARE(workspace.folderUrl(), url(QStringLiteral("site")));
    QTRY_COMPARE(relativePaths(workspace, path(QStringLiteral("site"))), QStringList{QStringLiteral("a.css")});
    QCOMPARE(alerts.folderRequests.size(), 1);
    QCOMPARE(alerts.folderRequests.first().prompt, QStringLiteral("Open Folder"));
    QCOMPARE(alerts.folderRequests.first().message, QStringLiteral("Choose a folder containing CSS files"));
    QCOMPARE(alerts.folderRequests.first().window.data(), &window);
}

void tst_WorkspaceOpening::cancelledFolderPanelChangesNothing()
{
    writeStylesheets(path(QStringLiteral("site")), {QStringLiteral("a.css")});
    velorin::test::ScriptedAlerts alerts;
    // An empty optional is the answer of a panel that was cancelled.
    alerts.folderAnswers.append(std::nullopt);
    Workspace workspace;
    workspace.openFolder(url(QStringLiteral("site")));
    QVERIFY(velorin::test::waitForScans(workspace));
    const QList<CSSFilePtr> files = workspace.files();
    // Opening the folder has already stored its path here. With a different value in place, even a
    // rewrite of that same path would be noticed.
    UserDefaults::standard().setString(lastFolderPathKey, QStringLiteral("/marker"));
    const QList<QUrl> recent = RecentFoldersStore::shared().folders();

    workspace.openFolderPanel();
    // The panel appears on a later turn, so the checks must wait for the request; made earlier,
    // they would pass before anything could have changed.
    QTRY_COMPARE(alerts.folderRequests.size(), 1);

    QCOMPARE(workspace.folderUrl(), url(QStringLiteral("site")));
    // Compares the file pointers, so a rescan that produced equal files as new objects would fail
    // as well.
    QCOMPARE(workspace.files(), files);
    QCOMPARE(workspace.selectedFile(), files.first());
    QCOMPARE(UserDefaults::standard().string(lastFolderPathKey), QStringLiteral("/marker"));
    QCOMPARE(RecentFoldersStore::shared().folders(), recent);
}

// Runs without a GUI application, which suffices because the folder panel is answered by a script.
QTEST_GUILESS_MAIN(tst_WorkspaceOpening)
#include "tst_workspaceopening.moc"
