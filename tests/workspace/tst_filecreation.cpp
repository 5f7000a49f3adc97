/*
 * Creates and duplicates files and folders through Workspace in a real folder, then compares the
 * disk, the list of files, the selection and the pending request for renaming. A table of taken
 * names drives one test that switches between the three operations, while the other tests look at
 * one situation each, such as a missing target or a source with unsaved edits. Entries are put on
 * disk before the folder is opened, so that its scan finds them. Snapshots are taken after that
 * and before the call under test, so a difference comes from the call.
 */
#include "FileOperationsFixture.h"

class tst_FileCreation : public FileOperationsFixture
{
    Q_OBJECT

private Q_SLOTS:
    void freeNameSearch_data();
    void freeNameSearch();
    void newFileIsSelectedEmptyAndRequestedForRenaming();
    void newFileGoesBesideTheSelectedFile_data();
    void newFileGoesBesideTheSelectedFile();
    void newFileThatCannotBeCreatedIsReported_data();
    void newFileThatCannotBeCreatedIsReported();
    void newFolderIsAnnouncedAndLeavesTheFiles();
    void duplicateHoldsTheSavedText();
    void duplicateOfAVanishedFileChangesNothing();
};

// Creating and duplicating

void tst_FileCreation::freeNameSearch_data()
{
    // A name ending in a slash stands for a folder, the others for files.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("source"); // the file duplicated
    QTest::addColumn<QString>("expected");

    // Creating has no source, so those rows pass an empty name that the test never reads.
    const QString none;
    QTest::newRow("new file in an empty folder") << QStringList{} << Operation::NewFile << none << "untitled.css";
    QTest::newRow("new file beside untitled.css")
        << QStringList{"untitled.css"} << Operation::NewFile << none << "untitled 2.css";
    // Files and folders share one set of names in a directory, so a folder blocks the name just as
    // a file does.
    QTest::newRow("new file beside a folder named untitled.css")
        << QStringList{"untitled.css/"} << Operation::NewFile << none << "untitled 2.css";
    // The plain name counts as the first and numbering starts at 2. With the plain name, 2 and 4
    // taken, the search stops at 3 and does not go on to 5.
    QTest::newRow("new file takes the first gap") << QStringList{"untitled.css", "untitled 2.css", "untitled 4.css"}
                                                  << Operation::NewFile << none << "untitled 3.css";
    // The plain name is tried before the numbered ones, so a taken "untitled 2.css" does not
    // matter while "untitled.css" is free.
    QTest::newRow("new file when only a numbered name is taken")
        << QStringList{"untitled 2.css"} << Operation::NewFile << none << "untitled.css";
    // Names are compared with their letter case, so this row needs a file system that keeps
    // "Untitled.css" and "untitled.css" apart.
    QTest::newRow("new file ignores other letter case")
        << QStringList{"Untitled.css"} << Operation::NewFile << none << "untitled.css";
    QTest::newRow("new folder in an empty folder")
        << QStringList{} << Operation::NewFolder << none << "untitled folder";
    QTest::newRow("new folder after two taken")
        << QStringList{"untitled folder/", "untitled folder 2/"} << Operation::NewFolder << none << "untitled folder 3";
    QTest::newRow("new folder beside a file of that name")
        << QStringList{"untitled folder"} << Operation::NewFolder << none << "untitled folder 2";
    QTest::newRow("duplicate") << QStringList{"theme.css"} << Operation::Duplicate << "theme.css"
                               << "theme copy.css";
    QTest::newRow("second duplicate") << QStringList{"theme.css", "theme copy.css"} << Operation::Duplicate
                                      << "theme.css"
                                      << "theme copy 2.css";
    // An earlier " copy" is treated as part of the name: "theme copy" gets a second " copy" and
    // not a number.
    QTest::newRow("duplicate of a copy") << QStringList{"theme copy.css"} << Operation::Duplicate << "theme copy.css"
                                         << "theme copy copy.css";
    QTest::newRow("duplicate keeps the extension's case")
        << QStringList{"theme.CSS"} << Operation::Duplicate << "theme.CSS"
        << "theme copy.CSS";
    // The name is split at its last dot into "a.b" and ".css", and " copy" goes between the two.
    QTest::newRow("duplicate splits off the last extension only")
        << QStringList{"a.b.css"} << Operation::Duplicate << "a.b.css"
        << "a.b copy.css";
    QTest::newRow("duplicate beside a folder of the copy's name")
        << QStringList{"theme.css", "theme copy.css/"} << Operation::Duplicate << "theme.css"
        << "theme copy 2.css";
}

// Runs one operation per row and checks its own effects in the switch. The comparison at the end
// is shared: the disk must hold the entries from before plus the one expected, so a wrong name, a
// second entry or a lost one all fail.
void tst_FileCreation::freeNameSearch()
{
    QFETCH(QStringList, existing);
    QFETCH(Operation, operation);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    open(existing);
    const QStringList before = entriesUnder(m_root);

    switch (operation) {
    case Operation::NewFile:
        m_workspace->createNewFile(QUrl::fromLocalFile(m_root));
        QCOMPARE(selectedPath(*m_workspace, m_root), expected);
        // A new file is offered for renaming by its id, a new folder by its path.
        QCOMPARE(m_workspace->pendingRenameFileId(), m_workspace->selectedFile()->id());
        break;
    case Operation::NewFolder:
        m_workspace->createNewFolder();
        QVERIFY(QFileInfo(path(expected)).isDir());
        QCOMPARE(m_workspace->pendingRenameFolderPath(), path(expected));
        break;
    case Operation::Duplicate:
        m_workspace->duplicateFile(fileAt(*m_workspace, m_root, source));
        QCOMPARE(selectedPath(*m_workspace, m_root), expected);
        // A duplicate already has a name made from its source, so no renaming is asked for.
        QVERIFY(!m_workspace->pendingRenameFileId());
        break;
    }

    QStringList after = before;
    // entriesUnder marks folders with a trailing slash, so the new folder is expected as "untitled
    // folder/". Sorting then puts the added entry where the listing has it.
    after.append(operation == Operation::NewFolder ? expected + u'/' : expected);
    after.sort();
    QCOMPARE(entriesUnder(m_root), after);
}

void tst_FileCreation::newFileIsSelectedEmptyAndRequestedForRenaming()
{
    open({QStringLiteral("a.css"), QStringLiteral("z.css")});
    // A ruleset is selected first, so that finding none afterwards shows that creating the file
    // cleared it.
    m_workspace->setSelectedRuleset(m_workspace->selectedFile()->rulesets().first());
    // Attached once the folder is open, so the signals of opening are not counted.
    QSignalSpy filesChanged(m_workspace.get(), &Workspace::filesChanged);

    m_workspace->createNewFile();

    const CSSFilePtr created = m_workspace->selectedFile();
    QCOMPARE(selectedPath(*m_workspace, m_root), QStringLiteral("untitled.css"));
    QVERIFY(created->rulesets().isEmpty());
    QVERIFY(!created->hasUnsavedChanges());
    QVERIFY(!m_workspace->selectedRuleset());
    QCOMPARE(m_workspace->pendingRenameFileId(), created->id());
    // The new file takes its sorted place between the two others and is not added at the end.
    QCOMPARE(relativePaths(*m_workspace, m_root), (QStringList{"a.css", "untitled.css", "z.css"}));
    QCOMPARE(QFileInfo(path(QStringLiteral("untitled.css"))).size(), 0);
    // Creating a file announces the changed list once, not once for each step.
    QCOMPARE(filesChanged.size(), 1);
    // Still not edited once the file's own check has run.
    QVERIFY(letOneTurnPass());
    QVERIFY(!created->hasUnsavedChanges());
}

void tst_FileCreation::newFileGoesBesideTheSelectedFile_data()
{
    QTest::addColumn<bool>("openFolder");
    QTest::addColumn<QString>("selected"); // empty: nothing selected
    QTest::addColumn<QString>("expected"); // empty: nothing is created

    QTest::newRow("file selected in a subfolder") << true << "sub/deep/b.css"
                                                  << "sub/deep/untitled.css";
    QTest::newRow("file selected at the top") << true << "a.css"
                                              << "untitled.css";
    QTest::newRow("nothing selected") << true << ""
                                      << "untitled.css";
    QTest::newRow("no folder open") << false << ""
                                    << "";
}

// Calls createNewFile without a folder, so the place has to follow from the selection. A selected
// file gives its own folder, no selection gives the root, and with no folder open nothing may be
// made.
void tst_FileCreation::newFileGoesBesideTheSelectedFile()
{
    QFETCH(bool, openFolder);
    QFETCH(QString, selected);
    QFETCH(QString, expected);
    // The files are on disk even in the row that opens no folder, so a file made there by mistake
    // would show up in the comparison.
    QVERIFY(makeEntries(m_root, {QStringLiteral("a.css"), QStringLiteral("sub/deep/b.css")}));
    if (openFolder) {
        m_workspace->openFolder(QUrl::fromLocalFile(m_root));
        // Scanning goes on after openFolder returns, and fileAt can find a file only once it is
        // listed.
        QVERIFY(velorin::test::waitForScans(*m_workspace));
    }
    // Null clears the selection that opening may have left, which the row with nothing selected
    // depends on.
    m_workspace->setSelectedFile(selected.isEmpty() ? nullptr : fileAt(*m_workspace, m_root, selected));
    const QStringList before = entriesUnder(m_root);

    m_workspace->createNewFile();

    // Without an open folder there is no selected file to compare, so this row checks that nothing
    // changed and ends here.
    if (expected.isEmpty()) {
        QCOMPARE(entriesUnder(m_root), before);
        QVERIFY(m_workspace->files().isEmpty());
        QVERIFY(!m_workspace->pendingRenameFileId());
        return;
    }
    QCOMPARE(selectedPath(*m_workspace, m_root), expected);
    QVERIFY(QFileInfo(path(expected)).isFile());
}

// A file that could not be made is never listed as if it were: the alert
// names the system's reason, and the list, the selection and the renaming
// stay as they were.
void tst_FileCreation::newFileThatCannotBeCreatedIsReported_data()
{
    QTest::addColumn<bool>("readOnly"); // else a folder that is gone
    QTest::newRow("a folder that is gone") << false;
    QTest::newRow("a read-only file system") << true;
}

void tst_FileCreation::newFileThatCannotBeCreatedIsReported()
{
    QFETCH(bool, readOnly);
    // Made for both rows, though only the read-only one uses it. The limits of the system running
    // the test may keep it from being mounted.
    velorin::test::ScratchMount disk(64 * 1024);
    QString directory = path(QStringLiteral("missing"));
    if (readOnly) {
        // Being unable to mount says nothing about the workspace, so the row is skipped with the
        // reason and does not fail.
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.skipReason()));
        // A read-only mount refuses writes even to root, whom permission bits would not stop.
        QVERIFY(disk.makeReadOnly());
        directory = disk.path();
    }
    // The open folder is not the target, so the list and the selection can be compared although
    // the target is missing or read-only.
    open({QStringLiteral("a.css")});
    const CSSFilePtr selected = m_workspace->selectedFile();

    m_workspace->createNewFile(QUrl::fromLocalFile(directory));

    // Compared without waiting: the alert has to be raised before createNewFile returns.
    QCOMPARE(m_alerts->alertRequests.size(), 1);
    QVERIFY(m_alerts->alertRequests.first().message.contains(u"untitled.css"_qs));
    QCOMPARE(m_alerts->alertRequests.first().style, velorin::platform::AlertRequest::Style::Error);
    QVERIFY(!m_alerts->alertRequests.first().informativeText.isEmpty());
    QVERIFY(!QFileInfo::exists(directory + u"/untitled.css"_qs));
    QCOMPARE(relativePaths(*m_workspace, m_root), QStringList{u"a.css"_qs});
    QCOMPARE(m_workspace->selectedFile(), selected);
    QVERIFY(!m_workspace->pendingRenameFileId());
}

// Asks for two folders, the first inside a parent that does not exist and the second in the open
// folder. Both leave a request for renaming, and neither may touch the files or the selection.
void tst_FileCreation::newFolderIsAnnouncedAndLeavesTheFiles()
{
    open({QStringLiteral("a.css"), QStringLiteral("b.css")});
    const CSSFilePtr selected = fileAt(*m_workspace, m_root, QStringLiteral("b.css"));
    // Selects the second file, so that a fall back to the first one would be noticed.
    m_workspace->setSelectedFile(selected);
    QSignalSpy changed(m_workspace.get(), &Workspace::changed);
    QSignalSpy filesChanged(m_workspace.get(), &Workspace::filesChanged);

    m_workspace->createNewFolder(url(QStringLiteral("sub")));

    // Made without intermediate folders: "sub" does not exist, so nothing is
    // made, but the sidebar is still asked to rename it.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("sub"))));
    QCOMPARE(m_workspace->pendingRenameFolderPath(), path(QStringLiteral("sub/untitled folder")));

    m_workspace->createNewFolder();

    QVERIFY(QFileInfo(path(QStringLiteral("untitled folder"))).isDir());
    // The second request has replaced the one left by the first call.
    QCOMPARE(m_workspace->pendingRenameFolderPath(), path(QStringLiteral("untitled folder")));
    QVERIFY(changed.size() >= 4); // two requests and two announcements
    // Folders are not part of the list of files, so making one is announced by the general signal
    // alone.
    QCOMPARE(filesChanged.size(), 0);
    QCOMPARE(m_workspace->selectedFile(), selected);
    QCOMPARE(relativePaths(*m_workspace, m_root), (QStringList{"a.css", "b.css"}));
}

// Duplicates a file whose text in memory differs from the disk. The copy must come from the saved
// text, "red", while the source keeps its edit, "blue", and stays unsaved.
void tst_FileCreation::duplicateHoldsTheSavedText()
{
    // Written before opening, with a text of its own, so open is given no further entries to make.
    QVERIFY(writeFile(path(QStringLiteral("theme.css")), "a { color: red; }\n"));
    open({});
    const CSSFilePtr source = fileAt(*m_workspace, m_root, QStringLiteral("theme.css"));
    editFirstValue(*source, QStringLiteral("blue"));
    // The edit is compared with the saved text in a later turn of the event loop, so the flag has
    // to be waited for.
    QTRY_VERIFY(source->hasUnsavedChanges());
    m_workspace->setSelectedRuleset(source->rulesets().first());

    m_workspace->duplicateFile(source);

    const CSSFilePtr copy = m_workspace->selectedFile();
    QCOMPARE(selectedPath(*m_workspace, m_root), QStringLiteral("theme copy.css"));
    QVERIFY(copy != source);
    QVERIFY(!m_workspace->selectedRuleset());
    QCOMPARE(readFile(path(QStringLiteral("theme copy.css"))), QByteArray("a { color: red; }\n"));
    QCOMPARE(copy->rulesets().first()->properties().first().value, QStringLiteral("red"));
    QCOMPARE(source->rulesets().first()->properties().first().value, QStringLiteral("blue"));
    // Lets the queued comparisons of both files run, so that the flags below are settled ones.
    QVERIFY(letOneTurnPass());
    QVERIFY(source->hasUnsavedChanges());
    QVERIFY(!copy->hasUnsavedChanges());
    // A space sorts before a dot, which puts "theme copy.css" ahead of "theme.css".
    QCOMPARE(relativePaths(*m_workspace, m_root), (QStringList{"theme copy.css", "theme.css"}));
}

void tst_FileCreation::duplicateOfAVanishedFileChangesNothing()
{
    open({QStringLiteral("a.css"), QStringLiteral("b.css")});
    const CSSFilePtr b = fileAt(*m_workspace, m_root, QStringLiteral("b.css"));
    // Removed directly on disk. The event loop does not run before the call, so the workspace
    // still lists the file.
    QVERIFY(QFile::remove(b->url().toLocalFile()));
    const QList<CSSFilePtr> files = m_workspace->files();
    const CSSFilePtr selected = m_workspace->selectedFile();

    m_workspace->duplicateFile(b);

    // Compares the same file objects in the same order, so a list rebuilt with new objects would
    // fail too.
    QCOMPARE(m_workspace->files(), files);
    QCOMPARE(m_workspace->selectedFile(), selected);
    // No "b copy.css" may appear, not even an empty one.
    QCOMPARE(entriesUnder(m_root), QStringList{QStringLiteral("a.css")});
}

QTEST_GUILESS_MAIN(tst_FileCreation)
#include "tst_filecreation.moc"
