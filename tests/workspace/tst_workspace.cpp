/*
 * Drives a Workspace through opening, scanning, selecting, saving, auto-saving, reverting and
 * closing, and checks the files on disk, the announcements and the alerts that result. Opening
 * only starts a scan and a file's unsaved flag follows an edit with a delay, so tests wait with
 * waitForScans() and the QTRY macros before they go on. Answers of the user are queued in
 * ScriptedAlerts beforehand, and ScratchMount gives a small disk that can be filled to get real
 * write errors. Another program is imitated by writing a file directly, either before a save or,
 * through WriteDuringSave, in the middle of one.
 */
#include "ScanWaiting.h"
#include "FolderFixture.h"
#include "ScratchMount.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"
#include "WriteDuringSave.h"

#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "model/CSSRulesetNotifier.h"
#include "platform/UserDefaults.h"
#include "workspace/FileSaving.h"
#include "workspace/RecentFoldersStore.h"
#include "workspace/Workspace.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

using namespace velorin::workspace;
using velorin::model::AppPreferences;
using velorin::model::CSSFile;
using velorin::model::CSSFilePtr;
using velorin::model::CSSRulesetPtr;
using velorin::model::ItemId;
using velorin::platform::AlertRequest;
using velorin::platform::UserDefaults;
using velorin::test::editFirstValue;
using velorin::test::fileAt;
using velorin::test::letOneTurnPass;
using velorin::test::readFile;
using velorin::test::relativePaths;
using velorin::test::ScratchMount;
using velorin::test::ScriptedAlerts;
using velorin::test::selectedPath;
using velorin::test::WriteDuringSave;
using velorin::test::writeFile;

using Write = std::function<void(Workspace &)>;
using Check = std::function<bool(const Workspace &)>;
// Rows of one test carry functions: the setter to call and the check to make. Qt Test stores and
// fetches them by meta-type like plain values.
Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Read to see which folder was recorded last, and overwritten with a marker where a test has to
// show that nothing was recorded.
const QString lastFolderPathKey = QStringLiteral("lastFolderPath");

} // namespace

// Slots run in the order they are declared, each with its own init() and cleanup(). A slot ending
// in _data feeds rows to the test of the same name, and each row gets a new directory as well.
class tst_Workspace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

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

    void saveCurrentFileWithoutSelectionDoesNothing();
    void saveCurrentFileWritesAnUnchangedFile();
    void saveAllGoesOnPastAFailedWrite();
    void saveAllWithoutChangesWritesNothing();
    void savingOnAFullDisk_data();
    void savingOnAFullDisk();
    void savingAsksBeforeOverwritingAnotherProgramsChange_data();
    void savingAsksBeforeOverwritingAnotherProgramsChange();
    void savingALargeFileAsksOnTheMainThread_data();
    void savingALargeFileAsksOnTheMainThread();
    void savingALargeFileAsksAboutAWriteMadeWhileItRuns_data();
    void savingALargeFileAsksAboutAWriteMadeWhileItRuns();
    void failedAutoSaveIsShownOnce_data();
    void failedAutoSaveIsShownOnce();
    void revertClearsTheRulesetSelection();
    void discardedEditsAreAnnounced();
    void hasAnyUnsavedChanges();

private:
    // Relative to the temporary directory itself, so tests name their own folder first, as in
    // site/a.css.
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(path(relative)); }
    // root/name with "a{color:red}" in it, for every name.
    void writeStylesheets(const QString &root, const QStringList &names);

    // Shared by all tests of the run and not emptied in init(), so a test compares only with
    // values that it has caused itself.
    velorin::test::TemporarySettings m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_Workspace::initTestCase()
{
    ScratchMount::isolateMounts();
    // A failure here keeps Qt Test from running the test functions, so none of them works with
    // settings that could not be set up.
    QVERIFY(m_settings.isValid());
}

void tst_Workspace::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Off by default, so an edit stays unsaved until the test saves it. Tests about auto-save
    // switch it on themselves.
    AppPreferences::shared().setAutoSave(false);
}

void tst_Workspace::cleanup()
{
    // A failed check leaves a test at once, so a test that switched auto-save on cannot be relied
    // on to switch it off.
    AppPreferences::shared().setAutoSave(false);
    // Lets queued work finish while the directory still exists.
    QVERIFY(letOneTurnPass());
    m_dir.reset();
}

void tst_Workspace::writeStylesheets(const QString &root, const QStringList &names)
{
    // QVERIFY returns from this helper only. The calling test goes on, but the failure is recorded
    // and the test counts as failed.
    for (const QString &name : names)
        QVERIFY(writeFile(QDir(root).filePath(name), "a{color:red}"));
}

void tst_Workspace::newWorkspaceHoldsNothing()
{
    const Workspace workspace;

    // Without a folder the name is a text for display, so it cannot be used to tell whether a
    // folder is open; folderUrl() can.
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
    // The default tab. The canvas tab row in the next test writes Code for this reason, since
    // Nodes would pass unwritten.
    QCOMPARE(workspace.canvasTab(), CanvasTab::Nodes);
    QVERIFY(!workspace.pendingRenameFileId());
    QVERIFY(!workspace.pendingRenameFolderPath());
    QVERIFY(!workspace.hasAnyUnsavedChanges());
}

void tst_Workspace::everyWriteAnnouncesAfterStoring_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<Check>("stored");
    QTest::addColumn<int>("announcementsPerWrite");

    // load() parses the text it is given, so the path need not exist. The lambdas capture the file
    // and the ruleset by value and keep both alive until the rows have run.
    const CSSFilePtr file =
        CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/nowhere/a.css")), QStringLiteral("a{color:red}"));
    const CSSRulesetPtr ruleset = file->rulesets().first();
    const ItemId id = ItemId::create();
    const QUuid fileId = QUuid::createUuid();

    QTest::newRow("selected file") << Write([file](Workspace &w) { w.setSelectedFile(file); })
                                   << Check([file](const Workspace &w) { return w.selectedFile() == file; })
                                   << 2; // the field, then the emptied multi-selection
    // The ruleset is chosen without its file: the setter stores what it is given and does not ask
    // for a matching file.
    QTest::newRow("selected ruleset") << Write([ruleset](Workspace &w) { w.setSelectedRuleset(ruleset); })
                                      << Check([ruleset](const Workspace &w) { return w.selectedRuleset() == ruleset; })
                                      << 1;
    QTest::newRow("ruleset ids replaced")
        << Write([id](Workspace &w) { w.setSelectedRulesetIds({id}); })
        << Check([id](const Workspace &w) { return w.selectedRulesetIds() == QSet<ItemId>{id}; }) << 1;
    // The set is changed in place by the function passed in, and the workspace announces once
    // after that function has run.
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
    // The flag is false from the start, so this write changes nothing and must be announced all
    // the same. Listeners can count on a signal per write, not per difference.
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
    // Writes the tab that is not the default, so the check cannot hold before the write.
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

void tst_Workspace::everyWriteAnnouncesAfterStoring()
{
    QFETCH(Write, write);
    QFETCH(Check, stored);
    QFETCH(int, announcementsPerWrite);

    Workspace workspace;
    QList<bool> storedWhenAnnounced;
    // Runs inside the emission and evaluates the check at that moment. An announcement sent before
    // the field is stored would append false.
    connect(&workspace, &Workspace::changed, this, [&] { storedWhenAnnounced.append(stored(workspace)); });

    write(workspace);
    write(workspace); // the same value again still announces

    // Compares number and content in one step: with two writes, the selected file row expects 2 *
    // 2 = 4 entries, all true.
    QCOMPARE(storedWhenAnnounced, QList<bool>(2 * announcementsPerWrite, true));
}

void tst_Workspace::folderNameIsTheLastComponent()
{
    // The folder may stay empty, since the name comes from the folder's URL and not from its
    // files.
    QVERIFY(QDir().mkpath(path(QStringLiteral("site"))));
    Workspace workspace;

    workspace.openFolder(url(QStringLiteral("site")));
    QVERIFY(velorin::test::waitForScans(workspace));

    QCOMPARE(workspace.folderName(), QStringLiteral("site"));
}

void tst_Workspace::scanListsReadableStylesheetsInPathOrder()
{
    const QString root = path(QStringLiteral("site"));
    // An e followed by a combining accent, two code points. The name must come back as it is on
    // disk, because a composed spelling could name a different file.
    const QString decomposed = QStringLiteral("e\u0301.css");
    // Chosen to pin down the order: upper and lower case, a space, a dot and a slash after the
    // same letter, numbers of different length, and a folder whose own name ends in .css.
    writeStylesheets(root,
                     {QStringLiteral("a.css"), QStringLiteral("B.css"), QStringLiteral("a b.css"),
                      QStringLiteral("a/x.css"), QStringLiteral("file10.css"), QStringLiteral("file2.css"),
                      QStringLiteral("f.css"), QStringLiteral("style.CSS"), decomposed,
                      QStringLiteral("x.css/inner.css"), QStringLiteral("deep/er/still.css"),
                      // left out: hidden, in hidden folders, other extensions
                      QStringLiteral(".hidden.css"), QStringLiteral(".git/x.css"), QStringLiteral("a/.cache/y.css"),
                      QStringLiteral("notes.txt"), QStringLiteral("a.scss")});
    // The byte e9 followed by a quote is not valid UTF-8. The file cannot be read as text and is
    // therefore missing from the expected list.
    QVERIFY(writeFile(QDir(root).filePath(QStringLiteral("latin1.css")), "a{content:\"caf\xe9\"}"));
    writeStylesheets(path(QStringLiteral("outside")), {QStringLiteral("o.css")});
    // A link back up the tree and a link to a folder outside it are not entered.
    QVERIFY(QFile::link(root, QDir(root).filePath(QStringLiteral("a/loop"))));
    // The linked folder contains o.css, so following the link would add linked/o.css to the
    // result.
    QVERIFY(QFile::link(path(QStringLiteral("outside")), QDir(root).filePath(QStringLiteral("linked"))));
    // A pipe would block a reader forever.
    QCOMPARE(::mkfifo(QFile::encodeName(QDir(root).filePath(QStringLiteral("pipe.css"))).constData(), 0644), 0);

    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));

    // The order goes by character values, not by a dictionary: B before a, then space, dot and
    // slash after the a, and file10 before file2 because 1 comes before 2. The accented name
    // stands last, where a composed é (U+00E9) belongs, and not between deep and f where its plain
    // e would put it. style.CSS shows that the case of the extension does not matter.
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
    // The first file in this order is selected after a scan, which here is B.css and not a.css.
    QCOMPARE(selectedPath(workspace, root), QStringLiteral("B.css"));
    QVERIFY(!workspace.selectedRuleset());
}

void tst_Workspace::scannedFileHoldsTheTextOnDisk()
{
    const QString root = path(QStringLiteral("site"));
    const QByteArray text = "/* head */\n\n.a { color: red; }\n.b { margin: 0 }\n/* tail */";
    // The three leading bytes are the UTF-8 byte-order mark. A parser that kept them would see
    // text before the header comment.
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
    // The notifier is a QObject, and its connections follow the thread it belongs to. Whichever
    // thread parsed the file, it must end up on this one.
    QCOMPARE(file->rulesets().first()->notifier()->thread(), QThread::currentThread());
    // Neither the dropped mark nor a layout other than the writer's may count as an edit.
    QVERIFY(!file->hasUnsavedChanges());
}

void tst_Workspace::openingRecordsTheFolder()
{
    writeStylesheets(path(QStringLiteral("site")), {QStringLiteral("a.css")});
    Workspace workspace;
    // Created before the folder is opened, because the first announcement may come during
    // openFolder() itself.
    QSignalSpy changed(&workspace, &Workspace::changed);

    workspace.openFolder(url(QStringLiteral("site")));
    QVERIFY(velorin::test::waitForScans(workspace));

    QCOMPARE(workspace.folderUrl(), url(QStringLiteral("site")));
    QCOMPARE(UserDefaults::standard().string(lastFolderPathKey), path(QStringLiteral("site")));
    // The folder opened last stands at the front. Entries of earlier tests may follow, so only the
    // first is compared.
    QCOMPARE(RecentFoldersStore::shared().folders().first(), url(QStringLiteral("site")));
    // A lower bound, so that additional announcements while loading do not fail the test.
    QVERIFY(changed.count() >= 4); // folder, files, selected file, selected ruleset
}

void tst_Workspace::openingAFolderWithoutStylesheets()
{
    writeStylesheets(path(QStringLiteral("empty")), {QStringLiteral("readme.txt")});
    Workspace workspace;

    workspace.openFolder(url(QStringLiteral("empty")));
    QVERIFY(velorin::test::waitForScans(workspace));

    QCOMPARE(workspace.folderUrl(), url(QStringLiteral("empty")));
    QVERIFY(workspace.files().isEmpty());
    QVERIFY(!workspace.selectedFile());
    // A folder counts as opened even when the scan finds nothing to show.
    QCOMPARE(UserDefaults::standard().string(lastFolderPathKey), path(QStringLiteral("empty")));
    QCOMPARE(RecentFoldersStore::shared().folders().first(), url(QStringLiteral("empty")));
    // Watched: a stylesheet made later joins.
    writeStylesheets(path(QStringLiteral("empty")), {QStringLiteral("late.css")});
    // Polled, because the new file arrives through the watcher and another scan.
    QTRY_COMPARE(relativePaths(workspace, path(QStringLiteral("empty"))), QStringList{QStringLiteral("late.css")});
}

void tst_Workspace::loadStartedEarlierIsDropped_data()
{
    QTest::addColumn<bool>("closeInstead");
    QTest::newRow("another folder opened") << false;
    QTest::newRow("folder closed") << true;
}

// An open returns before its files are there; what it finds must not land
// in a workspace that has moved on.
void tst_Workspace::loadStartedEarlierIsDropped()
{
    QFETCH(bool, closeInstead);
    writeStylesheets(path(QStringLiteral("one")), {QStringLiteral("a.css")});
    writeStylesheets(path(QStringLiteral("two")), {QStringLiteral("b.css")});
    Workspace workspace;
    // Counts the loads that are delivered, not those that are started.
    QSignalSpy loaded(&workspace, &Workspace::filesLoaded);
    workspace.openFolder(url(QStringLiteral("one")));
    // Proves that the first load is still under way. If it had finished already, nothing below
    // would be tested.
    QVERIFY(workspace.isLoading());
    QVERIFY(workspace.files().isEmpty());
    if (closeInstead)
        workspace.closeProject();
    else
        workspace.openFolder(url(QStringLiteral("two")));
    QVERIFY(velorin::test::waitForScans(workspace));
    // A late result would come in through the event loop, so it gets one more turn before the
    // checks.
    QVERIFY(velorin::test::letOneTurnPass());

    QVERIFY(!workspace.isLoading());
    // Two opens give a single delivery, that of the second folder. An open followed by a close
    // gives none.
    QCOMPARE(loaded.size(), closeInstead ? 0 : 1);
    QCOMPARE(relativePaths(workspace, path(QStringLiteral("two"))),
             closeInstead ? QStringList() : QStringList{QStringLiteral("b.css")});
}

// The application selects a handed-over file right after opening its folder.
void tst_Workspace::selectionAskedWhileLoadingIsKept()
{
    writeStylesheets(path(QStringLiteral("one")), {QStringLiteral("a.css"), QStringLiteral("b.css")});
    Workspace workspace;
    workspace.openFolder(url(QStringLiteral("one")));
    // The file list is still empty here, so the request has to be kept until the scan is done. If
    // it were lost, a.css would be selected as the first file.
    workspace.selectFile(url(QStringLiteral("one/b.css")));
    QVERIFY(velorin::test::waitForScans(workspace));
    QCOMPARE(selectedPath(workspace, path(QStringLiteral("one"))), QStringLiteral("b.css"));
}

void tst_Workspace::openingAnotherFolderReplacesTheFiles()
{
    writeStylesheets(path(QStringLiteral("one")), {QStringLiteral("a.css")});
    writeStylesheets(path(QStringLiteral("two")), {QStringLiteral("b.css"), QStringLiteral("c.css")});
    // With auto-save on, the edit below leaves a write waiting, which is what the change of folder
    // has to deal with.
    AppPreferences::shared().setAutoSave(true);
    Workspace workspace;
    workspace.openFolder(url(QStringLiteral("one")));
    QVERIFY(velorin::test::waitForScans(workspace));
    // Holding the pointer keeps the file alive after the workspace has dropped it, so its state
    // can still be examined.
    const CSSFilePtr old = workspace.files().first();
    editFirstValue(*old, QStringLiteral("blue"));
    // The write is scheduled some time after the edit. Switching folders before that would leave
    // nothing to cancel.
    QTRY_VERIFY(old->isAutoSavePending());

    workspace.openFolder(url(QStringLiteral("two")));
    QVERIFY(velorin::test::waitForScans(workspace));

    QCOMPARE(relativePaths(workspace, path(QStringLiteral("two"))),
             (QStringList{QStringLiteral("b.css"), QStringLiteral("c.css")}));
    QCOMPARE(selectedPath(workspace, path(QStringLiteral("two"))), QStringLiteral("b.css"));
    // The dropped file is not written later at its old path.
    QVERIFY(!old->isAutoSavePending());
    // Auto-save is still on, but a file that has left the workspace must not schedule a new write
    // for an edit either.
    editFirstValue(*old, QStringLiteral("green"));
    QVERIFY(letOneTurnPass());
    QVERIFY(!old->isAutoSavePending());
    // Neither blue nor green has reached the disk.
    QCOMPARE(readFile(path(QStringLiteral("one/a.css"))), QByteArray("a{color:red}"));
}

void tst_Workspace::openingAFolderThatCannotBeReadDropsTheOldFiles()
{
    writeStylesheets(path(QStringLiteral("one")), {QStringLiteral("a.css")});
    AppPreferences::shared().setAutoSave(true);
    Workspace workspace;
    workspace.openFolder(url(QStringLiteral("one")));
    QVERIFY(velorin::test::waitForScans(workspace));
    const CSSFilePtr old = workspace.files().first();
    // Leaves an auto-save waiting for a file that is about to lose its workspace.
    editFirstValue(*old, QStringLiteral("blue"));
    QTRY_VERIFY(old->isAutoSavePending());

    // This folder does not exist, so the scan has nothing to deliver and the old files have to be
    // removed without a replacement.
    workspace.openFolder(url(QStringLiteral("missing")));
    QVERIFY(velorin::test::waitForScans(workspace));

    // The workspace moves to the new folder even though it cannot be read. Keeping the old files
    // would list them under a folder they do not belong to.
    QCOMPARE(workspace.folderUrl(), url(QStringLiteral("missing")));
    QVERIFY(workspace.files().isEmpty());
    QVERIFY(!workspace.selectedFile());
    QVERIFY(!old->isAutoSavePending());
    QCOMPARE(UserDefaults::standard().string(lastFolderPathKey), path(QStringLiteral("missing")));
}

void tst_Workspace::destroyedWorkspaceLeavesNoAutoSave()
{
    writeStylesheets(path(QStringLiteral("one")), {QStringLiteral("a.css")});
    AppPreferences::shared().setAutoSave(true);
    // Held by a unique_ptr so that the workspace can be destroyed in the middle of the test.
    auto workspace = std::make_unique<Workspace>();
    workspace->openFolder(url(QStringLiteral("one")));
    QVERIFY(velorin::test::waitForScans(*workspace));
    // A view that outlives the window for a moment still holds the file.
    const CSSFilePtr held = workspace->files().first();
    editFirstValue(*held, QStringLiteral("blue"));
    QTRY_VERIFY(held->isAutoSavePending());

    workspace.reset();

    // No turn of the event loop lies between the reset and this check, so the destructor itself
    // has to cancel the waiting write.
    QVERIFY(!held->isAutoSavePending());
}

void tst_Workspace::selectFileByUrl_data()
{
    QTest::addColumn<QString>("spelling"); // relative to the temporary folder
    QTest::addColumn<QString>("expected"); // selected afterwards, relative to site

    QTest::newRow("plain") << QStringLiteral("site/sub/b.css") << QStringLiteral("sub/b.css");
    QTest::newRow("single dot") << QStringLiteral("site/./sub/b.css") << QStringLiteral("sub/b.css");
    // The folder a exists because it holds a/a.css, so this path is also valid for the file
    // system.
    QTest::newRow("double dot") << QStringLiteral("site/a/../sub/b.css") << QStringLiteral("sub/b.css");
    QTest::newRow("doubled separator") << QStringLiteral("site//sub/b.css") << QStringLiteral("sub/b.css");
    // A file that is not in the list changes nothing: a/a.css stays selected, as it was after the
    // scan.
    QTest::newRow("not loaded") << QStringLiteral("site/sub/none.css") << QStringLiteral("a/a.css");
    // .h.css exists on disk, but the scan leaves hidden files out. Existing is not enough; the
    // file has to be in the list.
    QTest::newRow("hidden file") << QStringLiteral("site/.h.css") << QStringLiteral("a/a.css");
}

void tst_Workspace::selectFileByUrl()
{
    QFETCH(QString, spelling);
    QFETCH(QString, expected);
    const QString root = path(QStringLiteral("site"));
    writeStylesheets(root, {QStringLiteral("a/a.css"), QStringLiteral("sub/b.css"), QStringLiteral(".h.css")});
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));
    const CSSRulesetPtr ruleset = workspace.files().first()->rulesets().first();
    workspace.setSelectedRuleset(ruleset);

    // Joined as plain text without tidying the path, because the spelling is what the rows vary.
    workspace.selectFile(QUrl::fromLocalFile(m_dir->path() + u'/' + spelling));

    QCOMPARE(selectedPath(workspace, root), expected);
    // The ruleset belongs to a/a.css, yet it stays selected when the file changes: selectFile()
    // moves the file selection only.
    QCOMPARE(workspace.selectedRuleset(), ruleset);
}

void tst_Workspace::folderPanelOpensTheChosenFolder()
{
    writeStylesheets(path(QStringLiteral("site")), {QStringLiteral("a.css")});
    velorin::test::ScriptedAlerts alerts;
    // Queued before the panel is asked for, because the script answers as soon as the request
    // arrives.
    alerts.folderAnswers.append(url(QStringLiteral("site")));
    // A bare QObject will do, since only its identity is checked at the end. It is declared before
    // the workspace and so outlives it.
    QObject window;
    Workspace workspace;
    workspace.setWindow(&window);

    workspace.openFolderPanel();

    QVERIFY(alerts.folderRequests.isEmpty()); // shown on the next turn
    QTRY_COMPARE(workspace.folderUrl(), url(QStringLiteral("site")));
    // The URL is set before the files are there, so the list needs a wait of its own.
    QTRY_COMPARE(relativePaths(workspace, path(QStringLiteral("site"))), QStringList{QStringLiteral("a.css")});
    QCOMPARE(alerts.folderRequests.size(), 1);
    QCOMPARE(alerts.folderRequests.first().prompt, QStringLiteral("Open Folder"));
    QCOMPARE(alerts.folderRequests.first().message, QStringLiteral("Choose a folder containing CSS files"));
    QCOMPARE(alerts.folderRequests.first().window.data(), &window);
}

void tst_Workspace::cancelledFolderPanelChangesNothing()
{
    writeStylesheets(path(QStringLiteral("site")), {QStringLiteral("a.css")});
    velorin::test::ScriptedAlerts alerts;
    // An answer without a URL is a cancelled panel.
    alerts.folderAnswers.append(std::nullopt);
    Workspace workspace;
    workspace.openFolder(url(QStringLiteral("site")));
    QVERIFY(velorin::test::waitForScans(workspace));
    const QList<CSSFilePtr> files = workspace.files();
    // Opening has already stored this very folder, so opening it again would go unnoticed. The
    // marker would be overwritten and give it away.
    UserDefaults::standard().setString(lastFolderPathKey, QStringLiteral("/marker"));
    const QList<QUrl> recent = RecentFoldersStore::shared().folders();

    workspace.openFolderPanel();
    // The panel comes up on a later turn. The checks below would prove nothing if they ran before
    // it had been cancelled.
    QTRY_COMPARE(alerts.folderRequests.size(), 1);

    QCOMPARE(workspace.folderUrl(), url(QStringLiteral("site")));
    QCOMPARE(workspace.files(), files);
    QCOMPARE(workspace.selectedFile(), files.first());
    QCOMPARE(UserDefaults::standard().string(lastFolderPathKey), QStringLiteral("/marker"));
    QCOMPARE(RecentFoldersStore::shared().folders(), recent);
}

void tst_Workspace::saveCurrentFileWithoutSelectionDoesNothing()
{
    Workspace workspace;
    QSignalSpy changed(&workspace, &Workspace::changed);

    // An empty result means that there is no failure to report, so with nothing selected it is the
    // same as after a good save.
    QCOMPARE(workspace.saveCurrentFile(), std::nullopt);
    workspace.revertCurrentFile();

    QCOMPARE(changed.count(), 0);
}

void tst_Workspace::saveCurrentFileWritesAnUnchangedFile()
{
    writeStylesheets(path(QStringLiteral("site")), {QStringLiteral("a.css")});
    Workspace workspace;
    workspace.openFolder(url(QStringLiteral("site")));
    QVERIFY(velorin::test::waitForScans(workspace));
    const CSSFilePtr file = workspace.selectedFile();
    QVERIFY(!file->hasUnsavedChanges());

    // Saves the selected file whether or not it has changes, unlike saveAllFiles(), which passes
    // unchanged files over.
    QCOMPARE(workspace.saveCurrentFile(), std::nullopt);

    // Written in the writer's layout, which differs from the text on disk.
    QCOMPARE(readFile(path(QStringLiteral("site/a.css"))), file->generateCSS().toUtf8());
    // Shows that the check above means something: had both layouts been equal, it would pass
    // without any write.
    QVERIFY(readFile(path(QStringLiteral("site/a.css"))) != QByteArray("a{color:red}"));
}

void tst_Workspace::saveAllGoesOnPastAFailedWrite()
{
    const QString root = path(QStringLiteral("site"));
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
    // saveAllFiles() goes by the unsaved flags, and these follow the edits with a delay.
    QTRY_VERIFY(a->hasUnsavedChanges() && b->hasUnsavedChanges() && c->hasUnsavedChanges());
    // b.css becomes a folder, which cannot be written over; the workspace
    // sees that only at its next reload, after this test's checks.
    QVERIFY(QFile::remove(QDir(root).filePath(QStringLiteral("b.css"))));
    // A folder under the file's name makes the write fail for any user, which taking away write
    // permission would not do for root.
    QVERIFY(QDir(root).mkdir(QStringLiteral("b.css")));

    // The failing file lies between the two good ones, so c.css is written only if the loop goes
    // on after an error.
    const QList<FileSaveFailure> failures = workspace.saveAllFiles();

    QCOMPARE(failures.size(), 1);
    // A failure names its file, so a caller can tell which of several saves went wrong.
    QCOMPARE(failures.first().file, b);
    QVERIFY(!failures.first().message.isEmpty());
    QCOMPARE(readFile(QDir(root).filePath(QStringLiteral("a.css"))), a->generateCSS().toUtf8());
    QCOMPARE(readFile(QDir(root).filePath(QStringLiteral("c.css"))), c->generateCSS().toUtf8());
    // d.css had no changes and keeps its bytes.
    QCOMPARE(readFile(QDir(root).filePath(QStringLiteral("d.css"))), QByteArray("a{color:red}"));
    // The flags of the written files are cleared some time after the call has returned, hence the
    // polling. b.css must keep its flag, because its edits exist only in memory.
    QTRY_VERIFY(!a->hasUnsavedChanges() && !c->hasUnsavedChanges());
    QVERIFY(b->hasUnsavedChanges());
}

void tst_Workspace::saveAllWithoutChangesWritesNothing()
{
    const QString root = path(QStringLiteral("site"));
    writeStylesheets(root, {QStringLiteral("a.css"), QStringLiteral("b.css")});
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));

    // An empty list here means that nothing was tried, not only that nothing failed.
    QVERIFY(workspace.saveAllFiles().isEmpty());

    // Any write would show, because the writer's layout differs from this text.
    QCOMPARE(readFile(QDir(root).filePath(QStringLiteral("a.css"))), QByteArray("a{color:red}"));
    QCOMPARE(readFile(QDir(root).filePath(QStringLiteral("b.css"))), QByteArray("a{color:red}"));
}

// Each command reports a failed write in its own way: Save returns an optional, Save All a list,
// and Close Project shows an alert and keeps the folder open.
enum class SaveCommand { Save, SaveAll, CloseProject };
Q_DECLARE_METATYPE(SaveCommand)

void tst_Workspace::savingOnAFullDisk_data()
{
    QTest::addColumn<SaveCommand>("command");
    QTest::newRow("Save") << SaveCommand::Save;
    QTest::newRow("Save All") << SaveCommand::SaveAll;
    QTest::newRow("Close Project, Save") << SaveCommand::CloseProject;
}

void tst_Workspace::savingOnAFullDisk()
{
    QFETCH(SaveCommand, command);
    // 256 KiB: room enough for the stylesheet and little to fill up. The disk is declared before
    // the workspace, so it goes away after it.
    ScratchMount disk(256 * 1024);
    // A system that does not allow the mount skips the row with the reason instead of failing it.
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
    // Filled only after the file has been loaded and edited, so that the save is the first write
    // to run out of space.
    QVERIFY(disk.fill());
    ScriptedAlerts alerts;
    // Used by the Close Project row: Save answers the question about unsaved changes, and OK
    // closes the notice that follows.
    alerts.alertAnswers = {QStringLiteral("Save"), QStringLiteral("OK")};
    // Built from the error code instead of being spelled out, because the system's wording depends
    // on the locale.
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));

    switch (command) {
    case SaveCommand::Save: {
        const std::optional<FileSaveFailure> failure = workspace.saveCurrentFile();
        // Also guards the dereferences below, since a failed check leaves the function.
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
        // The first request is the question, the second the notice about the failed save.
        QCOMPARE(alerts.alertRequests.size(), 2);
        QCOMPARE(alerts.alertRequests.at(1).message, QStringLiteral("\"a.css\" could not be saved."));
        QVERIFY(alerts.alertRequests.at(1).informativeText.startsWith(QStringLiteral("a.css: ") + noSpace));
        break;
    }

    // The old text must still be complete. A save that wrote straight into the file could leave it
    // cut short on a full disk.
    QCOMPARE(readFile(QDir(root).filePath(QStringLiteral("a.css"))), QByteArray("a{color:red}"));
    // The text the file counts as saved must not move to the edited one after a failed write.
    QCOMPARE(a->originalContent(), QStringLiteral("a{color:red}"));
    // The flag changes with a delay, so a wrong reset would show only after another turn.
    QVERIFY(letOneTurnPass());
    QVERIFY(a->hasUnsavedChanges());
}

void tst_Workspace::savingAsksBeforeOverwritingAnotherProgramsChange_data()
{
    QTest::addColumn<bool>("saveAll");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("written");

    QTest::newRow("Save, Overwrite") << false << std::optional<QString>(QStringLiteral("Overwrite")) << true;
    QTest::newRow("Save, Cancel") << false << std::optional<QString>(QStringLiteral("Cancel")) << false;
    // An optional without a value is a question closed without a button. It has to count as
    // Cancel, so that nothing is replaced without consent.
    QTest::newRow("Save, dismissed") << false << std::optional<QString>() << false;
    QTest::newRow("Save All, Overwrite") << true << std::optional<QString>(QStringLiteral("Overwrite")) << true;
    QTest::newRow("Save All, Cancel") << true << std::optional<QString>(QStringLiteral("Cancel")) << false;
}

void tst_Workspace::savingAsksBeforeOverwritingAnotherProgramsChange()
{
    QFETCH(bool, saveAll);
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, written);

    const QString root = path(QStringLiteral("site"));
    writeStylesheets(root, {QStringLiteral("a.css"), QStringLiteral("b.css")});
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));
    const CSSFilePtr a = fileAt(workspace, root, QStringLiteral("a.css"));
    const CSSFilePtr b = fileAt(workspace, root, QStringLiteral("b.css"));
    // Both files are edited, but only a.css is changed by the other program. This separates the
    // file that needs a question from the one that does not.
    for (const CSSFilePtr &file : {a, b})
        editFirstValue(*file, QStringLiteral("blue"));
    QTRY_VERIFY(a->hasUnsavedChanges() && b->hasUnsavedChanges());
    // Another program writes a.css; the save comes before the reload.
    const QByteArray other = "a{color:tan}";
    // No turn of the event loop follows before the save, so the workspace cannot have reloaded the
    // file and has to find the change itself.
    QVERIFY(writeFile(QDir(root).filePath(QStringLiteral("a.css")), other));
    ScriptedAlerts alerts;
    alerts.alertAnswers = {answer};

    QList<FileSaveFailure> failures;
    // Both commands reach a.css: it is the first file and therefore the selected one, and it is
    // also among the unsaved ones. Gathering the results in one list lets the checks below serve
    // both.
    if (saveAll) {
        failures = workspace.saveAllFiles();
    } else if (std::optional<FileSaveFailure> failure = workspace.saveCurrentFile()) {
        failures.append(*failure);
    }

    // One question, although Save All has two files to write.
    QCOMPARE(alerts.alertRequests.size(), 1);
    const AlertRequest &question = alerts.alertRequests.first();
    QCOMPARE(question.style, AlertRequest::Style::Warning);
    QCOMPARE(question.message, QStringLiteral("\u201ca.css\u201d was changed by another application."));
    QVERIFY(question.informativeText.contains(QStringLiteral("replaced")));
    QCOMPARE(ScriptedAlerts::buttonTitles(question), (QStringList{"Overwrite", "Cancel"}));

    const QString aPath = QDir(root).filePath(QStringLiteral("a.css"));
    // The text compared is the edited one in the writer's layout, so the other program's
    // a{color:tan} must be gone entirely.
    if (written) {
        QVERIFY(failures.isEmpty());
        QCOMPARE(readFile(aPath), a->generateCSS().toUtf8());
        QTRY_VERIFY(!a->hasUnsavedChanges());
    } else {
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().file, a);
        // Declining is reported as a failure with a reason of its own, which lets a caller tell
        // the user's choice from a write error.
        QCOMPARE(failures.first().reason, FileSaveFailure::Reason::KeptOtherVersion);
        QCOMPARE(readFile(aPath), other);
        // A turn is given so that a flag cleared by mistake would be noticed; the edits are still
        // only in memory.
        QVERIFY(letOneTurnPass());
        QVERIFY(a->hasUnsavedChanges());
    }
    // The file nobody else touched is saved without a question.
    if (saveAll)
        QCOMPARE(readFile(QDir(root).filePath(QStringLiteral("b.css"))), b->generateCSS().toUtf8());
}

void tst_Workspace::savingALargeFileAsksOnTheMainThread_data()
{
    QTest::addColumn<bool>("changedOnDisk");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("written");

    // No question is expected, so no answer has to be supplied.
    QTest::newRow("unchanged on disk") << false << std::optional<QString>() << true;
    QTest::newRow("changed, Overwrite") << true << std::optional<QString>(QStringLiteral("Overwrite")) << true;
    QTest::newRow("changed, Cancel") << true << std::optional<QString>(QStringLiteral("Cancel")) << false;
}

// A large file is read to tell another program's change and written on other
// threads; the question, the outcome and the flag come on the main thread.
void tst_Workspace::savingALargeFileAsksOnTheMainThread()
{
    QFETCH(bool, changedOnDisk);
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, written);

    const QString root = path(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(root));
    const QString target = QDir(root).filePath(QStringLiteral("large.css"));
    QString text;
    // 60000 rulesets of 24 characters plus the digits of the number come to 1,728,890 bytes, about
    // 1.7 MB, which is meant to be large enough for a background save.
    for (int i = 0; i < 60000; ++i)
        text += QStringLiteral(".r%1 {\n    color: red;\n}\n\n").arg(i);
    QVERIFY(writeFile(target, text.toUtf8()));
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));
    const CSSFilePtr file = fileAt(workspace, root, QStringLiteral("large.css"));
    // Makes sure that the text is large enough. If the limit were raised, the test would stop here
    // instead of quietly checking the direct save.
    QVERIFY(file->savesInBackground());
    editFirstValue(*file, QStringLiteral("blue"));
    QTRY_VERIFY(file->hasUnsavedChanges());
    const QByteArray other = "a{color:tan}";
    // Written after the edit and before the save, so the change is already there when the file is
    // compared.
    if (changedOnDisk)
        QVERIFY(writeFile(target, other));
    ScriptedAlerts alerts;
    alerts.alertAnswers = {answer};

    // Two levels with different meanings: the outer optional is empty until the callback has run,
    // the inner one is empty when the save succeeded.
    std::optional<std::optional<FileSaveFailure>> outcome;
    // Returns before the work is finished. The callback writes to a local variable by reference,
    // so the function has to wait for it.
    FileSaving::save(file, nullptr, [&outcome](const std::optional<FileSaveFailure> &failure) { outcome = failure; });
    QTRY_VERIFY(outcome.has_value());
    // The large file must ask under the same condition as a small one: only if the text on disk
    // has changed.
    QCOMPARE(alerts.alertRequests.size(), changedOnDisk ? 1 : 0);
    if (written) {
        QCOMPARE(*outcome, std::nullopt);
        QCOMPARE(readFile(target), file->generateCSS().toUtf8());
        QTRY_VERIFY(!file->hasUnsavedChanges());
    } else {
        QVERIFY(outcome->has_value());
        QCOMPARE((*outcome)->reason, FileSaveFailure::Reason::KeptOtherVersion);
        QCOMPARE(readFile(target), other);
        // The edits have to survive the refusal, also after a pending flag update has had its
        // turn.
        QVERIFY(letOneTurnPass());
        QVERIFY(file->hasUnsavedChanges());
    }
}

void tst_Workspace::savingALargeFileAsksAboutAWriteMadeWhileItRuns_data()
{
    QTest::addColumn<bool>("sameText");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");

    // Columns from here on: same text, answer, whether a question is expected, whether our text
    // ends up on disk.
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
void tst_Workspace::savingALargeFileAsksAboutAWriteMadeWhileItRuns()
{
    QFETCH(bool, sameText);
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, asked);
    QFETCH(bool, written);

    const QString root = path(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(root));
    const QString target = QDir(root).filePath(QStringLiteral("large.css"));
    // Kept as bytes, because the last row has the other program write exactly these again.
    QByteArray original;
    for (int i = 0; i < 60000; ++i)
        original += QStringLiteral(".r%1 {\n    color: red;\n}\n\n").arg(i).toUtf8();
    QVERIFY(writeFile(target, original));
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));
    const CSSFilePtr file = fileAt(workspace, root, QStringLiteral("large.css"));
    // Only a background save leaves time for another program to step in, so a text below the limit
    // would make the test pointless.
    QVERIFY(file->savesInBackground());
    editFirstValue(*file, QStringLiteral("blue"));
    QTRY_VERIFY(file->hasUnsavedChanges());
    // With sameText the path leads to a new file with the old bytes. A check by file identity or
    // time alone would ask here for no reason.
    const QByteArray other = sameText ? original : QByteArray("a{color:tan}");
    ScriptedAlerts alerts;
    alerts.alertAnswers = {answer};

    std::optional<std::optional<FileSaveFailure>> outcome;
    {
        // Saved as editors save: a new file renamed over the old one.
        WriteDuringSave landing([&other](const QString &at) {
            // The complete text goes to a neighbouring name and the rename puts it in place in one
            // step, so the running save meets either the old file or the finished new one.
            writeFile(at + QStringLiteral(".other"), other);
            ::rename(QFile::encodeName(at + QStringLiteral(".other")).constData(), QFile::encodeName(at).constData());
        });
        FileSaving::save(file, nullptr,
                         [&outcome](const std::optional<FileSaveFailure> &failure) { outcome = failure; });
        // Longer than the usual wait, because the large file is written, compared and, after
        // Overwrite, written again.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 20000);
        // Confirms that the other program's write really took place during the save. Otherwise the
        // row with the same text would pass without having tested anything.
        QVERIFY(landing.hasLanded());
    }

    // A question that is not expected fails here, even if the file ended up right.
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
    // Covers two rows: Overwrite, where the user agreed, and the same text, where the save goes
    // through unasked.
    if (written) {
        QCOMPARE(*outcome, std::nullopt);
        QCOMPARE(readFile(target), file->generateCSS().toUtf8());
        QTRY_VERIFY(!file->hasUnsavedChanges());
    } else {
        QVERIFY(outcome->has_value());
        QCOMPARE((*outcome)->reason, FileSaveFailure::Reason::KeptOtherVersion);
        // The other program's version must be complete, not mixed with parts of the save that was
        // given up.
        QCOMPARE(readFile(target), other);
        QVERIFY(letOneTurnPass());
        QVERIFY(file->hasUnsavedChanges());
    }
    // No temporary file is left beside it.
    QCOMPARE(QDir(root).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("large.css")});
}

void tst_Workspace::failedAutoSaveIsShownOnce_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<QString>("reason");
    // The system's own wording for a full disk, taken from the error code so that it fits the
    // locale.
    QTest::newRow("disk full") << true << QString::fromLocal8Bit(std::strerror(ENOSPC));
    // Without a user at hand, auto-save does not ask whether to overwrite; it fails and gives this
    // as the reason.
    QTest::newRow("changed by another program") << false << QStringLiteral("Another application changed the file");
}

void tst_Workspace::failedAutoSaveIsShownOnce()
{
    QFETCH(bool, diskFull);
    QFETCH(QString, reason);

    // Both rows run on the small disk, although only the first one fills it.
    ScratchMount disk(256 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    const QString root = disk.filePath(QStringLiteral("site"));
    writeStylesheets(root, {QStringLiteral("a.css"), QStringLiteral("b.css")});
    // Switched on after the files were written and before the folder is opened. cleanup() switches
    // it off again.
    AppPreferences::shared().setAutoSave(true);
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));
    const CSSFilePtr a = fileAt(workspace, root, QStringLiteral("a.css"));
    // Not the selected file: its failure is shown all the same.
    workspace.setSelectedFile(fileAt(workspace, root, QStringLiteral("b.css")));
    const QString aPath = QDir(root).filePath(QStringLiteral("a.css"));
    // Filled before the edit, since the automatic write may start at any time afterwards.
    if (diskFull) {
        QVERIFY(disk.fill());
    }
    ScriptedAlerts alerts;

    editFirstValue(*a, QStringLiteral("blue"));
    // Comes after the edit but before the delayed write, so auto-save finds a file that is no
    // longer the one it loaded.
    if (!diskFull)
        QVERIFY(writeFile(aPath, "x{margin:0}"));
    // The wait has to cover the auto-save delay and the attempt itself, hence the longer limit.
    QTRY_COMPARE_WITH_TIMEOUT(alerts.alertRequests.size(), 1, 10000);
    const AlertRequest &alert = alerts.alertRequests.first();
    QCOMPARE(alert.message, QStringLiteral("\"a.css\" could not be saved automatically."));
    // Prints the actual text on failure, because the part after the reason is not fixed here.
    QVERIFY2(alert.informativeText.startsWith(QStringLiteral("a.css: ") + reason), qPrintable(alert.informativeText));
    QVERIFY(a->hasUnsavedChanges());
    // The edits are not given up after the failure, so the window must still count as unsaved.
    QVERIFY(workspace.hasAnyUnsavedChanges());

    // The next failed attempt is not shown again.
    editFirstValue(*a, QStringLiteral("green"));
    // Waiting first for the pending state and then for its end makes sure that a second attempt
    // was scheduled and has run. Checking only for the end could pass before it had begun.
    QTRY_VERIFY(a->isAutoSavePending());
    QTRY_VERIFY_WITH_TIMEOUT(!a->isAutoSavePending(), 10000);
    QVERIFY(letOneTurnPass());
    QCOMPARE(alerts.alertRequests.size(), 1);
    QVERIFY(a->hasUnsavedChanges());
    // Neither blue nor green is on disk: the full disk keeps the first text, and the other
    // program's text is not overwritten.
    QCOMPARE(readFile(aPath), diskFull ? QByteArray("a{color:red}") : QByteArray("x{margin:0}"));
}

void tst_Workspace::revertClearsTheRulesetSelection()
{
    const QString root = path(QStringLiteral("site"));
    QVERIFY(writeFile(QDir(root).filePath(QStringLiteral("a.css")), ".a{color:red}\n.b{margin:0}"));
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));
    const CSSFilePtr file = workspace.selectedFile();
    // Selects .b at index 1. The text on disk after the revert has a single ruleset, so this
    // selection could not be carried over by position either.
    workspace.setSelectedRuleset(file->rulesets().at(1));
    editFirstValue(*file, QStringLiteral("blue"));
    QTRY_VERIFY(file->hasUnsavedChanges());
    // Kept to show below that the contents were really replaced, not only the flag cleared.
    const QString before = file->generateCSS();
    // Another program's change on disk is what a revert brings back.
    QVERIFY(writeFile(QDir(root).filePath(QStringLiteral("a.css")), ".z{color:black}"));

    workspace.revertCurrentFile();

    // A revert replaces the rulesets, so the old selection would point to one that is no longer in
    // the file.
    QVERIFY(!workspace.selectedRuleset());
    QCOMPARE(workspace.selectedFile(), file);
    QTRY_VERIFY(!file->hasUnsavedChanges());
    QVERIFY(file->generateCSS() != before);
    // One ruleset instead of two shows that the file was read again from disk and not restored
    // from the text loaded at first.
    QCOMPARE(file->rulesets().size(), 1);
    QCOMPARE(file->rulesets().first()->selector(), QStringLiteral(".z"));
    QCOMPARE(file->originalContent(), QStringLiteral(".z{color:black}"));
}

void tst_Workspace::discardedEditsAreAnnounced()
{
    const QString root = path(QStringLiteral("site"));
    writeStylesheets(root, {QStringLiteral("a.css"), QStringLiteral("b.css"), QStringLiteral("c.css")});
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));
    const CSSFilePtr a = fileAt(workspace, root, QStringLiteral("a.css"));
    const CSSFilePtr b = fileAt(workspace, root, QStringLiteral("b.css"));
    const CSSFilePtr c = fileAt(workspace, root, QStringLiteral("c.css"));
    QSignalSpy discarded(&workspace, &Workspace::fileEditsDiscarded);
    // Returns the files in the order they were announced and empties the spy, so each check sees
    // only what happened since the last one. std::as_const keeps the loop from detaching the list.
    const auto announced = [&discarded] {
        QList<const CSSFile *> files;
        for (const QList<QVariant> &arguments : std::as_const(discarded))
            files.append(arguments.first().value<const CSSFile *>());
        discarded.clear();
        return files;
    };

    // A revert, whoever asks for it, once the saved text is in place.
    b->revert();
    // The announcement waits for a later turn. A listener told earlier would still read the
    // discarded edits.
    QVERIFY(discarded.isEmpty());
    QVERIFY(letOneTurnPass());
    QCOMPARE(announced(), QList<const CSSFile *>{b.get()});
    // Acts on the selected file, which is a.css as the first in the list, and must announce it in
    // the same way as a direct revert.
    workspace.revertCurrentFile();
    QVERIFY(letOneTurnPass());
    QCOMPARE(announced(), QList<const CSSFile *>{a.get()});

    // A file gone from disk; its later reverts are no longer the window's.
    QVERIFY(QFile::remove(QDir(root).filePath(QStringLiteral("c.css"))));
    // Called directly instead of waiting for the watcher, which makes the moment of the reload
    // certain.
    workspace.reloadFiles();
    QVERIFY(velorin::test::waitForScans(workspace));
    QCOMPARE(announced(), QList<const CSSFile *>{c.get()});
    // The pointer held here keeps c.css alive after the reload has dropped it, so it can still be
    // reverted. The workspace must have stopped listening to it by then.
    c->revert();
    QVERIFY(letOneTurnPass());
    QVERIFY(discarded.isEmpty());

    // No file has edits at this point, so no question gets in the way, and the files are announced
    // all the same. A listener cannot take the signal as proof that there were edits.
    workspace.closeProject();
    // Without another turn of the event loop the files follow in list order, and c.css is not
    // among them because it left with the reload.
    QCOMPARE(announced(), (QList<const CSSFile *>{a.get(), b.get()}));
}

void tst_Workspace::hasAnyUnsavedChanges()
{
    const QString root = path(QStringLiteral("site"));
    writeStylesheets(root, {QStringLiteral("a.css"), QStringLiteral("b.css")});
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(root));
    QVERIFY(velorin::test::waitForScans(workspace));
    QVERIFY(!workspace.hasAnyUnsavedChanges());

    // Edits a file that is not selected, so looking at the current file alone would miss it.
    editFirstValue(*fileAt(workspace, root, QStringLiteral("b.css")), QStringLiteral("blue"));

    QTRY_VERIFY(workspace.hasAnyUnsavedChanges());
}

// An event loop is needed for scans, delays and queued signals, but no windows, so a
// QCoreApplication is enough. The .moc include belongs to the Q_OBJECT class defined in this
// source.
QTEST_GUILESS_MAIN(tst_Workspace)
#include "tst_workspace.moc"
