/*
 * Drives a Workspace over real temporary folders and compares, after an operation, what is on disk
 * with the file list, the selection, the signals sent and the alerts shown. init() gives each
 * test, and each row of a table, a new home, folder, alert script and workspace. A test then fills
 * the folder and waits for the scan, normally through open(), sets the alert answers in advance,
 * and calls the operation. The auto-save preference, the registry and the environment variables
 * belong to the whole process, so init() and cleanup() put them back between tests. Edits show up
 * as unsaved only after the event loop has run, which is why many checks wait or let a turn pass.
 */
#include "ScanWaiting.h"
#include "FolderFixture.h"
#include "ScratchMount.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"

#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "platform/UserDefaults.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceRegistry.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velorin::workspace;
using velorin::model::AppPreferences;
using velorin::model::CSSFilePtr;
using velorin::model::CSSRulesetPtr;
using velorin::platform::AlertRequest;
using velorin::platform::UserDefaults;
using velorin::test::editFirstValue;
using velorin::test::entriesUnder;
using velorin::test::fileAt;
using velorin::test::letOneTurnPass;
using velorin::test::makeEntries;
using velorin::test::readFile;
using velorin::test::relativePaths;
using velorin::test::ScriptedAlerts;
using velorin::test::selectedPath;
using velorin::test::writeFile;

namespace {

// Chooses which workspace call freeNameSearch() makes, so that one table can cover the three
// searches for a free name.
enum class Operation { NewFile, NewFolder, Duplicate };

// These keys are read straight from the user defaults by the closing tests. They have to be
// spelled as the workspace spells them: with a wrong key, a check that nothing is stored would
// pass without proving anything. The rows of closeAnswers() that stay open read the first two back
// with values.
const QString lastFolderPathKey = QStringLiteral("lastFolderPath");
const QString lastSelectedFilePathKey = QStringLiteral("lastSelectedFilePath");
const QString lastSelectedRulesetSelectorKey = QStringLiteral("lastSelectedRulesetSelector");

} // namespace

// Qt Test keeps the cells of a table by meta type, so a type that Qt does not know must be
// declared before it can be a column. The macro specialises a template of the global namespace and
// therefore has to stand outside the unnamed one.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(std::optional<QString>)

// Creating, duplicating, renaming, moving and deleting items of the open
// folder, and closing it, on real folders. Deleting goes to a real trash in
// a temporary home.
class tst_FileOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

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

    void closeWithoutUnsavedFilesAsksNothing();
    void closePromptNamesTheFiles_data();
    void closePromptNamesTheFiles();
    void closeAnswers_data();
    void closeAnswers();
    void closeWithAFailedWriteStaysOpen();
    void dontSaveStopsPendingAutoSaves();

private:
    // Joins without cleaning or checking: "b/../a" stays spelled that way, which refusedMove()
    // relies on, and the result may name something that does not exist.
    QString path(const QString &relative) const { return QDir(m_root).filePath(relative); }
    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(path(relative)); }
    // Where a deleted item lands as long as XDG_DATA_HOME is what init() made it. Tests that point
    // the variable elsewhere build their own path. The name is kept as it was because the trash is
    // new for each test and holds nothing it could clash with.
    QString trashed(const QString &name) const { return m_home->filePath(QStringLiteral("data/Trash/files/") + name); }
    // Makes the entries under the root (see makeEntries) and opens it.
    void open(const QStringList &entries);

    // Lives for the whole run, unlike the members below it, which init() makes anew for each test.
    velorin::test::TemporarySettings m_settings;
    std::unique_ptr<QTemporaryDir> m_home;
    // Parent of the opened folder. It leaves room for files outside that folder, and listing it
    // instead of m_root reveals an item that escaped upwards, as a rename to "../x" would make it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    // Held by a shared pointer because that is what the registry is given when a test registers
    // the window.
    std::shared_ptr<Workspace> m_workspace;
    // Answers the alerts of a test from alertAnswers, in order, and records them in alertRequests.
    // Answers must be set before the operation, since the question is asked and answered inside
    // the call.
    std::unique_ptr<ScriptedAlerts> m_alerts;
};

// Runs once before everything else; a failure here makes Qt Test skip the test functions, so none
// of them runs without its temporary settings.
void tst_FileOperations::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

// Runs before each test function and again before each row of a table, so rows cannot see each
// other's files, trash or answers.
void tst_FileOperations::init()
{
    // A home of its own for every test, on the same file system as the test
    // folders, so that the trash is the home trash under XDG_DATA_HOME.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // HOME matters as well as XDG_DATA_HOME: trashIsMadeWhereMissing() unsets the latter, and the
    // data folder is then looked for under the home. encodeName() gives the bytes that the file
    // system uses for the path.
    qputenv("HOME", QFile::encodeName(m_home->path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->filePath(QStringLiteral("data"))));
    // A desktop always has its data folder; the trash is made inside it.
    QVERIFY(QDir(m_home->path()).mkdir(QStringLiteral("data")));

    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // One level below the temporary folder, so that tests can put things next to the opened
    // folder.
    m_root = m_dir->filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(m_root));
    // With auto-save off an edit stays unsaved until the test acts on it. The tests about pending
    // auto-saves turn it on themselves, after opening.
    AppPreferences::shared().setAutoSave(false);
    // Made before the workspace and released after it in cleanup(), so the script is there for the
    // whole life of the workspace.
    m_alerts = std::make_unique<ScriptedAlerts>();
    m_workspace = std::make_shared<Workspace>();
}

// Runs after each test, also after a failed one. The order counts: the workspace leaves the
// registry while its pointer is still good, then it is released, and the folders go last.
void tst_FileOperations::cleanup()
{
    // Called for every test, including the many that never registered the workspace.
    WorkspaceRegistry::shared().unregisterWorkspace(m_workspace.get());
    m_workspace.reset();
    m_alerts.reset();
    AppPreferences::shared().setAutoSave(false);
    // Gives work still queued on the event loop its turn while the folders it may touch exist.
    QVERIFY(letOneTurnPass());
    m_dir.reset();
    m_home.reset();
}

// A failed check in here returns to the calling test, which carries on with the failure recorded.
// An empty list adds nothing, which suits a test that has written its own files first.
void tst_FileOperations::open(const QStringList &entries)
{
    // An entry ending in a slash becomes a folder, another one a file with the text a{color:red},
    // which later tests compare byte for byte. Folders on the way to an entry are made too.
    QVERIFY(makeEntries(m_root, entries));
    m_workspace->openFolder(QUrl::fromLocalFile(m_root));
    // The file list is filled by a scan that ends later than openFolder() returns. Without the
    // wait, fileAt() and the selection would be looked up in a list that is not ready.
    QVERIFY(velorin::test::waitForScans(*m_workspace));
}

// Creating and duplicating

void tst_FileOperations::freeNameSearch_data()
{
    // Entries already in the folder; a trailing slash marks a folder.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("source"); // the file duplicated
    QTest::addColumn<QString>("expected");

    // Fills the source column for the operations that do not read it.
    const QString none;
    QTest::newRow("new file in an empty folder") << QStringList{} << Operation::NewFile << none << "untitled.css";
    QTest::newRow("new file beside untitled.css")
        << QStringList{"untitled.css"} << Operation::NewFile << none << "untitled 2.css";
    // A folder takes a name just as a file does, so the search must ask whether anything of that
    // name exists, not whether a file does.
    QTest::newRow("new file beside a folder named untitled.css")
        << QStringList{"untitled.css/"} << Operation::NewFile << none << "untitled 2.css";
    // The search starts at the bare name and stops at the first free one: "untitled.css" and
    // "untitled 2.css" are taken, 3 is free, and the 4 beyond it has no effect. There is no
    // "untitled 1.css"; numbering starts at 2.
    QTest::newRow("new file takes the first gap") << QStringList{"untitled.css", "untitled 2.css", "untitled 4.css"}
                                                  << Operation::NewFile << none << "untitled 3.css";
    // The bare name is tried first even when a numbered one exists.
    QTest::newRow("new file when only a numbered name is taken")
        << QStringList{"untitled 2.css"} << Operation::NewFile << none << "untitled.css";
    // Needs a file system that tells letter case apart, since both names have to exist side by
    // side afterwards.
    QTest::newRow("new file ignores other letter case")
        << QStringList{"Untitled.css"} << Operation::NewFile << none << "untitled.css";
    QTest::newRow("new folder in an empty folder")
        << QStringList{} << Operation::NewFolder << none << "untitled folder";
    QTest::newRow("new folder after two taken")
        << QStringList{"untitled folder/", "untitled folder 2/"} << Operation::NewFolder << none << "untitled folder 3";
    // No trailing slash here, so "untitled folder" is a plain file that blocks the folder's name.
    QTest::newRow("new folder beside a file of that name")
        << QStringList{"untitled folder"} << Operation::NewFolder << none << "untitled folder 2";
    QTest::newRow("duplicate") << QStringList{"theme.css"} << Operation::Duplicate << "theme.css"
                               << "theme copy.css";
    // The number goes after the word "copy" and before the extension, and starts at 2 as for new
    // files.
    QTest::newRow("second duplicate") << QStringList{"theme.css", "theme copy.css"} << Operation::Duplicate
                                      << "theme.css"
                                      << "theme copy 2.css";
    // An existing " copy" is treated as part of the name and not counted on, so the result is
    // "theme copy copy.css" and not "theme copy 2.css".
    QTest::newRow("duplicate of a copy") << QStringList{"theme copy.css"} << Operation::Duplicate << "theme copy.css"
                                         << "theme copy copy.css";
    QTest::newRow("duplicate keeps the extension's case")
        << QStringList{"theme.CSS"} << Operation::Duplicate << "theme.CSS"
        << "theme copy.CSS";
    // Splitting at the last dot gives "a.b" and "css", and the suffix goes between them. Splitting
    // at the first would give "a copy.b.css".
    QTest::newRow("duplicate splits off the last extension only")
        << QStringList{"a.b.css"} << Operation::Duplicate << "a.b.css"
        << "a.b copy.css";
    QTest::newRow("duplicate beside a folder of the copy's name")
        << QStringList{"theme.css", "theme copy.css/"} << Operation::Duplicate << "theme.css"
        << "theme copy 2.css";
}

// Checks the result from two sides: the workspace selects or announces the expected name, and the
// disk holds exactly the old entries plus that one.
void tst_FileOperations::freeNameSearch()
{
    QFETCH(QStringList, existing);
    QFETCH(Operation, operation);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    open(existing);
    // Taken after open(), so that the comparison at the end shows only what the operation added.
    const QStringList before = entriesUnder(m_root);

    switch (operation) {
    case Operation::NewFile:
        m_workspace->createNewFile(QUrl::fromLocalFile(m_root));
        QCOMPARE(selectedPath(*m_workspace, m_root), expected);
        // Renaming is requested through the id of the new file, which must be the one selected.
        QCOMPARE(m_workspace->pendingRenameFileId(), m_workspace->selectedFile()->id());
        break;
    case Operation::NewFolder:
        m_workspace->createNewFolder();
        QVERIFY(QFileInfo(path(expected)).isDir());
        // A folder has no file object and so no id; its request for renaming carries the path.
        QCOMPARE(m_workspace->pendingRenameFolderPath(), path(expected));
        break;
    case Operation::Duplicate:
        m_workspace->duplicateFile(fileAt(*m_workspace, m_root, source));
        QCOMPARE(selectedPath(*m_workspace, m_root), expected);
        // A duplicate is selected, but unlike a new file it does not start a rename.
        QVERIFY(!m_workspace->pendingRenameFileId());
        break;
    }

    QStringList after = before;
    // entriesUnder() lists a folder with a trailing slash and in sorted order, so the expected
    // list gets the same form: "untitled folder" is added as "untitled folder/" and the list is
    // sorted again.
    after.append(operation == Operation::NewFolder ? expected + u'/' : expected);
    after.sort();
    QCOMPARE(entriesUnder(m_root), after);
}

void tst_FileOperations::newFileIsSelectedEmptyAndRequestedForRenaming()
{
    open({QStringLiteral("a.css"), QStringLiteral("z.css")});
    // Opening has already selected a file. Selecting one of its rulesets first gives the later
    // check for no selected ruleset something to prove.
    m_workspace->setSelectedRuleset(m_workspace->selectedFile()->rulesets().first());
    // Set up after opening, so the signals of the first scan are not counted.
    QSignalSpy filesChanged(m_workspace.get(), &Workspace::filesChanged);

    m_workspace->createNewFile();

    const CSSFilePtr created = m_workspace->selectedFile();
    QCOMPARE(selectedPath(*m_workspace, m_root), QStringLiteral("untitled.css"));
    QVERIFY(created->rulesets().isEmpty());
    QVERIFY(!created->hasUnsavedChanges());
    QVERIFY(!m_workspace->selectedRuleset());
    QCOMPARE(m_workspace->pendingRenameFileId(), created->id());
    // The new file is put in its sorted place between the two others, not at the end.
    QCOMPARE(relativePaths(*m_workspace, m_root), (QStringList{"a.css", "untitled.css", "z.css"}));
    QCOMPARE(QFileInfo(path(QStringLiteral("untitled.css"))).size(), 0);
    // Exactly one announcement: a second would make views rebuild their list twice for one new
    // file.
    QCOMPARE(filesChanged.size(), 1);
    // Still not edited once the file's own check has run.
    QVERIFY(letOneTurnPass());
    QVERIFY(!created->hasUnsavedChanges());
}

void tst_FileOperations::newFileGoesBesideTheSelectedFile_data()
{
    QTest::addColumn<bool>("openFolder");
    QTest::addColumn<QString>("selected"); // empty: nothing selected
    QTest::addColumn<QString>("expected"); // empty: nothing is created

    // With no folder given, createNewFile() takes the folder of the selected file, here two levels
    // down.
    QTest::newRow("file selected in a subfolder") << true << "sub/deep/b.css"
                                                  << "sub/deep/untitled.css";
    QTest::newRow("file selected at the top") << true << "a.css"
                                              << "untitled.css";
    QTest::newRow("nothing selected") << true << ""
                                      << "untitled.css";
    // The files are on disk in this row as well, but the workspace has not been told of the
    // folder, so it has nowhere to create a file.
    QTest::newRow("no folder open") << false << ""
                                    << "";
}

void tst_FileOperations::newFileGoesBesideTheSelectedFile()
{
    QFETCH(bool, openFolder);
    QFETCH(QString, selected);
    QFETCH(QString, expected);
    QVERIFY(makeEntries(m_root, {QStringLiteral("a.css"), QStringLiteral("sub/deep/b.css")}));
    if (openFolder) {
        m_workspace->openFolder(QUrl::fromLocalFile(m_root));
        QVERIFY(velorin::test::waitForScans(*m_workspace));
    }
    // Opening a folder selects a file by itself, so the row with nothing selected has to clear the
    // selection explicitly.
    m_workspace->setSelectedFile(selected.isEmpty() ? nullptr : fileAt(*m_workspace, m_root, selected));
    const QStringList before = entriesUnder(m_root);

    m_workspace->createNewFile();

    // Without an open folder the call must leave no trace: nothing on disk, nothing listed and no
    // rename requested.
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
void tst_FileOperations::newFileThatCannotBeCreatedIsReported_data()
{
    QTest::addColumn<bool>("readOnly"); // else a folder that is gone
    QTest::newRow("a folder that is gone") << false;
    QTest::newRow("a read-only file system") << true;
}

void tst_FileOperations::newFileThatCannotBeCreatedIsReported()
{
    QFETCH(bool, readOnly);
    // Made in both rows, but only the read-only row needs the mount to have worked.
    velorin::test::ScratchMount disk(64 * 1024);
    // Never created, so making a file in it fails.
    QString directory = path(QStringLiteral("missing"));
    // A read-only mount refuses writes even to root, which ordinary folder permissions would not.
    // Where mounting is impossible the row is skipped with the reason instead of failing.
    if (readOnly) {
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.skipReason()));
        QVERIFY(disk.makeReadOnly());
        directory = disk.path();
    }
    open({QStringLiteral("a.css")});
    const CSSFilePtr selected = m_workspace->selectedFile();

    // The folder is passed explicitly, because the one belonging to the selected file would be
    // writable.
    m_workspace->createNewFile(QUrl::fromLocalFile(directory));

    QCOMPARE(m_alerts->alertRequests.size(), 1);
    QVERIFY(m_alerts->alertRequests.first().message.contains(u"untitled.css"_qs));
    // The reason is the system's own text and differs between the two rows, so the check only asks
    // that there is one.
    QVERIFY(!m_alerts->alertRequests.first().informativeText.isEmpty());
    QVERIFY(!QFileInfo::exists(directory + u"/untitled.css"_qs));
    QCOMPARE(relativePaths(*m_workspace, m_root), QStringList{u"a.css"_qs});
    // The same object as before, not merely a file of the same name.
    QCOMPARE(m_workspace->selectedFile(), selected);
    QVERIFY(!m_workspace->pendingRenameFileId());
}

void tst_FileOperations::newFolderIsAnnouncedAndLeavesTheFiles()
{
    open({QStringLiteral("a.css"), QStringLiteral("b.css")});
    // The second file is selected on purpose: opening would pick the first, and a selection reset
    // by the operation would then go unnoticed.
    const CSSFilePtr selected = fileAt(*m_workspace, m_root, QStringLiteral("b.css"));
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
    QCOMPARE(m_workspace->pendingRenameFolderPath(), path(QStringLiteral("untitled folder")));
    // Each of the two calls sends at least two signals, also the one that made nothing. More are
    // allowed. filesChanged stays silent because a folder adds no stylesheet to the list.
    QVERIFY(changed.size() >= 4); // two requests and two announcements
    QCOMPARE(filesChanged.size(), 0);
    QCOMPARE(m_workspace->selectedFile(), selected);
    QCOMPARE(relativePaths(*m_workspace, m_root), (QStringList{"a.css", "b.css"}));
}

void tst_FileOperations::duplicateHoldsTheSavedText()
{
    // Written by hand with spaces and a final line break, and before opening, so the copy can be
    // compared with the exact bytes on disk.
    QVERIFY(writeFile(path(QStringLiteral("theme.css")), "a { color: red; }\n"));
    open({});
    const CSSFilePtr source = fileAt(*m_workspace, m_root, QStringLiteral("theme.css"));
    editFirstValue(*source, QStringLiteral("blue"));
    // The edit is noticed on a later turn of the event loop, so the flag is waited for and not
    // read at once.
    QTRY_VERIFY(source->hasUnsavedChanges());
    m_workspace->setSelectedRuleset(source->rulesets().first());

    m_workspace->duplicateFile(source);

    const CSSFilePtr copy = m_workspace->selectedFile();
    QCOMPARE(selectedPath(*m_workspace, m_root), QStringLiteral("theme copy.css"));
    QVERIFY(copy != source);
    QVERIFY(!m_workspace->selectedRuleset());
    // The copy is made from the file on disk, so it holds "red" although the source object already
    // says "blue". The next two checks show the same for the parsed values: the copy reads the
    // saved text, and the source keeps its edit.
    QCOMPARE(readFile(path(QStringLiteral("theme copy.css"))), QByteArray("a { color: red; }\n"));
    QCOMPARE(copy->rulesets().first()->properties().first().value, QStringLiteral("red"));
    QCOMPARE(source->rulesets().first()->properties().first().value, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(source->hasUnsavedChanges());
    QVERIFY(!copy->hasUnsavedChanges());
    // "theme copy.css" comes first because a space sorts before a dot.
    QCOMPARE(relativePaths(*m_workspace, m_root), (QStringList{"theme copy.css", "theme.css"}));
}

void tst_FileOperations::duplicateOfAVanishedFileChangesNothing()
{
    open({QStringLiteral("a.css"), QStringLiteral("b.css")});
    const CSSFilePtr b = fileAt(*m_workspace, m_root, QStringLiteral("b.css"));
    // Removed directly on disk. No turn of the event loop passes before duplicateFile(), so the
    // workspace still lists b.css when asked to copy it.
    QVERIFY(QFile::remove(b->url().toLocalFile()));
    const QList<CSSFilePtr> files = m_workspace->files();
    const CSSFilePtr selected = m_workspace->selectedFile();

    m_workspace->duplicateFile(b);

    // The vanished file stays in the list: a failed duplicate does not tidy up, and dropping the
    // file is left to the next reload.
    QCOMPARE(m_workspace->files(), files);
    QCOMPARE(m_workspace->selectedFile(), selected);
    QCOMPARE(entriesUnder(m_root), QStringList{QStringLiteral("a.css")});
}

// Renaming

void tst_FileOperations::renameFile_data()
{
    // The name as the user types it, before trimming or adding an extension.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // empty: refused

    QTest::newRow("missing extension added") << "main"
                                             << "main.css";
    // Trimming covers tabs and the no-break space U+00A0 as well as plain spaces.
    QTest::newRow("spaces around trimmed") << " \t main.css\u00a0 "
                                           << "main.css";
    // The extension is recognised whatever its case and is not rewritten; otherwise this would
    // become "main.CSS.css".
    QTest::newRow("upper-case extension kept") << "main.CSS"
                                               << "main.CSS";
    // An extension other than .css counts as part of the name, so a stylesheet cannot leave the
    // list by being renamed.
    QTest::newRow("other extension gets .css") << "notes.txt"
                                               << "notes.txt.css";
    // A line break is legal in a file name on this platform. It counts as the last character of
    // the name, and the extension is added after it.
    QTest::newRow("line break is not trimmed") << "main\n"
                                               << "main\n.css";
    QTest::newRow("empty") << ""
                           << "";
    // U+2003 is a wide space; with the tab and the plain space trimmed as well, nothing is left to
    // name the file.
    QTest::newRow("blank") << " \t\u2003"
                           << "";
    QTest::newRow("own name") << "theme.css"
                              << "";
    // The checks apply to the finished name: "theme" becomes "theme.css", which the file already
    // has, so nothing is done.
    QTest::newRow("own name without extension") << "theme"
                                                << "";
    QTest::newRow("own name with spaces") << "  theme.css "
                                          << "";
    QTest::newRow("taken by a file") << "other.css"
                                     << "";
    // The same order matters for taken names: "other" is free as typed, but "other.css" is not.
    QTest::newRow("taken by a file, extension added") << "other"
                                                      << "";
    QTest::newRow("taken by a folder") << "taken.css"
                                       << "";
    // A slash in the name would turn a rename into a move, out of the open folder in this case.
    QTest::newRow("parent folder reference") << "../x"
                                             << "";
    QTest::newRow("parent folder reference with extension") << "../x.css"
                                                            << "";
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
    // Put together from a QChar because a C string would end at the NUL and the row would test
    // only "a".
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "";
    // A hidden file leaves the folder's listing, and its edits with it.
    QTest::newRow("base name cleared") << ".css"
                                       << "";
    QTest::newRow("hidden name") << ".theme"
                                 << "";
    QTest::newRow("hidden name after spaces") << "  .theme.css"
                                              << "";
}

// The file is selected and has an unsaved edit, so that an accepted rename must carry over the
// object, its selection and its edit, and a refused one must leave everything in place.
void tst_FileOperations::renameFile()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    open({QStringLiteral("other.css"), QStringLiteral("theme.css"), QStringLiteral("taken.css/"),
          QStringLiteral("sub/")});
    const CSSFilePtr theme = fileAt(*m_workspace, m_root, QStringLiteral("theme.css"));
    m_workspace->setSelectedFile(theme);
    editFirstValue(*theme, QStringLiteral("blue"));
    QTRY_VERIFY(theme->hasUnsavedChanges());
    // Lists the parent of the opened folder, so that a file moved to "../x.css" would be seen.
    const QStringList diskBefore = entriesUnder(m_dir->path());
    const QList<CSSFilePtr> filesBefore = m_workspace->files();

    m_workspace->renameFile(theme, typed);

    // A refused name is ignored without error: the file keeps its place and the list is the same
    // as before.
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
    QVERIFY(theme->hasUnsavedChanges());
    // The list is sorted by path. "main.css" sorts before "other.css", so for it the two expected
    // entries change places.
    QStringList expectedPaths{QStringLiteral("other.css"), expected};
    if (expected < QStringLiteral("other.css"))
        expectedPaths.swapItemsAt(0, 1);
    QCOMPARE(relativePaths(*m_workspace, m_root), expectedPaths);
    // The reload that the rename causes on disk finds the file where it is.
    m_workspace->reloadFiles();
    QVERIFY(velorin::test::waitForScans(*m_workspace));
    // The same object must come back: a reload that made a new one for the new path would lose the
    // unsaved edit.
    QCOMPARE(fileAt(*m_workspace, m_root, expected), theme);
}

void tst_FileOperations::renamingAFolderMovesTheFilesUnderIt()
{
    // "ab" begins with the name of the renamed folder but is not inside it. A comparison of bare
    // path prefixes would move "ab/z.css" along, so it stands here to catch that.
    open({QStringLiteral("a/x.css"), QStringLiteral("a/deep/y.css"), QStringLiteral("ab/z.css"),
          QStringLiteral("top.css")});
    const CSSFilePtr x = fileAt(*m_workspace, m_root, QStringLiteral("a/x.css"));
    const CSSFilePtr y = fileAt(*m_workspace, m_root, QStringLiteral("a/deep/y.css"));
    const CSSFilePtr z = fileAt(*m_workspace, m_root, QStringLiteral("ab/z.css"));
    // The selected and edited file lies two levels down, which shows that the change of path
    // reaches deeper than the folder's direct children.
    m_workspace->setSelectedFile(y);
    m_workspace->setSelectedRuleset(y->rulesets().first());
    editFirstValue(*y, QStringLiteral("blue"));
    QTRY_VERIFY(y->hasUnsavedChanges());
    QSignalSpy changed(m_workspace.get(), &Workspace::changed);

    // The spaces are trimmed, so the folder is named "c".
    m_workspace->renameFolder(url(QStringLiteral("a")), QStringLiteral(" c "));

    QVERIFY(QFileInfo(path(QStringLiteral("c/deep/y.css"))).isFile());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("a"))));
    QCOMPARE(x->url(), url(QStringLiteral("c/x.css")));
    QCOMPARE(y->url(), url(QStringLiteral("c/deep/y.css")));
    QCOMPARE(z->url(), url(QStringLiteral("ab/z.css")));
    // The list is sorted again under the new paths: the files of the renamed folder now follow
    // "ab/z.css", where "a/" had come before "ab/".
    QCOMPARE(relativePaths(*m_workspace, m_root), (QStringList{"ab/z.css", "c/deep/y.css", "c/x.css", "top.css"}));
    QCOMPARE(m_workspace->selectedFile(), y);
    QCOMPARE(m_workspace->selectedRuleset(), y->rulesets().first());
    QVERIFY(y->hasUnsavedChanges());
    QVERIFY(changed.size() >= 1);

    // The reload that the move causes keeps the same objects.
    m_workspace->reloadFiles();
    QVERIFY(velorin::test::waitForScans(*m_workspace));
    QCOMPARE(fileAt(*m_workspace, m_root, QStringLiteral("c/deep/y.css")), y);
    QCOMPARE(fileAt(*m_workspace, m_root, QStringLiteral("c/x.css")), x);
    // A count of four shows that no file was listed twice, once under the old path and once under
    // the new.
    QCOMPARE(m_workspace->files().size(), 4);
}

// Folder names follow the rules for files except that no extension is added, so "a" is simply the
// folder's own name and "top.css" clashes with a file.
void tst_FileOperations::refusedFolderRename_data()
{
    QTest::addColumn<QString>("typed");

    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "   ";
    QTest::newRow("own name") << "a";
    QTest::newRow("own name with spaces") << " a\t";
    QTest::newRow("taken by a folder") << "ab";
    QTest::newRow("taken by a file") << "top.css";
    QTest::newRow("parent folder reference") << "../a";
    QTest::newRow("into a sibling") << "ab/a";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
    // Appended as a QChar, since a literal would stop before it and leave the acceptable name "b".
    QTest::newRow("NUL") << QStringLiteral("b") + QChar(0);
    QTest::newRow("hidden name") << ".theme";
}

void tst_FileOperations::refusedFolderRename()
{
    QFETCH(QString, typed);
    open({QStringLiteral("a/x.css"), QStringLiteral("ab/z.css"), QStringLiteral("top.css")});
    const CSSFilePtr x = fileAt(*m_workspace, m_root, QStringLiteral("a/x.css"));
    // Covers the folder above the opened one, where a rename to "../a" would have put the folder.
    const QStringList diskBefore = entriesUnder(m_dir->path());
    QSignalSpy changed(m_workspace.get(), &Workspace::changed);

    m_workspace->renameFolder(url(QStringLiteral("a")), typed);

    QCOMPARE(entriesUnder(m_dir->path()), diskBefore);
    QCOMPARE(x->url(), url(QStringLiteral("a/x.css")));
    // A refusal is silent, so views are not made to refresh for nothing.
    QCOMPARE(changed.size(), 0);
}

// Moving

void tst_FileOperations::refusedMove_data()
{
    // Both columns are relative to the opened folder, and the destination is the folder that would
    // receive the item.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");

    QTest::newRow("file onto its own folder") << "a/x.css"
                                              << "a";
    // "b/../a" is the folder the file is already in. Comparing the paths as spelled would miss
    // that, so they have to be cleaned first.
    QTest::newRow("file onto its own folder, spelled with dot-dot") << "a/x.css"
                                                                    << "b/../a";
    QTest::newRow("file onto its own folder, spelled with dot") << "a/./x.css"
                                                                << "a/.";
    // "." stands for the opened folder itself, where top.css already lies.
    QTest::newRow("top file onto the open folder") << "top.css"
                                                   << ".";
    QTest::newRow("folder onto itself") << "a"
                                        << "a";
    // A folder cannot be put inside itself; this and the next row check the direct and the deeper
    // case.
    QTest::newRow("folder into its subfolder") << "a"
                                               << "a/deep";
    QTest::newRow("folder into its subfolder's subfolder") << "a"
                                                           << "a/deep/deeper";
    // Both folders hold an x.css. The move must stop and not replace the one in "b".
    QTest::newRow("name taken by a file") << "a/x.css"
                                          << "b";
    // The same for a folder: "b/deep" exists, and the two are not merged.
    QTest::newRow("name taken by a folder") << "a/deep"
                                            << "b";
    QTest::newRow("source missing") << "a/gone.css"
                                    << "ab";
    QTest::newRow("destination missing") << "top.css"
                                         << "nowhere";
}

void tst_FileOperations::refusedMove()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    open({QStringLiteral("a/x.css"), QStringLiteral("a/deep/deeper/y.css"), QStringLiteral("ab/"),
          QStringLiteral("b/x.css"), QStringLiteral("b/deep/"), QStringLiteral("top.css")});
    const QStringList diskBefore = entriesUnder(m_dir->path());
    const QStringList pathsBefore = relativePaths(*m_workspace, m_root);
    QSignalSpy changed(m_workspace.get(), &Workspace::changed);

    // The return value tells the caller that nothing was moved; the checks after it show that
    // neither the disk nor the list changed on the way.
    QVERIFY(!m_workspace->moveItem(url(source), url(destination)));

    QCOMPARE(entriesUnder(m_dir->path()), diskBefore);
    QCOMPARE(relativePaths(*m_workspace, m_root), pathsBefore);
    QCOMPARE(changed.size(), 0);
}

void tst_FileOperations::movingAFileKeepsItsObject()
{
    open({QStringLiteral("a/x.css"), QStringLiteral("b/")});
    const CSSFilePtr x = fileAt(*m_workspace, m_root, QStringLiteral("a/x.css"));
    QSignalSpy changed(m_workspace.get(), &Workspace::changed);

    QVERIFY(m_workspace->moveItem(url(QStringLiteral("a/x.css")), url(QStringLiteral("b"))));

    QCOMPARE(x->url(), url(QStringLiteral("b/x.css")));
    QVERIFY(QFileInfo(path(QStringLiteral("b/x.css"))).isFile());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("a/x.css"))));
    // The only stylesheet was selected by opening, and it stays selected because the object is
    // kept and just gets a new location.
    QCOMPARE(m_workspace->selectedFile(), x);
    QVERIFY(changed.size() >= 1);
}

void tst_FileOperations::movingAFolderKeepsItsFilesAndSelection()
{
    // "ab" again shares its first letter with the moved folder and must stay where it is.
    open({QStringLiteral("a/x.css"), QStringLiteral("a/deep/y.css"), QStringLiteral("ab/z.css"), QStringLiteral("b/")});
    const CSSFilePtr x = fileAt(*m_workspace, m_root, QStringLiteral("a/x.css"));
    const CSSFilePtr y = fileAt(*m_workspace, m_root, QStringLiteral("a/deep/y.css"));
    const CSSFilePtr z = fileAt(*m_workspace, m_root, QStringLiteral("ab/z.css"));
    m_workspace->setSelectedFile(y);
    editFirstValue(*y, QStringLiteral("blue"));
    QTRY_VERIFY(y->hasUnsavedChanges());

    // The folder goes into "b" under its own name, so "a/deep/y.css" becomes "b/a/deep/y.css".
    QVERIFY(m_workspace->moveItem(url(QStringLiteral("a")), url(QStringLiteral("b"))));

    QCOMPARE(x->url(), url(QStringLiteral("b/a/x.css")));
    QCOMPARE(y->url(), url(QStringLiteral("b/a/deep/y.css")));
    QCOMPARE(z->url(), url(QStringLiteral("ab/z.css")));
    QCOMPARE(relativePaths(*m_workspace, m_root), (QStringList{"ab/z.css", "b/a/deep/y.css", "b/a/x.css"}));
    QCOMPARE(m_workspace->selectedFile(), y);
    QVERIFY(y->hasUnsavedChanges());
    m_workspace->reloadFiles();
    QVERIFY(velorin::test::waitForScans(*m_workspace));
    // After a reload the file is still the object that holds the unsaved edit, found under its new
    // path.
    QCOMPARE(fileAt(*m_workspace, m_root, QStringLiteral("b/a/deep/y.css")), y);
    QCOMPARE(m_workspace->files().size(), 3);
}

void tst_FileOperations::movingANonStylesheetLeavesTheFiles()
{
    // The picture is on disk but not in the file list, which holds stylesheets only.
    open({QStringLiteral("a/x.css"), QStringLiteral("a/image.png"), QStringLiteral("b/")});
    const QList<CSSFilePtr> files = m_workspace->files();

    QVERIFY(m_workspace->moveItem(url(QStringLiteral("a/image.png")), url(QStringLiteral("b"))));

    QVERIFY(QFileInfo(path(QStringLiteral("b/image.png"))).isFile());
    // The move succeeds on disk without touching the list, neither its objects nor their order.
    QCOMPARE(m_workspace->files(), files);
    QCOMPARE(relativePaths(*m_workspace, m_root), QStringList{QStringLiteral("a/x.css")});
}

void tst_FileOperations::stylesheetMovedInFromOutsideJoinsOnReload()
{
    open({QStringLiteral("a.css"), QStringLiteral("b/")});
    // Next to the opened folder, not in it, so the workspace has no object for this file yet.
    const QString outside = m_dir->filePath(QStringLiteral("outside/in.css"));
    QVERIFY(writeFile(outside, "p{margin:0}"));

    QVERIFY(m_workspace->moveItem(QUrl::fromLocalFile(outside), url(QStringLiteral("b"))));

    // Right after the move the list is unchanged, as no turn of the event loop has passed. The
    // next check waits: the workspace notices the new file by itself, without a call to
    // reloadFiles().
    QCOMPARE(relativePaths(*m_workspace, m_root), QStringList{QStringLiteral("a.css")});
    QTRY_COMPARE(relativePaths(*m_workspace, m_root), (QStringList{"a.css", "b/in.css"}));
}

void tst_FileOperations::moveOutOfAnotherWindowWithUnsavedEdits_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("moves");

    // A stylesheet moved out of its window would leave the unsaved edits there without a file, so
    // the move is refused.
    QTest::newRow("file with unsaved edits") << "a/x.css" << true << false;
    // The dragged item is a folder with no edits of its own; the files under it have to be looked
    // at too.
    QTest::newRow("folder holding a file with unsaved edits") << "a" << true << false;
    QTest::newRow("file without unsaved edits") << "a/x.css" << false << true;
}

void tst_FileOperations::moveOutOfAnotherWindowWithUnsavedEdits()
{
    QFETCH(QString, source);
    QFETCH(bool, edited);
    QFETCH(bool, moves);
    // Two windows: the user drags from one onto the other's sidebar.
    QVERIFY(makeEntries(m_root, {QStringLiteral("a/x.css"), QStringLiteral("b/")}));
    const QString otherRoot = m_dir->filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(otherRoot));
    const auto owner = std::make_shared<Workspace>();
    owner->openFolder(QUrl::fromLocalFile(m_root));
    QVERIFY(velorin::test::waitForScans(*owner));
    m_workspace->openFolder(QUrl::fromLocalFile(otherRoot));
    QVERIFY(velorin::test::waitForScans(*m_workspace));
    // The two workspaces have no link here but the registry, so both are entered for one to find
    // out about the other's edits.
    WorkspaceRegistry::shared().registerWorkspace(owner);
    // cleanup() takes out only m_workspace, so the second window needs its own removal, also when
    // a check returns early. The guard is declared after owner and therefore runs while that is
    // still alive.
    const auto unregister = qScopeGuard([&owner] { WorkspaceRegistry::shared().unregisterWorkspace(owner.get()); });
    WorkspaceRegistry::shared().registerWorkspace(m_workspace);
    const CSSFilePtr x = fileAt(*owner, m_root, QStringLiteral("a/x.css"));
    if (edited) {
        editFirstValue(*x, QStringLiteral("blue"));
        QTRY_VERIFY(x->hasUnsavedChanges());
    }
    // Answers the refusal. The row that does move shows no alert and leaves the answer unused.
    m_alerts->alertAnswers = {QStringLiteral("OK")};

    const bool moved = m_workspace->moveItem(url(source), QUrl::fromLocalFile(otherRoot));

    // Outcome, disk and alert have to agree: a refused move returns false, leaves the source in
    // place and explains itself once.
    QCOMPARE(moved, moves);
    QCOMPARE(QFileInfo::exists(path(source)), !moves);
    QCOMPARE(m_alerts->alertRequests.size(), moves ? 0 : 1);
    if (!moves) {
        const AlertRequest &alert = m_alerts->alertRequests.first();
        QVERIFY(alert.message.contains(QStringLiteral("unsaved changes in another window")));
        QVERIFY(alert.informativeText.startsWith(QStringLiteral("Save or revert")));
        QVERIFY(x->hasUnsavedChanges());
        // The owner must not have taken the file for vanished during the attempt.
        QVERIFY(!x->isMissingOnDisk());
    }
    // Within its own window the file moves, edits and all.
    if (edited && source == QStringLiteral("a/x.css")) {
        // The refusal concerns leaving the window. Inside it the same object goes along with the
        // file, so the edit is not lost and nothing needs to be asked.
        QVERIFY(owner->moveItem(url(source), url(QStringLiteral("b"))));
        QCOMPARE(x->url(), url(QStringLiteral("b/x.css")));
        QVERIFY(x->hasUnsavedChanges());
    }
}

// Deleting

void tst_FileOperations::deleteFile_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("deleted");
    // The selection after a delete is the first file left in the list, unless another file was
    // selected, in which case it stays.
    QTest::addColumn<QString>("selectedAfter"); // empty: none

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

void tst_FileOperations::deleteFile()
{
    QFETCH(QStringList, names);
    QFETCH(QString, selected);
    QFETCH(QString, deleted);
    QFETCH(QString, selectedAfter);
    open(names);
    const CSSFilePtr selectedFile = fileAt(*m_workspace, m_root, selected);
    m_workspace->setSelectedFile(selectedFile);
    // Opening or selecting a file need not select a ruleset, so one is chosen here to see whether
    // it is cleared or kept.
    m_workspace->setSelectedRuleset(selectedFile->rulesets().first());
    const CSSFilePtr file = fileAt(*m_workspace, m_root, deleted);
    m_alerts->alertAnswers = {QStringLiteral("Delete")};

    m_workspace->deleteFile(file);

    // Just the question; a successful delete shows no second alert.
    QCOMPARE(m_alerts->alertRequests.size(), 1);
    const AlertRequest &alert = m_alerts->alertRequests.first();
    QCOMPARE(alert.style, AlertRequest::Style::Warning);
    QCOMPARE(alert.message, QStringLiteral("Delete \"%1\"?").arg(deleted));
    QCOMPARE(alert.informativeText, QStringLiteral("This will move the file to the Trash."));
    QCOMPARE(ScriptedAlerts::buttonTitles(alert), (QStringList{"Delete", "Cancel"}));

    QVERIFY(!QFileInfo::exists(path(deleted)));
    // The content is read back from the trash to show that the file was moved there and not
    // erased.
    QCOMPARE(readFile(trashed(deleted)), QByteArray("a{color:red}"));
    QStringList remaining = names;
    remaining.removeOne(deleted);
    QCOMPARE(relativePaths(*m_workspace, m_root), remaining);
    QCOMPARE(selectedPath(*m_workspace, m_root), selectedAfter);
    // The ruleset belongs to its file: it is dropped when that file is deleted and kept when
    // another one is.
    if (selected == deleted)
        QVERIFY(!m_workspace->selectedRuleset());
    else
        QCOMPARE(m_workspace->selectedRuleset(), selectedFile->rulesets().first());
}

void tst_FileOperations::unconfirmedDeleteChangesNothing_data()
{
    // An empty optional stands for an alert closed without pressing a button, which must count as
    // Cancel.
    QTest::addColumn<std::optional<QString>>("answer");

    QTest::newRow("Cancel") << std::optional<QString>(QStringLiteral("Cancel"));
    QTest::newRow("dismissed") << std::optional<QString>();
}

void tst_FileOperations::unconfirmedDeleteChangesNothing()
{
    QFETCH(std::optional<QString>, answer);
    open({QStringLiteral("a.css"), QStringLiteral("sub/b.css")});
    const QStringList diskBefore = entriesUnder(m_dir->path());
    const QList<CSSFilePtr> files = m_workspace->files();
    const CSSFilePtr selected = m_workspace->selectedFile();
    // Two answers, because the file and the folder below each ask once.
    m_alerts->alertAnswers = {answer, answer};

    m_workspace->deleteFile(fileAt(*m_workspace, m_root, QStringLiteral("a.css")));
    m_workspace->deleteFolder(url(QStringLiteral("sub")));

    QCOMPARE(m_alerts->alertRequests.size(), 2);
    QCOMPARE(entriesUnder(m_dir->path()), diskBefore);
    QCOMPARE(m_workspace->files(), files);
    QCOMPARE(m_workspace->selectedFile(), selected);
    // The trash must not even have been made: that happens after the user has agreed.
    QVERIFY(!QFileInfo::exists(m_home->filePath(QStringLiteral("data/Trash/files"))));
}

void tst_FileOperations::deleteThatCannotTrashChangesNothing()
{
    open({QStringLiteral("a.css"), QStringLiteral("b.css")});
    const CSSFilePtr a = fileAt(*m_workspace, m_root, QStringLiteral("a.css"));
    // Gone behind the workspace's back, before its reload sees it.
    QVERIFY(QFile::remove(path(QStringLiteral("a.css"))));
    // Taken after the removal, but the workspace has not looked again, so the missing file is
    // still in it.
    const QList<CSSFilePtr> files = m_workspace->files();
    m_alerts->alertAnswers = {QStringLiteral("Delete")};

    m_workspace->deleteFile(a);

    // The user is told, after the question.
    QCOMPARE(m_alerts->alertRequests.size(), 2);
    QCOMPARE(m_alerts->alertRequests.at(1).message, QStringLiteral("\"a.css\" could not be moved to the Trash."));
    // The failed delete leaves the list and the selection alone, even though the file is gone.
    QCOMPARE(m_workspace->files(), files);
    QCOMPARE(m_workspace->selectedFile(), a);
}

void tst_FileOperations::trashIsMadeWhereMissing_data()
{
    // False leaves XDG_DATA_HOME unset, so the default under the home applies, .local/share.
    QTest::addColumn<bool>("dataHomeSet");
    // The desktop has never run for this user.
    QTest::newRow("home without .local/share") << false;
    QTest::newRow("XDG_DATA_HOME names a missing folder") << true;
}

void tst_FileOperations::trashIsMadeWhereMissing()
{
    QFETCH(bool, dataHomeSet);
    // Neither folder exists yet, and in both cases its parent is missing as well, so several
    // levels have to be made.
    const QString dataHome = dataHomeSet ? m_home->filePath(QStringLiteral("missing/data"))
                                         : m_home->filePath(QStringLiteral(".local/share"));
    if (dataHomeSet)
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    else
        qunsetenv("XDG_DATA_HOME");
    // Qt's own fallback trashes into the working directory.
    QTemporaryDir workingDirectory;
    QVERIFY(workingDirectory.isValid());
    // The working directory belongs to the process, so it is noted here and restored before the
    // results are compared. A failing comparison then cannot leave later tests in a temporary
    // folder that has been removed.
    const QString previousDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingDirectory.path()));
    open({QStringLiteral("a.css"), QStringLiteral("b.css")});
    const CSSFilePtr a = fileAt(*m_workspace, m_root, QStringLiteral("a.css"));
    m_alerts->alertAnswers = {QStringLiteral("Delete")};

    m_workspace->deleteFile(a);
    QVERIFY(QDir::setCurrent(previousDirectory));

    // One alert means the question alone, without a report that the trash failed.
    QCOMPARE(m_alerts->alertRequests.size(), 1);
    QCOMPARE(relativePaths(*m_workspace, m_root), QStringList{QStringLiteral("b.css")});
    QCOMPARE(readFile(dataHome + QStringLiteral("/Trash/files/a.css")), QByteArray("a{color:red}"));
    // The desktop's trash keeps a .trashinfo record beside each item, and a file manager needs it
    // to restore the file.
    QVERIFY(QFileInfo(dataHome + QStringLiteral("/Trash/info/a.css.trashinfo")).isFile());
    // Hidden entries are included, since a trash made in the working directory could have a name
    // starting with a dot.
    QVERIFY(QDir(workingDirectory.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // Made for the user alone, as the desktop makes them.
    for (const QString &folder :
         {dataHome, dataHome + QStringLiteral("/Trash"), dataHome + QStringLiteral("/Trash/files"),
          dataHome + QStringLiteral("/Trash/info")}) {
        // Masks out the owner's bits and asks that nothing is left: mode 0700 passes, while 0755
        // fails through the read and execute bits of group and others.
        QCOMPARE(QFileInfo(folder).permissions()
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                        | QFile::ExeOther),
                 QFile::Permissions());
    }
}

void tst_FileOperations::trashThatCannotBeMadeChangesNothing()
{
    // A file where the data folder would have to be made.
    QVERIFY(writeFile(m_home->filePath(QStringLiteral("blocker")), "not a folder"));
    // The path leads through a plain file, so the folder cannot be made by anyone, root included.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->filePath(QStringLiteral("blocker/data"))));
    QTemporaryDir workingDirectory;
    QVERIFY(workingDirectory.isValid());
    const QString previousDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingDirectory.path()));
    open({QStringLiteral("a.css"), QStringLiteral("sub/b.css")});
    const QStringList diskBefore = entriesUnder(m_dir->path());
    const QList<CSSFilePtr> files = m_workspace->files();
    // In the order they are asked: the question and the failure report for the file, then the same
    // pair for the folder.
    m_alerts->alertAnswers = {QStringLiteral("Delete"), QStringLiteral("OK"), QStringLiteral("Delete"),
                              QStringLiteral("OK")};

    m_workspace->deleteFile(fileAt(*m_workspace, m_root, QStringLiteral("a.css")));
    m_workspace->deleteFolder(url(QStringLiteral("sub")));
    QVERIFY(QDir::setCurrent(previousDirectory));

    QCOMPARE(m_alerts->alertRequests.size(), 4);
    QCOMPARE(m_alerts->alertRequests.at(1).message, QStringLiteral("\"a.css\" could not be moved to the Trash."));
    // Only the end of the text is fixed; what comes before it can vary with the reason.
    QVERIFY(m_alerts->alertRequests.at(1).informativeText.endsWith(QStringLiteral("Nothing was deleted.")));
    QCOMPARE(m_alerts->alertRequests.at(3).message, QStringLiteral("\"sub\" could not be moved to the Trash."));
    QCOMPARE(entriesUnder(m_dir->path()), diskBefore);
    QCOMPARE(m_workspace->files(), files);
    // The failure must not be turned into a success by putting the items into a trash in the
    // working directory.
    QVERIFY(QDir(workingDirectory.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void tst_FileOperations::deletedFileIsNotAutoSavedAgain()
{
    open({QStringLiteral("a.css"), QStringLiteral("b.css")});
    // Set after opening and before the edit, so that the edit starts an auto-save.
    AppPreferences::shared().setAutoSave(true);
    const CSSFilePtr a = fileAt(*m_workspace, m_root, QStringLiteral("a.css"));
    editFirstValue(*a, QStringLiteral("blue"));
    QTRY_VERIFY(a->isAutoSavePending());
    m_alerts->alertAnswers = {QStringLiteral("Delete")};

    m_workspace->deleteFile(a);

    // Deleting has to cancel the waiting save; if it ran later, it would write a.css back to where
    // the user removed it.
    QVERIFY(!a->isAutoSavePending());
    editFirstValue(*a, QStringLiteral("green")); // a late edit of a view still holding it
    QVERIFY(letOneTurnPass());
    // The object outlives its place in the list because the test still holds it. An edit made
    // after the delete must not start a new save.
    QVERIFY(!a->isAutoSavePending());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("a.css"))));
}

void tst_FileOperations::deleteFolderDropsTheFilesUnderIt()
{
    // "ab" is there again as a folder that shares only the first letter and must survive.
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
    // The folder arrives in the trash as a whole, with its inner structure.
    QVERIFY(QFileInfo(trashed(QStringLiteral("a/deep/y.css"))).isFile());
    QCOMPARE(relativePaths(*m_workspace, m_root), (QStringList{"ab/z.css", "b.css"}));
    // The first file left in list order, not a neighbour of the deleted one.
    QCOMPARE(selectedPath(*m_workspace, m_root), QStringLiteral("ab/z.css"));
    QVERIFY(!m_workspace->selectedRuleset());
    QVERIFY(changed.size() >= 1);
}

// Closing the folder

void tst_FileOperations::closeWithoutUnsavedFilesAsksNothing()
{
    open({QStringLiteral("a.css")});
    // A registered window takes part in the list of session windows, so the empty list at the end
    // shows that closing removed it.
    WorkspaceRegistry::shared().registerWorkspace(m_workspace);

    m_workspace->closeProject();

    QVERIFY(m_alerts->alertRequests.isEmpty());
    QVERIFY(!m_workspace->folderUrl());
    QVERIFY(m_workspace->files().isEmpty());
    UserDefaults &defaults = UserDefaults::standard();
    QVERIFY(!defaults.object(lastFolderPathKey));
    QCOMPARE(Workspace::readSessionWindowsList(), QList<SessionWindow>());
}

void tst_FileOperations::closePromptNamesTheFiles_data()
{
    QTest::addColumn<QStringList>("edited");
    QTest::addColumn<QString>("message");

    // A single unsaved file is named; for several only the number is given.
    QTest::newRow("one file") << QStringList{"b.css"} << "Save changes to \"b.css\" before closing?";
    QTest::newRow("three files") << QStringList{"a.css", "b.css", "c.css"} << "Save changes to 3 files before closing?";
}

void tst_FileOperations::closePromptNamesTheFiles()
{
    QFETCH(QStringList, edited);
    QFETCH(QString, message);
    open({QStringLiteral("a.css"), QStringLiteral("b.css"), QStringLiteral("c.css")});
    for (const QString &name : std::as_const(edited))
        editFirstValue(*fileAt(*m_workspace, m_root, name), QStringLiteral("blue"));
    // Lets the edits be noticed, as closing asks only about files already known to be unsaved.
    QVERIFY(letOneTurnPass());
    m_alerts->alertAnswers = {QStringLiteral("Cancel")};

    m_workspace->closeProject();

    QCOMPARE(m_alerts->alertRequests.size(), 1);
    const AlertRequest &alert = m_alerts->alertRequests.first();
    QCOMPARE(alert.style, AlertRequest::Style::Warning);
    QCOMPARE(alert.message, message);
    QCOMPARE(alert.informativeText, QStringLiteral("Your changes will be lost if you don't save."));
    QCOMPARE(ScriptedAlerts::buttonTitles(alert), (QStringList{"Save", "Don't Save", "Cancel"}));
}

void tst_FileOperations::closeAnswers_data()
{
    // As for deleting, an empty optional is an alert closed without a button.
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saves");

    QTest::newRow("Save") << std::optional<QString>(QStringLiteral("Save")) << true << true;
    QTest::newRow("Don't Save") << std::optional<QString>(QStringLiteral("Don't Save")) << true << false;
    QTest::newRow("Cancel") << std::optional<QString>(QStringLiteral("Cancel")) << false << false;
    QTest::newRow("dismissed") << std::optional<QString>() << false << false;
}

void tst_FileOperations::closeAnswers()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, closes);
    QFETCH(bool, saves);
    // b.css is never edited and must keep its original text whatever the answer is.
    open({QStringLiteral("a.css"), QStringLiteral("b.css"), QStringLiteral("c.css")});
    WorkspaceRegistry::shared().registerWorkspace(m_workspace);
    const CSSFilePtr a = fileAt(*m_workspace, m_root, QStringLiteral("a.css"));
    const CSSFilePtr c = fileAt(*m_workspace, m_root, QStringLiteral("c.css"));
    editFirstValue(*a, QStringLiteral("blue"));
    editFirstValue(*c, QStringLiteral("green"));
    QTRY_VERIFY(a->hasUnsavedChanges() && c->hasUnsavedChanges());
    m_workspace->setSelectedFile(c);
    m_workspace->setSelectedRuleset(c->rulesets().first());
    const QList<CSSFilePtr> files = m_workspace->files();
    // Taken before closing, as the text that Save is expected to write. It comes from the edited
    // object and need not have the layout of the original file.
    const QByteArray editedA = a->generateCSS().toUtf8();
    const QByteArray editedC = c->generateCSS().toUtf8();
    m_alerts->alertAnswers = {answer};

    m_workspace->closeProject();

    QCOMPARE(m_alerts->alertRequests.size(), 1);
    QCOMPARE(readFile(path(QStringLiteral("a.css"))), saves ? editedA : QByteArray("a{color:red}"));
    QCOMPARE(readFile(path(QStringLiteral("c.css"))), saves ? editedC : QByteArray("a{color:red}"));
    QCOMPARE(readFile(path(QStringLiteral("b.css"))), QByteArray("a{color:red}"));

    UserDefaults &defaults = UserDefaults::standard();
    // A close by Save or Don't Save empties the workspace and also forgets the stored folder, file
    // and ruleset, so the next start does not open them again.
    if (closes) {
        QVERIFY(!m_workspace->folderUrl());
        QVERIFY(m_workspace->files().isEmpty());
        QVERIFY(!m_workspace->selectedFile());
        QVERIFY(!m_workspace->selectedRuleset());
        QVERIFY(!defaults.object(lastFolderPathKey));
        QVERIFY(!defaults.object(lastSelectedFilePathKey));
        QVERIFY(!defaults.object(lastSelectedRulesetSelectorKey));
        QCOMPARE(Workspace::readSessionWindowsList(), QList<SessionWindow>());
        return;
    }
    // When the close is called off, everything is as before: the same objects, the selection, the
    // unsaved edits and the stored session.
    QCOMPARE(m_workspace->folderUrl(), QUrl::fromLocalFile(m_root));
    QCOMPARE(m_workspace->files(), files);
    QCOMPARE(m_workspace->selectedFile(), c);
    QCOMPARE(m_workspace->selectedRuleset(), c->rulesets().first());
    QVERIFY(a->hasUnsavedChanges() && c->hasUnsavedChanges());
    QCOMPARE(defaults.string(lastFolderPathKey), m_root);
    QCOMPARE(defaults.string(lastSelectedFilePathKey), path(QStringLiteral("c.css")));
    QCOMPARE(Workspace::readSessionWindowsList().size(), 1);
    // Still watching.
    QVERIFY(writeFile(path(QStringLiteral("new.css")), "p{}"));
    // The new file turns up without a call to reloadFiles(), which shows that the aborted close
    // did not stop the watching.
    QTRY_VERIFY(fileAt(*m_workspace, m_root, QStringLiteral("new.css")));
}

void tst_FileOperations::closeWithAFailedWriteStaysOpen()
{
    open({QStringLiteral("a.css"), QStringLiteral("b.css"), QStringLiteral("c.css")});
    const CSSFilePtr a = fileAt(*m_workspace, m_root, QStringLiteral("a.css"));
    const CSSFilePtr b = fileAt(*m_workspace, m_root, QStringLiteral("b.css"));
    const CSSFilePtr c = fileAt(*m_workspace, m_root, QStringLiteral("c.css"));
    for (const CSSFilePtr &file : {a, b, c})
        editFirstValue(*file, QStringLiteral("blue"));
    QTRY_VERIFY(a->hasUnsavedChanges() && b->hasUnsavedChanges() && c->hasUnsavedChanges());
    // A folder cannot be written over.
    QVERIFY(QFile::remove(path(QStringLiteral("b.css"))));
    // A folder in place of the file makes the write fail even for root, which a write-protected
    // file would not.
    QVERIFY(QDir(m_root).mkdir(QStringLiteral("b.css")));
    const QList<CSSFilePtr> files = m_workspace->files();
    // Save for the question, then OK for the report of what could not be written.
    m_alerts->alertAnswers = {QStringLiteral("Save"), QStringLiteral("OK")};

    m_workspace->closeProject();

    QCOMPARE(m_alerts->alertRequests.size(), 2);
    const AlertRequest &report = m_alerts->alertRequests.at(1);
    QCOMPARE(report.style, AlertRequest::Style::Informational);
    QCOMPARE(report.message, QStringLiteral("\"b.css\" could not be saved."));
    // The file's name comes first and the system's reason follows, which is left out of the check.
    QVERIFY(report.informativeText.startsWith(QStringLiteral("b.css: ")));
    QCOMPARE(ScriptedAlerts::buttonTitles(report), QStringList{QStringLiteral("OK")});

    QCOMPARE(m_workspace->folderUrl(), QUrl::fromLocalFile(m_root));
    QCOMPARE(m_workspace->files(), files);
    QCOMPARE(UserDefaults::standard().string(lastFolderPathKey), m_root);
    // The others were written, so only b.css is left to lose.
    QCOMPARE(readFile(path(QStringLiteral("a.css"))), a->generateCSS().toUtf8());
    QCOMPARE(readFile(path(QStringLiteral("c.css"))), c->generateCSS().toUtf8());
    // The flags are cleared on a later turn, so this waits. b.css keeps its flag, and a second
    // attempt to close would still ask about it.
    QTRY_VERIFY(!a->hasUnsavedChanges() && !c->hasUnsavedChanges());
    QVERIFY(b->hasUnsavedChanges());
}

void tst_FileOperations::dontSaveStopsPendingAutoSaves()
{
    open({QStringLiteral("a.css"), QStringLiteral("b.css")});
    AppPreferences::shared().setAutoSave(true);
    const CSSFilePtr a = fileAt(*m_workspace, m_root, QStringLiteral("a.css"));
    editFirstValue(*a, QStringLiteral("blue"));
    // The save must really be waiting before the close, or the test would pass without anything
    // having been stopped.
    QTRY_VERIFY(a->isAutoSavePending());
    m_alerts->alertAnswers = {QStringLiteral("Don't Save")};

    m_workspace->closeProject();

    QVERIFY(m_workspace->files().isEmpty());
    // The user chose to lose the edit, so the waiting save must not write it after the folder is
    // closed.
    QVERIFY(!a->isAutoSavePending());
    // The test still holds the file object after the close, as a view might. Editing it must
    // neither start another save nor change the file on disk.
    editFirstValue(*a, QStringLiteral("green"));
    QVERIFY(letOneTurnPass());
    QVERIFY(!a->isAutoSavePending());
    QCOMPARE(readFile(path(QStringLiteral("a.css"))), QByteArray("a{color:red}"));
}

// Starts a core application without a window system, so the tests need no display but still get
// the event loop that the waiting checks rely on. The moc include after it is needed because the
// class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_FileOperations)
#include "tst_fileoperations.moc"
