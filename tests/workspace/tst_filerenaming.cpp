/*
 * Renames and moves files and folders through a Workspace, then checks that the disk, the file
 * list, the selection and the unsaved edits still agree. A test first builds a small tree, takes
 * the CSSFilePtr objects it cares about, and performs one operation; comparing those same pointers
 * afterwards shows that a file was carried along and not loaded anew. Refusals are checked against
 * snapshots taken just before the call. Scans finish asynchronously, so waitForScans() has to
 * follow reloadFiles() or openFolder() before the list is read.
 */
#include "FileOperationsFixture.h"

// Paths in the tests are relative to the opened folder m_root, and a trailing slash in a tree
// description asks for an empty folder instead of a file.
class tst_FileRenaming : public FileOperationsFixture
{
    Q_OBJECT

private Q_SLOTS:
    void renameFile_data();
    void renameFile();
    void renamingAFolderMovesTheFilesUnderIt();
    void refusedFolderRename_data();
    void refusedFolderRename();

    void refusedMove_data();
    void refusedMove();
    void movingAFileKeepsItsObject();
    void movingAFolderKeepsItsFilesAndSelection();
    void movingANonStylesheetLeavesTheFiles();
    void stylesheetMovedInFromOutsideJoinsOnReload();
    void moveOutOfAnotherWindowWithUnsavedEdits_data();
    void moveOutOfAnotherWindowWithUnsavedEdits();
};

// Renaming

void tst_FileRenaming::renameFile_data()
{
    // The text entered as the new name of theme.css.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // empty: refused

    QTest::newRow("missing extension added") << "main"
                                             << "main.css";
    // Trimming covers the tab and the no-break space U+00A0 as well as plain spaces, and comes
    // before the extension is looked at.
    QTest::newRow("spaces around trimmed") << " \t main.css\u00a0 "
                                           << "main.css";
    QTest::newRow("upper-case extension kept") << "main.CSS"
                                               << "main.CSS";
    QTest::newRow("other extension gets .css") << "notes.txt"
                                               << "notes.txt.css";
    // The line break stays in the name, so the text no longer ends in a known extension and .css
    // is added after the break.
    QTest::newRow("line break is not trimmed") << "main\n"
                                               << "main\n.css";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blank") << " \t\u2003"
                           << "";
    QTest::newRow("own name") << "theme.css"
                              << "";
    // The extension is added before the name is compared, so theme becomes theme.css, the name the
    // file already has.
    QTest::newRow("own name without extension") << "theme"
                                                << "";
    QTest::newRow("own name with spaces") << "  theme.css "
                                          << "";
    QTest::newRow("taken by a file") << "other.css"
                                     << "";
    QTest::newRow("taken by a file, extension added") << "other"
                                                      << "";
    // A folder blocks the name just as a file does, although it is not in the workspace's file
    // list.
    QTest::newRow("taken by a folder") << "taken.css"
                                       << "";
    QTest::newRow("parent folder reference") << "../x"
                                             << "";
    QTest::newRow("parent folder reference with extension") << "../x.css"
                                                            << "";
    // The folder sub exists in the test's tree, so the refusal comes from the slash and not from a
    // missing target.
    QTest::newRow("into a subfolder") << "sub/x"
                                      << "";
    QTest::newRow("absolute path") << "/tmp/x.css"
                                   << "";
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("dot dot") << ".."
                             << "";
    QTest::newRow("dot dot with spaces") << " .. "
                                         << "";
    // The string is joined from parts because a plain C string literal would end at the NUL. The
    // test would then type just "a", which is a valid name.
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "";
    // A hidden file leaves the folder's listing, and its edits with it.
    QTest::newRow("base name cleared") << ".css"
                                       << "";
    QTest::newRow("hidden name") << ".theme"
                                 << "";
    // Trimming comes first, so leading spaces cannot hide the leading full stop from the check.
    QTest::newRow("hidden name after spaces") << "  .theme.css"
                                              << "";
}

// Gives theme.css an unsaved edit and the selection before renaming it, so that both a refusal and
// a success can be checked for what they must preserve.
void tst_FileRenaming::renameFile()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    open({QStringLiteral("other.css"), QStringLiteral("theme.css"), QStringLiteral("taken.css/"),
          QStringLiteral("sub/")});
    const CSSFilePtr theme = fileAt(*m_workspace, m_root, QStringLiteral("theme.css"));
    m_workspace->setSelectedFile(theme);
    editFirstValue(*theme, QStringLiteral("blue"));
    // Polls while events are processed, because the edit need not have reached the flag when
    // editFirstValue() returns.
    QTRY_VERIFY(theme->hasUnsavedChanges());
    // Taken after the edit and directly before the rename, so any difference later is due to the
    // rename itself.
    const QStringList diskBefore = entriesUnder(m_dir->path());
    const QList<CSSFilePtr> filesBefore = m_workspace->files();

    m_workspace->renameFile(theme, typed);

    // A refused rename must leave the URL, the disk and the list as they were. Comparing the lists
    // of pointers also catches a file that was replaced by a new object or put in another place.
    if (expected.isEmpty()) {
        QCOMPARE(theme->url(), url(QStringLiteral("theme.css")));
        QCOMPARE(entriesUnder(m_dir->path()), diskBefore);
        QCOMPARE(m_workspace->files(), filesBefore);
        return;
    }
    QCOMPARE(theme->url(), url(expected));
    QVERIFY(QFileInfo(path(expected)).isFile());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("theme.css"))));
    QCOMPARE(m_workspace->selectedFile(), theme);
    // The rename moves the file on disk without saving or dropping the edit, so it still counts as
    // unsaved.
    QVERIFY(theme->hasUnsavedChanges());
    QStringList expectedPaths{QStringLiteral("other.css"), expected};
    // The list is kept in path order, so the renamed file may have to come first: main.css sorts
    // before other.css, and the two entries are swapped.
    if (expected < QStringLiteral("other.css"))
        expectedPaths.swapItemsAt(0, 1);
    QCOMPARE(relativePaths(*m_workspace, m_root), expectedPaths);
    // The reload that the rename causes on disk finds the file where it is.
    m_workspace->reloadFiles();
    QVERIFY(velorin::test::waitForScans(*m_workspace));
    // The scan must match the file on disk to the existing object by its new path. A new object
    // here would mean that the edit and the selection were lost.
    QCOMPARE(fileAt(*m_workspace, m_root, expected), theme);
}

// Renames folder a to c and expects the files at both depths below it to get new URLs while their
// objects, the selection and the edit stay.
void tst_FileRenaming::renamingAFolderMovesTheFilesUnderIt()
{
    // The folder ab begins with the same letter as a. Matching paths by a bare text prefix would
    // wrongly take ab/z.css along, so z must keep its URL.
    open({QStringLiteral("a/x.css"), QStringLiteral("a/deep/y.css"), QStringLiteral("ab/z.css"),
          QStringLiteral("top.css")});
    const CSSFilePtr x = fileAt(*m_workspace, m_root, QStringLiteral("a/x.css"));
    const CSSFilePtr y = fileAt(*m_workspace, m_root, QStringLiteral("a/deep/y.css"));
    const CSSFilePtr z = fileAt(*m_workspace, m_root, QStringLiteral("ab/z.css"));
    m_workspace->setSelectedFile(y);
    m_workspace->setSelectedRuleset(y->rulesets().first());
    editFirstValue(*y, QStringLiteral("blue"));
    QTRY_VERIFY(y->hasUnsavedChanges());
    // Created after the setup, so signals from opening, selecting and editing are not counted.
    QSignalSpy changed(m_workspace.get(), &Workspace::changed);

    // The spaces are trimmed as for files, but no extension is added: the folder ends up as c.
    m_workspace->renameFolder(url(QStringLiteral("a")), QStringLiteral(" c "));

    QVERIFY(QFileInfo(path(QStringLiteral("c/deep/y.css"))).isFile());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("a"))));
    QCOMPARE(x->url(), url(QStringLiteral("c/x.css")));
    QCOMPARE(y->url(), url(QStringLiteral("c/deep/y.css")));
    QCOMPARE(z->url(), url(QStringLiteral("ab/z.css")));
    // The new paths are also sorted again: within c, deep/y.css precedes x.css because d comes
    // before x.
    QCOMPARE(relativePaths(*m_workspace, m_root), (QStringList{"ab/z.css", "c/deep/y.css", "c/x.css", "top.css"}));
    QCOMPARE(m_workspace->selectedFile(), y);
    // The selected ruleset is compared by identity, so the file's contents must not have been
    // parsed again during the rename.
    QCOMPARE(m_workspace->selectedRuleset(), y->rulesets().first());
    QVERIFY(y->hasUnsavedChanges());
    // The listeners must be told at least once; the exact number of signals is left open.
    QVERIFY(changed.size() >= 1);

    // The reload that the move causes keeps the same objects.
    m_workspace->reloadFiles();
    QVERIFY(velorin::test::waitForScans(*m_workspace));
    QCOMPARE(fileAt(*m_workspace, m_root, QStringLiteral("c/deep/y.css")), y);
    QCOMPARE(fileAt(*m_workspace, m_root, QStringLiteral("c/x.css")), x);
    // Still four files, so the scan added no second object for a moved path and left no entry for
    // an old one.
    QCOMPARE(m_workspace->files().size(), 4);
}

void tst_FileRenaming::refusedFolderRename_data()
{
    QTest::addColumn<QString>("typed");

    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "   ";
    QTest::newRow("own name") << "a";
    QTest::newRow("own name with spaces") << " a\t";
    QTest::newRow("taken by a folder") << "ab";
    // Files and folders share one set of names, so a folder cannot take the name of a file beside
    // it.
    QTest::newRow("taken by a file") << "top.css";
    QTest::newRow("parent folder reference") << "../a";
    // The folder ab exists and has no entry named a, so the slash alone is the reason to refuse.
    QTest::newRow("into a sibling") << "ab/a";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("NUL") << QStringLiteral("b") + QChar(0);
    QTest::newRow("hidden name") << ".theme";
}

// Expects a refusal to be complete: nothing on disk changes, the file below the folder keeps its
// URL, and no change is announced.
void tst_FileRenaming::refusedFolderRename()
{
    QFETCH(QString, typed);
    open({QStringLiteral("a/x.css"), QStringLiteral("ab/z.css"), QStringLiteral("top.css")});
    const CSSFilePtr x = fileAt(*m_workspace, m_root, QStringLiteral("a/x.css"));
    const QStringList diskBefore = entriesUnder(m_dir->path());
    // Must be created after open(), since the test requires a count of exactly zero.
    QSignalSpy changed(m_workspace.get(), &Workspace::changed);

    m_workspace->renameFolder(url(QStringLiteral("a")), typed);

    QCOMPARE(entriesUnder(m_dir->path()), diskBefore);
    QCOMPARE(x->url(), url(QStringLiteral("a/x.css")));
    QCOMPARE(changed.size(), 0);
}

// Moving

void tst_FileRenaming::refusedMove_data()
{
    QTest::addColumn<QString>("source");
    // The folder that receives the item; the item keeps its own name, so a/x.css moved to b would
    // become b/x.css.
    QTest::addColumn<QString>("destination");

    QTest::newRow("file onto its own folder") << "a/x.css"
                                              << "a";
    // The two folders match only once b/../a is resolved to a; comparing the spellings would miss
    // that the file is already there.
    QTest::newRow("file onto its own folder, spelled with dot-dot") << "a/x.css"
                                                                    << "b/../a";
    QTest::newRow("file onto its own folder, spelled with dot") << "a/./x.css"
                                                                << "a/.";
    QTest::newRow("top file onto the open folder") << "top.css"
                                                   << ".";
    QTest::newRow("folder onto itself") << "a"
                                        << "a";
    // A folder cannot be moved below itself. Both a/deep and a/deep/deeper exist in the tree, so
    // these rows do not fail for want of a destination.
    QTest::newRow("folder into its subfolder") << "a"
                                               << "a/deep";
    QTest::newRow("folder into its subfolder's subfolder") << "a"
                                                           << "a/deep/deeper";
    QTest::newRow("name taken by a file") << "a/x.css"
                                          << "b";
    QTest::newRow("name taken by a folder") << "a/deep"
                                            << "b";
    // The destination ab exists and is empty, which leaves the missing source as the reason to
    // refuse.
    QTest::newRow("source missing") << "a/gone.css"
                                    << "ab";
    QTest::newRow("destination missing") << "top.css"
                                         << "nowhere";
}

void tst_FileRenaming::refusedMove()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    // The folder b already holds both an x.css and a folder deep, one for each of the rows where
    // the name is taken.
    open({QStringLiteral("a/x.css"), QStringLiteral("a/deep/deeper/y.css"), QStringLiteral("ab/"),
          QStringLiteral("b/x.css"), QStringLiteral("b/deep/"), QStringLiteral("top.css")});
    const QStringList diskBefore = entriesUnder(m_dir->path());
    const QStringList pathsBefore = relativePaths(*m_workspace, m_root);
    QSignalSpy changed(m_workspace.get(), &Workspace::changed);

    // The return value reports the refusal; the checks after it make sure that no half-done move
    // is left behind on disk or in the list.
    QVERIFY(!m_workspace->moveItem(url(source), url(destination)));

    QCOMPARE(entriesUnder(m_dir->path()), diskBefore);
    QCOMPARE(relativePaths(*m_workspace, m_root), pathsBefore);
    QCOMPARE(changed.size(), 0);
}

void tst_FileRenaming::movingAFileKeepsItsObject()
{
    open({QStringLiteral("a/x.css"), QStringLiteral("b/")});
    const CSSFilePtr x = fileAt(*m_workspace, m_root, QStringLiteral("a/x.css"));
    QSignalSpy changed(m_workspace.get(), &Workspace::changed);

    QVERIFY(m_workspace->moveItem(url(QStringLiteral("a/x.css")), url(QStringLiteral("b"))));

    QCOMPARE(x->url(), url(QStringLiteral("b/x.css")));
    QVERIFY(QFileInfo(path(QStringLiteral("b/x.css"))).isFile());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("a/x.css"))));
    // The test does not select x itself. As the one stylesheet in the opened folder it is expected
    // to be the selected file, and the move must not clear that.
    QCOMPARE(m_workspace->selectedFile(), x);
    QVERIFY(changed.size() >= 1);
}

// Moves folder a into b, so that a/deep/y.css becomes b/a/deep/y.css: the folder's own name stays
// in the path. As in the folder rename, ab/z.css guards against matching by text prefix.
void tst_FileRenaming::movingAFolderKeepsItsFilesAndSelection()
{
    open({QStringLiteral("a/x.css"), QStringLiteral("a/deep/y.css"), QStringLiteral("ab/z.css"), QStringLiteral("b/")});
    const CSSFilePtr x = fileAt(*m_workspace, m_root, QStringLiteral("a/x.css"));
    const CSSFilePtr y = fileAt(*m_workspace, m_root, QStringLiteral("a/deep/y.css"));
    const CSSFilePtr z = fileAt(*m_workspace, m_root, QStringLiteral("ab/z.css"));
    m_workspace->setSelectedFile(y);
    editFirstValue(*y, QStringLiteral("blue"));
    QTRY_VERIFY(y->hasUnsavedChanges());

    QVERIFY(m_workspace->moveItem(url(QStringLiteral("a")), url(QStringLiteral("b"))));

    QCOMPARE(x->url(), url(QStringLiteral("b/a/x.css")));
    QCOMPARE(y->url(), url(QStringLiteral("b/a/deep/y.css")));
    QCOMPARE(z->url(), url(QStringLiteral("ab/z.css")));
    QCOMPARE(relativePaths(*m_workspace, m_root), (QStringList{"ab/z.css", "b/a/deep/y.css", "b/a/x.css"}));
    QCOMPARE(m_workspace->selectedFile(), y);
    QVERIFY(y->hasUnsavedChanges());
    m_workspace->reloadFiles();
    QVERIFY(velorin::test::waitForScans(*m_workspace));
    // A scan after the move must find the same object at the new path, or the unsaved edit would
    // be lost with the old one.
    QCOMPARE(fileAt(*m_workspace, m_root, QStringLiteral("b/a/deep/y.css")), y);
    QCOMPARE(m_workspace->files().size(), 3);
}

// The workspace moves any kind of file on disk, but a PNG is not in the list of stylesheets, so
// the list must keep the same objects in the same order.
void tst_FileRenaming::movingANonStylesheetLeavesTheFiles()
{
    open({QStringLiteral("a/x.css"), QStringLiteral("a/image.png"), QStringLiteral("b/")});
    const QList<CSSFilePtr> files = m_workspace->files();

    QVERIFY(m_workspace->moveItem(url(QStringLiteral("a/image.png")), url(QStringLiteral("b"))));

    QVERIFY(QFileInfo(path(QStringLiteral("b/image.png"))).isFile());
    QCOMPARE(m_workspace->files(), files);
    QCOMPARE(relativePaths(*m_workspace, m_root), QStringList{QStringLiteral("a/x.css")});
}

void tst_FileRenaming::stylesheetMovedInFromOutsideJoinsOnReload()
{
    open({QStringLiteral("a.css"), QStringLiteral("b/")});
    // This file lies outside the opened folder, so the workspace has no object for it whose URL
    // could be updated.
    const QString outside = m_dir->filePath(QStringLiteral("outside/in.css"));
    QVERIFY(writeFile(outside, "p{margin:0}"));

    QVERIFY(m_workspace->moveItem(QUrl::fromLocalFile(outside), url(QStringLiteral("b"))));

    // Checked before events are processed again: the move itself adds nothing to the list.
    QCOMPARE(relativePaths(*m_workspace, m_root), QStringList{QStringLiteral("a.css")});
    // The test does not call reloadFiles(); it polls until the workspace has picked up the new
    // file by itself.
    QTRY_COMPARE(relativePaths(*m_workspace, m_root), (QStringList{"a.css", "b/in.css"}));
}

void tst_FileRenaming::moveOutOfAnotherWindowWithUnsavedEdits_data()
{
    QTest::addColumn<QString>("source");
    // Whether the file gets an unsaved edit first, and in the next column whether the move is then
    // expected to go through.
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("moves");

    QTest::newRow("file with unsaved edits") << "a/x.css" << true << false;
    QTest::newRow("folder holding a file with unsaved edits") << "a" << true << false;
    QTest::newRow("file without unsaved edits") << "a/x.css" << false << true;
}

// Drops an item from the owner's folder onto the receiving workspace. The move must be refused
// while the owner holds unsaved edits for the file, or for a file inside the folder, because the
// owner would lose track of them.
void tst_FileRenaming::moveOutOfAnotherWindowWithUnsavedEdits()
{
    QFETCH(QString, source);
    QFETCH(bool, edited);
    QFETCH(bool, moves);
    // Two windows: the user drags from one onto the other's sidebar.
    QVERIFY(makeEntries(m_root, {QStringLiteral("a/x.css"), QStringLiteral("b/")}));
    const QString otherRoot = m_dir->filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(otherRoot));
    // The owner stands for the window that has the dragged file open; m_workspace is the window
    // that receives it.
    const auto owner = std::make_shared<Workspace>();
    owner->openFolder(QUrl::fromLocalFile(m_root));
    QVERIFY(velorin::test::waitForScans(*owner));
    m_workspace->openFolder(QUrl::fromLocalFile(otherRoot));
    QVERIFY(velorin::test::waitForScans(*m_workspace));
    WorkspaceRegistry::shared().registerWorkspace(owner);
    // The registry is shared by the whole process, so the owner has to be removed again. A failing
    // QVERIFY returns early, and the guard covers that path too. It captures owner by reference,
    // which works because owner is declared earlier and so is destroyed later.
    const auto unregister = qScopeGuard([&owner] { WorkspaceRegistry::shared().unregisterWorkspace(owner.get()); });
    WorkspaceRegistry::shared().registerWorkspace(m_workspace);
    const CSSFilePtr x = fileAt(*owner, m_root, QStringLiteral("a/x.css"));
    if (edited) {
        editFirstValue(*x, QStringLiteral("blue"));
        QTRY_VERIFY(x->hasUnsavedChanges());
    }
    // The answer has to be in place before the move, since the alert is raised during the call.
    // When the move goes through, it stays unused.
    m_alerts->alertAnswers = {QStringLiteral("OK")};

    // Called on the receiving workspace, which has not loaded the file itself.
    const bool moved = m_workspace->moveItem(url(source), QUrl::fromLocalFile(otherRoot));

    QCOMPARE(moved, moves);
    QCOMPARE(QFileInfo::exists(path(source)), !moves);
    // One alert explains a refusal, and a move that succeeds raises none.
    QCOMPARE(m_alerts->alertRequests.size(), moves ? 0 : 1);
    if (!moves) {
        const AlertRequest &alert = m_alerts->alertRequests.first();
        QVERIFY(alert.message.contains(QStringLiteral("unsaved changes in another window")));
        QVERIFY(alert.informativeText.startsWith(QStringLiteral("Save or revert")));
        QVERIFY(x->hasUnsavedChanges());
        // After the refusal the owner must still see its file as present, with the edit intact.
        QVERIFY(!x->isMissingOnDisk());
    }
    // Within its own window the file moves, edits and all.
    if (edited && source == QStringLiteral("a/x.css")) {
        // The same edited file that could not leave the window can move inside it, because the
        // owner updates its own object. The row with the folder as source skips this step.
        QVERIFY(owner->moveItem(url(source), url(QStringLiteral("b"))));
        QCOMPARE(x->url(), url(QStringLiteral("b/x.css")));
        QVERIFY(x->hasUnsavedChanges());
    }
}

// As with the path tests, a QCoreApplication is enough: alerts are answered from the prepared list
// and no window is shown.
QTEST_GUILESS_MAIN(tst_FileRenaming)
#include "tst_filerenaming.moc"
