/*
 * Deletes files and folders through Workspace with a Trash in a temporary home, and checks the
 * alerts, the disk, the Trash and what is listed and selected afterwards. The answers are queued
 * by button title before the call, because the question is asked while the call runs, and they are
 * used up in order. Where a delete is refused or fails, the state is compared with a snapshot
 * taken shortly before. Two tests also move the process to an empty working directory, so that a
 * file trashed there by mistake is seen.
 */
#include "FileOperationsFixture.h"

class tst_FileDeletion : public FileOperationsFixture
{
    Q_OBJECT

private Q_SLOTS:
    void deleteFile_data();
    void deleteFile();
    void unconfirmedDeleteChangesNothing_data();
    void unconfirmedDeleteChangesNothing();
    void deleteThatCannotTrashChangesNothing();
    void trashIsMadeWhereMissing_data();
    void trashIsMadeWhereMissing();
    void trashThatCannotBeMadeChangesNothing();
    void deletedFileIsNotAutoSavedAgain();
    void deleteFolderDropsTheFilesUnderIt();
};

// Deleting

void tst_FileDeletion::deleteFile_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("selectedAfter"); // empty: none

    // The selection goes to the first file in the list, "a.css", and not to the neighbour "b.css".
    QTest::newRow("selected last file: the first other one is selected")
        << QStringList{"a.css", "b.css", "c.css"} << "c.css"
        << "c.css"
        << "a.css";
    QTest::newRow("selected first file: the next one is selected") << QStringList{"a.css", "b.css", "c.css"} << "a.css"
                                                                   << "a.css"
                                                                   << "b.css";
    QTest::newRow("unselected file: the selection stays") << QStringList{"a.css", "b.css", "c.css"} << "c.css"
                                                          << "b.css"
                                                          << "c.css";
    QTest::newRow("only file: nothing is selected") << QStringList{"a.css"} << "a.css"
                                                    << "a.css"
                                                    << "";
}

// Deletes one file after a "Delete" answer and follows it from the folder to the Trash. The
// selected and the deleted file are separate columns, since the selection may move only when they
// are the same.
void tst_FileDeletion::deleteFile()
{
    QFETCH(QStringList, names);
    QFETCH(QString, selected);
    QFETCH(QString, deleted);
    QFETCH(QString, selectedAfter);
    open(names);
    const CSSFilePtr selectedFile = fileAt(*m_workspace, m_root, selected);
    m_workspace->setSelectedFile(selectedFile);
    // Gives the test a selected ruleset to lose or to keep, depending on the row.
    m_workspace->setSelectedRuleset(selectedFile->rulesets().first());
    const CSSFilePtr file = fileAt(*m_workspace, m_root, deleted);
    m_alerts->alertAnswers = {QStringLiteral("Delete")};

    m_workspace->deleteFile(file);

    // A delete that succeeds asks its question and says nothing more.
    QCOMPARE(m_alerts->alertRequests.size(), 1);
    const AlertRequest &alert = m_alerts->alertRequests.first();
    QCOMPARE(alert.style, AlertRequest::Style::Warning);
    QCOMPARE(alert.message, QStringLiteral("Delete \"%1\"?").arg(deleted));
    QCOMPARE(alert.informativeText, QStringLiteral("This will move the file to the Trash."));
    QCOMPARE(ScriptedAlerts::buttonTitles(alert), (QStringList{"Delete", "Cancel"}));

    QVERIFY(!QFileInfo::exists(path(deleted)));
    // Reading the text back shows that the file itself was moved and that no empty entry was left
    // in its place.
    QCOMPARE(readFile(trashed(deleted)), QByteArray("a{color:red}"));
    QStringList remaining = names;
    // Taking the name out of the original list keeps the order, so the order of the remaining
    // files is checked as well.
    remaining.removeOne(deleted);
    QCOMPARE(relativePaths(*m_workspace, m_root), remaining);
    // With no file left, selectedPath gives an empty text, which is what the last row expects.
    QCOMPARE(selectedPath(*m_workspace, m_root), selectedAfter);
    // The selected ruleset goes with its file. When another file is deleted, the very same ruleset
    // must stay selected.
    if (selected == deleted)
        QVERIFY(!m_workspace->selectedRuleset());
    else
        QCOMPARE(m_workspace->selectedRuleset(), selectedFile->rulesets().first());
}

void tst_FileDeletion::unconfirmedDeleteChangesNothing_data()
{
    // An optional without a value stands for an alert closed without a button, which must count as
    // a refusal just like "Cancel".
    QTest::addColumn<std::optional<QString>>("answer");

    QTest::newRow("Cancel") << std::optional<QString>(QStringLiteral("Cancel"));
    QTest::newRow("dismissed") << std::optional<QString>();
}

// Refuses one delete of a file and one of a folder, then checks that disk, list and selection are
// as before.
void tst_FileDeletion::unconfirmedDeleteChangesNothing()
{
    QFETCH(std::optional<QString>, answer);
    open({QStringLiteral("a.css"), QStringLiteral("sub/b.css")});
    const QStringList diskBefore = entriesUnder(m_dir->path());
    const QList<CSSFilePtr> files = m_workspace->files();
    const CSSFilePtr selected = m_workspace->selectedFile();
    // One answer for the question about the file and one for the question about the folder.
    m_alerts->alertAnswers = {answer, answer};

    m_workspace->deleteFile(fileAt(*m_workspace, m_root, QStringLiteral("a.css")));
    m_workspace->deleteFolder(url(QStringLiteral("sub")));

    QCOMPARE(m_alerts->alertRequests.size(), 2);
    QCOMPARE(entriesUnder(m_dir->path()), diskBefore);
    QCOMPARE(m_workspace->files(), files);
    QCOMPARE(m_workspace->selectedFile(), selected);
    // The Trash may be made only after the user agrees, so not even its empty folders may exist
    // here.
    QVERIFY(!QFileInfo::exists(m_home->filePath(QStringLiteral("data/Trash/files"))));
}

// Agrees to delete a file that is already gone from the disk, so moving it to the Trash must fail.
// The workspace then keeps the file listed and selected and reports the failure.
void tst_FileDeletion::deleteThatCannotTrashChangesNothing()
{
    open({QStringLiteral("a.css"), QStringLiteral("b.css")});
    const CSSFilePtr a = fileAt(*m_workspace, m_root, QStringLiteral("a.css"));
    // Gone behind the workspace's back, before its reload sees it.
    QVERIFY(QFile::remove(path(QStringLiteral("a.css"))));
    // Taken after the removal but before the event loop runs again, so the list still holds
    // "a.css".
    const QList<CSSFilePtr> files = m_workspace->files();
    m_alerts->alertAnswers = {QStringLiteral("Delete")};

    m_workspace->deleteFile(a);

    // The user is told, after the question.
    QCOMPARE(m_alerts->alertRequests.size(), 2);
    QCOMPARE(m_alerts->alertRequests.at(1).message, QStringLiteral("\"a.css\" could not be moved to the Trash."));
    QCOMPARE(m_alerts->alertRequests.at(1).style, AlertRequest::Style::Error);
    QCOMPARE(m_workspace->files(), files);
    QCOMPARE(m_workspace->selectedFile(), a);
}

void tst_FileDeletion::trashIsMadeWhereMissing_data()
{
    QTest::addColumn<bool>("dataHomeSet");
    // The desktop has never run for this user.
    QTest::newRow("home without .local/share") << false;
    QTest::newRow("XDG_DATA_HOME names a missing folder") << true;
}

// Deletes a file while the folder for user data does not exist yet. The whole chain down to the
// Trash has to be made on the way, in the right place and closed to other users.
void tst_FileDeletion::trashIsMadeWhereMissing()
{
    QFETCH(bool, dataHomeSet);
    // Without XDG_DATA_HOME the data folder is .local/share in the home folder, so the two rows
    // expect the Trash in different places.
    const QString dataHome = dataHomeSet ? m_home->filePath(QStringLiteral("missing/data"))
                                         : m_home->filePath(QStringLiteral(".local/share"));
    if (dataHomeSet)
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    else
        qunsetenv("XDG_DATA_HOME");
    // Qt's own fallback trashes into the working directory.
    QTemporaryDir workingDirectory;
    QVERIFY(workingDirectory.isValid());
    const QString previousDirectory = QDir::currentPath();
    // An empty folder of the test's own makes a file trashed into the working directory easy to
    // find.
    QVERIFY(QDir::setCurrent(workingDirectory.path()));
    open({QStringLiteral("a.css"), QStringLiteral("b.css")});
    const CSSFilePtr a = fileAt(*m_workspace, m_root, QStringLiteral("a.css"));
    m_alerts->alertAnswers = {QStringLiteral("Delete")};

    m_workspace->deleteFile(a);
    // Put back before the comparisons, since a failing one returns and would leave the process in
    // a folder that is about to be removed.
    QVERIFY(QDir::setCurrent(previousDirectory));

    QCOMPARE(m_alerts->alertRequests.size(), 1);
    QCOMPARE(relativePaths(*m_workspace, m_root), QStringList{QStringLiteral("b.css")});
    QCOMPARE(readFile(dataHome + QStringLiteral("/Trash/files/a.css")), QByteArray("a{color:red}"));
    // The desktop's Trash keeps a record beside each file, under the same name with ".trashinfo"
    // added. Without it a file manager could not tell where to restore the file.
    QVERIFY(QFileInfo(dataHome + QStringLiteral("/Trash/info/a.css.trashinfo")).isFile());
    // Hidden entries are included, as a folder whose name starts with a dot would otherwise go
    // unnoticed.
    QVERIFY(QDir(workingDirectory.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // Made for the user alone, as the desktop makes them.
    for (const QString &folder :
         {dataHome, dataHome + QStringLiteral("/Trash"), dataHome + QStringLiteral("/Trash/files"),
          dataHome + QStringLiteral("/Trash/info")}) {
        // Keeps only the bits for group and others, which must all be clear. A folder with mode
        // 700 leaves nothing and passes, while 755 leaves 055 and fails.
        QCOMPARE(QFileInfo(folder).permissions()
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                        | QFile::ExeOther),
                 QFile::Permissions());
    }
}

// Makes the Trash impossible to create and then agrees to delete a file and a folder. Each failure
// has to be reported, and nothing may be lost or moved elsewhere, the working directory included.
void tst_FileDeletion::trashThatCannotBeMadeChangesNothing()
{
    // A file where the data folder would have to be made.
    QVERIFY(writeFile(m_home->filePath(QStringLiteral("blocker")), "not a folder"));
    // A path cannot lead through a plain file, so making "blocker/data" fails whatever rights the
    // user has.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->filePath(QStringLiteral("blocker/data"))));
    QTemporaryDir workingDirectory;
    QVERIFY(workingDirectory.isValid());
    const QString previousDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingDirectory.path()));
    open({QStringLiteral("a.css"), QStringLiteral("sub/b.css")});
    const QStringList diskBefore = entriesUnder(m_dir->path());
    const QList<CSSFilePtr> files = m_workspace->files();
    // Each delete raises two alerts, the question and then the report of the failure, so the
    // answers come in pairs.
    m_alerts->alertAnswers = {QStringLiteral("Delete"), QStringLiteral("OK"), QStringLiteral("Delete"),
                              QStringLiteral("OK")};

    m_workspace->deleteFile(fileAt(*m_workspace, m_root, QStringLiteral("a.css")));
    m_workspace->deleteFolder(url(QStringLiteral("sub")));
    QVERIFY(QDir::setCurrent(previousDirectory));

    // The questions are at 0 and 2 and the reports at 1 and 3, the file's before the folder's.
    QCOMPARE(m_alerts->alertRequests.size(), 4);
    QCOMPARE(m_alerts->alertRequests.at(1).message, QStringLiteral("\"a.css\" could not be moved to the Trash."));
    QVERIFY(m_alerts->alertRequests.at(1).informativeText.endsWith(QStringLiteral("Nothing was deleted.")));
    QCOMPARE(m_alerts->alertRequests.at(3).message, QStringLiteral("\"sub\" could not be moved to the Trash."));
    // The listing starts at the temporary folder and not at the project root.
    QCOMPARE(entriesUnder(m_dir->path()), diskBefore);
    QCOMPARE(m_workspace->files(), files);
    QVERIFY(QDir(workingDirectory.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Deletes a file while its automatic save is still waiting. That save would write the file back to
// disk, so deleting has to cancel it, and later edits of the dropped file must not start another.
void tst_FileDeletion::deletedFileIsNotAutoSavedAgain()
{
    open({QStringLiteral("a.css"), QStringLiteral("b.css")});
    AppPreferences::shared().setAutoSave(true);
    const CSSFilePtr a = fileAt(*m_workspace, m_root, QStringLiteral("a.css"));
    editFirstValue(*a, QStringLiteral("blue"));
    // The save is scheduled in a later turn of the event loop. Deleting before that would leave
    // nothing to cancel and prove nothing.
    QTRY_VERIFY(a->isAutoSavePending());
    m_alerts->alertAnswers = {QStringLiteral("Delete")};

    m_workspace->deleteFile(a);

    // Checked before the event loop runs again, so the delete itself must have cancelled the save.
    QVERIFY(!a->isAutoSavePending());
    editFirstValue(*a, QStringLiteral("green")); // a late edit of a view still holding it
    // Gives the check queued by the late edit its chance to run. The pointer held here keeps the
    // file object alive meanwhile.
    QVERIFY(letOneTurnPass());
    QVERIFY(!a->isAutoSavePending());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("a.css"))));
}

// Deletes a folder with files at two depths while one of them is selected. The folder must reach
// the Trash as a whole, and the files under it must leave the list.
void tst_FileDeletion::deleteFolderDropsTheFilesUnderIt()
{
    // "ab" starts with the name of the deleted folder without lying inside it. Comparing paths by
    // "a" alone, without the slash after it, would drop "ab/z.css" as well.
    open({QStringLiteral("a/x.css"), QStringLiteral("a/deep/y.css"), QStringLiteral("ab/z.css"),
          QStringLiteral("b.css")});
    m_workspace->setSelectedFile(fileAt(*m_workspace, m_root, QStringLiteral("a/deep/y.css")));
    QSignalSpy changed(m_workspace.get(), &Workspace::changed);
    m_alerts->alertAnswers = {QStringLiteral("Delete")};

    m_workspace->deleteFolder(url(QStringLiteral("a")));

    const AlertRequest &alert = m_alerts->alertRequests.first();
    QCOMPARE(alert.message, QStringLiteral("Delete \"a\" and its contents?"));
    QCOMPARE(alert.informativeText, QStringLiteral("This will move the folder and every file inside it to the Trash."));
    QCOMPARE(ScriptedAlerts::buttonTitles(alert), (QStringList{"Delete", "Cancel"}));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("a"))));
    // The file keeps its place below "a/deep" in the Trash, so the folder was moved in one piece.
    QVERIFY(QFileInfo(trashed(QStringLiteral("a/deep/y.css"))).isFile());
    QCOMPARE(relativePaths(*m_workspace, m_root), (QStringList{"ab/z.css", "b.css"}));
    // The first file left in list order, not a neighbour of the deleted one.
    QCOMPARE(selectedPath(*m_workspace, m_root), QStringLiteral("ab/z.css"));
    QVERIFY(!m_workspace->selectedRuleset());
    QVERIFY(changed.size() >= 1);
}

QTEST_GUILESS_MAIN(tst_FileDeletion)
#include "tst_filedeletion.moc"
