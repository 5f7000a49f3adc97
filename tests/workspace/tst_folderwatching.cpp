/*
 * Changes a folder on disk behind an open Workspace and checks that its file list, selection,
 * unsaved edits and signals follow. init() gives each test a new folder and a new Workspace,
 * open() fills and opens the folder, and the tests then write, rename or delete entries directly.
 * The Workspace learns of this through its watches while the event loop runs, so results are
 * awaited with QTRY macros or waitForScans(). Steps done without such a wait between them are
 * meant to be seen by one reload. Questions asked on saving are answered by a ScriptedAlerts
 * object, which has to exist and hold its answers before the save.
 */
#include "EncodedText.h"
#include "ScanWaiting.h"
#include "FolderFixture.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"

#include "model/AppPreferences.h"
#include "workspace/Workspace.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "workspace/FolderScanner.h"

#include <QThreadPool>

#include <functional>
#include <future>
#include <memory>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#endif

using namespace velorin::workspace;
using velorin::model::AppPreferences;
using velorin::model::CSSFilePtr;
using velorin::platform::AlertButton;
using velorin::platform::AlertRequest;
using ReadFailure = velorin::platform::TextFile::ReadFailure;
using velorin::test::editFirstValue;
using velorin::test::entriesUnder;
using velorin::test::fileAt;
using velorin::test::letOneTurnPass;
using velorin::test::readFile;
using velorin::test::relativePaths;
using velorin::test::ScriptedAlerts;
using velorin::test::selectedPath;
using velorin::test::writeFile;

// Changes made on disk by another program while a folder is open. Every
// check waits for the reload the change causes; a change that must not show
// is followed by one that must, and the test waits for that.
class tst_FolderWatching : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test calls init() and cleanup() around each test function, and around each row of those
    // with data, so no row sees the files or the Workspace of another.
    void init();
    void cleanup();

    void awaitedScanKeepsItsPriorityAfterRescans();
    void newStylesheetJoinsInPathOrder();
    void newEmptyFolderIsAnnouncedAndWatched();
    void newFolderWithAStylesheetJoinsAtOnce();
    void deletedSelectedFileMovesTheSelection();
    void deletingEveryFileLeavesNoSelection();
    void renamedOnlyFileIsLoadedAnewWithoutSelection();
    void vanishedFileWithEditsIsKept_data();
    void vanishedFileWithEditsIsKept();
    void keptFileThatComesBackIsNotOverwrittenUnseen();
    void revertedKeptFileIsDropped();
    void changedFileIsReadAgain_data();
    void changedFileIsReadAgain();
    void changedFileWithEditsKeepsThem();
    void cleanFileRewrittenAsOtherTextIsMarked_data();
    void cleanFileRewrittenAsOtherTextIsMarked();
    void markGoesWhenTheDiskCanBeReadAgain_data();
    void markGoesWhenTheDiskCanBeReadAgain();
    void openFolderDeletedAndMadeAgainIsWatchedAgain();
    void hiddenEntriesAreIgnored();
    void folderDeletedAndMadeAgainIsWatchedAgain();
    void folderReplacedWithinOneReloadIsWatchedAgain();
    void unreadableStylesheetIsTriedAgain();
    void openFolderGoneKeepsOnlyFilesWithEdits_data();
    void openFolderGoneKeepsOnlyFilesWithEdits();
    void saveAllAsksOnceForTheVanishedFolder();
    void openFolderMovedBackIsListedAgain();
    void openFolderReplacedIsListedAnew();
    void unreadableStylesheetIsListedWithWhy_data();
    void unreadableStylesheetIsListedWithWhy();
    void unreadableStylesheetFollowsItsFolder();
    void burstOfNewFilesAllJoin();
    void largeTreeIsWatchedToItsLastFolderAndFile();

private:
    QString path(const QString &relative) const { return QDir(m_root).filePath(relative); }
    // Opens m_root with "a{color:red}" in each of names.
    void open(const QStringList &names);
    // The default text is one ruleset with one property, which is what editFirstValue() needs to
    // have something to change.
    void write(const QString &relative, const QByteArray &bytes = "a{color:red}");

    velorin::test::TemporarySettings m_settings;
    // Declared before m_workspace, so the folder is still there when the Workspace is destroyed,
    // even if cleanup() did not get to it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The opened folder, one level below m_dir. Tests can therefore rename it, or prepare files
    // next to it, without leaving the temporary directory.
    QString m_root;
    std::unique_ptr<Workspace> m_workspace;
};

void tst_FolderWatching::initTestCase()
{
    // A failure here keeps the tests from running at all, so none of them works without the
    // temporary settings.
    QVERIFY(m_settings.isValid());
}

void tst_FolderWatching::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(m_root));
    // The preference is shared by the whole process. With auto-save off, edits stay unsaved until
    // a test saves them or switches it on.
    AppPreferences::shared().setAutoSave(false);
    m_workspace = std::make_unique<Workspace>();
}

void tst_FolderWatching::cleanup()
{
    // The Workspace goes first, while its folder still exists; otherwise removing the directory
    // would look like one more change to react to. The turn in between lets queued work run before
    // the files disappear.
    m_workspace.reset();
    AppPreferences::shared().setAutoSave(false);
    QVERIFY(letOneTurnPass());
    m_dir.reset();
}

void tst_FolderWatching::open(const QStringList &names)
{
    // The files are on disk before openFolder(), so the first scan finds them and no watch is
    // involved yet.
    for (const QString &name : names)
        write(name);
    m_workspace->openFolder(QUrl::fromLocalFile(m_root));
    QVERIFY(velorin::test::waitForScans(*m_workspace));
    // Counts readable stylesheets only. A test may put unreadable files into the folder
    // beforehand, but any readable one has to be in names.
    QCOMPARE(relativePaths(*m_workspace, m_root).size(), names.size());
}

void tst_FolderWatching::write(const QString &relative, const QByteArray &bytes)
{
    // Folders missing on the way are made too: writing "sub/t.css" also brings back a deleted sub.
    QVERIFY(writeFile(path(relative), bytes));
}

// A rescan nobody waits for gives way to the window, for good, on the
// threads it runs on: a folder opened later must not be walked on one of
// them, or on a busy machine the window waits for a walk it slowed.
void tst_FolderWatching::awaitedScanKeepsItsPriorityAfterRescans()
{
#if defined(Q_OS_LINUX)
    // getpriority() may return -1 as a real nice value, so only errno tells a failure; it is
    // cleared first because success does not reset it. The failure value -100 lies outside the
    // range of -20 to 19 and cannot match a real one. Given a thread id, Linux answers for that
    // thread alone.
    const auto niceOfThisThread = [] {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, id_t(gettid()));
        return errno == 0 ? nice : -100;
    };
    // The nice value work ends at on one of pool's threads.
    const auto runOn = [](QThreadPool &pool, std::function<int()> work) {
        // A promise cannot be copied, but a task handed to the pool may be, so the task shares it.
        // This also keeps the promise alive until the task has run, after runOn() has returned.
        auto promise = std::make_shared<std::promise<int>>();
        std::future<int> result = promise->get_future();
        pool.start([promise, work = std::move(work)] { promise->set_value(work()); });
        return result;
    };
    const int mainNice = niceOfThisThread();
    // 19 is the highest nice value. Starting there, a background scan could not get a higher one,
    // and the comparison with mainNice could not hold.
    if (mainNice >= 19)
        QSKIP("the tests run at the lowest priority already");
    write(QStringLiteral("a.css"));
    ScanRequest rescan;
    rescan.root = m_root;
    rescan.priority = ScanPriority::Background;
    // The priority stays at the default of ScanRequest, as for a caller that asks for nothing
    // special.
    ScanRequest opening;
    opening.root = m_root;

    // As many rescans at once as the awaited scans' threads, so that each
    // of those would have run one if they were shared.
    QThreadPool &background = FolderScanner::threadsFor(ScanPriority::Background);
    QThreadPool &awaited = FolderScanner::threadsFor(ScanPriority::Awaited);
    // The second round runs on pools that have already been used, so a priority left behind on a
    // thread by the first round would show.
    for (int round = 0; round < 2; ++round) {
        std::vector<std::future<int>> rescans;
        for (int i = 0; i < awaited.maxThreadCount(); ++i) {
            // The nice value is read after the scan and on the same thread, so it shows what the
            // scan leaves behind for the next task there.
            rescans.push_back(runOn(background, [&] {
                FolderScanner::scan(rescan);
                return niceOfThisThread();
            }));
        }
        // Every scan is done before a check may leave: they read locals.
        std::vector<int> rescanNices;
        for (std::future<int> &done : rescans)
            rescanNices.push_back(done.get());
        for (const int nice : rescanNices)
            QVERIFY(nice > mainNice);

        std::vector<std::future<int>> openings;
        // Twice as many scans as threads, so 8 for a pool of 4, to keep the whole pool busy and
        // have threads take a second scan.
        for (int i = 0; i < 2 * awaited.maxThreadCount(); ++i) {
            openings.push_back(runOn(awaited, [&] {
                const ScanResult result = FolderScanner::scan(opening);
                // The folder holds only a.css. A scan that finds anything else reports -100, which
                // fails the comparison with mainNice.
                return result.stylesheets.size() == 1 ? niceOfThisThread() : -100;
            }));
        }
        std::vector<int> openingNices;
        for (std::future<int> &done : openings)
            openingNices.push_back(done.get());
        // An awaited scan must end at exactly the nice value of the main thread, not merely at a
        // better one than the rescans.
        for (const int nice : openingNices)
            QCOMPARE(nice, mainNice);
    }
#else
    QSKIP("the priority of one thread is set on Linux only");
#endif
}

void tst_FolderWatching::newStylesheetJoinsInPathOrder()
{
    open({QStringLiteral("a.css"), QStringLiteral("sub/c.css")});
    const CSSFilePtr selected = m_workspace->selectedFile();

    // Written last but sorted before sub/c.css, so a file merely appended to the list would be in
    // the wrong place.
    write(QStringLiteral("sub/b.css"));

    QTRY_COMPARE(relativePaths(*m_workspace, m_root),
                 (QStringList{QStringLiteral("a.css"), QStringLiteral("sub/b.css"), QStringLiteral("sub/c.css")}));
    QCOMPARE(m_workspace->selectedFile(), selected);
}

void tst_FolderWatching::newEmptyFolderIsAnnouncedAndWatched()
{
    open({QStringLiteral("a.css")});
    const QList<CSSFilePtr> files = m_workspace->files();
    // Both spies start after the folder is open, so the signals of opening it are not counted.
    QSignalSpy changed(m_workspace.get(), &Workspace::changed);
    QSignalSpy filesChanged(m_workspace.get(), &Workspace::filesChanged);

    QVERIFY(QDir(m_root).mkdir(QStringLiteral("empty")));

    QTRY_VERIFY(changed.count() > 0);
    // An empty folder adds no stylesheet: the window is told that something changed, but not that
    // the list of files did.
    QCOMPARE(filesChanged.count(), 0);
    QCOMPARE(m_workspace->files(), files);

    // This changes the listing of empty/ and not that of its parent, so only a watch on the new
    // folder can report it.
    write(QStringLiteral("empty/n.css"));
    QTRY_COMPARE(relativePaths(*m_workspace, m_root),
                 (QStringList{QStringLiteral("a.css"), QStringLiteral("empty/n.css")}));
}

void tst_FolderWatching::newFolderWithAStylesheetJoinsAtOnce()
{
    open({QStringLiteral("a.css")});
    // Made outside, then moved in whole: the folder's own watch comes too
    // late to see its file, the parent's event must find it.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("staging/new/deeper/n.css")), "b{color:blue}"));
    QVERIFY(QDir().rename(m_dir->filePath(QStringLiteral("staging/new")), path(QStringLiteral("new"))));

    QTRY_COMPARE(relativePaths(*m_workspace, m_root),
                 (QStringList{QStringLiteral("a.css"), QStringLiteral("new/deeper/n.css")}));

    // and the folders that came with it are watched
    write(QStringLiteral("new/deeper/m.css"));
    // The three are a.css, n.css, which came with the folder, and m.css, which only a watch on
    // new/deeper can report.
    QTRY_COMPARE(relativePaths(*m_workspace, m_root).size(), 3);
}

void tst_FolderWatching::deletedSelectedFileMovesTheSelection()
{
    open({QStringLiteral("a.css"), QStringLiteral("b.css"), QStringLiteral("c.css")});
    const CSSFilePtr b = fileAt(*m_workspace, m_root, QStringLiteral("b.css"));
    // b.css has a neighbour on both sides, so the check below can tell that the selection goes to
    // a.css and not to the next file, c.css.
    m_workspace->setSelectedFile(b);
    m_workspace->setSelectedRuleset(b->rulesets().first());

    QVERIFY(QFile::remove(path(QStringLiteral("b.css"))));

    QTRY_COMPARE(relativePaths(*m_workspace, m_root), (QStringList{QStringLiteral("a.css"), QStringLiteral("c.css")}));
    QCOMPARE(selectedPath(*m_workspace, m_root), QStringLiteral("a.css"));
    // The selected ruleset belonged to the deleted file, and none is chosen in the file selected
    // instead.
    QVERIFY(!m_workspace->selectedRuleset());
}

void tst_FolderWatching::deletingEveryFileLeavesNoSelection()
{
    open({QStringLiteral("a.css"), QStringLiteral("sub/b.css")});

    // The files lie in different folders, so two listings change. Whether one reload or two
    // follow, the end must be an empty list without a selection.
    QVERIFY(QFile::remove(path(QStringLiteral("a.css"))));
    QVERIFY(QFile::remove(path(QStringLiteral("sub/b.css"))));

    QTRY_VERIFY(m_workspace->files().isEmpty());
    QVERIFY(!m_workspace->selectedFile());
}

void tst_FolderWatching::renamedOnlyFileIsLoadedAnewWithoutSelection()
{
    open({QStringLiteral("a.css")});
    const CSSFilePtr old = m_workspace->selectedFile();

    QVERIFY(QFile::rename(path(QStringLiteral("a.css")), path(QStringLiteral("z.css"))));

    QTRY_COMPARE(relativePaths(*m_workspace, m_root), QStringList{QStringLiteral("z.css")});
    // The selection was chosen before the renamed file joined.
    QVERIFY(!m_workspace->selectedFile());
    const CSSFilePtr renamed = m_workspace->files().first();
    // A rename on disk is taken as one file gone and another one new. The object for z.css is not
    // the one for a.css and has its text from the disk.
    QVERIFY(renamed != old);
    QVERIFY(!renamed->hasUnsavedChanges());
    QCOMPARE(renamed->rulesets().first()->properties().first().value, QStringLiteral("red"));
}

// The ways in which sub/b.css leaves its path while it has unsaved edits.
enum class Vanishing { Deleted, Renamed, FolderDeleted, ReplacedByAFolder };
// Qt Test passes column values by metatype, so the enum must be declared as one before addColumn()
// and QFETCH use it.
Q_DECLARE_METATYPE(Vanishing)

void tst_FolderWatching::vanishedFileWithEditsIsKept_data()
{
    QTest::addColumn<Vanishing>("vanishing");
    QTest::addColumn<QStringList>("listed"); // after the reload
    // Whether an explicit save can put the file back. It cannot where a folder has taken its name.
    QTest::addColumn<bool>("saveWrites");

    QTest::newRow("deleted") << Vanishing::Deleted << QStringList{"a.css", "sub/b.css"} << true;
    // The edited file stays under its old path and the renamed one joins as a file of its own,
    // which makes three entries from two.
    QTest::newRow("renamed") << Vanishing::Renamed << QStringList{"a.css", "sub/b.css", "sub/renamed.css"} << true;
    // As a branch switch does: the folder is made again by Save.
    QTest::newRow("folder deleted") << Vanishing::FolderDeleted << QStringList{"a.css", "sub/b.css"} << true;
    QTest::newRow("replaced by a folder") << Vanishing::ReplacedByAFolder << QStringList{"a.css", "sub/b.css"} << false;
}

void tst_FolderWatching::vanishedFileWithEditsIsKept()
{
    QFETCH(Vanishing, vanishing);
    QFETCH(QStringList, listed);
    QFETCH(bool, saveWrites);
    open({QStringLiteral("a.css"), QStringLiteral("sub/b.css")});
    // Switched on before the edit, so that an auto-save is waiting at the moment the file
    // vanishes.
    AppPreferences::shared().setAutoSave(true);
    const CSSFilePtr b = fileAt(*m_workspace, m_root, QStringLiteral("sub/b.css"));
    m_workspace->setSelectedFile(b);
    m_workspace->setSelectedRuleset(b->rulesets().first());
    editFirstValue(*b, QStringLiteral("blue"));
    // The file must vanish after the auto-save was scheduled and before it runs; a change made
    // earlier would not test what the waiting save does.
    QTRY_VERIFY(b->isAutoSavePending());
    const QString edited = b->generateCSS();
    const QString target = path(QStringLiteral("sub/b.css"));

    switch (vanishing) {
    case Vanishing::Deleted:
        QVERIFY(QFile::remove(target));
        break;
    case Vanishing::Renamed:
        QVERIFY(QFile::rename(target, path(QStringLiteral("sub/renamed.css"))));
        break;
    case Vanishing::FolderDeleted:
        QVERIFY(QDir(path(QStringLiteral("sub"))).removeRecursively());
        break;
    case Vanishing::ReplacedByAFolder:
        QVERIFY(QFile::remove(target));
        QVERIFY(QDir(path(QStringLiteral("sub"))).mkdir(QStringLiteral("b.css")));
        break;
    }

    // Two separate waits: the first for the mark on the edited file, the second for the list, in
    // which a renamed file also has to appear.
    QTRY_VERIFY(b->isMissingOnDisk());
    QTRY_COMPARE(relativePaths(*m_workspace, m_root), listed);
    // The object must be the one from before, since the selection and the edits hang on it.
    QCOMPARE(fileAt(*m_workspace, m_root, QStringLiteral("sub/b.css")), b);
    QCOMPARE(m_workspace->selectedFile(), b);
    QVERIFY(m_workspace->selectedRuleset());
    QVERIFY(b->hasUnsavedChanges());
    QCOMPARE(b->generateCSS(), edited);
    // Auto-save does not bring back what another program took away (and
    // says so on the next turn, before the questions below are scripted).
    QTRY_VERIFY_WITH_TIMEOUT(!b->isAutoSavePending(), 10000);
    QVERIFY(letOneTurnPass());
    // Asks for a file and not for mere existence, because in the last row a folder stands at this
    // path.
    QVERIFY(!QFileInfo(target).isFile());

    ScriptedAlerts alerts;
    const std::optional<FileSaveFailure> failure = m_workspace->saveCurrentFile();
    // A save the user asks for puts a vanished file back without a question, as long as the open
    // folder itself is still there.
    QVERIFY(alerts.alertRequests.isEmpty());
    QCOMPARE(failure.has_value(), !saveWrites);
    if (saveWrites) {
        QCOMPARE(readFile(target), edited.toUtf8());
        QVERIFY(!b->isMissingOnDisk());
        // The bytes are on disk when the save returns, while the unsaved state may follow only on
        // a later turn.
        QTRY_VERIFY(!b->hasUnsavedChanges());
    } else {
        // After a failed write the file must still count as missing and edited, so that the text
        // is not taken for saved.
        QVERIFY(b->isMissingOnDisk());
        QVERIFY(b->hasUnsavedChanges());
    }
}

void tst_FolderWatching::keptFileThatComesBackIsNotOverwrittenUnseen()
{
    open({QStringLiteral("a.css"), QStringLiteral("b.css")});
    const CSSFilePtr b = fileAt(*m_workspace, m_root, QStringLiteral("b.css"));
    editFirstValue(*b, QStringLiteral("blue"));
    QTRY_VERIFY(b->hasUnsavedChanges());
    QVERIFY(QFile::remove(path(QStringLiteral("b.css"))));
    // Waiting here makes the deletion a reload of its own. Without the wait, the next write could
    // pass for a plain change of a file that was there throughout.
    QTRY_VERIFY(b->isMissingOnDisk());

    // The text differs both from the version read at first and from the edits, so a save would
    // destroy something that has not been shown.
    write(QStringLiteral("b.css"), "x{margin:0}");

    QTRY_VERIFY(!b->isMissingOnDisk());
    QCOMPARE(fileAt(*m_workspace, m_root, QStringLiteral("b.css")), b);
    QVERIFY(b->hasUnsavedChanges());
    ScriptedAlerts alerts;
    alerts.alertAnswers = {QStringLiteral("Cancel")};
    // saveCurrentFile() works on the selected file, so b.css has to be selected first.
    m_workspace->setSelectedFile(b);
    const std::optional<FileSaveFailure> failure = m_workspace->saveCurrentFile();
    QCOMPARE(alerts.alertRequests.size(), 1);
    QCOMPARE(alerts.alertRequests.first().message,
             QStringLiteral("\u201cb.css\u201d was changed by another application."));
    QVERIFY(failure);
    // Declining the question is reported as a failure too, with a reason of its own, so a caller
    // can see that the file was not written.
    QCOMPARE(failure->reason, FileSaveFailure::Reason::KeptOtherVersion);
    QCOMPARE(readFile(path(QStringLiteral("b.css"))), QByteArray("x{margin:0}"));
}

void tst_FolderWatching::revertedKeptFileIsDropped()
{
    open({QStringLiteral("a.css"), QStringLiteral("b.css")});
    const CSSFilePtr b = fileAt(*m_workspace, m_root, QStringLiteral("b.css"));
    m_workspace->setSelectedFile(b);
    editFirstValue(*b, QStringLiteral("blue"));
    QTRY_VERIFY(b->hasUnsavedChanges());
    QVERIFY(QFile::remove(path(QStringLiteral("b.css"))));
    QTRY_VERIFY(b->isMissingOnDisk());

    // The edits were the only reason to keep a file without a counterpart on disk. Once they are
    // reverted, the file leaves the list and the selection moves on.
    m_workspace->revertCurrentFile();

    QTRY_COMPARE(relativePaths(*m_workspace, m_root), QStringList{QStringLiteral("a.css")});
    QCOMPARE(selectedPath(*m_workspace, m_root), QStringLiteral("a.css"));
}

// Two ways a program saves: into the existing file, or by putting a new file in its place. The
// second also changes the folder and leaves a watch on the old file without an object.
enum class Rewrite { InPlace, ByRename };
Q_DECLARE_METATYPE(Rewrite)

void tst_FolderWatching::changedFileIsReadAgain_data()
{
    QTest::addColumn<Rewrite>("rewrite");
    // In place, as many editors save: no folder changes.
    QTest::newRow("written in place") << Rewrite::InPlace;
    QTest::newRow("replaced by a renamed file") << Rewrite::ByRename;
}

void tst_FolderWatching::changedFileIsReadAgain()
{
    QFETCH(Rewrite, rewrite);
    open({QStringLiteral("a.css"), QStringLiteral("b.css")});
    const CSSFilePtr a = fileAt(*m_workspace, m_root, QStringLiteral("a.css"));
    m_workspace->setSelectedFile(a);
    m_workspace->setSelectedRuleset(a->rulesets().first());
    // Two rulesets where there was one, with other selectors, so old and new content cannot be
    // confused.
    const QByteArray text = "x{margin:0}\ny{margin:1}\n";
    // Undo steps made for the old rulesets must go with them.
    QSignalSpy discarded(m_workspace.get(), &Workspace::fileEditsDiscarded);

    if (rewrite == Rewrite::InPlace) {
        write(QStringLiteral("a.css"), text);
    } else {
        // Prepared outside the open folder, so the half-finished step is not seen. QFile::rename()
        // does not replace an existing file, which is why a.css is removed first. The event loop
        // does not run in between, so the reload finds the new file and not a gap.
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("a.css.new")), text));
        QVERIFY(QFile::remove(path(QStringLiteral("a.css"))));
        QVERIFY(QFile::rename(m_dir->filePath(QStringLiteral("a.css.new")), path(QStringLiteral("a.css"))));
    }

    QTRY_COMPARE(a->originalContent(), QString::fromUtf8(text));
    // The file is read again into the same object; only its rulesets are replaced.
    QCOMPARE(fileAt(*m_workspace, m_root, QStringLiteral("a.css")), a);
    QCOMPARE(a->rulesets().size(), 2);
    QCOMPARE(a->rulesets().first()->selector(), QStringLiteral("x"));
    QVERIFY(!a->hasUnsavedChanges());
    QCOMPARE(m_workspace->selectedFile(), a);
    // The selected ruleset was one of the old objects.
    QVERIFY(!m_workspace->selectedRuleset());
    // Exactly one signal for the change, and its argument names the file whose undo steps are out
    // of date.
    QCOMPARE(discarded.size(), 1);
    QCOMPARE(discarded.first().first().value<const velorin::model::CSSFile *>(), a.get());

    // And again: the file is still watched.
    write(QStringLiteral("a.css"), "z{margin:2}");
    QTRY_COMPARE(a->originalContent(), QStringLiteral("z{margin:2}"));
}

// Another program rewrites a file with unsaved edits: the edits stay, and
// the file is marked as changed on disk at once, until the disk holds the
// version read before again.
void tst_FolderWatching::changedFileWithEditsKeepsThem()
{
    open({QStringLiteral("a.css")});
    // Opening the folder has already selected its only file, so the changed signal awaited below
    // concerns the file in view.
    const CSSFilePtr a = m_workspace->selectedFile();
    editFirstValue(*a, QStringLiteral("blue"));
    QTRY_VERIFY(a->hasUnsavedChanges());
    const QString edited = a->generateCSS();
    QSignalSpy changed(m_workspace.get(), &Workspace::changed);

    write(QStringLiteral("a.css"), "x{margin:0}");
    // Once marker.css is listed, a reload has run since a.css was rewritten, so the marks on it
    // can be checked without further waiting.
    write(QStringLiteral("marker.css"));
    QTRY_COMPARE(relativePaths(*m_workspace, m_root).size(), 2);

    QVERIFY(a->hasOtherVersionOnDisk());
    QVERIFY(a->isChangedOnDisk());
    QVERIFY(!a->unreadableVersionOnDisk());
    QVERIFY(!changed.isEmpty()); // the window follows the selected file
    QCOMPARE(a->generateCSS(), edited);
    // The version read before stays the base of the edits; the text now on disk does not replace
    // it.
    QCOMPARE(a->originalContent(), QStringLiteral("a{color:red}"));
    QVERIFY(a->hasUnsavedChanges());
    QCOMPARE(a->diskChange(), velorin::model::CSSFile::DiskChange::Modified);

    // With the version read first back on disk, a save has nothing foreign to overwrite, so the
    // mark goes although the edits are still unsaved.
    write(QStringLiteral("a.css"), "a{color:red}");
    QTRY_VERIFY(!a->hasOtherVersionOnDisk());
    QCOMPARE(a->generateCSS(), edited);
    QCOMPARE(a->diskChange(), velorin::model::CSSFile::DiskChange::None);
}

void tst_FolderWatching::cleanFileRewrittenAsOtherTextIsMarked_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // In UTF-8 the byte E9 begins a sequence of three bytes. Here a quotation mark follows it, so
    // the text is not valid.
    QTest::newRow("Latin-1") << QByteArray("a{content:\"caf\xe9\"}");
    QTest::newRow("UTF-16 with a byte-order mark")
        << QByteArray("\xff\xfe") + velorin::test::utf16LittleEndian(QStringLiteral("a{color:blue}"));
    // The length is given because the bytes include zeros: without it the array would end at the
    // first of them, after 8 of the 16 bytes.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
}

// Another program rewrites an open file without unsaved edits as something
// that is not UTF-8 text: the file shows the version read before, marked as
// changed on disk; nothing of the new one is read into it, and Save asks
// before it overwrites it.
void tst_FolderWatching::cleanFileRewrittenAsOtherTextIsMarked()
{
    QFETCH(QByteArray, bytes);
    open({QStringLiteral("a.css"), QStringLiteral("b.css")});
    const CSSFilePtr a = fileAt(*m_workspace, m_root, QStringLiteral("a.css"));
    m_workspace->setSelectedFile(a);
    // Compared later to show that a failed reading leaves the old rulesets in place instead of
    // emptying the file.
    const velorin::model::CSSRulesetList rulesets = a->rulesets();
    QSignalSpy changed(m_workspace.get(), &Workspace::changed);

    write(QStringLiteral("a.css"), bytes);

    QTRY_COMPARE(a->unreadableVersionOnDisk(), std::optional<ReadFailure>(ReadFailure::NotText));
    QVERIFY(!changed.isEmpty()); // the window follows the selected file
    QCOMPARE(fileAt(*m_workspace, m_root, QStringLiteral("a.css")), a);
    QCOMPARE(a->rulesets(), rulesets);
    QCOMPARE(a->originalContent(), QStringLiteral("a{color:red}"));
    QVERIFY(!a->hasUnsavedChanges());
    // That list is for stylesheets that could not be loaded. This one is still among the files,
    // with its older text, and carries its own mark.
    QVERIFY(m_workspace->unreadableFiles().isEmpty());

    // Save asks, as for any other program's change; Cancel leaves it.
    ScriptedAlerts alerts;
    // One answer for each of the two saves below, used in this order.
    alerts.alertAnswers = {QStringLiteral("Cancel"), QStringLiteral("Overwrite")};
    std::optional<FileSaveFailure> failure = m_workspace->saveCurrentFile();
    QCOMPARE(alerts.alertRequests.size(), 1);
    QCOMPARE(alerts.alertRequests.first().message,
             QStringLiteral("\u201ca.css\u201d was changed by another application."));
    QVERIFY(failure);
    QCOMPARE(failure->reason, FileSaveFailure::Reason::KeptOtherVersion);
    QCOMPARE(readFile(path(QStringLiteral("a.css"))), bytes);
    // Cancel does not settle the matter: the mark has to stay, so that the next save asks again.
    QVERIFY(a->unreadableVersionOnDisk());

    // Overwrite writes the version shown, and the mark goes.
    failure = m_workspace->saveCurrentFile();
    QCOMPARE(alerts.alertRequests.size(), 2);
    QCOMPARE(failure, std::nullopt);
    QCOMPARE(readFile(path(QStringLiteral("a.css"))), a->generateCSS().toUtf8());
    QVERIFY(!a->unreadableVersionOnDisk());
}

// The ways the disk can become readable again. They differ in whether the new text is taken over,
// is the old one, or has to wait behind edits.
enum class ReadableAgain { RewrittenAsUtf8, OldTextBack, RewrittenAsUtf8WithEdits };
Q_DECLARE_METATYPE(ReadableAgain)

void tst_FolderWatching::markGoesWhenTheDiskCanBeReadAgain_data()
{
    QTest::addColumn<ReadableAgain>("readableAgain");
    QTest::newRow("rewritten as UTF-8") << ReadableAgain::RewrittenAsUtf8;
    QTest::newRow("the text read before written back") << ReadableAgain::OldTextBack;
    QTest::newRow("rewritten as UTF-8 while edited") << ReadableAgain::RewrittenAsUtf8WithEdits;
}

void tst_FolderWatching::markGoesWhenTheDiskCanBeReadAgain()
{
    QFETCH(ReadableAgain, readableAgain);
    open({QStringLiteral("a.css")});
    const CSSFilePtr a = m_workspace->selectedFile();
    write(QStringLiteral("a.css"), "a{content:\"caf\xe9\"}");
    // The mark must be there first, or the wait for it to go would succeed at once and prove
    // nothing.
    QTRY_VERIFY(a->unreadableVersionOnDisk());
    if (readableAgain == ReadableAgain::RewrittenAsUtf8WithEdits) {
        // Edited after the mark was set, so the file carries both a mark and edits when readable
        // text arrives.
        editFirstValue(*a, QStringLiteral("blue"));
        QTRY_VERIFY(a->hasUnsavedChanges());
    }
    const QString edited = a->generateCSS();

    write(QStringLiteral("a.css"), readableAgain == ReadableAgain::OldTextBack ? "a{color:red}" : "x{margin:0}");

    QTRY_VERIFY(!a->unreadableVersionOnDisk());
    switch (readableAgain) {
    case ReadableAgain::RewrittenAsUtf8:
        // Without edits in the way, the new text is read into the file as after any other rewrite.
        QCOMPARE(a->originalContent(), QStringLiteral("x{margin:0}"));
        QCOMPARE(a->rulesets().first()->selector(), QStringLiteral("x"));
        break;
    case ReadableAgain::OldTextBack:
        QCOMPARE(a->originalContent(), QStringLiteral("a{color:red}"));
        // The disk matches the version read before, so nothing is left to report as changed.
        QCOMPARE(a->diskChange(), velorin::model::CSSFile::DiskChange::None);
        break;
    case ReadableAgain::RewrittenAsUtf8WithEdits:
        // The edits stay, marked; a save asks before it overwrites the new
        // version.
        QCOMPARE(a->generateCSS(), edited);
        QVERIFY(a->hasUnsavedChanges());
        QVERIFY(a->hasOtherVersionOnDisk());
        QCOMPARE(a->diskChange(), velorin::model::CSSFile::DiskChange::Modified);
        break;
    }
}

void tst_FolderWatching::hiddenEntriesAreIgnored()
{
    open({QStringLiteral("a.css")});

    write(QStringLiteral(".hidden.css"));
    write(QStringLiteral(".cache/x.css"));
    write(QStringLiteral("sub/.y.css"));
    // Written last as the sign that a reload has run. Once it is listed, the hidden file, the file
    // in a hidden folder and the hidden file in a visible folder have had their chance to appear.
    write(QStringLiteral("sub/visible.css"));

    QTRY_COMPARE(relativePaths(*m_workspace, m_root),
                 (QStringList{QStringLiteral("a.css"), QStringLiteral("sub/visible.css")}));
}

void tst_FolderWatching::folderDeletedAndMadeAgainIsWatchedAgain()
{
    open({QStringLiteral("a.css"), QStringLiteral("sub/s.css")});

    QVERIFY(QDir(path(QStringLiteral("sub"))).removeRecursively());
    // The reload has to see that the folder is gone before it is made again. Doing both within one
    // reload is what folderReplacedWithinOneReloadIsWatchedAgain() covers.
    QTRY_COMPARE(relativePaths(*m_workspace, m_root), QStringList{QStringLiteral("a.css")});

    QVERIFY(QDir(m_root).mkdir(QStringLiteral("sub")));
    // Wait until the reload has seen the empty folder, so the next file can
    // only be found through the folder's own new watch.
    QSignalSpy changed(m_workspace.get(), &Workspace::changed);
    QTRY_VERIFY(changed.count() > 0);
    write(QStringLiteral("sub/t.css"));

    QTRY_COMPARE(relativePaths(*m_workspace, m_root),
                 (QStringList{QStringLiteral("a.css"), QStringLiteral("sub/t.css")}));
}

void tst_FolderWatching::openFolderDeletedAndMadeAgainIsWatchedAgain()
{
    open({QStringLiteral("a.css")});
    QSignalSpy folders(m_workspace.get(), &Workspace::foldersChanged);

    QVERIFY(QDir(m_root).removeRecursively());
    // The reload that finds the folder gone.
    QTRY_VERIFY(folders.count() > 0);
    // Emptied so that the next wait is met only by the folder's return and not by the signal for
    // its loss.
    folders.clear();
    // A vanished folder is not closed. The path stays open, which is what allows the folder to be
    // found again.
    QCOMPARE(m_workspace->folderUrl(), QUrl::fromLocalFile(m_root));

    QVERIFY(QDir().mkdir(m_root));
    // Wait until a reload has seen the folder back (without a.css), so the
    // next file can only be found through the folder's own new watch.
    QTRY_VERIFY(folders.count() > 0);
    QTRY_VERIFY(m_workspace->files().isEmpty());
    write(QStringLiteral("n.css"));
    QTRY_COMPARE(relativePaths(*m_workspace, m_root), QStringList{QStringLiteral("n.css")});

    // A second step, to show that folders made inside the returned one are found as well.
    write(QStringLiteral("sub/o.css"));
    QTRY_COMPARE(relativePaths(*m_workspace, m_root),
                 (QStringList{QStringLiteral("n.css"), QStringLiteral("sub/o.css")}));
}

void tst_FolderWatching::folderReplacedWithinOneReloadIsWatchedAgain()
{
    open({QStringLiteral("a.css"), QStringLiteral("sub/s.css")});

    // Before the event loop runs again, so one reload sees the folder still
    // there, while the system has dropped the watch of the deleted one.
    QVERIFY(QDir(path(QStringLiteral("sub"))).removeRecursively());
    write(QStringLiteral("sub/t.css"));
    QTRY_COMPARE(relativePaths(*m_workspace, m_root),
                 (QStringList{QStringLiteral("a.css"), QStringLiteral("sub/t.css")}));

    // The listing of m_root does not change with this file, so it is found only if the new sub is
    // being watched and not just the deleted one.
    write(QStringLiteral("sub/u.css"));

    QTRY_COMPARE(relativePaths(*m_workspace, m_root),
                 (QStringList{QStringLiteral("a.css"), QStringLiteral("sub/t.css"), QStringLiteral("sub/u.css")}));
}

void tst_FolderWatching::unreadableStylesheetIsTriedAgain()
{
    open({QStringLiteral("a.css")});

    write(QStringLiteral("bad.css"), "a{content:\"caf\xe9\"}");
    // A readable file written after the unreadable one. When it is listed and bad.css is not,
    // bad.css has been passed over and not merely missed so far.
    write(QStringLiteral("marker.css"));
    QTRY_COMPARE(relativePaths(*m_workspace, m_root),
                 (QStringList{QStringLiteral("a.css"), QStringLiteral("marker.css")}));

    // Rewriting a file's bytes in place is no change of its folder; the
    // next change that is one reads it again.
    write(QStringLiteral("bad.css"), "a{content:\"caf\xc3\xa9\"}");
    // This adds an entry to the folder, so it is certain to cause a reload in which bad.css is
    // looked at again.
    write(QStringLiteral("marker2.css"));

    QTRY_COMPARE(relativePaths(*m_workspace, m_root),
                 (QStringList{QStringLiteral("a.css"), QStringLiteral("bad.css"), QStringLiteral("marker.css"),
                              QStringLiteral("marker2.css")}));
}

// The open folder can leave its path with its content intact elsewhere or be destroyed. The
// Workspace has to act alike, and only the first leaves a copy that must stay untouched.
enum class FolderLeaving { Renamed, Deleted };
Q_DECLARE_METATYPE(FolderLeaving)

void tst_FolderWatching::openFolderGoneKeepsOnlyFilesWithEdits_data()
{
    QTest::addColumn<FolderLeaving>("leaving");
    QTest::newRow("renamed") << FolderLeaving::Renamed;
    QTest::newRow("deleted") << FolderLeaving::Deleted;
}

void tst_FolderWatching::openFolderGoneKeepsOnlyFilesWithEdits()
{
    QFETCH(FolderLeaving, leaving);
    open({QStringLiteral("a.css"), QStringLiteral("sub/b.css")});
    AppPreferences::shared().setAutoSave(true);
    const CSSFilePtr a = fileAt(*m_workspace, m_root, QStringLiteral("a.css"));
    const CSSFilePtr b = fileAt(*m_workspace, m_root, QStringLiteral("sub/b.css"));
    m_workspace->setSelectedFile(a);
    m_workspace->setSelectedRuleset(a->rulesets().first());
    // Only b.css gets edits while a.css is the selected file, so the test shows both what is kept
    // and where the selection goes.
    editFirstValue(*b, QStringLiteral("blue"));
    QTRY_VERIFY(b->isAutoSavePending());
    const QString edited = b->generateCSS();
    const QString moved = m_dir->filePath(QStringLiteral("moved"));

    if (leaving == FolderLeaving::Renamed)
        QVERIFY(QDir().rename(m_root, moved));
    else
        QVERIFY(QDir(m_root).removeRecursively());

    // The file without edits goes, and the selection with it; the edits
    // stay, in a file marked missing.
    QTRY_COMPARE(relativePaths(*m_workspace, m_root), QStringList{QStringLiteral("sub/b.css")});
    QCOMPARE(m_workspace->selectedFile(), b);
    QVERIFY(!m_workspace->selectedRuleset());
    QVERIFY(b->isMissingOnDisk());
    // The missing file remembers which folder went, which sets it apart from a file deleted inside
    // a folder that is still there.
    QCOMPARE(b->vanishedFolder(), std::optional<QString>(m_root));
    QVERIFY(b->hasUnsavedChanges());
    QCOMPARE(b->generateCSS(), edited);
    QCOMPARE(m_workspace->folderUrl(), QUrl::fromLocalFile(m_root));
    QVERIFY(m_workspace->isFolderMissing());
    // Auto-save does not make the folder again; it says so (on the next
    // turn, before the questions below are scripted).
    QTRY_VERIFY_WITH_TIMEOUT(!b->isAutoSavePending(), 10000);
    QVERIFY(letOneTurnPass());
    QVERIFY(!QFileInfo::exists(m_root));

    // Save asks first; Cancel keeps everything as it is.
    ScriptedAlerts alerts;
    alerts.alertAnswers = {QStringLiteral("Cancel")};
    std::optional<FileSaveFailure> failure = m_workspace->saveCurrentFile();
    QCOMPARE(alerts.alertRequests.size(), 1);
    // A copy and not a reference, because the list of requests grows with the second save and may
    // move its elements.
    const AlertRequest question = alerts.alertRequests.first();
    QCOMPARE(question.message, QStringLiteral("The folder \u201csite\u201d is no longer there."));
    QVERIFY(question.informativeText.contains(QStringLiteral("\u201cb.css\u201d")));
    QVERIFY(question.informativeText.contains(m_root));
    QCOMPARE(ScriptedAlerts::buttonTitles(question),
             (QStringList{QStringLiteral("Create Folder and Save"), QStringLiteral("Cancel")}));
    // Return answers the first Default button, else Cancel; Escape, Cancel.
    for (const AlertButton &button : question.buttons)
        QVERIFY(button.role != AlertButton::Role::Default);
    // Cancel is last and has its own role. Since no button is the default, pressing Return cannot
    // make the folder again by accident.
    QCOMPARE(question.buttons.last().role, AlertButton::Role::Cancel);
    QVERIFY(failure);
    // A different reason from KeptOtherVersion: no foreign text was spared here, the folder was
    // left away.
    QCOMPARE(failure->reason, FileSaveFailure::Reason::KeptFolderAway);
    QVERIFY(!QFileInfo::exists(m_root));
    // One more turn, so that work left over from the refused save would show in the checks that
    // follow.
    QVERIFY(letOneTurnPass());
    QCOMPARE(m_workspace->files(), QList<CSSFilePtr>{b});
    QVERIFY(b->isMissingOnDisk());
    QVERIFY(b->hasUnsavedChanges());
    QCOMPARE(b->generateCSS(), edited);

    // Saving for good makes the folder again, holding only that file.
    QSignalSpy folders(m_workspace.get(), &Workspace::foldersChanged);
    alerts.alertAnswers = {QStringLiteral("Create Folder and Save")};
    failure = m_workspace->saveCurrentFile();
    QVERIFY(!failure);
    QCOMPARE(alerts.alertRequests.size(), 2);
    QCOMPARE(readFile(path(QStringLiteral("sub/b.css"))), edited.toUtf8());
    // a.css had no edits and was dropped from the list, so the folder made again must not contain
    // it.
    QCOMPARE(entriesUnder(m_root), (QStringList{QStringLiteral("sub/"), QStringLiteral("sub/b.css")}));
    QVERIFY(!b->isMissingOnDisk());
    QTRY_VERIFY(!b->hasUnsavedChanges());
    if (leaving == FolderLeaving::Renamed) {
        // Where the folder went, nothing was touched.
        QCOMPARE(entriesUnder(moved),
                 (QStringList{QStringLiteral("a.css"), QStringLiteral("sub/"), QStringLiteral("sub/b.css")}));
        // The copy that moved away still has the old value, so the save went to the opened path
        // and did not follow the folder.
        QCOMPARE(readFile(moved + QStringLiteral("/sub/b.css")), QByteArray("a{color:red}"));
    }

    // The folder made again is found and watched again.
    QTRY_VERIFY(folders.count() > 0);
    // The scan of the returned folder should be over before c.css is written, so that its
    // appearance rests on the new watches.
    QVERIFY(velorin::test::waitForScans(*m_workspace));
    write(QStringLiteral("c.css"));
    QTRY_COMPARE(relativePaths(*m_workspace, m_root),
                 (QStringList{QStringLiteral("c.css"), QStringLiteral("sub/b.css")}));
    QCOMPARE(fileAt(*m_workspace, m_root, QStringLiteral("sub/b.css")), b);
    // With the folder back, both the file and the Workspace must forget the loss, or the next save
    // would ask again.
    QVERIFY(!b->vanishedFolder());
    QVERIFY(!m_workspace->isFolderMissing());
}

void tst_FolderWatching::saveAllAsksOnceForTheVanishedFolder()
{
    open({QStringLiteral("a.css"), QStringLiteral("sub/b.css")});
    const CSSFilePtr a = fileAt(*m_workspace, m_root, QStringLiteral("a.css"));
    const CSSFilePtr b = fileAt(*m_workspace, m_root, QStringLiteral("sub/b.css"));
    editFirstValue(*a, QStringLiteral("blue"));
    editFirstValue(*b, QStringLiteral("green"));
    QTRY_VERIFY(a->hasUnsavedChanges() && b->hasUnsavedChanges());
    QVERIFY(QDir().rename(m_root, m_dir->filePath(QStringLiteral("moved"))));
    // Both files must be known as missing before saving, so that one save meets the vanished
    // folder twice.
    QTRY_VERIFY(a->isMissingOnDisk() && b->isMissingOnDisk());

    ScriptedAlerts alerts;
    alerts.alertAnswers = {QStringLiteral("Cancel")};
    QList<FileSaveFailure> failures = m_workspace->saveAllFiles();
    QCOMPARE(alerts.alertRequests.size(), 1);
    // A single Cancel answers for the whole folder, and both files are still reported as not
    // saved.
    QCOMPARE(failures.size(), 2);
    // Declined files are kept apart from failed writes, so a caller does not have to report an
    // error the user chose.
    QVERIFY(!FileSaving::hasWriteFailure(failures));
    QVERIFY(!QFileInfo::exists(m_root));

    alerts.alertAnswers = {QStringLiteral("Create Folder and Save")};
    failures = m_workspace->saveAllFiles();
    // The recorded requests add up over both saves, so 2 means that the second one also asked only
    // once for its two files.
    QCOMPARE(alerts.alertRequests.size(), 2);
    QVERIFY(failures.isEmpty());
    QCOMPARE(readFile(path(QStringLiteral("a.css"))), a->generateCSS().toUtf8());
    QCOMPARE(readFile(path(QStringLiteral("sub/b.css"))), b->generateCSS().toUtf8());
}

void tst_FolderWatching::openFolderMovedBackIsListedAgain()
{
    open({QStringLiteral("a.css"), QStringLiteral("b.css")});
    const QString moved = m_dir->filePath(QStringLiteral("moved"));

    QVERIFY(QDir().rename(m_root, moved));
    // Neither file has edits, so nothing is kept while the folder is away.
    QTRY_VERIFY(m_workspace->files().isEmpty());
    QVERIFY(!m_workspace->selectedFile());
    QCOMPARE(m_workspace->folderUrl(), QUrl::fromLocalFile(m_root));

    QVERIFY(QDir().rename(moved, m_root));
    // The files are listed from a new scan of the returned folder. Nothing was written into them,
    // so their return alone has to be enough.
    QTRY_COMPARE(relativePaths(*m_workspace, m_root), (QStringList{QStringLiteral("a.css"), QStringLiteral("b.css")}));
    QVERIFY(velorin::test::waitForScans(*m_workspace));
    write(QStringLiteral("sub/c.css"));
    QTRY_COMPARE(relativePaths(*m_workspace, m_root),
                 (QStringList{QStringLiteral("a.css"), QStringLiteral("b.css"), QStringLiteral("sub/c.css")}));
}

void tst_FolderWatching::openFolderReplacedIsListedAnew()
{
    open({QStringLiteral("a.css"), QStringLiteral("sub/b.css")});
    const QString moved = m_dir->filePath(QStringLiteral("moved"));

    // Before the event loop runs again: the folder at the path is another
    // one by the time the change is looked at.
    QVERIFY(QDir().rename(m_root, moved));
    // This makes a new folder at the old path with only c.css in it, so any file of the old folder
    // still listed would give the mix-up away.
    write(QStringLiteral("c.css"));

    QTRY_COMPARE(relativePaths(*m_workspace, m_root), QStringList{QStringLiteral("c.css")});
    // The new folder is the one watched, not the one that moved away.
    QVERIFY(velorin::test::waitForScans(*m_workspace));
    // Written into the folder that moved away. If that one were still watched, this could start a
    // reload or turn up as sub/x.css.
    QVERIFY(writeFile(moved + QStringLiteral("/sub/x.css"), "a{color:red}"));
    // The change that must show, made after the one that must not.
    write(QStringLiteral("sub/d.css"));
    QTRY_COMPARE(relativePaths(*m_workspace, m_root),
                 (QStringList{QStringLiteral("c.css"), QStringLiteral("sub/d.css")}));
    QVERIFY(velorin::test::waitForScans(*m_workspace));
    // Compared a second time after the scans have ended, so that a late entry from the old folder
    // would be noticed.
    QCOMPARE(relativePaths(*m_workspace, m_root), (QStringList{QStringLiteral("c.css"), QStringLiteral("sub/d.css")}));
}

void tst_FolderWatching::unreadableStylesheetIsListedWithWhy_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Latin-1") << QByteArray("a{content:\"caf\xe9\"}");
    QTest::newRow("UTF-16 with a byte-order mark")
        << QByteArray("\xff\xfe") + velorin::test::utf16LittleEndian(QStringLiteral("a{color:red}"));
    // For plain letters UTF-16 is the letter followed by a zero byte: the 12 characters here
    // become 24 bytes, which are valid UTF-8. Neither a decoding error nor a byte-order mark gives
    // this file away.
    QTest::newRow("UTF-16 without a byte-order mark")
        << velorin::test::utf16LittleEndian(QStringLiteral("a{color:red}"));
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
}

void tst_FolderWatching::unreadableStylesheetIsListedWithWhy()
{
    QFETCH(QByteArray, bytes);
    // Written before the folder is opened, so the first scan meets it. open() is told only of
    // a.css, and its count must still be right.
    write(QStringLiteral("bad.css"), bytes);
    open({QStringLiteral("a.css")});
    const CSSFilePtr a = m_workspace->selectedFile();
    QCOMPARE(relativePaths(*m_workspace, m_root), QStringList{QStringLiteral("a.css")});
    // The entries are keyed by full path, and the reason is kept with each.
    QCOMPARE(m_workspace->unreadableFiles(),
             (QHash<QString, ReadFailure>{{path(QStringLiteral("bad.css")), ReadFailure::NotText}}));

    // Saving everything, auto-saving and rescanning never write it.
    AppPreferences::shared().setAutoSave(true);
    editFirstValue(*a, QStringLiteral("blue"));
    QTRY_VERIFY(a->hasUnsavedChanges());
    // An empty result also means that the unreadable file does not count as a save that failed.
    QVERIFY(m_workspace->saveAllFiles().isEmpty());
    // The first edit was saved by hand, so a second one is needed to give auto-save something to
    // write.
    editFirstValue(*a, QStringLiteral("green"));
    QTRY_VERIFY_WITH_TIMEOUT(!a->hasUnsavedChanges(), 10000);
    m_workspace->reloadFiles();
    QVERIFY(velorin::test::waitForScans(*m_workspace));
    QCOMPARE(readFile(path(QStringLiteral("bad.css"))), bytes);
    QCOMPARE(m_workspace->unreadableFiles().size(), 1);

    // Rewritten in place as UTF-8, with no other change in its folder, it
    // joins the files.
    QSignalSpy unreadableChanged(m_workspace.get(), &Workspace::unreadableFilesChanged);
    write(QStringLiteral("bad.css"), "b{color:blue}");
    QTRY_COMPARE(relativePaths(*m_workspace, m_root),
                 (QStringList{QStringLiteral("a.css"), QStringLiteral("bad.css")}));
    QVERIFY(m_workspace->unreadableFiles().isEmpty());
    // Leaving the list is announced exactly once, although the file also joins the others in the
    // same step.
    QCOMPARE(unreadableChanged.size(), 1);
    QCOMPARE(fileAt(*m_workspace, m_root, QStringLiteral("bad.css"))->rulesets().first()->selector(),
             QStringLiteral("b"));
}

void tst_FolderWatching::unreadableStylesheetFollowsItsFolder()
{
    const QByteArray latin1("a{content:\"caf\xe9\"}");
    write(QStringLiteral("sub/bad.css"), latin1);
    // A second unreadable file, deleted later, so that one entry can go while the other has to
    // stay.
    write(QStringLiteral("sub/gone.css"), latin1);
    open({QStringLiteral("a.css")});
    QCOMPARE(m_workspace->unreadableFiles().size(), 2);

    // Renamed through the Workspace and not behind its back, so the entries must have their new
    // paths as soon as the call returns; the comparison does not wait.
    m_workspace->renameFolder(QUrl::fromLocalFile(path(QStringLiteral("sub"))), QStringLiteral("renamed"));
    QCOMPARE(m_workspace->unreadableFiles(),
             (QHash<QString, ReadFailure>{{path(QStringLiteral("renamed/bad.css")), ReadFailure::NotText},
                                          {path(QStringLiteral("renamed/gone.css")), ReadFailure::NotText}}));
    QCOMPARE(readFile(path(QStringLiteral("renamed/bad.css"))), latin1);

    QVERIFY(QFile::remove(path(QStringLiteral("renamed/gone.css"))));
    // The deletion happens on disk, in the folder under its new name, so this also needs the
    // renamed folder to be watched.
    QTRY_COMPARE(m_workspace->unreadableFiles().keys(), QStringList{path(QStringLiteral("renamed/bad.css"))});

    // With the open folder gone, nothing is left to list.
    QVERIFY(QDir(m_root).removeRecursively());
    QTRY_VERIFY(m_workspace->unreadableFiles().isEmpty());
    QVERIFY(m_workspace->files().isEmpty());
}

void tst_FolderWatching::burstOfNewFilesAllJoin()
{
    open({QStringLiteral("a.css")});
    QStringList expected{QStringLiteral("a.css")};
    for (int i = 0; i < 50; ++i) {
        // The number is padded to two digits, so 7 gives "burst/f07.css". That makes the order of
        // writing the same as the order by path, and expected needs no sorting.
        const QString name = QStringLiteral("burst/f%1.css").arg(i, 2, 10, QLatin1Char('0'));
        write(name);
        expected.append(name);
    }

    // The files are written without a turn of the event loop between them. Changes that arrive
    // together must not cost any of the 51 entries.
    QTRY_COMPARE(relativePaths(*m_workspace, m_root), expected);
}

// More folders and files than one watcher takes and than are set up in one
// turn: once the scan is done, the last of each is watched too.
void tst_FolderWatching::largeTreeIsWatchedToItsLastFolderAndFile()
{
    constexpr int folders = 1100;
    QStringList names;
    // The names run from d0000/s.css to d1099/s.css. Padded to four digits, they are already in
    // path order and can be compared as they are.
    for (int i = 0; i < folders; ++i)
        names.append(QStringLiteral("d%1/s.css").arg(i, 4, 10, QLatin1Char('0')));
    open(names);
    QCOMPARE(relativePaths(*m_workspace, m_root), names);
    const QString last = QStringLiteral("d%1").arg(folders - 1, 4, 10, QLatin1Char('0'));
    // Held from before the rewrite below, so the test sees whether this very object is read again.
    const CSSFilePtr lastFile = fileAt(*m_workspace, m_root, last + QStringLiteral("/s.css"));
    QVERIFY(lastFile);

    // Needs a watch on the last folder, d1099, since only its own listing changes.
    write(last + QStringLiteral("/t.css"));
    QTRY_VERIFY(fileAt(*m_workspace, m_root, last + QStringLiteral("/t.css")));
    QCOMPARE(relativePaths(*m_workspace, m_root).last(), last + QStringLiteral("/t.css"));

    // Rewriting in place leaves the folder's listing as it is, so this checks the watch on the
    // last file separately from the one on its folder.
    write(last + QStringLiteral("/s.css"), "z{margin:2}");
    QTRY_COMPARE(lastFile->originalContent(), QStringLiteral("z{margin:2}"));
}

QTEST_GUILESS_MAIN(tst_FolderWatching)
#include "tst_folderwatching.moc"
