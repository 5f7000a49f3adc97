/*
 * Drives Workspace and FileSaving through saving, saving all, auto-saving, reverting and closing,
 * and compares three things after each: the bytes on disk, the failures returned, and the alerts
 * raised. A test typically writes small stylesheets, opens the folder, waits for the scan, edits a
 * value and then saves. ScriptedAlerts stands in for the user, so it is created before the step
 * that may raise an alert. The unsaved flag follows an edit or a save only after the event loop
 * has run, so checks that it changed poll with QTRY_VERIFY, and checks that it stayed set after a
 * refused save first let a turn pass.
 */
#include "WorkspaceFixture.h"

// Qt Test runs each private slot as a test, except that a slot named with a _data suffix fills the
// table for the test of the same name, which then runs once per row and reads its columns with
// QFETCH.
class tst_WorkspaceSaving : public WorkspaceFixture
{
    Q_OBJECT

private Q_SLOTS:
    void saveCurrentFileWithoutSelectionDoesNothing();
    void saveCurrentFileWritesAnUnchangedFile();
    void saveAllGoesOnPastAFailedWrite();
    void saveAllWithoutChangesWritesNothing();
    void savingOnAFullDisk_data();
    void savingOnAFullDisk();
    void savingAsksBeforeOverwritingAnotherProgramsChange_data();
    void savingAsksBeforeOverwritingAnotherProgramsChange();
    void savingALargeFileAsksAboutAWriteMadeWhileItRuns_data();
    void savingALargeFileAsksAboutAWriteMadeWhileItRuns();
    void failedAutoSaveIsShownOnce_data();
    void failedAutoSaveIsShownOnce();
    void revertClearsTheRulesetSelection();
    void discardedEditsAreAnnounced();
    void hasAnyUnsavedChanges();
};

void tst_WorkspaceSaving::saveCurrentFileWithoutSelectionDoesNothing()
{
    // No folder is opened, so there is no selected file for either call to act on.
    Workspace workspace;
    QSignalSpy changed(&workspace, &Workspace::changed);

    // An empty optional means that no failure is reported; having nothing to save counts as that
    // too.
    QCOMPARE(workspace.saveCurrentFile(), std::nullopt);
    workspace.revertCurrentFile();

    // Covers both calls above: neither the save nor the revert may announce a change when there
    // was nothing to work on.
    QCOMPARE(changed.count(), 0);
}

void tst_WorkspaceSaving::saveCurrentFileWritesAnUnchangedFile()
{
    writeStylesheets(path(QStringLiteral("site")), {QStringLiteral("a.css")});
    Workspace workspace;
    workspace.openFolder(url(QStringLiteral("site")));
    QVERIFY(velorin::test::waitForScans(workspace));
    const CSSFilePtr file = workspace.selectedFile();
    QVERIFY(!file->hasUnsavedChanges());

    // Saving the current file writes even when nothing was edited, unlike saving all, which leaves
    // unchanged files alone.
    QCOMPARE(workspace.saveCurrentFile(), std::nullopt);

    // Written in the writer's layout, which differs from the text on disk.
    QCOMPARE(readFile(path(QStringLiteral("site/a.css"))), file->generateCSS().toUtf8());
    // Proves that a write took place. Without it the comparison above could also hold for an
    // untouched file, if the writer's layout happened to match the text on disk.
    QVERIFY(readFile(path(QStringLiteral("site/a.css"))) != QByteArray("a{color:red}"));
}

void tst_WorkspaceSaving::saveAllGoesOnPastAFailedWrite()
{
    const QString root = path(QStringLiteral("site"));
    // Three files are edited and d.css is left as the control. The one that fails, b.css, has an
    // edited file on either side of it by name, so stopping at the first failure would leave one
    // of them unwritten.
    writeStylesheets(
        root, {QStringLiteral("a.css"), QStringLiteral("b.css"), QStringLiteral("c.css"), QStringLiteral("d.css")});
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));
    const CSSFilePtr a = fileAt(workspace, root, QStringLiteral("a.css"));
    const CSSFilePtr b = fileAt(workspace, root, QStringLiteral("b.css"));
    const CSSFilePtr c = fileAt(workspace, root, QStringLiteral("c.css"));
    for (const CSSFilePtr &file : {a, b, c})
        editFirstValue(*file, QStringLiteral("blue"));
    // The edits must have reached the flags before the save, because saving all passes over files
    // without unsaved changes.
    QTRY_VERIFY(a->hasUnsavedChanges() && b->hasUnsavedChanges() && c->hasUnsavedChanges());
    // b.css becomes a folder, which cannot be written over; the workspace
    // sees that only at its next reload, after this test's checks.
    QVERIFY(QFile::remove(QDir(root).filePath(QStringLiteral("b.css"))));
    // From here to the save the event loop does not run, so the workspace still holds b.css as an
    // edited file and tries to write it.
    QVERIFY(QDir(root).mkdir(QStringLiteral("b.css")));

    const QList<FileSaveFailure> failures = workspace.saveAllFiles();

    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.first().file, b);
    QVERIFY(!failures.first().message.isEmpty());
    QCOMPARE(readFile(QDir(root).filePath(QStringLiteral("a.css"))), a->generateCSS().toUtf8());
    QCOMPARE(readFile(QDir(root).filePath(QStringLiteral("c.css"))), c->generateCSS().toUtf8());
    // d.css had no changes and keeps its bytes.
    QCOMPARE(readFile(QDir(root).filePath(QStringLiteral("d.css"))), QByteArray("a{color:red}"));
    // The flags clear on a later turn. Waiting here also gives b's flag the same chance to change,
    // which makes the check after it meaningful.
    QTRY_VERIFY(!a->hasUnsavedChanges() && !c->hasUnsavedChanges());
    QVERIFY(b->hasUnsavedChanges());
}

void tst_WorkspaceSaving::saveAllWithoutChangesWritesNothing()
{
    const QString root = path(QStringLiteral("site"));
    writeStylesheets(root, {QStringLiteral("a.css"), QStringLiteral("b.css")});
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));

    // An empty list alone would also fit files that were rewritten successfully; the byte
    // comparisons below rule that out, since the writer's layout differs from this compact text.
    QVERIFY(workspace.saveAllFiles().isEmpty());

    QCOMPARE(readFile(QDir(root).filePath(QStringLiteral("a.css"))), QByteArray("a{color:red}"));
    QCOMPARE(readFile(QDir(root).filePath(QStringLiteral("b.css"))), QByteArray("a{color:red}"));
}

// The ways of starting a save that the data tables choose between. They report failure
// differently: Save returns an optional, Save All a list, and Close Project tells the user through
// alerts.
enum class SaveCommand { Save, SaveAll, CloseProject };
// Makes the enum usable as a column type in the test tables. It has to stand at namespace scope,
// ahead of the functions that use the column.
Q_DECLARE_METATYPE(SaveCommand)

void tst_WorkspaceSaving::savingOnAFullDisk_data()
{
    QTest::addColumn<SaveCommand>("command");
    QTest::newRow("Save") << SaveCommand::Save;
    QTest::newRow("Save All") << SaveCommand::SaveAll;
    QTest::newRow("Close Project, Save") << SaveCommand::CloseProject;
}

void tst_WorkspaceSaving::savingOnAFullDisk()
{
    QFETCH(SaveCommand, command);
    // The folder lives on a mount of its own, so the test can use up its space. Where such a mount
    // cannot be made, the row is skipped with the reason rather than failed.
    ScratchMount disk(256 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    const QString root = disk.filePath(QStringLiteral("site"));
    writeStylesheets(root, {QStringLiteral("a.css")});
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));
    const CSSFilePtr a = workspace.selectedFile();
    editFirstValue(*a, QStringLiteral("blue"));
    QTRY_VERIFY(a->hasUnsavedChanges());
    // Filling comes last, after the stylesheet is written and the folder is scanned, so that only
    // the save meets the lack of space.
    QVERIFY(disk.fill());
    ScriptedAlerts alerts;
    // Only closing the project uses these answers: "Save" replies to the question about the
    // unsaved edits, and "OK" dismisses the alert saying that the save failed. Save and Save All
    // hand their failures back to the caller instead.
    alerts.alertAnswers = {QStringLiteral("Save"), QStringLiteral("OK")};
    // The expected text is the system's own message for ENOSPC, taken at run time because its
    // wording depends on the platform and locale.
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));

    switch (command) {
    case SaveCommand::Save: {
        const std::optional<FileSaveFailure> failure = workspace.saveCurrentFile();
        QVERIFY(failure);
        QCOMPARE(failure->file, a);
        QCOMPARE(failure->message, noSpace);
        break;
    }
    case SaveCommand::SaveAll: {
        const QList<FileSaveFailure> failures = workspace.saveAllFiles();
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().message, noSpace);
        break;
    }
    case SaveCommand::CloseProject:
        workspace.closeProject();
        // The folder stays open with the edits, and the user is told why.
        QCOMPARE(workspace.folderUrl(), QUrl::fromLocalFile(root));
        QCOMPARE(workspace.files(), QList<CSSFilePtr>{a});
        // The first request is the question whether to save, the second the report of the failure,
        // hence index 1 below.
        QCOMPARE(alerts.alertRequests.size(), 2);
        QCOMPARE(alerts.alertRequests.at(1).message, QStringLiteral("\"a.css\" could not be saved."));
        // Only the start is compared: the file's name, then the system's reason. More text may
        // follow.
        QVERIFY(alerts.alertRequests.at(1).informativeText.startsWith(QStringLiteral("a.css: ") + noSpace));
        break;
    }

    // A failed write must leave the old file whole, neither emptied nor cut short, and must not
    // move the file's idea of its saved text on to the edited one.
    QCOMPARE(readFile(QDir(root).filePath(QStringLiteral("a.css"))), QByteArray("a{color:red}"));
    QCOMPARE(a->originalContent(), QStringLiteral("a{color:red}"));
    // Lets any delayed update of the flag arrive first; checked at once, the flag could still be
    // set merely because the update had not run.
    QVERIFY(letOneTurnPass());
    QVERIFY(a->hasUnsavedChanges());
}

void tst_WorkspaceSaving::savingAsksBeforeOverwritingAnotherProgramsChange_data()
{
    QTest::addColumn<bool>("large");
    QTest::addColumn<SaveCommand>("command");
    QTest::addColumn<bool>("changedOnDisk");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("written");

    const std::optional<QString> overwrite(QStringLiteral("Overwrite"));
    const std::optional<QString> cancel(QStringLiteral("Cancel"));
    // An empty answer stands for a question closed without choosing a button, which must count as
    // Cancel.
    const std::optional<QString> dismissed;
    QTest::newRow("Save, Overwrite") << false << SaveCommand::Save << true << overwrite << true;
    QTest::newRow("Save, Cancel") << false << SaveCommand::Save << true << cancel << false;
    QTest::newRow("Save, dismissed") << false << SaveCommand::Save << true << dismissed << false;
    QTest::newRow("Save All, Overwrite") << false << SaveCommand::SaveAll << true << overwrite << true;
    QTest::newRow("Save All, Cancel") << false << SaveCommand::SaveAll << true << cancel << false;
    // A large file is read to tell another program's change and written on
    // other threads; the question, the outcome and the flag come on the main
    // thread.
    QTest::newRow("large, unchanged on disk") << true << SaveCommand::Save << false << dismissed << true;
    QTest::newRow("large, Overwrite") << true << SaveCommand::Save << true << overwrite << true;
    QTest::newRow("large, Cancel") << true << SaveCommand::Save << true << cancel << false;
}

// Another program wrote the file after it was read: the save asks before
// replacing that, and the disk holds what the answer chose.
void tst_WorkspaceSaving::savingAsksBeforeOverwritingAnotherProgramsChange()
{
    QFETCH(bool, large);
    QFETCH(SaveCommand, command);
    QFETCH(bool, changedOnDisk);
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, written);

    const QString root = path(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(root));
    const QString aPath = QDir(root).filePath(QStringLiteral("a.css"));
    writeStylesheets(root, {QStringLiteral("a.css"), QStringLiteral("b.css")});
    // Each rule takes 24 characters plus the digits of its number, so 60000 rules come to
    // 1,728,890 bytes, or about 1.7 MB. This replaces the short a.css written just above.
    if (large) {
        QString text;
        for (int i = 0; i < 60000; ++i)
            text += QStringLiteral(".r%1 {\n    color: red;\n}\n\n").arg(i);
        QVERIFY(writeFile(aPath, text.toUtf8()));
    }
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));
    const CSSFilePtr a = fileAt(workspace, root, QStringLiteral("a.css"));
    const CSSFilePtr b = fileAt(workspace, root, QStringLiteral("b.css"));
    // Guards the table itself: if the size limit for background saves moved, the large rows would
    // otherwise quietly test the ordinary path.
    QCOMPARE(a->savesInBackground(), large);
    for (const CSSFilePtr &file : {a, b})
        editFirstValue(*file, QStringLiteral("blue"));
    QTRY_VERIFY(a->hasUnsavedChanges() && b->hasUnsavedChanges());
    // Another program writes a.css; the save comes before the reload.
    const QByteArray other = "a{color:tan}";
    // Written after the edits are flagged and with no event loop turn before the save starts, so
    // the save itself has to notice the difference.
    if (changedOnDisk)
        QVERIFY(writeFile(aPath, other));
    ScriptedAlerts alerts;
    alerts.alertAnswers = {answer};

    QList<FileSaveFailure> failures;
    // The three branches bring their results into one list, so that the checks below need not know
    // which command ran. The Save All rows all use small files.
    if (command == SaveCommand::SaveAll) {
        failures = workspace.saveAllFiles();
    } else if (large) {
        // The outer optional tells whether the callback has run, the inner one whether the save
        // failed. A successful save assigns an empty inner value, which still sets the outer one
        // and ends the wait.
        std::optional<std::optional<FileSaveFailure>> outcome;
        FileSaving::save(a, nullptr, [&outcome](const std::optional<FileSaveFailure> &failure) { outcome = failure; });
        QTRY_VERIFY(outcome.has_value());
        if (*outcome)
            failures.append(**outcome);
    } else {
        // Saving the current file acts on the selection, so a.css has to be selected first.
        workspace.setSelectedFile(a);
        if (std::optional<FileSaveFailure> failure = workspace.saveCurrentFile())
            failures.append(*failure);
    }

    QCOMPARE(alerts.alertRequests.size(), changedOnDisk ? 1 : 0);
    if (changedOnDisk) {
        const AlertRequest &question = alerts.alertRequests.first();
        QCOMPARE(question.style, AlertRequest::Style::Warning);
        // The file's name stands in curly quotes here, while the alerts about failed saves in the
        // other tests use straight ones; the comparison is exact.
        QCOMPARE(question.message, QStringLiteral("\u201ca.css\u201d was changed by another application."));
        QVERIFY(question.informativeText.contains(QStringLiteral("replaced")));
        QCOMPARE(ScriptedAlerts::buttonTitles(question), (QStringList{"Overwrite", "Cancel"}));
    }
    if (written) {
        QVERIFY(failures.isEmpty());
        QCOMPARE(readFile(aPath), a->generateCSS().toUtf8());
        QTRY_VERIFY(!a->hasUnsavedChanges());
    } else {
        // Declining to overwrite is returned as a failure with a reason of its own, so a caller
        // can tell the user's choice from a write that went wrong. The edits stay unsaved and the
        // other program's text stays on disk.
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().file, a);
        QCOMPARE(failures.first().reason, FileSaveFailure::Reason::KeptOtherVersion);
        QCOMPARE(readFile(aPath), other);
        QVERIFY(letOneTurnPass());
        QVERIFY(a->hasUnsavedChanges());
    }
    // The file nobody else touched is saved without a question.
    if (command == SaveCommand::SaveAll)
        QCOMPARE(readFile(QDir(root).filePath(QStringLiteral("b.css"))), b->generateCSS().toUtf8());
}

void tst_WorkspaceSaving::savingALargeFileAsksAboutAWriteMadeWhileItRuns_data()
{
    QTest::addColumn<bool>("sameText");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");

    QTest::newRow("Cancel") << false << std::optional<QString>(QStringLiteral("Cancel")) << true << false;
    // Escape, or the window closing under the question.
    QTest::newRow("dismissed") << false << std::optional<QString>() << true << false;
    QTest::newRow("Overwrite") << false << std::optional<QString>(QStringLiteral("Overwrite")) << true << true;
    // Another file, but the very text that was there: nothing to lose, so
    // nothing to ask.
    QTest::newRow("the same text written again") << true << std::optional<QString>() << false << true;
}

// Another program replaces a large file while its save writes on another
// thread: the save replaces nothing and asks as Save asks about a change
// made before it; the disk holds what the answer chose.
void tst_WorkspaceSaving::savingALargeFileAsksAboutAWriteMadeWhileItRuns()
{
    QFETCH(bool, sameText);
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, asked);
    QFETCH(bool, written);

    const QString root = path(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(root));
    const QString target = QDir(root).filePath(QStringLiteral("large.css"));
    // The same 1.7 MB text as the large rows above, kept as bytes so that one row can write
    // exactly this content again.
    QByteArray original;
    for (int i = 0; i < 60000; ++i)
        original += QStringLiteral(".r%1 {\n    color: red;\n}\n\n").arg(i).toUtf8();
    QVERIFY(writeFile(target, original));
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));
    const CSSFilePtr file = fileAt(workspace, root, QStringLiteral("large.css"));
    // The write has to run on another thread for a change to land in the middle of it, so the test
    // insists on the background path.
    QVERIFY(file->savesInBackground());
    editFirstValue(*file, QStringLiteral("blue"));
    QTRY_VERIFY(file->hasUnsavedChanges());
    // In the "same text" row the path gets a new file with the old bytes. A check that looked only
    // at the file's identity or time would ask here; the expected result is that content decides.
    const QByteArray other = sameText ? original : QByteArray("a{color:tan}");
    ScriptedAlerts alerts;
    alerts.alertAnswers = {answer};

    // Declared outside the block because the callback fills it through a reference and the checks
    // after the block read it.
    std::optional<std::optional<FileSaveFailure>> outcome;
    {
        // Saved as editors save: a new file renamed over the old one.
        WriteDuringSave landing([&other](const QString &at) {
            writeFile(at + QStringLiteral(".other"), other);
            ::rename(QFile::encodeName(at + QStringLiteral(".other")).constData(), QFile::encodeName(at).constData());
        });
        FileSaving::save(file, nullptr,
                         [&outcome](const std::optional<FileSaveFailure> &failure) { outcome = failure; });
        // Polling runs the event loop, which the question and the outcome need in order to arrive
        // on this thread. The limit is longer than usual because a large file is being written.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 20000);
        // Without this the test could pass although the other program's write never took place
        // during the save.
        QVERIFY(landing.hasLanded());
    }

    QCOMPARE(alerts.alertRequests.size(), asked ? 1 : 0);
    if (asked) {
        const AlertRequest &question = alerts.alertRequests.first();
        QCOMPARE(question.message, QStringLiteral("\u201clarge.css\u201d was changed by another application."));
        QCOMPARE(ScriptedAlerts::buttonTitles(question), (QStringList{"Overwrite", "Cancel"}));
        // Return answers Cancel: no button is the default, and Overwrite
        // never answers Return.
        for (const velorin::platform::AlertButton &button : question.buttons)
            QVERIFY(button.role != velorin::platform::AlertButton::Role::Default);
        QCOMPARE(question.buttons.last().role, velorin::platform::AlertButton::Role::Cancel);
    }
    if (written) {
        // Covers both ways to succeed: the user chose Overwrite, or the same text was found on
        // disk and no question was raised.
        QCOMPARE(*outcome, std::nullopt);
        QCOMPARE(readFile(target), file->generateCSS().toUtf8());
        QTRY_VERIFY(!file->hasUnsavedChanges());
    } else {
        QVERIFY(outcome->has_value());
        QCOMPARE((*outcome)->reason, FileSaveFailure::Reason::KeptOtherVersion);
        // The save may not have replaced the other version at any point: after a refusal the disk
        // holds exactly the bytes renamed into place.
        QCOMPARE(readFile(target), other);
        QVERIFY(letOneTurnPass());
        QVERIFY(file->hasUnsavedChanges());
    }
    // No temporary file is left beside it.
    QCOMPARE(QDir(root).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("large.css")});
}

void tst_WorkspaceSaving::failedAutoSaveIsShownOnce_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<QString>("reason");
    QTest::newRow("disk full") << true << QString::fromLocal8Bit(std::strerror(ENOSPC));
    // The reason is only the beginning of the sentence shown, which is why the test compares with
    // startsWith.
    QTest::newRow("changed by another program") << false << QStringLiteral("Another application changed the file");
}

void tst_WorkspaceSaving::failedAutoSaveIsShownOnce()
{
    QFETCH(bool, diskFull);
    QFETCH(QString, reason);

    // Both rows use the mount, although only one fills it, so both are skipped where it is not
    // available.
    ScratchMount disk(256 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    const QString root = disk.filePath(QStringLiteral("site"));
    writeStylesheets(root, {QStringLiteral("a.css"), QStringLiteral("b.css")});
    // Turned on before the workspace exists, so that the files it opens are auto-saved from the
    // first edit on.
    AppPreferences::shared().setAutoSave(true);
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));
    const CSSFilePtr a = fileAt(workspace, root, QStringLiteral("a.css"));
    // Not the selected file: its failure is shown all the same.
    workspace.setSelectedFile(fileAt(workspace, root, QStringLiteral("b.css")));
    const QString aPath = QDir(root).filePath(QStringLiteral("a.css"));
    if (diskFull) {
        QVERIFY(disk.fill());
    }
    ScriptedAlerts alerts;

    editFirstValue(*a, QStringLiteral("blue"));
    // The other program's write follows the edit without a turn of the event loop between them.
    // The disk was filled before the edit instead, so in both rows the obstacle is there before
    // the event loop runs again.
    if (!diskFull)
        QVERIFY(writeFile(aPath, "x{margin:0}"));
    // The alert comes from the auto-save and not from a call made here, so the test can only wait,
    // up to ten seconds, for it to appear.
    QTRY_COMPARE_WITH_TIMEOUT(alerts.alertRequests.size(), 1, 10000);
    const AlertRequest &alert = alerts.alertRequests.first();
    QCOMPARE(alert.message, QStringLiteral("\"a.css\" could not be saved automatically."));
    QCOMPARE(alert.style, AlertRequest::Style::Error);
    QVERIFY2(alert.informativeText.startsWith(QStringLiteral("a.css: ") + reason), qPrintable(alert.informativeText));
    QVERIFY(a->hasUnsavedChanges());
    QVERIFY(workspace.hasAnyUnsavedChanges());

    // The next failed attempt is not shown again.
    editFirstValue(*a, QStringLiteral("green"));
    // Seeing the auto-save become pending and then stop being pending shows that a second attempt
    // ran. Otherwise an unchanged count of one alert could simply mean that nothing had been tried
    // yet.
    QTRY_VERIFY(a->isAutoSavePending());
    QTRY_VERIFY_WITH_TIMEOUT(!a->isAutoSavePending(), 10000);
    QVERIFY(letOneTurnPass());
    QCOMPARE(alerts.alertRequests.size(), 1);
    QVERIFY(a->hasUnsavedChanges());
    // Neither attempt touched the disk: the full disk keeps the original text, and the other row
    // keeps what the other program wrote.
    QCOMPARE(readFile(aPath), diskFull ? QByteArray("a{color:red}") : QByteArray("x{margin:0}"));
}

void tst_WorkspaceSaving::revertClearsTheRulesetSelection()
{
    const QString root = path(QStringLiteral("site"));
    // Two rules are needed, so that the selected one, at index 1, no longer exists once the file
    // has been reverted to a single rule.
    QVERIFY(writeFile(QDir(root).filePath(QStringLiteral("a.css")), ".a{color:red}\n.b{margin:0}"));
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));
    const CSSFilePtr file = workspace.selectedFile();
    workspace.setSelectedRuleset(file->rulesets().at(1));
    editFirstValue(*file, QStringLiteral("blue"));
    QTRY_VERIFY(file->hasUnsavedChanges());
    // Taken after the edit, so the comparison below shows that the edited text is gone.
    const QString before = file->generateCSS();
    // Another program's change on disk is what a revert brings back.
    QVERIFY(writeFile(QDir(root).filePath(QStringLiteral("a.css")), ".z{color:black}"));

    workspace.revertCurrentFile();

    // Checked directly after the call, with no wait: the old ruleset may not stay selected once
    // its file has been read again.
    QVERIFY(!workspace.selectedRuleset());
    // The revert refills the same file object instead of replacing it, so the file selection and
    // pointers held elsewhere still apply.
    QCOMPARE(workspace.selectedFile(), file);
    QTRY_VERIFY(!file->hasUnsavedChanges());
    QVERIFY(file->generateCSS() != before);
    QCOMPARE(file->rulesets().size(), 1);
    QCOMPARE(file->rulesets().first()->selector(), QStringLiteral(".z"));
    // The saved text follows the disk as well, so later edits are compared with the new content
    // and not with the text first opened.
    QCOMPARE(file->originalContent(), QStringLiteral(".z{color:black}"));
}

void tst_WorkspaceSaving::discardedEditsAreAnnounced()
{
    const QString root = path(QStringLiteral("site"));
    writeStylesheets(root, {QStringLiteral("a.css"), QStringLiteral("b.css"), QStringLiteral("c.css")});
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));
    // Holding these shared pointers keeps the file objects alive, so the addresses can still be
    // compared after the workspace has dropped the files. None of the files is edited in this
    // test: the signal is expected without unsaved changes too.
    const CSSFilePtr a = fileAt(workspace, root, QStringLiteral("a.css"));
    const CSSFilePtr b = fileAt(workspace, root, QStringLiteral("b.css"));
    const CSSFilePtr c = fileAt(workspace, root, QStringLiteral("c.css"));
    QSignalSpy discarded(&workspace, &Workspace::fileEditsDiscarded);
    // Returns the files announced since the last call, in order, and empties the spy, so each
    // check below sees only its own step. The as_const keeps the loop from detaching the spy's
    // list.
    const auto announced = [&discarded] {
        QList<const CSSFile *> files;
        for (const QList<QVariant> &arguments : std::as_const(discarded))
            files.append(arguments.first().value<const CSSFile *>());
        discarded.clear();
        return files;
    };

    // A revert, whoever asks for it, once the saved text is in place.
    b->revert();
    // The signal must not come from inside revert(), but on a later turn, when listeners can
    // already read the restored text.
    QVERIFY(discarded.isEmpty());
    QVERIFY(letOneTurnPass());
    QCOMPARE(announced(), QList<const CSSFile *>{b.get()});
    // The other way to revert, through the workspace. The expected result shows that a.css is the
    // file selected after opening.
    workspace.revertCurrentFile();
    QVERIFY(letOneTurnPass());
    QCOMPARE(announced(), QList<const CSSFile *>{a.get()});

    // A file gone from disk; its later reverts are no longer the window's.
    QVERIFY(QFile::remove(QDir(root).filePath(QStringLiteral("c.css"))));
    workspace.reloadFiles();
    QVERIFY(velorin::test::waitForScans(workspace));
    QCOMPARE(announced(), QList<const CSSFile *>{c.get()});
    // The test still owns this file, but the workspace has let go of it, so reverting it must not
    // reach the workspace's listeners.
    c->revert();
    QVERIFY(letOneTurnPass());
    QVERIFY(discarded.isEmpty());

    workspace.closeProject();
    // Closing announces the files still open, in list order and before it returns, so no turn is
    // awaited. The removed c.css was announced earlier and does not appear again.
    QCOMPARE(announced(), (QList<const CSSFile *>{a.get(), b.get()}));
}

void tst_WorkspaceSaving::hasAnyUnsavedChanges()
{
    const QString root = path(QStringLiteral("site"));
    writeStylesheets(root, {QStringLiteral("a.css"), QStringLiteral("b.css")});
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));
    QVERIFY(!workspace.hasAnyUnsavedChanges());

    // One changed file out of two must be enough, and the edit is made without selecting the file
    // first.
    editFirstValue(*fileAt(workspace, root, QStringLiteral("b.css")), QStringLiteral("blue"));

    QTRY_VERIFY(workspace.hasAnyUnsavedChanges());
}

// Runs the tests on a QCoreApplication, without a GUI; that still gives the event loop which the
// polling checks need. The moc output is included below because the class with Q_OBJECT is defined
// in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_WorkspaceSaving)
#include "tst_workspacesaving.moc"
